/*
 * Checks the object tree built over the mixer API: a set holds devices, a device holds
 * destinations, a destination holds sources, and both kinds of line hold controls with value, flag
 * or item accessors. A test that needs a mixer creates its CSimMixer before the CMixerSet, because
 * the set finds its devices through the installed system; as locals are destroyed in reverse
 * order, the system also outlives the set. Writes made through the tree are looked up in the
 * simulated driver, and changes made in the driver are read through the tree.
 */
#include "CMixerSet.h"
#include "SimMixer.h"

using namespace zephra::platform;

TEST(MixerModel, MachineWithoutMixer)
{
    // sim is not named again, but it has to stay alive: it keeps the simulated system installed,
    // so the set counts its devices and not those of the computer running the test.
    CSimMixer sim = CSimMixer::FromFile("no-mixer.json");
    CMixerSet set(nullptr);
    EXPECT_FALSE(set.HasDevices());
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.GetDevice(0), nullptr);
}

TEST(MixerModel, BuildsLinesAndControlsWithTheirKinds)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CMixerSet set(nullptr);
    ASSERT_TRUE(set.HasDevices());
    EXPECT_EQ(set.GetDevice(1), nullptr);
    EXPECT_EQ(set.GetDevice(-1), nullptr);
    CMixerDevice* pDevice = set.GetDevice(0);
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->GetName(), "Sim Card with multiplexer");
    EXPECT_NE(pDevice->GetHandle(), 0u);
    ASSERT_EQ(pDevice->GetDestinationCount(), 2);

    CMixerDestination* pRec = pDevice->GetAt(1);
    EXPECT_EQ(pRec->GetComponentType(), MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    ASSERT_EQ(pRec->GetSourceCount(), 5);
    // Valid source indices are 0 to 4, so the count itself is the first index that must give null.
    EXPECT_EQ(pRec->GetAt(5), nullptr);
    ASSERT_EQ(pRec->GetControlCount(), 2);
    EXPECT_EQ(pRec->GetControlAt(0)->GetKind(), CMixerControl::KIND_VOLUME);
    EXPECT_EQ(pRec->GetControlAt(1)->GetKind(), CMixerControl::KIND_MUX);

    struct SRow
    {
        const char* pszName;
        DWORD dwType;
        std::vector<int> kinds;
    };
    // The line input's vendor control has a type missing from the table: it is left out.
    const SRow rows[] = {
        {"Microphone",
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
         {CMixerControl::KIND_VOLUME, CMixerControl::KIND_PEAKMETER}},
        {"Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE, {CMixerControl::KIND_VOLUME}},
        {"CD Audio", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, {CMixerControl::KIND_VOLUME}},
        {"Auxiliary", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, {CMixerControl::KIND_VOLUME}},
        {"What U Hear", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {CMixerControl::KIND_VOLUME}},
    };
    for (int s = 0; s < 5; ++s)
    {
        SCOPED_TRACE(rows[s].pszName);
        CMixerSource* pSource = pRec->GetAt(s);
        EXPECT_EQ(pSource->GetName(), rows[s].pszName);
        EXPECT_EQ(pSource->GetComponentType(), rows[s].dwType);
        // The kinds are gathered into a list so that one comparison covers their number, order and
        // values; an entry for the vendor control of Line In would make the list longer than the
        // single volume expected.
        std::vector<int> kinds;
        for (int c = 0; c < pSource->GetControlCount(); ++c)
            kinds.push_back(pSource->GetControlAt(c)->GetKind());
        EXPECT_EQ(kinds, rows[s].kinds);
        EXPECT_EQ(pSource->GetControlAt(pSource->GetControlCount()), nullptr);
    }
}

TEST(MixerModel, KindCodesFollowTheTypeTable)
{
    // The last four fields tell which accessors must be non-null; bReadOnly counts only where
    // bValue is true. A multiplexer, for example, has kind 8 with flags and items but no value,
    // while a custom control has none of the three.
    struct SRow
    {
        DWORD dwType;
        int nKind;
        bool bValue, bReadOnly, bFlags, bItems;
    };
    const SRow rows[] = {
        {MIXERCONTROL_CONTROLTYPE_CUSTOM, 0, false, false, false, false},
        {MIXERCONTROL_CONTROLTYPE_BASS, 1, true, false, false, false},
        {MIXERCONTROL_CONTROLTYPE_VOLUME, 5, true, false, false, false},
        {MIXERCONTROL_CONTROLTYPE_MIXER, 6, false, false, true, true},
        {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, 7, false, false, true, true},
        {MIXERCONTROL_CONTROLTYPE_MUX, 8, false, false, true, true},
        {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, 9, false, false, true, true},
        {MIXERCONTROL_CONTROLTYPE_BOOLEANMETER, 10, false, false, true, false},
        {MIXERCONTROL_CONTROLTYPE_PEAKMETER, 11, true, true, false, false},
        {MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER, 13, true, false, false, false},
        {MIXERCONTROL_CONTROLTYPE_DECIBELS, 14, true, true, false, false},
        {MIXERCONTROL_CONTROLTYPE_UNSIGNED, 17, true, false, false, false},
        {MIXERCONTROL_CONTROLTYPE_SLIDER, 20, true, true, false, false},
        {MIXERCONTROL_CONTROLTYPE_MUTE, 25, false, false, true, false},
        {MIXERCONTROL_CONTROLTYPE_STEREOENH, 27, false, false, true, false},
        {MIXERCONTROL_CONTROLTYPE_MILLITIME, 29, true, false, false, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.nKind);
        auto pControl = CMixerControl::Create(row.dwType, nullptr);
        ASSERT_NE(pControl, nullptr);
        EXPECT_EQ(pControl->GetKind(), row.nKind);
        EXPECT_EQ(pControl->GetValue() != nullptr, row.bValue);
        if (row.bValue)
        {
            EXPECT_EQ(pControl->GetValue()->IsReadOnly(), row.bReadOnly);
        }
        EXPECT_EQ(pControl->GetFlags() != nullptr, row.bFlags);
        EXPECT_EQ(pControl->GetItems() != nullptr, row.bItems);
        EXPECT_EQ(pControl->GetDetailSize(), 4);
    }
    // A type outside the table yields no object and the kind -1; 0 could not signal this, since it
    // is the kind of a custom control.
    EXPECT_EQ(CMixerControl::Create(MIXERCONTROL_CONTROLTYPE_BASS_BOOST, nullptr), nullptr);
    EXPECT_EQ(CMixerControl::KindOf(0x7FFF0001), -1);
}

TEST(MixerModel, AccessorsReadAndWriteTheMixer)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CMixerSet set(nullptr);
    CMixerDestination* pRec = set.GetDevice(0)->GetAt(1);

    // A multiplexer with five items: five flags, and the line identifiers in its item order.
    CMixerControl* pMux = pRec->GetControlAt(1);
    ASSERT_EQ(pMux->GetFlags()->GetCount(), 5);
    // Entry i is the source slot that item i refers to: item 0 belongs to slot 2, CD Audio, and
    // item 4 to slot 0, Microphone. That is why the flags read below, with only the last one set,
    // mean that the microphone is selected.
    const int kSlotOfItem[] = {2, 3, 1, 4, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pMux->GetItems()->IndexOfParam(pRec->GetAt(kSlotOfItem[i])->GetLineId()), i);
    EXPECT_EQ(pMux->GetItems()->IndexOfParam(0xDEAD), -1);
    std::vector<int> flags;
    ASSERT_TRUE(pMux->GetFlags()->GetValues(flags));
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0, 1}));
    // Flags are written in item order too, so this turns on item 1, which is slot 3, Auxiliary.
    ASSERT_TRUE(pMux->GetFlags()->SetValues({0, 1, 0, 0, 0}));
    EXPECT_EQ(sim.Values(pMux->GetDescription().dwControlID), (std::vector<LONG>{0, 1, 0, 0, 0}));

    // Values are never cached: a change made elsewhere is what the next read gives.
    CControlValue* pVolume = pRec->GetAt(1)->GetControlAt(0)->GetValue();
    ASSERT_EQ(pVolume->Read(), MMSYSERR_NOERROR);
    EXPECT_EQ(pVolume->GetValue(), 30000u);
    sim.Set(pRec->GetAt(1)->GetControlAt(0)->GetDescription().dwControlID, {31000});
    ASSERT_EQ(pVolume->Read(), MMSYSERR_NOERROR);
    EXPECT_EQ(pVolume->GetValue(), 31000u);
    // SetValue is followed by Write, the step that carries 4242 to the driver, where it is then
    // looked up without going through the model.
    pVolume->SetValue(4242);
    ASSERT_EQ(pVolume->Write(), MMSYSERR_NOERROR);
    EXPECT_EQ(sim.Values(pRec->GetAt(1)->GetControlAt(0)->GetDescription().dwControlID),
              std::vector<LONG>{4242});

    // A read-only meter reads, and its Write does nothing and reports 0.
    CMixerControl* pMeter = pRec->GetAt(0)->GetControlAt(1);
    ASSERT_EQ(pMeter->GetKind(), CMixerControl::KIND_PEAKMETER);
    ASSERT_EQ(pMeter->GetValue()->Read(), MMSYSERR_NOERROR);
    EXPECT_EQ(pMeter->GetValue()->GetValue(), 7u);
    // Write returns the success code here too, so only the driver's write count can show that the
    // 99 was never sent.
    pMeter->GetValue()->SetValue(99);
    EXPECT_EQ(pMeter->GetValue()->Write(), MMSYSERR_NOERROR);
    EXPECT_EQ(sim.Driver().WriteCount(pMeter->GetDescription().dwControlID), 0);
}

TEST(MixerModel, MuteIsOneFlagAndAFailedReadLeavesTheOutputAlone)
{
    CSimMixer sim = CSimMixer::FromText(R"({"devices":[{"destinations":[{"name":"Rec",
        "sources":[{"name":"Mic","controls":[{"type":"mute","value":1},
                                              {"type":"mute","failGet":true}]}]}]}]})");
    CMixerSet set(nullptr);
    CMixerSource* pSource = set.GetDevice(0)->GetAt(0)->GetAt(0);
    CControlFlags* pMute = pSource->GetControlAt(0)->GetFlags();
    ASSERT_EQ(pMute->GetCount(), 1);
    std::vector<int> flags;
    ASSERT_TRUE(pMute->GetValues(flags));
    EXPECT_EQ(flags, std::vector<int>{1});
    ASSERT_TRUE(pMute->SetValues({0}));
    ASSERT_TRUE(pMute->GetValues(flags));
    EXPECT_EQ(flags, std::vector<int>{0});

    // Two entries, where a mute delivers one: a failed read that resized the vector or overwrote
    // it would be noticed.
    std::vector<int> untouched{5, 6};
    EXPECT_FALSE(pSource->GetControlAt(1)->GetFlags()->GetValues(untouched));
    EXPECT_EQ(untouched, (std::vector<int>{5, 6}));
}
