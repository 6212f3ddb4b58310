/*
 * Checks the recording-line model against a live PulseAudio daemon. A test changes something on
 * one side, through the model or through pactl, and reads it back on the other; one test also
 * listens to what a running recording carries. Changes made outside reach the owner object as
 * posted Qt events, so a test has to run the event loop before it can see them. The fixture brings
 * up daemon, driver, mixer system and model in that order and takes them down in reverse.
 */
#include "CPulseTestDaemon.h"
#include "CRecordingLines.h"
#include "WaveInOwner.h"
#include "audio/mixer/CMixerNotifyEvent.h"
#include "audio/mixer/CPulseMixerDriver.h"
#include "audio/wavein/CPulseWaveInBackend.h"
#include "audio/wavein/WaveIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace zephra::platform;
using zephra::test::CPulseTestDaemon;

namespace
{

// Records the mixer notifications that reach it on this thread.
class CMixerOwner : public QObject
{
public:
    struct SNotice
    {
        UINT nMessage;
        DWORD dwId;
    };
    std::vector<SNotice> m_notices;

    // Looks through everything received so far and removes nothing, so an old notice also answers
    // a later wait for the same message and id. Clear the list before waiting for a repeat.
    bool Has(UINT nMessage, DWORD dwId) const
    {
        return std::any_of(m_notices.begin(), m_notices.end(),
                           [&](const SNotice& n)
                           { return n.nMessage == nMessage && n.dwId == dwId; });
    }

protected:
    void customEvent(QEvent* pEvent) override
    {
        // The cast below is valid only for this event type, so other custom events are dropped
        // first.
        if (pEvent->type() != CMixerNotifyEvent::EventType())
            return;
        auto* pNotify = static_cast<CMixerNotifyEvent*>(pEvent);
        m_notices.push_back({pNotify->Message(), pNotify->Id()});
    }
};

// Runs the event loop until fnDone holds; the bound only guards against a hang.
bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs = 20000)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
    while (!fnDone() && std::chrono::steady_clock::now() < limit)
    {
        // processEvents returns as soon as nothing is pending, so the short sleep keeps the loop
        // from spinning while the daemon works.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Asks once more, so a condition that came true in the last round still counts after the limit
    // has passed.
    return fnDone();
}

// Bytes to look for in a recording. 128 is the resting level of unsigned 8-bit sound, so it is
// replaced and silence can match no part of a marker. Different seeds keep the sound of different
// steps apart.
std::vector<std::uint8_t> Marker(std::size_t nCount, std::uint32_t nSeed)
{
    std::vector<std::uint8_t> bytes = zephra::test::Pattern(nCount, nSeed);
    for (std::uint8_t& byte : bytes)
        if (byte == 128)
            byte = 129;
    return bytes;
}

// True only for one unbroken run of equal bytes: a gap, a changed level or a resampled stream
// would not match.
bool Contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Each test gets a daemon of its own, so defaults, volumes and loaded modules do not carry over to
// the next one.
class PulseMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zephra::test::TestApplication();
        // GoogleTest runs TearDown even after a skip or a failed assertion in here, so TearDown
        // has to cope with members that were never set.
        if (!CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_daemon.Start(strError)) << strError;
        // Connect is given no address, so the daemon's has to be exported before it.
        m_daemon.ExportServer();
        auto pDriver = CPulseMixerDriver::Connect(strError);
        ASSERT_NE(pDriver, nullptr) << strError;
        m_system.AddDevice(std::move(pDriver));
        // The model is given only its owner, not a mixer system, so the system must be in place
        // before Open looks for a device.
        m_pScope = std::make_unique<CScopedMixerSystem>(&m_system);
        m_pLines = std::make_unique<CRecordingLines>(&m_owner);
        ASSERT_TRUE(m_pLines->Open());
    }

    void TearDown() override
    {
        if (m_hWaveIn)
        {
            // Resetting hands back the queued buffers. With requeueing still on they would go
            // straight into the queue again, and the wave API refuses to close a device that has
            // buffers queued.
            m_waveOwner.m_bRequeue = false;
            waveInReset(m_hWaveIn);
            waveInClose(m_hWaveIn);
            m_waveOwner.Pump();
        }
        SetWaveInBackend(nullptr);
        // The model goes before the mixer system it was opened on, and the daemon goes last.
        m_pLines.reset();
        m_pScope.reset();
        m_daemon.Stop();
    }

    // Delivers the notices already posted to the owner and forgets them, so that a wait that
    // follows is answered only by what comes after.
    void ForgetNotices()
    {
        QCoreApplication::sendPostedEvents(&m_owner);
        m_owner.m_notices.clear();
    }

    // The first slot with that name. A missing name marks the test as failed but does not end it,
    // so the caller goes on with -1.
    int SlotOf(const std::string& strName) const
    {
        for (int i = 0; i < m_pLines->GetSlotCount(); ++i)
            if (m_pLines->GetLineName(i) == strName)
                return i;
        ADD_FAILURE() << "no line " << strName;
        return -1;
    }

    std::string DefaultSource() const
    {
        std::string strInfo;
        EXPECT_EQ(m_daemon.Pactl({"info"}, &strInfo), 0);
        const std::string strKey = "Default Source: ";
        const std::size_t nAt = strInfo.find(strKey);
        if (nAt == std::string::npos)
            return std::string();
        const std::size_t nStart = nAt + strKey.size();
        // From "Default Source: cd" followed by a line break this cuts out "cd". Without a line
        // break the count is huge and substr stops at the end of the text.
        return strInfo.substr(nStart, strInfo.find('\n', nStart) - nStart);
    }

    // The first channel's raw volume of a source, as pactl reports it.
    long SourceVolume(const std::string& strSource) const
    {
        std::string strOut;
        EXPECT_EQ(m_daemon.Pactl({"get-source-volume", strSource}, &strOut), 0);
        // The search starts 7 characters on, past the colon of "Volume:" itself, and so finds the
        // one after the channel name. In "Volume: mono: 32769 / 50%" strtol then skips the blank
        // and stops at the next one, giving 32769.
        const std::size_t nColon = strOut.find(':', strOut.find("Volume:") + 7);
        return nColon == std::string::npos ? -1
                                           : std::strtol(strOut.c_str() + nColon + 1, nullptr, 10);
    }

    // Returns the first control of that kind, or null when the line has none.
    CMixerControl* ControlOfKind(int nSlot, int nKind) const
    {
        CMixerSource* pSource = m_pLines->GetSource(nSlot);
        for (int c = 0; c < pSource->GetControlCount(); ++c)
            if (pSource->GetControlAt(c)->GetKind() == nKind)
                return pSource->GetControlAt(c);
        return nullptr;
    }

    // Needs a recording that is already running. False means either that the write failed or that
    // the marker did not turn up in time; the caller may simply try again.
    bool RecordAndHear(const std::string& strLine, const std::vector<std::uint8_t>& marker)
    {
        if (!m_daemon.WriteToLine(strLine, marker, true))
            return false;
        return m_waveOwner.PumpUntil([&] { return Contains(m_waveOwner.Recorded(), marker); },
                                     5000);
    }

    // Members are destroyed from the last to the first, so the daemon, the mixer system and the
    // owner outlive the model that uses them.
    CPulseTestDaemon m_daemon;
    CMixerSystem m_system;
    std::unique_ptr<CScopedMixerSystem> m_pScope;
    CMixerOwner m_owner;
    std::unique_ptr<CRecordingLines> m_pLines;
    zephra::test::CWaveInOwner m_waveOwner;
    zephra::test::SBufferSet m_buffers{20};
    HWAVEIN m_hWaveIn = 0;
};

} // namespace

TEST_F(PulseMixerTest, LinesAppearWithTheirComponentTypes)
{
    struct SRow
    {
        const char* pszName;
        DWORD dwType;
    };
    const SRow rows[] = {
        {"Monitor of Null Output", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"CD Audio", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
    };
    // Slots are looked up by name below, so this test fixes which lines exist but not their order.
    ASSERT_EQ(m_pLines->GetSlotCount(), 4);
    EXPECT_EQ(m_pLines->GetDeviceName(), "PulseAudio");
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const int nSlot = SlotOf(row.pszName);
        ASSERT_NE(nSlot, -1);
        EXPECT_EQ(m_pLines->GetSource(nSlot)->GetComponentType(), row.dwType);
        EXPECT_TRUE(m_pLines->HasVolumeControl(nSlot));
        EXPECT_NE(ControlOfKind(nSlot, CMixerControl::KIND_MUTE), nullptr);
        EXPECT_EQ(m_pLines->GetSelectionControl(nSlot)->GetKind(), CMixerControl::KIND_MIXER);
    }
    // The first line is the daemon's default source, so it is the one selected.
    EXPECT_EQ(m_pLines->GetSelectedIndex(), SlotOf("Line In"));
    EXPECT_EQ(m_pLines->GetSelectedCount(), 1);
    EXPECT_FALSE(m_pLines->WarnIfLimited());
}

TEST_F(PulseMixerTest, SelectingALineMakesItTheDefaultSourceThatTheRecordingCarries)
{
    // The backend has to be set before waveInOpen, which opens the device through it.
    SetWaveInBackend(std::make_shared<CPulseWaveInBackend>());
    ASSERT_EQ(waveInOpen(&m_hWaveIn, WAVE_MAPPER, zephra::test::EngineFormat(), &m_waveOwner),
              MMSYSERR_NOERROR);
    // Buffers are queued before the start so that the first sound has somewhere to go; requeueing
    // then keeps them in use for as long as the test runs.
    ASSERT_TRUE(m_buffers.QueueAll(m_hWaveIn));
    m_waveOwner.m_bRequeue = true;
    ASSERT_EQ(waveInStart(m_hWaveIn), MMSYSERR_NOERROR);

    struct SStep
    {
        const char* pszLine;
        const char* pszSource;
    };
    std::uint32_t nSeed = 100;
    for (const SStep& step : {SStep{"CD Audio", "cd"}, SStep{"Microphone", "microphone"}})
    {
        SCOPED_TRACE(step.pszLine);
        m_pLines->SelectOnly(SlotOf(step.pszLine));
        EXPECT_EQ(DefaultSource(), step.pszSource);
        // Reads the selection from the mixer again, so the checks below do not rest on what the
        // model remembers of its own call.
        m_pLines->RereadSelection();
        EXPECT_EQ(m_pLines->GetSelectedIndex(), SlotOf(step.pszLine));
        EXPECT_EQ(m_pLines->GetSelectedCount(), 1);
        // The stream moves to the new default source after a moment: write until it is heard.
        const std::vector<std::uint8_t> marker = Marker(4096, ++nSeed);
        // Each step has its own seed, 101 and then 102, so a marker heard in the first step cannot
        // pass for the second. A try that falls before the stream has moved is lost, hence up to
        // ten of them.
        bool bHeard = false;
        for (int nTry = 0; nTry < 10 && !bHeard; ++nTry)
            bHeard = RecordAndHear(step.pszSource, marker);
        EXPECT_TRUE(bHeard);
    }
    // Once there, other lines' sound stays out of the recording.
    const std::vector<std::uint8_t> other = Marker(2048, 200);
    // The order matters: the CD sound is written first, and hearing the later microphone marker
    // shows that the recording has gone on past it. Only then does its absence mean anything.
    ASSERT_TRUE(m_daemon.WriteToLine("cd", other, true));
    ASSERT_TRUE(RecordAndHear("microphone", Marker(2048, 201)));
    EXPECT_FALSE(Contains(m_waveOwner.Recorded(), other));

    EXPECT_TRUE(m_pLines->SelectLineInput());
    EXPECT_EQ(DefaultSource(), "line_in");
}

TEST_F(PulseMixerTest, VolumeAndMuteThroughTheModelAreTheSourcesOwn)
{
    const int nCd = SlotOf("CD Audio");
    // PulseAudio's volume is round(V * 65536 / 65535): 32768.50001 rounds to 32769.
    const std::pair<unsigned int, long> rows[] = {
        {0, 0}, {12345, 12345}, {32768, 32769}, {65535, 65536}};
    for (auto [nValue, nPulse] : rows)
    {
        SCOPED_TRACE(nValue);
        m_pLines->SetVolume(nCd, nValue);
        EXPECT_EQ(SourceVolume("cd"), nPulse);
        // The way back rounds too and must end at the value that was set: 32769 * 65535 / 65536 is
        // just under 32768.5, which gives 32768 again.
        EXPECT_EQ(m_pLines->GetVolume(nCd), nValue);
    }
    // Set outside: round(49152 * 65535 / 65536) = round(49151.25).
    ASSERT_EQ(m_daemon.Pactl({"set-source-volume", "cd", "49152"}), 0);
    EXPECT_EQ(m_pLines->GetVolume(nCd), 49151u);

    CControlFlags* pMute = ControlOfKind(nCd, CMixerControl::KIND_MUTE)->GetFlags();
    ASSERT_TRUE(pMute->SetValues({1}));
    std::string strOut;
    // Checked first at the server and then through the model, so a flag that was merely remembered
    // would not pass.
    ASSERT_EQ(m_daemon.Pactl({"get-source-mute", "cd"}, &strOut), 0);
    EXPECT_NE(strOut.find("yes"), std::string::npos) << strOut;
    std::vector<int> flags;
    ASSERT_TRUE(pMute->GetValues(flags));
    EXPECT_EQ(flags, std::vector<int>{1});
}

TEST_F(PulseMixerTest, ChangesMadeOutsideArriveAsNotifications)
{
    const int nMic = SlotOf("Microphone");
    // A control change carries the id of the control and a line change the id of the line, so the
    // ids are taken first to tell the notices apart.
    const DWORD dwVolume =
        ControlOfKind(nMic, CMixerControl::KIND_VOLUME)->GetDescription().dwControlID;
    const DWORD dwMute =
        ControlOfKind(nMic, CMixerControl::KIND_MUTE)->GetDescription().dwControlID;
    // A new default source and a source that comes or goes are both reported under this one id.
    // That is why the list is cleared between those steps.
    const DWORD dwDestination = CPulseMixerDriver::kDestinationLineID;

    ASSERT_EQ(m_daemon.Pactl({"set-source-volume", "microphone", "20000"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_owner.Has(MM_MIXM_CONTROL_CHANGE, dwVolume); }));
    ASSERT_EQ(m_daemon.Pactl({"set-source-mute", "microphone", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_owner.Has(MM_MIXM_CONTROL_CHANGE, dwMute); }));

    // A new default source is a line change; the re-read then shows the new selection.
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "microphone"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(MM_MIXM_LINE_CHANGE, dwDestination); }));
    m_pLines->RereadSelection();
    EXPECT_EQ(m_pLines->GetSelectedIndex(), nMic);

    // A source that comes or goes is a line change too.
    m_owner.m_notices.clear();
    std::string strModule;
    // A null sink brings a monitor source with it, so loading the module adds a recording source.
    // pactl prints the module's index, which is needed to unload it later.
    ASSERT_EQ(
        m_daemon.Pactl({"load-module", "module-null-sink", "sink_name=zephra_extra"}, &strModule),
        0);
    EXPECT_TRUE(PumpUntil([&] { return m_owner.Has(MM_MIXM_LINE_CHANGE, dwDestination); }));
    // The model was built before: it still selects and reads its own lines.
    m_pLines->SelectOnly(SlotOf("CD Audio"));
    EXPECT_EQ(DefaultSource(), "cd");
    m_pLines->RereadSelection();
    EXPECT_EQ(m_pLines->GetSelectedIndex(), SlotOf("CD Audio"));

    // Without this the notice from loading the module would answer the wait for the unloading.
    m_owner.m_notices.clear();
    // The printed index ends in a line break, which is cut off before it is passed back as an
    // argument.
    ASSERT_EQ(m_daemon.Pactl({"unload-module", strModule.substr(0, strModule.find('\n'))}), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_owner.Has(MM_MIXM_LINE_CHANGE, dwDestination); }));
    // nMic was looked up before the extra source came and went, and it must still mean the same
    // line.
    m_pLines->SelectOnly(nMic);
    EXPECT_EQ(DefaultSource(), "microphone");
    m_pLines->RereadSelection();
    EXPECT_EQ(m_pLines->GetSelectedIndex(), nMic);
    EXPECT_EQ(m_pLines->GetSelectedCount(), 1);
}

// Compares two models of the same mixer: the fixture's, built with four lines, and a later one
// that also holds the fifth. The fifth line is then removed from under both.
TEST_F(PulseMixerTest, ALineThatGoesAwayKeepsTheOthersInPlace)
{
    // A line that appears after the model was built, and then goes, moves no other line.
    std::string strModule;
    ASSERT_EQ(
        m_daemon.Pactl({"load-module", "module-null-sink", "sink_name=zephra_extra"}, &strModule),
        0);
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "zephra_extra.monitor"}), 0);
    m_pLines->RereadSelection();
    EXPECT_TRUE(m_pLines->IsNoneSelected()) << "the new line is not in this model";

    // This model has no owner to notify; the notices in this test arrive through the fixture's
    // model.
    CRecordingLines later(nullptr);
    ASSERT_TRUE(later.Open());
    ASSERT_EQ(later.GetSlotCount(), 5);
    // The extra source was made the default just before, so the new model opens with its last slot
    // selected.
    EXPECT_EQ(later.GetSelectedIndex(), 4);

    // Loading the module and changing the default have already caused notices with the id awaited
    // below; left in place, they would answer that wait at once.
    ForgetNotices();
    ASSERT_EQ(m_daemon.Pactl({"unload-module", strModule.substr(0, strModule.find('\n'))}), 0);
    // Two changes of the destination follow, in either order: the line goes, and the default
    // source, which was that line, moves to another.
    MIXERLINE line{};
    // The mixer API expects the structure's size to be filled in before the call.
    line.cbStruct = sizeof line;
    line.dwLineID = later.GetSource(4)->GetLineId();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            // The notice alone is not enough, as it may be the one for the default source while
            // the line is still there. The line must also still be found by its id and be marked
            // as disconnected, so its id is not dropped when its source goes.
            return m_owner.Has(MM_MIXM_LINE_CHANGE, CPulseMixerDriver::kDestinationLineID) &&
                   mixerGetLineInfoA(0, &line, MIXER_GETLINEINFOF_LINEID) == MMSYSERR_NOERROR &&
                   (line.fdwLine & MIXERLINE_LINEF_DISCONNECTED) != 0;
        }))
        << "the line that went is not reported disconnected";
    EXPECT_EQ(later.GetVolume(4), 0u) << "its controls no longer answer";

    // Slot 2 is the microphone in both models. Slot 4 is the vanished line in the later model and
    // lies past the last slot, 3, in the fixture's; in both cases selecting it must leave the
    // default source alone.
    for (CRecordingLines* pLines : {&later, m_pLines.get()})
    {
        pLines->SelectOnly(2);
        EXPECT_EQ(DefaultSource(), "microphone");
        pLines->SelectOnly(4);
        EXPECT_EQ(DefaultSource(), "microphone") << "a line that is gone is not selected";
        // After the refused selection the re-read must still find exactly one line selected, the
        // microphone.
        pLines->RereadSelection();
        EXPECT_EQ(pLines->GetSelectedIndex(), 2);
        EXPECT_EQ(pLines->GetSelectedCount(), 1);
    }
}
