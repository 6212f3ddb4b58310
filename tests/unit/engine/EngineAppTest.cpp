/*
 * Starts the real CEngineApp on scripted surroundings and drives it from its switches to its
 * shutdown. Sound made by the signal encoder goes into a scripted recording device, passes through
 * the engine's decoder and comes out as codes at a recording delivery, while tray, windows,
 * wizard, shell and message boxes are recorded beside it. Device notices arrive through the Qt
 * event loop, so the tests have to wait or process events before a start, stop or loss shows. The
 * settings, lock and activation file live in a temporary folder that must be set up before an
 * engine is made.
 */
#include "AutomationNames.h"
#include "CAudioInput.h"
#include "CDisplayBuffers.h"
#include "CEngineApp.h"
#include "CEngineCommandLine.h"
#include "CEngineFrame.h"
#include "CLevelMonitor.h"
#include "CRecordingLines.h"
#include "CSignalEncoder.h"
#include "CToneDecoder.h"
#include "ITrayIcon.h"
#include "IWizardLibrary.h"
#include "TestApplication.h"
#include "audio/mixer/MixerApi.h"
#include "audio/wavein/CScriptedWaveInBackend.h"
#include "lock/CInstanceLock.h"
#include "messages/MessageService.h"
#include "shell/CRecordingShell.h"

#include "EngineTestDoubles.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <utility>

using namespace zephra::engine;
using namespace zephra::platform;

namespace
{

// The engine on a scripted recording source, a simulated mixer and settings in a temporary
// folder; the screen, tray, wizard and client windows are recorded.
class EngineAppTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication("test_engine_app"); }

    void SetUp() override
    {
        ASSERT_TRUE(m_configDir.isValid());
        // Settings, instance lock and activation file are found through these three variables, so
        // they must point into the temporary folder before an engine starts. Otherwise a test
        // would meet the user's own files or a running engine's lock.
        qputenv("XDG_CONFIG_HOME", m_configDir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_configDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_configDir.path() + "/data").toUtf8());
        // QSettings reads XDG_CONFIG_HOME once per process: each test's settings go to its own
        // folder only when the path is set again.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_configDir.path());
        std::string strError;
        m_pMixers = CMixerSystem::Create(
            std::string("sim:") + ZEPHRA_MIXER_FIXTURES + "/mux-reordered.json", strError);
        ASSERT_TRUE(strError.empty()) << strError;
        m_pMixerScope = std::make_unique<CScopedMixerSystem>(m_pMixers.get());
        m_pWaveIn = std::make_shared<CScriptedWaveInBackend>();
        // Installed before any engine exists, since a start without /lock opens the recording
        // device straight away.
        SetWaveInBackend(m_pWaveIn);
        // Marks the wizard as seen so that an ordinary start does not run it; the first-start test
        // sets this back to 0.
        SetSetting("Settings/HasSeenWizard", 1);
    }

    void TearDown() override
    {
        // The engine goes first, while its device backend and the recorders it points to still
        // exist. Only then is the backend taken out.
        m_pApp.reset();
        SetWaveInBackend(nullptr);
    }

    void SetSetting(const char* pszKey, const QVariant& value)
    {
        // The local object writes its changes when it is destroyed at the end of this function, so
        // an engine started afterwards reads the new value.
        QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Engine"));
        settings.setValue(QLatin1String(pszKey), value);
    }
    QVariant Setting(const char* pszKey)
    {
        QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Engine"));
        return settings.value(QLatin1String(pszKey));
    }

    // Builds an engine whose services point at the fixture's recorders. Nothing is started yet,
    // and the caller chooses the arguments for InitInstance.
    CEngineApp& MakeApp()
    {
        CEngineApp::SServices services;
        services.pUi = &m_ui;
        services.pTray = &m_tray;
        services.pWizard = &m_wizard;
        // One recorder serves as both delivery and window control. Codes land in its m_codes, and
        // showing or raising a client window in its m_log.
        services.pDelivery = &m_delivery;
        services.pWindows = &m_delivery;
        services.strProgram = QStringLiteral("/opt/zephra/Engine");
        services.strProgramDirectory = m_configDir.path();
        // Exit is recorded and not carried out, so a test can go on after a shutdown and look at
        // what is left.
        services.fnExit = [this](int nCode) { m_exitCodes.push_back(nCode); };
        services.fnRebuildMixers = [this] { ++m_nMixerRebuilds; };
        // The new engine is built before the assignment destroys an earlier one. Tests that start
        // several engines therefore reset m_pApp first, so that two never exist together.
        m_pApp = std::make_unique<CEngineApp>(services);
        return *m_pApp;
    }

    // An interactive start with these switches.
    bool Start(std::vector<std::string> args) { return MakeApp().InitInstance(args); }

    // Valid only while the engine has a frame. There is none before a broker start is initialised
    // or after a shutdown.
    CEngineFrame& Frame() { return *m_pApp->GetFrame(); }
    // Opening the device does not unlock the frame by itself. That happens when the open notice is
    // handled, so the events have to run.
    bool WaitListening()
    {
        return WaitUntil([&] { return !Frame().IsLocked(); });
    }

    // A broadcast of the codes as the recording source delivers it (8-bit, 11025 Hz).
    static std::vector<std::uint8_t> Broadcast(const std::vector<std::string>& codes,
                                               const zephra::SSignalTiming& timing = {})
    {
        zephra::CSignalEncoder encoder(timing, 11025, 0.5);
        std::vector<std::string> symbols;
        for (const std::string& strCode : codes)
        {
            std::string strSymbols, strError;
            EXPECT_TRUE(
                zephra::CSignalEncoder::CodeToSymbols(strCode, false, strSymbols, strError));
            symbols.push_back(strSymbols);
        }
        std::vector<float> sound;
        encoder.AppendBroadcast(symbols, sound);
        std::vector<std::uint8_t> bytes;
        // Maps the range -1 to 1 onto unsigned bytes around 128: silence gives 128, and 0.5 gives
        // 191.5, rounded to 192.
        for (float f : sound)
            bytes.push_back(static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * f)));
        return bytes;
    }

    // Feeds sound in buffer-sized pieces, letting the engine take each one.
    void Play(const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); i += 256)
        {
            const std::size_t n = std::min<std::size_t>(256, bytes.size() - i);
            // Events run after each piece, so the engine returns the buffer before the next one is
            // needed. Delivering everything at once would overrun the device's buffers, which the
            // sound-loss test does on purpose.
            m_pWaveIn->Deliver(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_configDir;
    std::unique_ptr<CMixerSystem> m_pMixers;
    std::unique_ptr<CScopedMixerSystem> m_pMixerScope;
    std::shared_ptr<CScriptedWaveInBackend> m_pWaveIn;
    CRecordingMessageService m_messages;
    // Declared after the recorder it installs, so it is constructed later and destroyed earlier.
    // The shell pair below follows the same order.
    CScopedMessageService m_messageScope{&m_messages};
    CRecordingShell m_shell;
    CScopedShell m_shellScope{&m_shell};
    CTestUi m_ui;
    CTestTray m_tray;
    CTestWizard m_wizard;
    CTestDelivery m_delivery;
    std::vector<int> m_exitCodes;
    int m_nMixerRebuilds = 0;
    // Declared last so that it is destroyed first, before the services and recorders it holds
    // pointers to.
    std::unique_ptr<CEngineApp> m_pApp;
};

TEST(EngineCommandLine, SwitchesAreSubstringTestsOnLowerCasedWords)
{
    // Matching is by substring, slash included: "/quiet" holds "/q" and "x/lockdown" holds
    // "/lock", while a bare "lock" does nothing. One argument may carry two switches, as "/Q
    // /LOCK" does. The splash is on unless a quiet or automation switch turns it off; "-Embedding"
    // counts as one of the latter.
    const struct
    {
        std::vector<std::string> args;
        bool bRegister, bShowSplash, bStartLocked, bBroker;
    } cases[] = {
        {{}, false, true, false, false},
        {{"/q", "/lock"}, false, false, true, false},
        {{"/Q /LOCK"}, false, false, true, false},
        {{"/quiet"}, false, false, false, false},
        {{"/regserver"}, true, true, false, false},
        {{"/RegServer"}, true, true, false, false},
        {{"/register"}, true, true, false, false},
        {{"x/lockdown"}, false, true, true, false},
        {{"-Embedding"}, false, true, false, true},
        {{"/automation", "/q"}, false, false, false, true},
        {{"q", "lock", "regserver"}, false, true, false, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const SEngineCommandLine line = SEngineCommandLine::Parse(row.args);
        EXPECT_EQ(line.bRegister, row.bRegister);
        EXPECT_EQ(line.bShowSplash, row.bShowSplash);
        EXPECT_EQ(line.bStartLocked, row.bStartLocked);
        EXPECT_EQ(line.bStartedByBroker, row.bBroker);
    }
}

TEST(EngineCommandLine, EverySwitchOfTheUsageIsOneTheParserActsOn)
{
    // Compares the four flags one by one, so a flag added to the structure has to be added here as
    // well.
    const auto same = [](const SEngineCommandLine& a, const SEngineCommandLine& b)
    {
        return a.bRegister == b.bRegister && a.bShowSplash == b.bShowSplash &&
               a.bStartLocked == b.bStartLocked && a.bStartedByBroker == b.bStartedByBroker;
    };
    const SEngineCommandLine plain = SEngineCommandLine::Parse({});
    // The help words are answered before the parser and must mean nothing to it.
    EXPECT_TRUE(same(SEngineCommandLine::Parse({"-h", "--help"}), plain));
    // Each line of the usage that begins with two blanks names one switch.
    std::istringstream lines(SEngineCommandLine::kUsage);
    std::string strLine;
    int nSwitches = 0;
    while (std::getline(lines, strLine))
    {
        // Skips headings and the help line, since the help words are the ones that must leave the
        // flags unchanged.
        if (strLine.rfind("  ", 0) != 0 || strLine.find("--help") != std::string::npos)
            continue;
        std::istringstream words(strLine);
        std::string strSwitch;
        words >> strSwitch;
        SCOPED_TRACE(strSwitch);
        // A switch passes when it changes at least one flag from the plain start. This catches a
        // usage line whose switch the parser does not know.
        EXPECT_FALSE(same(SEngineCommandLine::Parse({strSwitch}), plain));
        ++nSwitches;
    }
    // Guards the loop itself: if the usage text lost its two-blank indent, no switch would be
    // found and the test would pass without checking anything.
    EXPECT_GT(nSwitches, 0);
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    QTemporaryDir dir;
    // Set before the locks are constructed, because their path comes from this variable.
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    CInstanceLock first("ZPR Engine 1.0");
    // A second holder within the same process, so the lock must tell holders apart and not just
    // processes.
    CInstanceLock second("ZPR Engine 1.0");
    EXPECT_EQ(first.Path(), dir.path().toStdString() + "/ZPR Engine 1.0.lock");
    EXPECT_EQ(first.Acquire(), CInstanceLock::kAcquired);
    EXPECT_EQ(second.Acquire(), CInstanceLock::kHeldElsewhere);
    first.Release();
    EXPECT_EQ(second.Acquire(), CInstanceLock::kAcquired);
}

TEST_F(EngineAppTest, QuietLockedStartShowsNoWindowAndALockedTray)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    EXPECT_TRUE(m_pApp->IsInitialized());
    EXPECT_TRUE(m_ui.m_log.empty()) << ::testing::PrintToString(m_ui.m_log); // no window, no pumps
    EXPECT_TRUE(Frame().IsLocked());
    // A locked start leaves the recording device unopened, so other programs can use it.
    EXPECT_EQ(m_pWaveIn->OpenCount(), 0);
    EXPECT_TRUE(m_tray.m_bShown);
    // Throughout these tests 31237 is the icon while not listening, 31236 the idle one and 31238
    // the busy one.
    EXPECT_EQ(m_tray.m_nIcon, 31237);
    EXPECT_EQ(m_tray.m_strTip, "Zephra Engine - Locked!");
    // The activation file was written by the interactive start.
    EXPECT_TRUE(
        QFile::exists(m_configDir.path() + "/data/dbus-1/services/QX7REngine.Application.service"));
}

TEST_F(EngineAppTest, StartWithSplashShowsStatusesInOrderAndListens)
{
    ASSERT_TRUE(Start({}));
    // Each status is followed by a pump, which lets the window paint it before the next step
    // blocks. The list is compared exactly, texts and order together.
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{
                              "startup", "Reading settings...", "pump", "Intializing icons...",
                              "pump", "Initializing workspace...", "pump",
                              "Initializing audio system...", "pump", "startup gone"}));
    ASSERT_TRUE(WaitListening());
    EXPECT_EQ(m_tray.m_nIcon, 31236);
    EXPECT_EQ(m_tray.m_strTip, "Zephra Engine");
}

TEST_F(EngineAppTest, CallsDuringTheStartUpPumpsNeitherReenterNorOutliveAShutdown)
{
    // A broker start returns before initialising, which leaves room to install the pump hook
    // before Initialize is called by hand.
    ASSERT_TRUE(Start({"-Embedding"}));
    // A second initialisation asked for from inside the first one's pump is not started.
    m_ui.m_fnInPump = [&] { EXPECT_FALSE(m_pApp->Initialize()); };
    ASSERT_TRUE(m_pApp->Initialize());
    // The hook asked for a second initialisation during the pumps, yet the start-up window
    // appeared once and the device was opened once.
    EXPECT_EQ(std::count(m_ui.m_log.begin(), m_ui.m_log.end(), "startup"), 1);
    EXPECT_EQ(m_pWaveIn->OpenCount(), 1);

    // A shutdown that arrives during the pumps ends the start-up: no capture, no tray icon.
    m_pApp->ExitInstance();
    EXPECT_FALSE(m_tray.m_bShown);
    // Destroyed before the next start so that the second engine does not meet the first one's
    // instance lock.
    m_pApp.reset();
    m_ui.m_log.clear();
    ASSERT_TRUE(Start({"-Embedding"}));
    // Quit comes from inside Initialize, while that call is still on the stack. Initialize has to
    // notice it after the pump and return false without going on to the device or the tray.
    m_ui.m_fnInPump = [&] { m_pApp->Quit(); };
    EXPECT_FALSE(m_pApp->Initialize());
    EXPECT_FALSE(m_pApp->IsInitialized());
    EXPECT_EQ(m_pWaveIn->OpenCount(), 1); // only the first engine's
    EXPECT_FALSE(m_tray.m_bShown);
    // The list covers both engines: ExitInstance on the first added nothing, and Quit on the
    // second added one code.
    EXPECT_EQ(m_exitCodes, (std::vector<int>{0}));
}

TEST_F(EngineAppTest, RegisterSwitchWritesTheActivationFileAndEnds)
{
    // False tells the caller not to enter the event loop. The file is written, and neither window
    // nor tray icon appears.
    EXPECT_FALSE(Start({"/regserver"}));
    EXPECT_FALSE(m_pApp->IsInitialized());
    EXPECT_FALSE(m_tray.m_bShown);
    EXPECT_TRUE(m_ui.m_log.empty());
    EXPECT_TRUE(
        QFile::exists(m_configDir.path() + "/data/dbus-1/services/QX7REngine.Application.service"));
}

TEST_F(EngineAppTest, SecondStartEndsSilently)
{
    // Takes the engine's own lock name in the same runtime folder, which stands for another engine
    // already running.
    CInstanceLock other(CEngineApp::kInstanceLockName);
    ASSERT_EQ(other.Acquire(), CInstanceLock::kAcquired);
    EXPECT_FALSE(Start({"/q"}));
    EXPECT_FALSE(m_pApp->IsInitialized());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_FALSE(m_tray.m_bShown);
}

TEST_F(EngineAppTest, BrokerStartWaitsForTheFirstClient)
{
    ASSERT_TRUE(Start({"-Embedding"}));
    EXPECT_FALSE(m_pApp->IsInitialized());
    // Nothing is built until a client needs it, so callers must ask HasFrame before they use the
    // frame.
    EXPECT_FALSE(m_pApp->HasFrame());
    // The last object going away ends an engine that never initialised.
    m_pApp->OnObjectReleased(0);
    EXPECT_EQ(m_exitCodes, (std::vector<int>{0}));
}

TEST_F(EngineAppTest, SettingsAreReadWithDefaultsAndWrittenBack)
{
    // An interval of 0 is below the allowed range: it becomes 1, and the corrected value is what
    // gets written back.
    SetSetting("Advanced/AdjustInterval", 0);
    SetSetting("Advanced/Threshold", 20);
    // The number is read up to the unit, giving -18, while the text itself is written back
    // unchanged.
    SetSetting("Advanced/LowdB", "-18dB");
    ASSERT_TRUE(Start({"/q", "/lock"}));
    EXPECT_EQ(Setting("Advanced/AdjustInterval").toInt(), 1);
    EXPECT_EQ(Setting("Advanced/Threshold").toInt(), 20);
    EXPECT_EQ(Setting("Advanced/LowdB").toString(), QStringLiteral("-18dB"));
    EXPECT_EQ(Setting("Advanced/HighdB").toString(), QStringLiteral("-5"));
    EXPECT_FALSE(Setting("Advanced/AutoAdjustVolume").isValid()); // read, never written here
    const CAudioInput::SConfig config = m_pApp->AudioConfig();
    // The stored threshold is scaled by 65536 for the audio input, so 20 becomes 1310720.
    EXPECT_EQ(config.nThreshold, 20 * 65536);
    EXPECT_EQ(config.nLowDb, -18);
    EXPECT_EQ(config.nHighDb, -5);
    EXPECT_EQ(config.nAdjustInterval, 1);
    // The corrected interval has to reach the level monitor and not stop at the configuration.
    EXPECT_EQ(m_pApp->GetFrame()->GetAudioInput()->GetLevelMonitor()->GetAdjustInterval(), 1);
    // The standard decoder unless the advanced settings ask for the robust receiver.
    EXPECT_FALSE(config.bRobustReceiver);
    EXPECT_FALSE(m_pApp->GetFrame()->GetAudioInput()->GetDecoder()->IsRobustReceiver());
    EXPECT_FALSE(Setting("Advanced/RobustReceiver").isValid()); // read, never written
}

TEST_F(EngineAppTest, AdvancedSettingChoosesTheRobustReceiver)
{
    SetSetting("Advanced/RobustReceiver", 1);
    ASSERT_TRUE(Start({"/q", "/lock"}));
    EXPECT_TRUE(m_pApp->AudioConfig().bRobustReceiver);
    const CToneDecoder* pDecoder = m_pApp->GetFrame()->GetAudioInput()->GetDecoder();
    ASSERT_NE(pDecoder, nullptr);
    EXPECT_TRUE(pDecoder->IsRobustReceiver());
}

TEST_F(EngineAppTest, FirstStartRunsTheWizardAfterTheTrayIconAndOnlyOnce)
{
    SetSetting("Settings/HasSeenWizard", 0);
    // Runs inside the wizard call, the one moment when the order of tray icon and wizard can be
    // seen.
    m_wizard.m_fnDuring = [&] { EXPECT_TRUE(m_tray.m_bShown); };
    ASSERT_TRUE(Start({"/q"}));
    EXPECT_EQ(m_wizard.m_nRuns, 1);
    EXPECT_EQ(Setting("Settings/HasSeenWizard").toInt(), 1);
    // A wizard run that succeeds leaves automatic adjustment on; the test of its failures expects
    // it off.
    EXPECT_TRUE(m_pApp->IsAutoAdjust());
}

TEST_F(EngineAppTest, CaptureStartsAndStopsThroughTheDeviceNotifications)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    EXPECT_FALSE(Frame().StopCapture()); // stopping while locked does nothing
    ASSERT_TRUE(Frame().StartCapture());
    EXPECT_TRUE(Frame().IsLocked()); // open, not started until MM_WIM_OPEN
    ASSERT_TRUE(WaitListening());
    EXPECT_TRUE(m_pWaveIn->IsStarted());
    EXPECT_EQ(m_tray.m_nIcon, 31236);
    EXPECT_FALSE(Frame().StartCapture()); // starting while listening does nothing
    EXPECT_EQ(m_pWaveIn->OpenCount(), 1);

    // The frame counts as locked at once, but the tray icon follows with the close notice, hence
    // the wait below.
    ASSERT_TRUE(Frame().StopCapture());
    EXPECT_TRUE(Frame().IsLocked());
    ASSERT_TRUE(WaitUntil([&] { return m_tray.m_nIcon == 31237; }));
    EXPECT_EQ(m_pWaveIn->LiveStreams(), 0);
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(EngineAppTest, ALostDeviceIsShownAndRecoveredQuietlyWithABackOff)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    m_pApp->AddClient(11, "client", ":1.1");

    // The server goes away; while it is gone the opens fail.
    m_pWaveIn->SetNextOpenResult(MMSYSERR_NODRIVER);
    // Both failures are queued before the device is lost, so the first two retries meet them and
    // the third finds nothing in its way.
    m_pWaveIn->SetNextOpenResult(MMSYSERR_NODRIVER);
    ASSERT_TRUE(m_pWaveIn->Lose());
    ASSERT_TRUE(WaitUntil([&] { return Frame().IsRecovering(); }));
    EXPECT_TRUE(Frame().IsLocked());
    EXPECT_EQ(m_tray.m_nIcon, 31237);
    EXPECT_EQ(m_tray.m_strTip, "Zephra Engine - Not listening!");
    EXPECT_EQ(m_pWaveIn->LiveStreams(), 0); // the lost device was closed

    // Two failed tries (0.5 s, then 1 s later), a third that opens: listening again, on a
    // mixer model built anew, without a single message box.
    ASSERT_TRUE(WaitUntil([&] { return !Frame().IsLocked(); }, 10000));
    EXPECT_FALSE(Frame().IsRecovering());
    // Failed opens are not counted: one for the start and one for the retry that worked.
    EXPECT_EQ(m_pWaveIn->OpenCount(), 2);
    EXPECT_EQ(m_tray.m_nIcon, 31236);
    EXPECT_EQ(m_tray.m_strTip, "Zephra Engine");
    EXPECT_EQ(m_nMixerRebuilds, 1);
    EXPECT_NE(Frame().GetAudioInput()->GetRecordingLines(), nullptr);
    EXPECT_TRUE(m_messages.Entries().empty());
    // Playing a code shows that sound flows through the reopened device and that the client's
    // registration survived the loss.
    Play(Broadcast({"4711"}));
    ASSERT_EQ(m_delivery.m_codes.size(), 1u);

    // The toggle while recovering ("Unlock" in the menu) is one start now, as any start: its
    // failure is shown and leaves the engine locked, without further retries.
    ASSERT_TRUE(m_pWaveIn->Lose());
    ASSERT_TRUE(WaitUntil([&] { return Frame().IsRecovering(); }));
    m_pWaveIn->SetNextOpenResult(MMSYSERR_NODRIVER);
    Frame().OnCommand(ID_APP_UNLOCK);
    EXPECT_FALSE(Frame().IsRecovering());
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText, "No device driver is present.");
    EXPECT_EQ(m_tray.m_strTip, "Zephra Engine - Locked!");
    // Here the wait has to run out. No further failure is queued, so a retry that was still
    // scheduled would succeed within this time and raise the count to 3.
    EXPECT_FALSE(
        WaitUntil([&] { return m_pWaveIn->OpenCount() > 2; }, 2 * CEngineFrame::kRetryFirstMs));
    EXPECT_TRUE(Frame().IsLocked());
    Frame().OnCommand(ID_APP_UNLOCK);
    ASSERT_TRUE(WaitListening());
    EXPECT_EQ(m_pWaveIn->OpenCount(), 3);
}

TEST_F(EngineAppTest, DeviceInUseOffersRetryAndCancelLeavesTheEngineLocked)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    // Two busy results are answered by two retries, and the third open succeeds. That makes two
    // message boxes, and StartCapture returns true from the same call.
    m_pWaveIn->SetNextOpenResult(MMSYSERR_ALLOCATED);
    m_pWaveIn->SetNextOpenResult(MMSYSERR_ALLOCATED);
    m_messages.SetNextAnswer(IDRETRY);
    m_messages.SetNextAnswer(IDRETRY);
    EXPECT_TRUE(Frame().StartCapture());
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              "Unable to record from the soundcard. Please close any application that is using "
              "the soundcard and try again");
    EXPECT_EQ(m_messages.Entries()[0].strCaption, "Error");
    EXPECT_EQ(m_messages.Entries()[0].nType, unsigned(MB_RETRYCANCEL | MB_ICONERROR));
    ASSERT_TRUE(WaitListening());
    ASSERT_TRUE(Frame().StopCapture());

    m_messages.Clear();
    m_pWaveIn->SetNextOpenResult(MMSYSERR_ALLOCATED);
    m_messages.SetNextAnswer(IDCANCEL);
    EXPECT_FALSE(Frame().StartCapture());
    EXPECT_EQ(m_messages.Entries().size(), 1u);
    // Lets any late notice through before the checks, so that a cancelled start cannot unlock the
    // engine afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Frame().IsLocked());
    EXPECT_EQ(m_tray.m_nIcon, 31237);
}

TEST_F(EngineAppTest, OpenFailuresShowTheirTextsAndReturnFalse)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    const struct
    {
        unsigned nResult;
        const char* pszHostError;
        const char* pszText;
    } cases[] = {
        {MMSYSERR_BADDEVICEID, "", "Specified device identifier is out of range."},
        {MMSYSERR_NODRIVER, "", "No device driver is present."},
        {MMSYSERR_NOMEM, "", "Unable to allocate or lock memory."},
        {WAVERR_BADFORMAT, "", "Bad format."},
        // Not in the list: a clear error instead of a silent success, with the host's reason
        // when this open gave one (and not an earlier open's).
        {MMSYSERR_ERROR, "", "The soundcard could not be opened for recording (error 1)."},
        {MMSYSERR_ERROR, "the sound server refused the stream: Access denied",
         "The soundcard could not be opened for recording (error 1: the sound server refused "
         "the stream: Access denied)."},
        {MMSYSERR_NOTENABLED, "", "The soundcard could not be opened for recording (error 3)."},
    };
    // The order of the rows matters: the last one follows a row with a host reason and expects a
    // text without it, so a reason kept from the earlier open would show.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.nResult);
        m_messages.Clear();
        m_pWaveIn->SetNextOpenResult(row.nResult, row.pszHostError);
        EXPECT_FALSE(Frame().StartCapture());
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText, row.pszText);
        EXPECT_TRUE(Frame().IsLocked());
    }
}

TEST_F(EngineAppTest, DecodedCodesReachEveryRegistrationInOrder)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    m_pApp->AddClient(11, "first", ":1.1");
    m_pApp->AddClient(22, "second", ":1.2");
    m_pApp->AddClient(11, "first again", ":1.1"); // replaces the first registration
    m_pApp->AddClient(33, "third", ":1.3");
    ASSERT_EQ(m_pApp->GetClientCount(), 3);
    // Drops the icons of the start itself, leaving one busy and idle pair for each of the three
    // codes.
    m_tray.m_history.clear();
    Play(Broadcast({"1234567890", "546072069076076079", "15901234"}));
    // Busy from each recognised start until its code completes, idle after.
    EXPECT_EQ(m_tray.m_history, (std::vector<int>{31238, 31236, 31238, 31236, 31238, 31236}));

    // Two codes for three registrations. The third code is a test signal, which is shown by the
    // engine and not sent to clients.
    ASSERT_EQ(m_delivery.m_codes.size(), 6u);
    // Every registration gets the first code before any gets the second, and the order within a
    // code is that of registration. Window 11 is still first because registering again replaced
    // its record in place.
    const std::uint32_t windows[] = {11, 22, 33, 11, 22, 33};
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_delivery.m_codes[i].hWnd, windows[i]);
        const std::string strExpected = i < 3 ? std::string("1234567890") : std::string("HELLO");
        std::vector<std::uint8_t> expected(strExpected.begin(), strExpected.end());
        expected.push_back(0);
        EXPECT_EQ(m_delivery.m_codes[i].data, expected);
    }
    EXPECT_EQ(m_ui.m_nTestSignals, 1);
    EXPECT_EQ(m_tray.m_nIcon, 31236); // idle again after the last code
    // The display copies follow every buffer.
    EXPECT_EQ(DisplayBuffers().m_nDcOffset.load(),
              Frame().GetAudioInput()->GetDecoder()->GetDcOffset());
}

TEST_F(EngineAppTest, SoundLostForWantOfABufferNeverSplicesIntoAFalseCode)
{
    // Byte offsets in the broadcast (11025 bytes a second): the first code's symbols run from
    // about 7300 to 15000, the second's from about 28700 to 36400.
    const std::vector<std::string> codes = {"1234567890", "9876543210", "2468"};
    const std::vector<std::uint8_t> sound = Broadcast(codes);
    // Read against the offsets above: 9000 to 12000 lies inside the first code, so that code alone
    // is lost. 26500 to 28200 lies just before the second code's symbols, so the code goes with
    // its start pair. 18000 to 24000 falls between two codes and costs nothing.
    const struct
    {
        const char* pszName;
        std::size_t nLostFrom, nLostTo;
        std::vector<std::string> delivered;
    } cases[] = {
        {"from the middle of one code to the middle of the next", 10000, 33000, {"2468"}},
        {"a few symbols of one code", 9000, 12000, {"9876543210", "2468"}},
        {"the start pair of a code", 26500, 28200, {"1234567890", "2468"}},
        {"in a pause", 18000, 24000, codes},
    };
    // What the device can hold while the engine does not run: with 20 buffers of 256 bytes that is
    // 5120 bytes. A loss must not begin earlier than this, or the subtraction below would go below
    // zero.
    constexpr std::size_t kCaptureBytes = CEngineFrame::kBufferCount * CEngineFrame::kBufferLength;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        ASSERT_TRUE(Start({"/q"}));
        ASSERT_TRUE(WaitListening());
        m_pApp->AddClient(11, "client", ":1.1");
        m_delivery.m_codes.clear();
        // Up to the loss as the engine takes it; then, while the engine does not run, the
        // device fills its 20 buffers and has none for the rest, which is lost.
        const std::size_t nBurst = row.nLostFrom - kCaptureBytes;
        Play(std::vector<std::uint8_t>(sound.begin(), sound.begin() + static_cast<long>(nBurst)));
        // Delivered in one call with no events in between. In the first case this starts at 10000
        // - 5120 = 4880: the buffers take the sound up to byte 10000, and the rest up to 33000
        // finds no buffer.
        ASSERT_TRUE(m_pWaveIn->Deliver(
            std::vector<std::uint8_t>(sound.begin() + static_cast<long>(nBurst),
                                      sound.begin() + static_cast<long>(row.nLostTo))));
        // Resumes right after the gap, as a live source would, so the decoder gets two pieces that
        // do not belong together.
        Play(
            std::vector<std::uint8_t>(sound.begin() + static_cast<long>(row.nLostTo), sound.end()));
        std::vector<std::string> delivered;
        for (const SDeliveredCode& code : m_delivery.m_codes)
            delivered.emplace_back(reinterpret_cast<const char*>(code.data.data()));
        EXPECT_EQ(delivered, row.delivered);
        // Ends this engine and frees its lock, otherwise the next row's start would be refused as
        // a second one.
        m_pApp.reset();
    }
}

// A broadcast cut off in the middle of a code (a channel switched) and a later code: the cut
// code ends where the sound stopped and never runs into the next one.
TEST_F(EngineAppTest, ACodeCutOffEndsWhereTheSoundStopped)
{
    using Bytes = std::vector<std::uint8_t>;
    // The cut below keeps 0.95 s of this. Without the 0.66 s of lead and start pair, 0.29 s
    // remain, which is a little over four symbols of 0.07 s.
    const Bytes first = Broadcast({"8675309"});
    // Lead 500 ms and start pair 160 ms, then 70 ms a symbol: cut after about four symbols.
    const Bytes cut(first.begin(), first.begin() + static_cast<long>(11025 * 0.95));
    // The value 128 is the centre of unsigned 8-bit samples, so this is true silence and not a
    // constant offset.
    auto silence = [](double dSeconds)
    { return Bytes(static_cast<std::size_t>(11025 * dSeconds), 128); };
    auto join = [](std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The longest pause inside a code that still decodes: 30 ms of silence after each symbol
    // (another generator's timing; the encoder's own sends none).
    zephra::SSignalTiming paused;
    paused.dSymbol = 0.100;
    paused.dGap = 0.030;
    paused.dBridge = 0;
    // A cut code must vanish whether silence or a change of line follows it. The last two rows
    // guard the other side: pauses within a code and a code that was complete before the silence
    // must not be taken for a cut.
    const struct
    {
        const char* pszName;
        Bytes sound;
        bool bSwitchLine; // the recording line changes after the first part
        std::vector<std::string> delivered;
    } cases[] = {
        {"cut, a second of silence, the next code",
         join({cut, silence(1), Broadcast({"60221"})}),
         false,
         {"60221"}},
        {"cut, silence just past the bound",
         join({cut, silence(0.3), Broadcast({"60221"})}),
         false,
         {"60221"}},
        {"cut, another line at once", join({cut, Broadcast({"60221"})}), true, {"60221"}},
        {"a code with 30 ms pauses between its symbols",
         Broadcast({"8675309", "60221"}, paused),
         false,
         {"8675309", "60221"}},
        {"the whole code, silence, the next",
         join({first, silence(1), Broadcast({"60221"})}),
         false,
         {"8675309", "60221"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        ASSERT_TRUE(Start({"/q"}));
        ASSERT_TRUE(WaitListening());
        m_pApp->AddClient(11, "client", ":1.1");
        m_delivery.m_codes.clear();
        // Without a change of line the whole sound counts as the first part and the branch below
        // plays nothing more.
        const std::size_t nSwitchAt = row.bSwitchLine ? cut.size() : row.sound.size();
        Play(Bytes(row.sound.begin(), row.sound.begin() + static_cast<long>(nSwitchAt)));
        if (row.bSwitchLine)
        {
            CRecordingLines* pLines = Frame().GetAudioInput()->GetRecordingLines();
            ASSERT_NE(pLines, nullptr);
            const int nBefore = pLines->GetSelectedIndex(); // the microphone
            ASSERT_TRUE(m_pApp->SelectLineInput());
            // As the frame does on the mixer's line-change notice (PulseAudio's when the default
            // source moves; the simulated mixer reports a control change only).
            pLines->RereadSelection();
            // Makes sure that the line really moved; if it had not, the row would test nothing but
            // a splice on one line.
            ASSERT_NE(pLines->GetSelectedIndex(), nBefore);
            Play(Bytes(row.sound.begin() + static_cast<long>(nSwitchAt), row.sound.end()));
        }
        // Each payload ends in a zero byte, so it can be read as a C string.
        std::vector<std::string> delivered;
        for (const SDeliveredCode& code : m_delivery.m_codes)
            delivered.emplace_back(reinterpret_cast<const char*>(code.data.data()));
        EXPECT_EQ(delivered, row.delivered);
        m_pApp.reset();
    }
}

TEST_F(EngineAppTest, DisplayBuffersAreCopiedOnlyWhileTheCopyFlagIsSet)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    CDisplayBuffers& display = DisplayBuffers();
    // The buffers are shared by the whole process and not owned by this engine, so the flag is set
    // explicitly here and put back to 0 at the end.
    display.m_nCopyFlag = 0;
    // A marker value: if it is still there after the first sound, nothing was copied.
    std::fill(std::begin(display.m_abRaw), std::end(display.m_abRaw), 7);
    Play(std::vector<std::uint8_t>(1024, 200));
    EXPECT_EQ(display.m_abRaw[0], 7);
    display.m_nCopyFlag = 1;
    // One buffer is enough, since the flag is looked at for each buffer and not just at the start
    // of capture.
    Play(std::vector<std::uint8_t>(256, 200));
    EXPECT_NE(display.m_abRaw[0], 7);
    display.m_nCopyFlag = 0;
}

TEST_F(EngineAppTest, LockToggleTwiceListensAgainAndIsRefusedWhileTheWizardRuns)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    // Both command identifiers act as a toggle: sent twice, either one locks and then listens
    // again.
    m_pApp->SendFrameCommand(ID_APP_LOCK);
    EXPECT_TRUE(Frame().IsLocked());
    m_pApp->SendFrameCommand(ID_APP_LOCK);
    ASSERT_TRUE(WaitListening());
    m_pApp->SendFrameCommand(ID_APP_UNLOCK);
    EXPECT_TRUE(Frame().IsLocked());
    m_pApp->SendFrameCommand(ID_APP_UNLOCK);
    ASSERT_TRUE(WaitListening());

    // The wizard stops capture around itself; the toggle does nothing meanwhile.
    m_wizard.m_fnDuring = [&]
    {
        // This body runs while the wizard is open. Capture is already stopped, and the toggle must
        // not open the device that the wizard may want for itself.
        EXPECT_TRUE(Frame().IsLocked());
        m_pApp->SendFrameCommand(ID_APP_LOCK);
        EXPECT_EQ(m_pWaveIn->LiveStreams(), 0);
    };
    // Returns when the wizard has ended. Capture is then started again, but the frame unlocks only
    // with the open notice, hence the wait.
    m_pApp->SendFrameCommand(ID_APP_WIZARD);
    EXPECT_EQ(m_wizard.m_nRuns, 1);
    ASSERT_TRUE(WaitListening());
}

TEST_F(EngineAppTest, WizardLibraryFailuresShowTheirMessagesAndCaptureComesBack)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    const struct
    {
        IWizardLibrary::EResult result;
        const char* pszText;
    } cases[] = {
        {IWizardLibrary::kNoLibrary, "Could not load the Wizard DLL. Please reinstall Zephra."},
        {IWizardLibrary::kNoEntry, "Fail to execute the Configuration Wizard"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszText);
        m_messages.Clear();
        m_wizard.m_result = row.result;
        m_pApp->SendFrameCommand(ID_APP_WIZARD);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText, row.pszText);
        EXPECT_FALSE(m_pApp->IsAutoAdjust());
        // Capture is stopped before the wizard library is tried, so it has to come back after a
        // failure too.
        ASSERT_TRUE(WaitListening());
    }
}

TEST_F(EngineAppTest, ShutdownWhileTheSettingsSheetIsOpenEndsItFirst)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    // Runs while the sheet is open, nested within the settings command below. Destroying the frame
    // at this point would pull it from under that command, so the shutdown is only noted as
    // pending and the sheet is told to end.
    m_ui.m_fnInSettings = [&]
    {
        m_pApp->SendFrameCommand(ID_APP_SHUTDOWN);
        EXPECT_TRUE(m_exitCodes.empty()); // not before the sheet has returned
        EXPECT_TRUE(Frame().IsShutdownPending());
    };
    m_pApp->SendFrameCommand(ID_APP_SETTINGS);
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{"settings Settings", "end settings 2"}));
    // The exit comes once, after the sheet has returned and the outer command has carried out the
    // pending shutdown.
    EXPECT_EQ(m_exitCodes, (std::vector<int>{0}));
    EXPECT_FALSE(m_tray.m_bShown);
    EXPECT_FALSE(m_pApp->HasFrame());
    EXPECT_EQ(m_pWaveIn->LiveStreams(), 0);
}

TEST_F(EngineAppTest, SettingsAndWizardCommandsRespectEachOther)
{
    ASSERT_TRUE(Start({"/q"}));
    // The wizard is not started from inside the sheet; the sheet is raised, not opened twice.
    m_ui.m_fnInSettings = [&]
    {
        // Sent from inside the open sheet: the wizard command is dropped, and the second settings
        // command just raises the sheet.
        m_pApp->SendFrameCommand(ID_APP_WIZARD);
        m_pApp->SendFrameCommand(ID_APP_SETTINGS);
    };
    m_pApp->SendFrameCommand(ID_APP_SETTINGS);
    EXPECT_EQ(m_wizard.m_nRuns, 0);
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{"settings Settings", "raise settings"}));
    // Within the wizard, Settings does nothing and the wizard command raises its window.
    m_ui.m_log.clear();
    // Now the other way round, with the wizard open: Settings leaves no entry in the log, and the
    // wizard command raises the existing window instead of starting a second run.
    m_wizard.m_fnDuring = [&]
    {
        m_pApp->SendFrameCommand(ID_APP_SETTINGS);
        m_pApp->SendFrameCommand(ID_APP_WIZARD);
    };
    m_pApp->SendFrameCommand(ID_APP_WIZARD);
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{"raise Zephra Configuration Wizard"}));
}

TEST_F(EngineAppTest, HelpOpensTheDocumentAndExplainsEachFailure)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    // Two rows expect silence: success, and ERROR_PATH_NOT_FOUND, for which no message is shown.
    const struct
    {
        int nResult;
        const char* pszText; // null: no message
    } cases[] = {
        {SHELL_SUCCESS, nullptr},
        {SE_ERR_OUTOFRESOURCES, "The operating system is out of memory or resources."},
        {ERROR_FILE_NOT_FOUND, "Could not find the file Engine.html. Please reinstall Zephra to "
                               "make it work properly"},
        {SE_ERR_ACCESSDENIED, "The operating system denied access to the specified file."},
        {SE_ERR_OOM, "There was not enough memory to complete the operation."},
        {SE_ERR_ASSOCINCOMPLETE, "Could not open the HTML file Engine.html. Please install a "
                                 "browser to make the file association."},
        {SE_ERR_NOASSOC, "Could not open the HTML file Engine.html. Please install a browser to "
                         "make the file association."},
        {ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.nResult);
        m_messages.Clear();
        m_shell.Clear();
        m_shell.SetNextShellExecuteResult(row.nResult);
        m_pApp->SendFrameCommand(ID_APP_HELP);
        // One attempt for each command; a failure is explained and not tried again.
        ASSERT_EQ(m_shell.Calls().size(), 1u);
        EXPECT_EQ(m_shell.Calls()[0].strVerb, "open");
        EXPECT_EQ(m_shell.Calls()[0].strFile, "engine.html");
        EXPECT_EQ(m_shell.Calls()[0].nShowCmd, SW_SHOWNORMAL);
        ASSERT_EQ(m_messages.Entries().size(), row.pszText ? 1u : 0u);
        if (row.pszText)
        {
            EXPECT_EQ(m_messages.Entries()[0].strText, row.pszText);
        }
    }
}

TEST_F(EngineAppTest, TrayMouseHandlingAndMenu)
{
    ASSERT_TRUE(Start({"/q", "/lock"}));
    // Right click while locked: "Unlock", no "Shutdown".
    m_ui.m_nMenuChoice = ID_APP_ABOUT;
    // The recorder answers the menu with About, so one click checks both the entries offered and
    // that the chosen one is carried out.
    Frame().OnTrayNotify(1, WM_RBUTTONUP);
    std::vector<std::string> labels;
    for (const STrayMenuItem& item : m_ui.m_lastMenu)
        labels.push_back(item.strLabel);
    EXPECT_EQ(labels, (std::vector<std::string>{"Configuration Wizard...", "Settings...", "Unlock",
                                                "", "Help", "About..."}));
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{"about"}));
    ASSERT_TRUE(Frame().StartCapture());
    ASSERT_TRUE(WaitListening());
    // Index 2 is the entry that names the toggle. The menu is built anew for each request, so it
    // follows the current state.
    EXPECT_EQ(Frame().TrayMenu()[2].strLabel, "Lock");

    // Left click: nothing without clients, then the first client's window.
    m_ui.m_log.clear();
    Frame().OnTrayNotify(1, WM_LBUTTONDOWN);
    EXPECT_TRUE(m_delivery.m_log.empty());
    m_pApp->AddClient(5, "c", ":1.5");
    m_pApp->AddClient(6, "d", ":1.6");
    Frame().OnTrayNotify(1, WM_LBUTTONDOWN);
    // The first registered client is brought up, shown first and then put in the foreground; the
    // second one is left alone.
    EXPECT_EQ(m_delivery.m_log, (std::vector<std::string>{"show 5 1", "foreground 5"}));
    Frame().OnTrayNotify(2, WM_LBUTTONDOWN); // another icon identifier
    EXPECT_EQ(m_delivery.m_log.size(), 2u);

    // Double click opens the settings sheet.
    Frame().OnTrayNotify(1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{"settings Settings"}));

    // After the lock to the compact disc: alternate branding, no menu, no double click.
    m_ui.m_log.clear();
    m_ui.m_lastMenu.clear();
    // From here on this engine keeps the alternate branding: 180, 181 and 179 take the places of
    // the busy, locked and idle icons. The log and menu were cleared just before, so whatever the
    // two clicks did would show.
    EXPECT_TRUE(m_pApp->LockInputToCD());
    Frame().OnTrayNotify(1, WM_RBUTTONUP);
    Frame().OnTrayNotify(1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(m_ui.m_log.empty());
    EXPECT_TRUE(m_ui.m_lastMenu.empty());
    m_pApp->SetTrayBusy();
    EXPECT_EQ(m_tray.m_nIcon, 180);
    EXPECT_EQ(m_tray.m_strTip, "Tunaro Engine - Busy...");
    m_pApp->SetTrayLocked();
    EXPECT_EQ(m_tray.m_nIcon, 181);
    EXPECT_EQ(m_tray.m_strTip, "Tunaro Engine - Locked!");
    m_pApp->SetTrayIdle();
    EXPECT_EQ(m_tray.m_nIcon, 179);
    EXPECT_EQ(m_tray.m_strTip, "Tunaro Engine");
}

TEST_F(EngineAppTest, QuitClosesTheDeviceRemovesTheTrayAndEndsTheLoop)
{
    ASSERT_TRUE(Start({"/q"}));
    ASSERT_TRUE(WaitListening());
    m_pApp->SendFrameCommand(ID_APP_SHUTDOWN);
    EXPECT_EQ(m_exitCodes, (std::vector<int>{0}));
    EXPECT_FALSE(m_tray.m_bShown);
    // Zero means that no icon is shown, so it also serves as the answer once the frame is gone.
    EXPECT_EQ(m_pApp->GetCurrentTrayIcon(), 0);
    EXPECT_EQ(m_pWaveIn->LiveStreams(), 0);
    // Later automation calls find no frame.
    EXPECT_FALSE(m_pApp->HasFrame());
    EXPECT_FALSE(m_pApp->StopCapture());
    // Without a frame the command has no receiver. The open count stays at 1, so it did not start
    // capture again.
    m_pApp->SendFrameCommand(ID_APP_LOCK);
    EXPECT_EQ(m_pWaveIn->OpenCount(), 1);
    // Still answers 0 after the shutdown has already taken everything down, so the normal end of
    // the program can follow a Quit.
    EXPECT_EQ(m_pApp->ExitInstance(), 0);
}

} // namespace
