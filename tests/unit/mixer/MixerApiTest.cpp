/*
 * Checks the mixer functions of the Windows multimedia API against simulated sound cards described
 * in JSON. Creating a CSimMixer makes its devices the ones that the API calls address, so each API
 * test does that first; it then works through the calls as a program would, from device to line to
 * control to values, and compares the results with the description or with the simulator's own
 * state. The last tests go below the API, to the loader of the descriptions and to the choice of a
 * backend.
 */
#include "SimMixer.h"
#include "audio/mixer/CMixerNotifyEvent.h"

#include <QObject>

#include <array>
#include <cstring>

using namespace zephra::platform;

namespace
{

// Plays the part of the window that receives mixer messages, and keeps each notice in order of
// arrival.
class CRecordingOwner : public QObject
{
public:
    struct SNotice
    {
        UINT nMessage;
        HMIXER hMixer;
        DWORD dwId;
    };
    std::vector<SNotice> notices;

protected:
    bool event(QEvent* pEvent) override
    {
        // The cast below is valid only for this event type; all others go to QObject as usual.
        if (pEvent->type() != CMixerNotifyEvent::EventType())
            return QObject::event(pEvent);
        auto* pNotify = static_cast<CMixerNotifyEvent*>(pEvent);
        // The fields are copied because Qt deletes a posted event once it has been delivered.
        notices.push_back({pNotify->Message(), pNotify->Mixer(), pNotify->Id()});
        return true;
    }
};

// Starts every line query from zeroed fields with the structure size filled in, since a record
// with a wrong size is refused.
MIXERLINE LineRecord()
{
    MIXERLINE line{};
    line.cbStruct = sizeof line;
    return line;
}

} // namespace

// Reads one line in four ways: by destination index, by source index, by identifier and by
// component type. The last two must lead back to the lines found by index.
TEST(MixerApi, DescribesDevicesDestinationsAndSources)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    ASSERT_EQ(mixerGetNumDevs(), 1u);

    MIXERCAPS caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Sim Card with multiplexer");
    EXPECT_EQ(caps.cDestinations, 2u);
    EXPECT_EQ(mixerGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    MIXERLINE dest = LineRecord();
    dest.dwDestination = 1;
    ASSERT_EQ(mixerGetLineInfoA(0, &dest, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(dest.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    // Five sources, so valid source indexes run from 0 to 4, and the refusal test below uses 5 as
    // the first one past the end.
    EXPECT_EQ(dest.cConnections, 5u);
    EXPECT_EQ(dest.cControls, 2u);
    EXPECT_STREQ(dest.szShortName, "Recording");
    EXPECT_EQ(dest.fdwLine & MIXERLINE_LINEF_SOURCE, 0u);

    MIXERLINE source = LineRecord();
    source.dwDestination = 1;
    source.dwSource = 2;
    ASSERT_EQ(mixerGetLineInfoA(0, &source, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_STREQ(source.szName, "CD Audio");
    EXPECT_EQ(source.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
    EXPECT_NE(source.fdwLine & MIXERLINE_LINEF_SOURCE, 0u);
    EXPECT_EQ(source.dwDestination, 1u);
    EXPECT_EQ(source.dwSource, 2u);

    // The same line found by identifier and by component type.
    MIXERLINE byId = LineRecord();
    byId.dwLineID = source.dwLineID;
    ASSERT_EQ(mixerGetLineInfoA(0, &byId, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
    EXPECT_STREQ(byId.szName, "CD Audio");
    MIXERLINE byType = LineRecord();
    byType.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    ASSERT_EQ(mixerGetLineInfoA(0, &byType, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    EXPECT_EQ(byType.dwLineID, dest.dwLineID);
}

// Each row has one thing wrong and the rest valid, so the code returned belongs to that fault. The
// source row, for example, names destination 1, which exists, and only its source 5 does not.
TEST(MixerApi, RejectsWhatDoesNotExist)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    struct SCase
    {
        const char* pszName;
        DWORD dwDestination;
        DWORD dwSource;
        DWORD dwLineID;
        DWORD fdwInfo;
        // Read as a device number or as an open handle, depending on MIXER_OBJECTF_HMIXER in the
        // flags. That is why 1 gives a bad device, while 0x4242 with the flag gives an invalid
        // handle.
        HMIXEROBJ hObject;
        MMRESULT nExpected;
    };
    const SCase cases[] = {
        {"destination past the end", 2, 0, 0, MIXER_GETLINEINFOF_DESTINATION, 0,
         MMSYSERR_INVALPARAM},
        {"source past the end", 1, 5, 0, MIXER_GETLINEINFOF_SOURCE, 0, MMSYSERR_INVALPARAM},
        {"unknown line identifier", 0, 0, 0xDEAD, MIXER_GETLINEINFOF_LINEID, 0, MIXERR_INVALLINE},
        {"unknown query", 0, 0, 0, 0x9, 0, MMSYSERR_INVALFLAG},
        {"device past the end", 0, 0, 0, MIXER_GETLINEINFOF_DESTINATION, 1, MMSYSERR_BADDEVICEID},
        {"handle never opened", 0, 0, 0, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER,
         0x4242, MMSYSERR_INVALHANDLE},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        MIXERLINE line = LineRecord();
        line.dwDestination = c.dwDestination;
        line.dwSource = c.dwSource;
        line.dwLineID = c.dwLineID;
        EXPECT_EQ(mixerGetLineInfoA(c.hObject, &line, c.fdwInfo), c.nExpected);
    }
    // Kept out of the table because the loop takes its records from LineRecord, which always fills
    // in the right size.
    MIXERLINE tooSmall = LineRecord();
    tooSmall.cbStruct = 20;
    EXPECT_EQ(mixerGetLineInfoA(0, &tooSmall, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mixerGetLineInfoA(0, nullptr, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALPARAM);
}

// Follows the steps a caller needs: the line tells how many controls there are, an array of that
// size receives them, and the selector's identifier then opens its item texts and values.
TEST(MixerApi, ListsControlsAndTheMultiplexerItemsInItemOrder)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    MIXERLINE dest = LineRecord();
    dest.dwDestination = 1;
    ASSERT_EQ(mixerGetLineInfoA(0, &dest, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);

    std::vector<MIXERCONTROL> controls(dest.cControls);
    MIXERLINECONTROLS query{};
    query.cbStruct = sizeof query;
    query.dwLineID = dest.dwLineID;
    query.cControls = dest.cControls;
    query.cbmxctrl = sizeof(MIXERCONTROL);
    query.pamxctrl = controls.data();
    ASSERT_EQ(mixerGetLineControlsA(0, &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
    EXPECT_EQ(controls[0].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    // Refers into the array, so the array must keep its size and contents while the identifier is
    // used further down.
    const MIXERCONTROL& mux = controls[1];
    EXPECT_EQ(mux.dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    EXPECT_EQ(mux.cMultipleItems, 5u);
    EXPECT_NE(mux.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE, 0u);

    // A wrong count is refused rather than over- or under-filled.
    query.cControls = 1;
    EXPECT_EQ(mixerGetLineControlsA(0, &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_INVALPARAM);

    std::array<MIXERCONTROLDETAILS_LISTTEXT, 5> items{};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = mux.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = 5;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXT);
    details.paDetails = items.data();
    ASSERT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    // Item order is not source order: "CD Audio" is item 0 here but source 2 of the same
    // destination. An item therefore has to be matched to its line by the identifier in dwParam1,
    // never by its index.
    const char* const kOrder[] = {"CD Audio", "Auxiliary", "Line In", "What U Hear", "Microphone"};
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(kOrder[i]);
        EXPECT_STREQ(items[i].szName, kOrder[i]);
        MIXERLINE line = LineRecord();
        line.dwLineID = items[i].dwParam1;
        ASSERT_EQ(mixerGetLineInfoA(0, &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
        EXPECT_STREQ(line.szName, kOrder[i]);
        EXPECT_EQ(items[i].dwParam2, line.dwComponentType);
    }

    // Values by item: only the microphone (the last item) is on.
    std::array<LONG, 5> values{};
    // The same request is reused for values, so the element size has to change together with the
    // buffer it points to.
    details.cbDetails = sizeof(LONG);
    details.paDetails = values.data();
    ASSERT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(values, (std::array<LONG, 5>{0, 0, 0, 0, 1}));

    // More items than the control has are refused; fewer address the first ones (items are
    // only ever added at the end), and a write sets the others to 0.
    details.cMultipleItems = 6;
    EXPECT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_INVALPARAM);
    // No items at all is refused too, because this control is a multiple one. The volume controls
    // in the other tests leave the field at 0 and are accepted.
    details.cMultipleItems = 0;
    EXPECT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_INVALPARAM);
    sim.Set(mux.dwControlID, {0, 1, 0, 0, 1});
    // The sevens mark untouched slots: with a count of 2 only the first two are filled, which
    // gives {0, 1, 7, 7, 7}.
    values.fill(7);
    details.cMultipleItems = 2;
    ASSERT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(values, (std::array<LONG, 5>{0, 1, 7, 7, 7}));
    // The nines lie past the count of 2 and must not reach the control. The write also clears the
    // last item, which was on, so {0, 1, 0, 0, 1} becomes {1, 0, 0, 0, 0}.
    values = {1, 0, 9, 9, 9};
    ASSERT_EQ(mixerSetControlDetails(0, &details, MIXER_SETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(sim.Values(mux.dwControlID), (std::vector<LONG>{1, 0, 0, 0, 0}));
    // Back to a valid count, so that the unknown control is the only thing wrong.
    details.cMultipleItems = 5;
    details.dwControlID = 0xBAD;
    EXPECT_EQ(mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE),
              MIXERR_INVALCONTROL);
}

TEST(MixerApi, WritesValuesAndPostsChangesToTheOwnerUntilClosed)
{
    TestApplication();
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CRecordingOwner owner;
    HMIXER hMixer = 0;
    ASSERT_EQ(mixerOpen(&hMixer, 0, &owner, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    ASSERT_NE(hMixer, 0u);
    // Any value other than the expected 0 would do; it shows that the call really writes the
    // number.
    UINT uId = 99;
    EXPECT_EQ(mixerGetID(hMixer, &uId, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(uId, 0u);

    const DWORD dwVolume = sim.ControlId("Line In", MIXERCONTROL_CONTROLTYPE_VOLUME);
    MIXERCONTROLDETAILS_UNSIGNED value{12345};
    // The zeroed item count stays as it is, since a volume is not a multiple control.
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = dwVolume;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    ASSERT_EQ(mixerSetControlDetails(hMixer, &details,
                                     MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    EXPECT_EQ(sim.Values(dwVolume), std::vector<LONG>{12345});

    // A change made by someone else arrives too, on this thread.
    sim.Set(sim.ControlId("Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME), {777});
    // Nothing may arrive inside the call that makes the change; the notices wait in the queue
    // until posted events are sent for the owner.
    EXPECT_TRUE(owner.notices.empty()) << "posted, not sent";
    QCoreApplication::sendPostedEvents(&owner);
    // The owner's own write through the handle is reported as well, ahead of the outside change,
    // in the order in which they were made.
    ASSERT_EQ(owner.notices.size(), 2u);
    EXPECT_EQ(owner.notices[0].nMessage, MM_MIXM_CONTROL_CHANGE);
    EXPECT_EQ(owner.notices[0].hMixer, hMixer);
    EXPECT_EQ(owner.notices[0].dwId, dwVolume);
    EXPECT_EQ(owner.notices[1].dwId, sim.ControlId("Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME));

    EXPECT_EQ(mixerClose(hMixer), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(hMixer), MMSYSERR_INVALHANDLE);
    // Emptied first, so that a notice found below can only come from the change made after
    // closing.
    owner.notices.clear();
    // The volume held 12345, so this is a real change and would have been reported to an open
    // handle.
    sim.Set(dwVolume, {1});
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_TRUE(owner.notices.empty());
}

// A stereo fader with a value per channel: details with the line's two channels read and write
// each exactly; one channel stands for the loudest; any other count is refused.
TEST(MixerApi, AFaderWithAValuePerChannelIsReadAndWrittenPerChannel)
{
    CSimMixer sim = CSimMixer::FromText(
        R"({"devices":[{"destinations":[{"name":"Recording","sources":[
            {"name":"Line In","channels":2,"controls":[{"type":"volume","value":[20000,26000]}]}]}]}]})");
    const DWORD dwVolume = sim.ControlId("Line In", MIXERCONTROL_CONTROLTYPE_VOLUME);
    // One slot more than the line has channels: it shows a write past the second value, and it
    // gives the refused calls with three channels a buffer of full size.
    std::array<LONG, 3> values{};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = dwVolume;
    details.cbDetails = sizeof(LONG);
    details.paDetails = values.data();
    auto get = [&](DWORD cChannels)
    {
        // No channel holds -1, so a slot that still has it was not written.
        values.fill(-1);
        details.cChannels = cChannels;
        return mixerGetControlDetailsA(0, &details, MIXER_GETCONTROLDETAILSF_VALUE);
    };
    auto set = [&](DWORD cChannels, std::array<LONG, 3> given)
    {
        // Copies into the same array, so the pointer in the request stays valid.
        values = given;
        details.cChannels = cChannels;
        return mixerSetControlDetails(0, &details, MIXER_SETCONTROLDETAILSF_VALUE);
    };

    ASSERT_EQ(get(2), MMSYSERR_NOERROR);
    EXPECT_EQ(values, (std::array<LONG, 3>{20000, 26000, -1}));
    ASSERT_EQ(get(1), MMSYSERR_NOERROR);
    // The louder of 20000 and 26000; the second slot stays untouched, because one channel asks for
    // one value.
    EXPECT_EQ(values[0], 26000);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(get(3), MMSYSERR_INVALPARAM);

    ASSERT_EQ(set(2, {41000, 7, 0}), MMSYSERR_NOERROR);
    EXPECT_EQ(sim.Values(dwVolume), (std::vector<LONG>{41000, 7}));
    EXPECT_EQ(set(3, {1, 2, 3}), MMSYSERR_INVALPARAM);
    // A refused write leaves both channels as the previous call set them.
    EXPECT_EQ(sim.Values(dwVolume), (std::vector<LONG>{41000, 7}));
}

// For each broken text the loader must return false, give the reason and hand back no device, not
// even one read before the fault.
TEST(SimMixerDescription, RefusesBrokenDescriptions)
{
    struct SCase
    {
        const char* pszName;
        const char* pszText;
        const char* pszReason;
    };
    const SCase cases[] = {
        {"not JSON", "{ devices: ", "not a JSON document"},
        {"no device list", "{\"mixers\": []}", "no \"devices\" list"},
        {"unknown control type",
         R"({"devices":[{"destinations":[{"name":"R","controls":[{"type":"wobble"}]}]}]})",
         "unknown type"},
        {"unknown component type",
         R"({"devices":[{"destinations":[{"name":"R","componentType":"tuba"}]}]})",
         "unknown component type"},
        {"selector item without a source",
         R"({"devices":[{"destinations":[{"name":"R","controls":[{"type":"mux","items":["X"]}]}]}]})",
         "names no source"},
        {"channel values that are not one per channel",
         R"({"devices":[{"destinations":[{"name":"R","channels":2,"controls":[{"type":"volume","value":[1,2,3]}]}]}]})",
         "one value per channel"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // New for each row, so neither devices nor an error text can carry over from the row
        // before.
        std::vector<std::unique_ptr<CSimMixerDriver>> devices;
        std::string strError;
        EXPECT_FALSE(CSimMixerDriver::LoadText(c.pszText, devices, strError));
        // Looks for a part of the message only, so the text around the reason may change without
        // breaking the test.
        EXPECT_NE(strError.find(c.pszReason), std::string::npos) << strError;
        EXPECT_TRUE(devices.empty());
    }
    std::vector<std::unique_ptr<CSimMixerDriver>> devices;
    std::string strError;
    EXPECT_FALSE(CSimMixerDriver::LoadFile("/nonexistent/mixer.json", devices, strError));
    // The message has to name the path, so that a user can see which file could not be read.
    EXPECT_NE(strError.find("/nonexistent/mixer.json"), std::string::npos);
}

// Separates two outcomes: an unknown backend name gives a null pointer, while a known backend
// without a usable mixer gives a system with no devices. Only in the second case may a caller go
// on to use the result.
TEST(MixerSystem, BackendChoices)
{
    std::string strError;
    EXPECT_EQ(CMixerSystem::Create("none", strError)->DeviceCount(), 0u);
    EXPECT_TRUE(strError.empty());
    // A description without any mixer is valid: the count is 0 and, unlike with an unreachable
    // server, no error is given.
    EXPECT_EQ(CMixerSystem::Create(std::string("sim:") + ZEPHRA_MIXER_FIXTURES + "/no-mixer.json",
                                   strError)
                  ->DeviceCount(),
              0u);
    EXPECT_TRUE(strError.empty()) << strError;
    EXPECT_EQ(CMixerSystem::Create(std::string("sim:") + ZEPHRA_MIXER_FIXTURES + "/mute-only.json",
                                   strError)
                  ->DeviceCount(),
              1u);
    EXPECT_EQ(CMixerSystem::Create("oss", strError), nullptr);
    EXPECT_NE(strError.find("unknown mixer backend"), std::string::npos);
    // A server that is not there is "not available": no device, and a reason.
    ::setenv("PULSE_SERVER", "unix:/nonexistent/zephra-test/native", 1);
    EXPECT_EQ(CMixerSystem::Create("pulse", strError)->DeviceCount(), 0u);
    ::unsetenv("PULSE_SERVER");
    EXPECT_FALSE(strError.empty());
}
