/*
 * Drives CRecordingLines against a simulated sound card and checks which slot is selected, which
 * volume is read or written and which warning appears. Each test creates a CSimMixer first, from a
 * fixture or inline JSON, then acts through slot numbers and compares the result with the raw
 * control values held by the simulator. Slots follow the order of the recording destination's
 * sources, while the items of a selector may stand in another order, so vectors from sim.Values on
 * a selector are indexed by item, not by slot. RereadSelection usually stands between a write and
 * the next query, so that the answer reflects the mixer and not a remembered selection.
 */
#include "CRecordingLines.h"
#include "SimMixer.h"
#include "messages/MessageService.h"

using namespace zephra::platform;

namespace
{

// These texts are compared character by character with the recorded message, so a change of
// wording in the product has to be repeated here.
const char kText165[] = "Zephra is not able to manipulate the line selections on your soundcard, "
                        "you will have to do so manually.";
const char kText166[] = "Zephra is not able to adjust the input volumes on one or more lines, "
                        "you may have to do so manually in order for Zephra to work.";

// Collects the names in the order in which FillComboBox hands them to the callback. Position in
// the result is therefore the slot number, which lets a test check the order and the displayed
// text in one comparison.
std::vector<std::string> Names(const CRecordingLines& lines)
{
    std::vector<std::string> names;
    lines.FillComboBox([&](const std::string& str) { names.push_back(str); });
    return names;
}

} // namespace

TEST(RecordingLines, MultiplexerInAnotherOrderSelectsAndReadsBySlot)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    // Only the recording destination's sources are slots, in source order.
    EXPECT_EQ(Names(lines), (std::vector<std::string>{"Microphone", "Line In", "CD Audio",
                                                      "Auxiliary", "What U Hear"}));
    EXPECT_EQ(lines.GetSelectedIndex(), 0);
    EXPECT_EQ(lines.GetSelectedCount(), 1);

    const DWORD dwMux = sim.ControlId("Recording Control", MIXERCONTROL_CONTROLTYPE_MUX);
    // Item order: CD Audio, Auxiliary, Line In, What U Hear, Microphone.
    const std::vector<std::vector<LONG>> kItemsOn = {
        {0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 1, 0}};
    // Walks through the slots and checks both directions of the mapping. Slot 0 is the Microphone,
    // which is the last item of the selector, so SelectOnly(0) must write {0, 0, 0, 0, 1}; after
    // the re-read that same vector must lead back to index 0. Treating a slot number as an item
    // number would turn on CD Audio instead.
    for (int nSlot = 0; nSlot < 5; ++nSlot)
    {
        SCOPED_TRACE(lines.GetLineName(nSlot));
        lines.SelectOnly(nSlot);
        EXPECT_EQ(sim.Values(dwMux), kItemsOn[static_cast<std::size_t>(nSlot)]);
        lines.RereadSelection();
        EXPECT_EQ(lines.GetSelectedIndex(), nSlot);
        EXPECT_EQ(lines.GetSelectedCount(), 1);
        EXPECT_FALSE(lines.IsMultipleSelected());
    }

    // A change made elsewhere shows after the re-read.
    sim.Set(dwMux, {1, 0, 1, 0, 0});
    // Items 0 and 2 are now on, which are CD Audio (slot 2) and Line In (slot 1). With several
    // lines on, GetSelectedIndex gives the lowest slot, here 1, and not the first item.
    lines.RereadSelection();
    EXPECT_TRUE(lines.IsMultipleSelected());
    EXPECT_EQ(lines.GetSelectedIndex(), 1);
    std::vector<int> flags;
    // The flags come back in slot order and cover the whole selector, whichever valid slot is
    // asked for: slot 3 is off itself, yet the result shows slots 1 and 2 on. Slot numbers outside
    // 0 to 4 make the call return false.
    ASSERT_TRUE(lines.ReadSelection(3, flags));
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 0, 0}));
    EXPECT_FALSE(lines.ReadSelection(5, flags));
    EXPECT_FALSE(lines.ReadSelection(-1, flags));
}

// Without a selector the selection is held in one mute switch per source, and GetSelectionControl
// reports KIND_MUTE. The test checks that selecting a slot reaches the switches of the other slots
// too.
TEST(RecordingLines, MuteSwitchesOnlySelectByUnmuting)
{
    CSimMixer sim = CSimMixer::FromFile("mute-only.json");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    EXPECT_EQ(lines.GetSelectionControl(0)->GetKind(), CMixerControl::KIND_MUTE);
    EXPECT_EQ(lines.GetSelectedIndex(), 0);

    lines.SelectOnly(1);
    // A mute switch has the opposite sense of a selector item: 0 means the line is heard and so
    // selected, 1 means it is off. SelectOnly(1) must leave 1, 0, 1 on the three switches, which
    // reads back as one selected line at slot 1.
    EXPECT_EQ(sim.Values(sim.ControlId("Microphone", MIXERCONTROL_CONTROLTYPE_MUTE)),
              std::vector<LONG>{1});
    EXPECT_EQ(sim.Values(sim.ControlId("Line In", MIXERCONTROL_CONTROLTYPE_MUTE)),
              std::vector<LONG>{0});
    EXPECT_EQ(sim.Values(sim.ControlId("CD Player", MIXERCONTROL_CONTROLTYPE_MUTE)),
              std::vector<LONG>{1});
    lines.RereadSelection();
    EXPECT_EQ(lines.GetSelectedIndex(), 1);
    EXPECT_EQ(lines.GetSelectedCount(), 1);
}

TEST(RecordingLines, SelectLineInputPrefersTheLineThenTheAuxiliary)
{
    struct SCase
    {
        const char* pszFixture;
        bool bResult;
        int nSelected;
    };
    // In the first fixture slot 1 is Line In and slot 3 is Auxiliary, so a result of 1 shows that
    // the line input wins when both exist. The last fixture has no line input, and the choice
    // falls back to the auxiliary at slot 2.
    const SCase cases[] = {
        {"mux-reordered.json", true, 1},
        {"mute-only.json", true, 1},
        {"aux-no-line.json", true, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszFixture);
        CSimMixer sim = CSimMixer::FromFile(c.pszFixture);
        CRecordingLines lines(nullptr);
        ASSERT_TRUE(lines.Open());
        EXPECT_EQ(lines.SelectLineInput(), c.bResult);
        lines.RereadSelection();
        EXPECT_EQ(lines.GetSelectedIndex(), c.nSelected);
        EXPECT_EQ(lines.GetSelectedCount(), 1);
    }

    // With a microphone as the sole source there is neither a line input nor a disc. Both calls
    // must report false, and the failed LockToCompactDisc must not leave the lock set, since a
    // lock would block later selections.
    CSimMixer sim = CSimMixer::FromText(R"({"devices":[{"destinations":[{"name":"Rec",
        "controls":[{"type":"mux","items":["Mic"],"selected":["Mic"]}],
        "sources":[{"name":"Mic","componentType":"microphone"}]}]}]})");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    EXPECT_FALSE(lines.SelectLineInput());
    EXPECT_FALSE(lines.LockToCompactDisc());
    EXPECT_FALSE(lines.IsLockedToCD());
}

TEST(RecordingLines, LockToCompactDiscSelectsItAndRefusesLaterChanges)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    const DWORD dwMux = sim.ControlId("Recording Control", MIXERCONTROL_CONTROLTYPE_MUX);

    ASSERT_TRUE(lines.LockToCompactDisc());
    EXPECT_TRUE(lines.IsLockedToCD());
    EXPECT_EQ(sim.Values(dwMux), (std::vector<LONG>{1, 0, 0, 0, 0}));
    // The count is taken after locking because the lock itself has to select the disc. From here
    // on the number must stay the same, which is stricter than comparing values: a rewrite of the
    // same vector would show up too.
    const int nWrites = sim.Driver().WriteCount(dwMux);

    lines.SelectOnly(1);
    lines.SelectLine(0, {1, 0, 0, 0, 0});
    EXPECT_TRUE(lines.SelectLineInput()) << "a line input exists, though nothing changes";
    EXPECT_EQ(sim.Driver().WriteCount(dwMux), nWrites);
    lines.RereadSelection();
    EXPECT_EQ(lines.GetSelectedIndex(), 2);

    // While locked, the list shows slot 2 under a different name. The number and order of the
    // entries stay as they were, so list positions still equal slot numbers.
    EXPECT_EQ(Names(lines),
              (std::vector<std::string>{"Microphone", "Line In", "Internal Radio connection",
                                        "Auxiliary", "What U Hear"}));
    // Locking again still finds the disc and keeps the lock.
    EXPECT_TRUE(lines.LockToCompactDisc());
    EXPECT_TRUE(lines.IsLockedToCD());
}

TEST(RecordingLines, VolumeOfASlot)
{
    CSimMixer sim = CSimMixer::FromFile("no-volume.json");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    const DWORD dwMicVolume = sim.ControlId("Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME);
    const DWORD dwAuxVolume = sim.ControlId("Auxiliary", MIXERCONTROL_CONTROLTYPE_VOLUME);

    // Slot -1 is what GetSelectedIndex returns when nothing is selected, so callers may pass it
    // straight on. Reading gives 0 and writing does nothing.
    EXPECT_EQ(lines.GetVolume(-1), 0u);
    lines.SetVolume(-1, 500);
    EXPECT_EQ(lines.GetVolume(0), 1000u);
    EXPECT_EQ(lines.GetVolume(2), 3000u);
    sim.Set(dwAuxVolume, {3333});
    EXPECT_EQ(lines.GetVolume(2), 3333u) << "read from the mixer each time";

    lines.SetVolume(0, 65535);
    EXPECT_EQ(sim.Values(dwMicVolume), std::vector<LONG>{65535});

    struct SCase
    {
        int nSlot;
        bool bHas;
    };
    // Pairs HasVolumeControl with the behaviour of the accessors: where it returns false,
    // GetVolume gives 0 and SetVolume must drop the value without touching the control of another
    // slot.
    for (const SCase& c : {SCase{-1, false}, SCase{0, true}, SCase{1, false}, SCase{2, true},
                           SCase{3, false}, SCase{4, false}})
    {
        SCOPED_TRACE(c.nSlot);
        EXPECT_EQ(lines.HasVolumeControl(c.nSlot), c.bHas);
        if (!c.bHas)
        {
            EXPECT_EQ(lines.GetVolume(c.nSlot), 0u);
            lines.SetVolume(c.nSlot, 1234);
        }
    }
    // None of the refused writes reached a control.
    EXPECT_EQ(sim.Driver().WriteCount(dwMicVolume), 1);
    // The simulator's own Set counts as a write. The single write here is the 3333 set by the
    // test, and the single one on the microphone is the 65535 sent through SetVolume; a higher
    // count would mean that 1234 had landed on a neighbouring slot.
    EXPECT_EQ(sim.Driver().WriteCount(dwAuxVolume), 1);
    EXPECT_EQ(sim.Values(dwAuxVolume), std::vector<LONG>{3333});
}

// One volume for a stereo line: the loudest channel is the volume, and setting it scales both
// channels together, so that the line keeps its balance.
TEST(RecordingLines, OneVolumeKeepsAStereoLinesBalance)
{
    struct SCase
    {
        const char* pszName;
        std::vector<LONG> before;
        unsigned int nRead;
        unsigned int nSet;
        std::vector<LONG> after;
    };
    // The new channel value is old * nSet / loudest, rounded to the nearest whole number: 20000 *
    // 30000 / 26000 is 23076.9, stored as 23077. If both channels are 0 there is no ratio to keep,
    // and each takes the new value. A single silent channel stays at 0, because scaling 0 gives 0.
    const SCase cases[] = {
        {"raised", {20000, 26000}, 26000, 30000, {23077, 30000}},
        {"lowered", {20000, 26000}, 26000, 13000, {10000, 13000}},
        {"the louder on the left", {50000, 40000}, 50000, 25000, {25000, 20000}},
        {"set to what it is", {40000, 50000}, 50000, 50000, {40000, 50000}},
        {"one channel silent", {65535, 0}, 65535, 100, {100, 0}},
        {"both at 0 take the value", {0, 0}, 0, 5000, {5000, 5000}},
        {"to 0", {20000, 26000}, 26000, 0, {0, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CSimMixer sim = CSimMixer::FromText(
            R"({"devices":[{"destinations":[{"name":"Recording","controls":[
                {"type":"mux","items":["Line In"],"selected":["Line In"]}],"sources":[
                {"name":"Line In","componentType":"line","channels":2,
                 "controls":[{"type":"volume","value":[0,0]}]}]}]}]})");
        const DWORD dwVolume = sim.ControlId("Line In", MIXERCONTROL_CONTROLTYPE_VOLUME);
        sim.Set(dwVolume, c.before);
        CRecordingLines lines(nullptr);
        ASSERT_TRUE(lines.Open());
        EXPECT_EQ(lines.GetVolume(0), c.nRead);
        lines.SetVolume(0, c.nSet);
        EXPECT_EQ(sim.Values(dwVolume), c.after);
        EXPECT_EQ(lines.GetVolume(0), c.nSet);
    }
}

TEST(RecordingLines, WarnIfLimitedNamesWhatTheCardLacks)
{
    struct SCase
    {
        const char* pszFixture;
        bool bWarns;
        std::string strText;
    };
    // A card with mute switches counts as able to select, so mute-only.json gives no warning. If
    // both abilities are lacking, the two texts share one message, separated by two carriage
    // returns, rather than opening two boxes.
    const SCase cases[] = {
        {"mux-reordered.json", false, ""},
        {"mute-only.json", false, ""},
        {"no-volume.json", true, kText166},
        {"limited.json", true, std::string(kText165) + "\r\r" + kText166},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszFixture);
        CSimMixer sim = CSimMixer::FromFile(c.pszFixture);
        CRecordingMessageService messages;
        CScopedMessageService scope(&messages);
        CRecordingLines lines(nullptr);
        ASSERT_TRUE(lines.Open());
        EXPECT_EQ(lines.WarnIfLimited(), c.bWarns);
        if (!c.bWarns)
        {
            // The quiet cases must leave the message list empty as well as return false. Skipping
            // the rest keeps the checks below from indexing an empty list.
            EXPECT_TRUE(messages.Entries().empty());
            continue;
        }
        ASSERT_EQ(messages.Entries().size(), 1u);
        EXPECT_EQ(messages.Entries()[0].strText, c.strText);
        EXPECT_EQ(messages.Entries()[0].strCaption, ApplicationTitle());
        EXPECT_EQ(messages.Entries()[0].nType, unsigned{MB_ICONWARNING | MB_SYSTEMMODAL});
    }
}

TEST(RecordingLines, SeveralSelectedLinesAreSeen)
{
    CSimMixer sim = CSimMixer::FromFile("no-volume.json");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    // This fixture starts with two lines on at once, the lower one at slot 1. SelectOnly(3) must
    // switch both off, or the count after the re-read would stay above 1.
    EXPECT_EQ(lines.GetSelectedCount(), 2);
    EXPECT_TRUE(lines.IsMultipleSelected());
    EXPECT_FALSE(lines.IsNoneSelected());
    EXPECT_EQ(lines.GetSelectedIndex(), 1);
    lines.SelectOnly(3);
    lines.RereadSelection();
    EXPECT_EQ(lines.GetSelectedCount(), 1);
    EXPECT_EQ(lines.GetSelectedIndex(), 3);
}

TEST(RecordingLines, OpenFailsWithoutAUsableRecordingDestination)
{
    struct SCase
    {
        const char* pszName;
        std::string strDescription;
    };
    const SCase cases[] = {
        {"no mixer", R"({"devices":[]})"},
        {"no recording destination",
         R"({"devices":[{"destinations":[{"name":"Speakers","componentType":"speakers",
            "sources":[{"name":"Wave","controls":[{"type":"mute"}]}]}]}]})"},
        {"recording destination without sources",
         R"({"devices":[{"destinations":[{"name":"Rec",
            "controls":[{"type":"mux"}]}]}]})"},
        {"neither selector nor mute switches",
         R"({"devices":[{"destinations":[{"name":"Rec",
            "sources":[{"name":"Line","controls":[{"type":"volume"}]}]}]}]})"},
        {"the first read fails",
         R"({"devices":[{"destinations":[{"name":"Rec",
            "controls":[{"type":"mux","items":["Line"],"failGet":true}],
            "sources":[{"name":"Line"}]}]}]})"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CSimMixer sim = CSimMixer::FromText(c.strDescription);
        CRecordingLines lines(nullptr);
        // After a failed Open the object must still accept calls: the selection is empty, the
        // index is -1 and the volume is 0. SelectOnly and RereadSelection have no result to check;
        // they are here to show that they return without a control to work on.
        EXPECT_FALSE(lines.Open());
        EXPECT_TRUE(lines.IsNoneSelected());
        EXPECT_EQ(lines.GetSelectedIndex(), -1);
        EXPECT_EQ(lines.GetVolume(0), 0u);
        lines.SelectOnly(0);
        lines.RereadSelection();
    }
}

TEST(RecordingLines, SelectorWithFewerItemsThanSlotsStaysInBounds)
{
    // The selector knows only two of the three sources, and lists them reversed.
    CSimMixer sim = CSimMixer::FromText(R"({"devices":[{"destinations":[{"name":"Rec",
        "controls":[{"type":"mux","items":["B","A"],"selected":["B"]}],
        "sources":[{"name":"A","componentType":"line"},{"name":"B"},{"name":"C"}]}]}]})");
    CRecordingLines lines(nullptr);
    ASSERT_TRUE(lines.Open());
    std::vector<int> flags;
    ASSERT_TRUE(lines.ReadSelection(0, flags));
    // B is item 0 and selected, but it is slot 1, hence {0, 1, 0}. The flags have one entry per
    // slot, so C, which the selector lacks, still gets a 0.
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
    const DWORD dwMux = sim.ControlId("Rec", MIXERCONTROL_CONTROLTYPE_MUX);
    lines.SelectOnly(0);
    // Slot 0 is A, which is item 1 of the reversed list. The vector written has two entries, one
    // per item, although there are three slots.
    EXPECT_EQ(sim.Values(dwMux), (std::vector<LONG>{0, 1}));
    lines.SelectOnly(2);
    // Slot 2 has no matching item. The selector is cleared, and the index 2 is never used on its
    // two values.
    EXPECT_EQ(sim.Values(dwMux), (std::vector<LONG>{0, 0}));
}

TEST(RecordingLines, DeviceNameForTheSettingsPage)
{
    CSimMixer sim = CSimMixer::FromFile("mute-only.json");
    CRecordingLines lines(nullptr);
    // The device name is available before Open, unlike the line names, which are empty until the
    // slots exist. A slot number past the last one also gives an empty name.
    EXPECT_EQ(lines.GetDeviceName(), "Sim Card with mute switches");
    EXPECT_EQ(lines.GetLineName(0), "") << "no slots before Open";
    ASSERT_TRUE(lines.Open());
    EXPECT_EQ(lines.GetLineName(2), "CD Player");
    EXPECT_EQ(lines.GetLineName(3), "");
}
