/*
 * These tests run CLineScan against a simulated mixer and a scripted recording source, so that
 * each byte the scan hears is known. CScanBed is both the view the scan reports to and the driver:
 * Run delivers one buffer at a time and handles pending events after each, until the scan closes
 * its view. The sound helpers turn a buffer number within a line into bytes, and the expected
 * results follow from 50 buffers per line. In each test the mixer comes first, then the bed, then
 * the scan, so the scan is destroyed while its view and source still exist.
 */
#include "CLineScan.h"
#include "WizardSim.h"
#include "audio/wavein/CScriptedWaveInBackend.h"
#include "messages/MessageService.h"

#include <functional>

using namespace zephra::platform;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// What one line delivers: the bytes of its buffer j (0..49).
using LineSound = std::function<Bytes(int nBuffer)>;

// One whole buffer of a single value; 128 is the zero level of unsigned 8-bit samples.
Bytes Fill(std::uint8_t b)
{
    return Bytes(CLineScan::kBufferSize, b);
}

LineSound Silence()
{
    return [](int) { return Fill(128); };
}

// nCount bytes of 127 at the start of the line's 12800 bytes, the rest 128.
LineSound LowBytes(int nCount)
{
    return [nCount](int nBuffer)
    {
        Bytes bytes = Fill(128);
        // The position is counted over the whole line, not per buffer. With 12800 bytes in 50
        // buffers a buffer holds 256, so a count of 2560 fills buffers 0 to 9 exactly, while 2559
        // leaves the last byte of buffer 9 at 128 (9 * 256 + 255 = 2559 is not below 2559).
        for (int i = 0; i < CLineScan::kBufferSize; ++i)
            if (nBuffer * CLineScan::kBufferSize + i < nCount)
                bytes[static_cast<std::size_t>(i)] = 127;
        return bytes;
    };
}

// Swings one step to each side of 128, so half of the bytes are 127: 6400 in a line, well over the
// 2560 that the boundary cases need.
LineSound Alternating()
{
    return [](int)
    {
        Bytes bytes(CLineScan::kBufferSize);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = i % 2 ? 127 : 129;
        return bytes;
    };
}

// Drives a scan with the scripted recording source: buffer k carries the sound of line k / 50
// (the scan counts buffer k for that line, whatever was selected when it was recorded).
class CScanBed : public ILineScanView
{
public:
    CScanBed() : m_pBackend(std::make_shared<CScriptedWaveInBackend>())
    {
        TestApplication();
        // Has to happen before a scan is started, because the scan opens whatever source is set at
        // that time.
        SetWaveInBackend(m_pBackend);
    }
    // Takes the scripted source out again, so that it does not stay behind for the next test.
    ~CScanBed() override { SetWaveInBackend(nullptr); }

    void SetStatusText(const std::string& strText) override { statusTexts.push_back(strText); }
    void SetProgressRange(int nUpper) override { nProgressUpper = nUpper; }
    void StepProgress() override { ++nProgressSteps; }
    void CloseScan() override { ++nClosed; }

    // Delivers buffers until the scan closes; before buffer k, fnBefore(k) may look at the mixer.
    void Run(CLineScan& scan, const std::vector<LineSound>& lines,
             const std::function<void(int)>& fnBefore = {}, int nStopAfter = -1)
    {
        // Lets everything that Start left in the event queue run before the first buffer arrives.
        QCoreApplication::processEvents();
        // The scan ends the loop by closing its view. The bound of 1000 keeps a scan that never
        // closes from hanging the test; the longest one here needs 201 buffers. A bed that was
        // already closed delivers nothing.
        for (int k = 0; nClosed == 0 && k < 1000; ++k)
        {
            // The stop takes the place of buffer k, which is not delivered. The default of -1
            // never matches, so the scan then runs to its own end.
            if (k == nStopAfter)
                scan.Stop();
            else
            {
                if (fnBefore)
                    fnBefore(k);
                const std::size_t nLine = static_cast<std::size_t>(k / CLineScan::kBuffersPerLine);
                // Buffers past the scripted lines are silent. With four lines this covers buffer
                // 200, the one the scan takes beyond its 4 * 50.
                const Bytes bytes =
                    nLine < lines.size() ? lines[nLine](k % CLineScan::kBuffersPerLine) : Fill(128);
                m_pBackend->Deliver(bytes);
            }
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<CScriptedWaveInBackend> m_pBackend;
    std::vector<std::string> statusTexts;
    // -1 means that the scan never set a range.
    int nProgressUpper = -1;
    int nProgressSteps = 0;
    int nClosed = 0;
};

// Reads through a mixer object of its own, so the result is what the simulated device holds and
// not what the scan remembers. The line must exist, as GetLine gives null outside the range. A
// line without a volume control leaves the -1 in place.
int Volume(int nLine)
{
    CWizMixer mixer;
    EXPECT_TRUE(mixer.Enumerate());
    int nVolume = -1;
    mixer.GetLine(nLine)->GetVolume(nVolume);
    return nVolume;
}

} // namespace

struct SScanCase
{
    const char* pszName;
    std::vector<LineSound> lines; // lines 0..3 of the wizard mixer
    // Expected line numbers, in the order of the scan.
    std::vector<int> found;
};

TEST(LineScan, FindsTheLinesWithSound)
{
    // The two boundary cases pin the limit to a fifth of a line: 2560 of 12800 low bytes count as
    // sound, one byte fewer does not.
    const std::vector<SScanCase> cases = {
        {"all silent", {Silence(), Silence(), Silence(), Silence()}, {}},
        {"boundary 2560 low bytes found", {Silence(), LowBytes(2560), Silence(), Silence()}, {1}},
        {"boundary 2559 low bytes not", {Silence(), LowBytes(2559), Silence(), Silence()}, {}},
        {"129/127 alternation", {Alternating(), Silence(), Silence(), Silence()}, {0}},
        {"all one step low", {Silence(), Silence(), Silence(), LowBytes(12800)}, {3}},
        {"two lines in scan order", {Silence(), LowBytes(12800), Silence(), Alternating()}, {1, 3}},
    };
    for (const SScanCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // A fresh mixer for each case, since a scan leaves its last line selected.
        CSimMixer sim = CSimMixer::FromText(kWizardMixer);
        CScanBed bed;
        CLineScan scan(bed);
        ASSERT_TRUE(scan.Start());
        bed.Run(scan, c.lines);
        EXPECT_EQ(bed.nClosed, 1);
        EXPECT_EQ(scan.FoundLines(), c.found);
        // One buffer more than the progress steps: 201 are taken, but only the 200 that belong to
        // a line move the bar.
        EXPECT_EQ(scan.BufferCount(), 4 * 50 + 1);
        EXPECT_EQ(bed.nProgressUpper, 200);
        EXPECT_EQ(bed.nProgressSteps, 200);
    }
}

TEST(LineScan, SwitchesEachLineRaisesLowVolumesAndPutsThemBack)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    CScanBed bed;
    CLineScan scan(bed);
    ASSERT_TRUE(scan.Start());
    std::vector<std::vector<LONG>> selections;
    std::vector<int> volumes;
    bed.Run(scan, {Silence(), Silence(), Silence(), Silence()},
            [&](int k)
            {
                // Looks once per line, at buffers 10, 60, 110 and 160, well after the switch to
                // that line and well before the next one.
                if (k % 50 != 10)
                    return;
                selections.push_back(Selection(sim));
                const int nLine = k / 50;
                volumes.push_back(nLine == 2 ? -1 : Volume(nLine));
            });
    EXPECT_EQ(selections, (std::vector<std::vector<LONG>>{
                              {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    // Below 30000 raised while tested; 40000 kept; the line without volume untouched.
    EXPECT_EQ(volumes, (std::vector<int>{30000, 40000, -1, 30000}));
    // The start values are back, also the 29999 that lies just one below the limit and was raised
    // to 30000 for the test.
    EXPECT_EQ(Volume(0), 12000);
    EXPECT_EQ(Volume(1), 40000);
    EXPECT_EQ(Volume(3), 29999);
    // The last line scanned stays selected.
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 0, 0, 1}));
    EXPECT_EQ(bed.statusTexts, (std::vector<std::string>{
                                   "Scanning audioline: Line In", "Scanning audioline: Microphone",
                                   "Scanning audioline: CD Audio", "Scanning audioline: Line In"}));
}

TEST(LineScan, EarlyStopKeepsWhatWasFoundAndPutsTheVolumeBack)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    CScanBed bed;
    CLineScan scan(bed);
    ASSERT_TRUE(scan.Start());
    // Line 0 has sound; the scan is stopped while line 3 (29999, raised) is under test.
    bed.Run(scan, {Alternating(), Silence(), Silence(), Silence()}, {}, 170);
    EXPECT_EQ(bed.nClosed, 1);
    EXPECT_EQ(scan.FoundLines(), (std::vector<int>{0}));
    EXPECT_EQ(Volume(3), 29999);
    EXPECT_EQ(Volume(0), 12000);
}

TEST(LineScan, OneLineTakesFiftyOneBuffers)
{
    CSimMixer sim = CSimMixer::FromText(kOneLineMixer);
    CScanBed bed;
    CLineScan scan(bed);
    ASSERT_TRUE(scan.Start());
    bed.Run(scan, {Alternating()});
    EXPECT_EQ(scan.FoundLines(), (std::vector<int>{0}));
    EXPECT_EQ(scan.BufferCount(), 51);
    EXPECT_EQ(bed.nProgressUpper, 50);
    EXPECT_EQ(bed.nProgressSteps, 50);
}

TEST(LineScan, WithoutRecordingDestinationOrMixerEndsAfterOneBuffer)
{
    // A mixer without a recording destination and no mixer at all must look the same to the scan.
    // Start succeeds in both cases, and the sound that is delivered counts for no line.
    for (const char* pszMixer : {kNoRecordingMixer, R"({ "devices": [] })"})
    {
        SCOPED_TRACE(pszMixer);
        CSimMixer sim = CSimMixer::FromText(pszMixer);
        CScanBed bed;
        CLineScan scan(bed);
        ASSERT_TRUE(scan.Start());
        bed.Run(scan, {Alternating()});
        EXPECT_EQ(bed.nClosed, 1);
        EXPECT_EQ(scan.LineCount(), -1);
        EXPECT_EQ(scan.BufferCount(), 1);
        EXPECT_TRUE(scan.FoundLines().empty());
        EXPECT_TRUE(bed.statusTexts.empty());
    }
}

TEST(LineScan, BusyDeviceAsksRetryOrCancel)
{
    CSimMixer sim = CSimMixer::FromText(kOneLineMixer);
    CRecordingMessageService messages;
    CScopedMessageService scope(&messages);
    const CRecordingMessageService::SEntry kBox{
        "Could not open wave in device. Please stop other programs from recording.", "Audio Error",
        MB_RETRYCANCEL | MB_ICONERROR};
    {
        CScanBed bed;
        // Two failed opens with two Retry answers: the third attempt succeeds, so there are
        // exactly two boxes and the scan then works normally.
        bed.m_pBackend->SetNextOpenResult(MMSYSERR_ALLOCATED);
        bed.m_pBackend->SetNextOpenResult(MMSYSERR_ALLOCATED);
        messages.SetNextAnswer(IDRETRY);
        messages.SetNextAnswer(IDRETRY);
        CLineScan scan(bed);
        ASSERT_TRUE(scan.Start());
        ASSERT_EQ(messages.Entries().size(), 2u);
        EXPECT_EQ(messages.Entries()[1].strText, kBox.strText);
        EXPECT_EQ(messages.Entries()[1].strCaption, kBox.strCaption);
        EXPECT_EQ(messages.Entries()[1].nType, kBox.nType);
        bed.Run(scan, {Alternating()});
        EXPECT_EQ(scan.FoundLines(), (std::vector<int>{0}));
    }
    messages.Clear();
    {
        CScanBed bed;
        bed.m_pBackend->SetNextOpenResult(MMSYSERR_ALLOCATED);
        messages.SetNextAnswer(IDCANCEL);
        CLineScan scan(bed);
        EXPECT_FALSE(scan.Start());
        // A cancelled start closes the view as well, once, although no buffer was ever delivered.
        EXPECT_EQ(bed.nClosed, 1);
        EXPECT_EQ(messages.Entries().size(), 1u);
        EXPECT_TRUE(scan.FoundLines().empty());
        EXPECT_EQ(bed.m_pBackend->LiveStreams(), 0);
    }
}
