#include "CCfgWizStep1.h"
#include "CLineScanRunner.h"
#include "CPulseTestDaemon.h"
#include "CWizMixerLine.h"
#include "TestApplication.h"
#include "audio/mixer/MixerApi.h"
#include "audio/wavein/WaveIn.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

using namespace zephra::platform;
using zephra::test::CPulseTestDaemon;

namespace
{

QCoreApplication& App()
{
    return TestApplication("test_wizard_pulse");
}

std::vector<std::uint8_t> Sound(std::size_t nFrames, int nChannels)
{
    // A 500 Hz tone at a quarter of full scale, alike in every channel; a stereo line's at
    // three quarters (PipeWire's downmix to the mono recording takes some of it).
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < nFrames; ++i)
        bytes.insert(bytes.end(), static_cast<std::size_t>(nChannels),
                     static_cast<std::uint8_t>(128 + (nChannels > 1 ? 96 : 32) *
                                                         std::sin(2 * M_PI * 500.0 * i / 11025)));
    return bytes;
}

// The volume of each channel of source dwSource of mixer device 0, read through the mixer layer:
// a scan's volumes are watched this way on the scan's own thread while it runs, since a pactl
// started from there holds up the scan's buffers on a loaded machine.
std::vector<LONG> LayerVolumes(DWORD dwSource)
{
    CWizMixerLine line;
    std::vector<LONG> volumes;
    if (line.Read(0, MIXER_OBJECTF_MIXER, 0, dwSource, true))
        line.GetChannelVolumes(volumes);
    return volumes;
}

// The daemon's lines (monitor, line_in, microphone, cd) fed in real time while a test runs:
// sound into the lines named, silence into the others; the mixer and the recording go to the
// daemon.
class CPulseBed
{
public:
    explicit CPulseBed(
        std::vector<zephra::test::SPulseTestLine> lines = CPulseTestDaemon::DefaultLines())
        : m_daemon(std::move(lines))
    {
    }

    bool Start(std::string& strError)
    {
        App();
        if (!m_daemon.Start(strError))
            return false;
        // This comes after the daemon is up and before the mixer and recording backends are made,
        // since those are to connect to this daemon.
        m_daemon.ExportServer();
        m_pMixers = CMixerSystem::Create("pulse", strError);
        if (!m_pMixers)
            return false;
        // The scope is given a raw pointer, so m_pMixers has to outlive it; the destructor resets
        // the two in that order.
        m_pMixerScope = std::make_unique<CScopedMixerSystem>(m_pMixers.get());
        std::shared_ptr<IWaveInBackend> pWaveIn = CreateWaveInBackend("pulse", strError);
        if (!pWaveIn)
            return false;
        SetWaveInBackend(pWaveIn);
        return true;
    }

    // The order matters: the feeders write through m_daemon and must be joined before it stops,
    // and a thread still joinable when destroyed would end the process. The backends are let go
    // while the daemon still runs. This also runs after a skipped or failed Start, when the
    // pointers may be null and there may be no feeders.
    ~CPulseBed()
    {
        StopFeeding();
        SetWaveInBackend(nullptr);
        m_pMixerScope.reset();
        m_pMixers.reset();
        m_daemon.Stop();
    }

    // Feeds the lines until the test ends or feeds again: a scan that starts late, or a source
    // switch that takes its time on a loaded machine, still finds sound where sound is.
    void Feed(const std::vector<std::string>& soundLines)
    {
        StopFeeding();
        m_bStopFeeding = false;
        for (const zephra::test::SPulseTestLine& line : m_daemon.Lines())
        {
            const bool bSound =
                std::find(soundLines.begin(), soundLines.end(), line.strName) != soundLines.end();
            // Whole frames only: PulseAudio aborts when a pipe source whose volume is not 100 %
            // reads part of a frame.
            constexpr std::size_t kSecond = 11025;
            const auto nChannels = static_cast<std::size_t>(line.nChannels);
            // The writer is opened here, on this thread; the feeders only write.
            m_daemon.WriteToLine(line.strName, std::vector<std::uint8_t>(256 * nChannels, 128));
            m_feeders.emplace_back(
                [this, strName = line.strName,
                 bytes = bSound ? Sound(kSecond, line.nChannels)
                                : std::vector<std::uint8_t>(kSecond * nChannels, 128)]
                {
                    while (!m_bStopFeeding && m_daemon.WriteToLine(strName, bytes, true))
                    {
                    }
                });
        }
    }

    void StopFeeding()
    {
        m_bStopFeeding = true;
        for (std::thread& feeder : m_feeders)
            feeder.join();
        m_feeders.clear();
    }

    std::string DefaultSource()
    {
        std::string strInfo;
        m_daemon.Pactl({"get-default-source"}, &strInfo);
        // pactl ends its answer with a line break, which would spoil the comparison with a plain
        // source name.
        while (!strInfo.empty() && (strInfo.back() == '\n' || strInfo.back() == '\r'))
            strInfo.pop_back();
        return strInfo;
    }

    int Volume(const std::string& strSource)
    {
        std::string strOut;
        m_daemon.Pactl({"get-source-volume", strSource}, &strOut);
        // "Volume: mono: 20000 /  31% / -30.62 dB"
        const std::size_t nAt = strOut.find("mono:");
        // Adding 5 skips "mono:"; atoi then passes over the blank and stops before " /", giving
        // 20000 for the line above. Without "mono:" in the output, as for a stereo source or a
        // failed call, the result is -1.
        return nAt == std::string::npos ? -1 : std::atoi(strOut.c_str() + nAt + 5);
    }

    // Every channel's volume: "Volume: front-left: 20000 /  31% / -30.62 dB,   front-right: ..."
    std::vector<int> Volumes(const std::string& strSource)
    {
        std::string strOut;
        m_daemon.Pactl({"get-source-volume", strSource}, &strOut);
        std::vector<int> volumes;
        for (std::size_t nAt = strOut.find(": "); nAt != std::string::npos;
             nAt = strOut.find(": ", nAt + 2))
        {
            const char* psz = strOut.c_str() + nAt + 2;
            char* pszEnd = nullptr;
            const long nValue = std::strtol(psz, &pszEnd, 10);
            if (pszEnd != psz && std::strncmp(pszEnd, " /", 2) == 0)
                volumes.push_back(static_cast<int>(nValue));
        }
        return volumes;
    }

    CPulseTestDaemon m_daemon;

private:
    std::unique_ptr<CMixerSystem> m_pMixers;
    std::unique_ptr<CScopedMixerSystem> m_pMixerScope;
    std::vector<std::thread> m_feeders;
    std::atomic<bool> m_bStopFeeding{false};
};

// Television by cable, SCART, to the scan.
struct SWizardToScan
{
    // The cast relies on the first PressNext having led to the cable page, where SCART is ticked
    // before going on. Two more presses end on the page before the scan. The pages are added in
    // the body, when both sheet and step1 have been constructed.
    explicit SWizardToScan(IScanRunner& scan) : sheet(scan)
    {
        sheet.AddPage(&step1);
        sheet.Start();
        sheet.PressNext();
        static_cast<CCfgWizStep2Cable*>(sheet.GetActivePage())->SetCheck(IDC_SCART, true);
        sheet.PressNext();
        sheet.PressNext();
    }
    CWizSheet sheet;
    CCfgWizStep1 step1;
};

} // namespace

class WizardPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_bed.Start(strError)) << strError;
    }
    CPulseBed m_bed;
};

// Stereo lines as a television card gives them: "tv" with a description longer than a line
// name's field (73 bytes; its 63rd byte is inside the "é" of "téléviseur"), and "loud".
class WizardPulseStereo : public ::testing::Test
{
protected:
    static constexpr const char* kTvDescription =
        "Entr\xC3\xA9"
        "e ligne TV \xE2\x80\x94 carte son int\xC3\xA9gr\xC3\xA9"
        "e, prise arri\xC3\xA8re du t\xC3\xA9l\xC3\xA9viseur";
    static std::vector<zephra::test::SPulseTestLine> Lines()
    {
        zephra::test::SPulseTestLine tv;
        tv.strName = "tv";
        tv.strDescription = kTvDescription;
        tv.nChannels = 2;
        zephra::test::SPulseTestLine loud;
        loud.strName = "loud";
        loud.strDescription = "Loud Line";
        loud.nChannels = 2;
        return {tv, loud};
    }
    void SetUp() override
    {
        if (!CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_bed.Start(strError)) << strError;
    }
    CPulseBed m_bed{Lines()};
};

TEST_F(WizardPulse, AllLinesSilentLeadToTheNoLinePage)
{
    CLineScanRunner runner;
    SWizardToScan wizard(runner);
    m_bed.Feed({});
    ASSERT_EQ(std::string(wizard.sheet.GetActivePage()->ClassName()), "CCfgPreScanTVCable");
    wizard.sheet.PressNext();
    EXPECT_EQ(std::string(wizard.sheet.GetActivePage()->ClassName()), "CScanFailCauseDlg");
    EXPECT_EQ(runner.StatusTexts(),
              (std::vector<std::string>{
                  "Scanning audioline: Monitor of Null Output", "Scanning audioline: Line In",
                  "Scanning audioline: Microphone", "Scanning audioline: CD Audio"}));
    EXPECT_EQ(runner.ProgressSteps(), 200);
    EXPECT_EQ(m_bed.DefaultSource(), "cd"); // the last line scanned
}

TEST_F(WizardPulse, SoundInOneLineIsShownAndNextMakesItTheDefaultSource)
{
    // Line In below 30000: raised while it is tested, put back after.
    ASSERT_EQ(m_bed.m_daemon.Pactl({"set-source-volume", "line_in", "20000"}), 0);
    ASSERT_EQ(m_bed.Volume("line_in"), 20000);
    CLineScanRunner runner;
    SWizardToScan wizard(runner);
    m_bed.Feed({"line_in"});
    int nHighest = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         const std::vector<LONG> volumes = LayerVolumes(1); // line_in
                         if (volumes.size() == 1)
                             nHighest = std::max(nHighest, static_cast<int>(volumes[0]));
                     });
    poll.start(100);
    wizard.sheet.PressNext();
    poll.stop();
    auto* pPage = dynamic_cast<CCfgScanFinit1*>(wizard.sheet.GetActivePage());
    ASSERT_NE(pPage, nullptr) << wizard.sheet.GetActivePage()->ClassName();
    EXPECT_EQ(pPage->Line(), 1);
    EXPECT_EQ(pPage->LineText(), "Line In");
    EXPECT_EQ(nHighest, 30000);
    EXPECT_EQ(m_bed.Volume("line_in"), 20000);
    EXPECT_EQ(m_bed.DefaultSource(), "cd");
    wizard.sheet.PressNext();
    EXPECT_EQ(std::string(wizard.sheet.GetActivePage()->ClassName()), "CCfgFinish");
    EXPECT_EQ(m_bed.DefaultSource(), "line_in");
}

TEST_F(WizardPulse, SoundInTwoLinesListsBothInScanOrder)
{
    CLineScanRunner runner;
    SWizardToScan wizard(runner);
    m_bed.Feed({"cd", "line_in"});
    wizard.sheet.PressNext();
    auto* pPage = dynamic_cast<CScanFailMulti*>(wizard.sheet.GetActivePage());
    ASSERT_NE(pPage, nullptr) << wizard.sheet.GetActivePage()->ClassName();
    EXPECT_EQ(pPage->FoundLines(), (std::vector<int>{1, 3}));
    EXPECT_EQ(pPage->Entries(), (std::vector<std::string>{"Line In", "CD Audio"}));
    pPage->SetSelected(0);
    wizard.sheet.PressNext();
    EXPECT_EQ(m_bed.DefaultSource(), "line_in");
}

TEST_F(WizardPulseStereo, ALongLineNameIsCutBeforeALetterNotInsideIt)
{
    ASSERT_EQ(std::strlen(kTvDescription), 73u);
    // 63 bytes fit; the 63rd is the first of "é", so the name ends before it.
    const std::string strShown(kTvDescription, 62);
    CLineScanRunner runner;
    SWizardToScan wizard(runner);
    m_bed.Feed({"tv"});
    wizard.sheet.PressNext();
    EXPECT_NE(std::find(runner.StatusTexts().begin(), runner.StatusTexts().end(),
                        "Scanning audioline: " + strShown),
              runner.StatusTexts().end())
        << testing::PrintToString(runner.StatusTexts());
    auto* pPage = dynamic_cast<CCfgScanFinit1*>(wizard.sheet.GetActivePage());
    ASSERT_NE(pPage, nullptr) << wizard.sheet.GetActivePage()->ClassName();
    EXPECT_EQ(pPage->LineText(), strShown);
}

TEST_F(WizardPulseStereo, AScanKeepsEachChannelAndLeavesALineItDidNotRaiseAlone)
{
    ASSERT_EQ(m_bed.m_daemon.Pactl({"set-source-volume", "tv", "20000", "26000"}), 0);
    ASSERT_EQ(m_bed.m_daemon.Pactl({"set-source-volume", "loud", "40000", "50000"}), 0);
    ASSERT_EQ(m_bed.Volumes("tv"), (std::vector<int>{20000, 26000}));
    ASSERT_EQ(m_bed.Volumes("loud"), (std::vector<int>{40000, 50000}));
    CLineScanRunner runner;
    SWizardToScan wizard(runner);
    m_bed.Feed({"tv"});
    // Sources: the null sink's monitor, tv, loud.
    std::vector<LONG> tvLoudest{0, 0};
    std::set<std::vector<LONG>> loudSeen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         const std::vector<LONG> tv = LayerVolumes(1);
                         if (tv.size() == 2 && tv[1] > tvLoudest[1])
                             tvLoudest = tv;
                         loudSeen.insert(LayerVolumes(2));
                     });
    poll.start(50);
    wizard.sheet.PressNext();
    poll.stop();
    ASSERT_NE(dynamic_cast<CCfgScanFinit1*>(wizard.sheet.GetActivePage()), nullptr)
        << wizard.sheet.GetActivePage()->ClassName();
    // Raised with its balance (the louder channel to 30000), then put back channel by channel.
    EXPECT_EQ(tvLoudest, (std::vector<LONG>{23077, 30000}));
    EXPECT_EQ(m_bed.Volumes("tv"), (std::vector<int>{20000, 26000}));
    // Above 30000 already: never written.
    EXPECT_EQ(loudSeen, (std::set<std::vector<LONG>>{{39999, 49999}})); // on the mixer's scale
    EXPECT_EQ(m_bed.Volumes("loud"), (std::vector<int>{40000, 50000}));
}
