/*
 * These tests check CWizMixer and its lines against simulated mixers: first what enumeration
 * finds, then switching and volume. Enumerate has to succeed before lines can be used, and the
 * line numbers refer to the sources of the recording destination. Changes are checked in the
 * simulated device with Selection or by reading the volume back, so a refused call must also leave
 * the device as it was.
 */
#include "CWizMixer.h"
#include "WizardSim.h"

using namespace zephra::platform;

TEST(WizMixer, EnumeratesEveryDestinationAndTakesTheLastWaveInForRecording)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    CWizMixer mixer;
    EXPECT_STREQ(mixer.Caps().szPname, "Wizard Card");
    EXPECT_EQ(mixer.GetLineCount(), -1); // nothing read yet
    ASSERT_TRUE(mixer.Enumerate());
    ASSERT_EQ(mixer.Destinations().size(), 3u);
    EXPECT_EQ(mixer.Destinations()[0]->Sources().size(), 1u);
    EXPECT_EQ(mixer.Destinations()[0]->Sources()[0]->Controls().size(), 1u);
    // The recording destination is the third and last one in the list, and it points into that
    // list rather than to a copy.
    ASSERT_EQ(mixer.RecordingDestination(), mixer.Destinations()[2].get());
    EXPECT_EQ(mixer.RecordingDestination()->Name(), "Recording Control");
    ASSERT_EQ(mixer.GetLineCount(), 4);
    EXPECT_EQ(mixer.GetLine(0)->Name(), "Line In");
    EXPECT_EQ(mixer.GetLine(2)->Name(), "CD Audio");
    // With four lines the valid numbers are 0 to 3; both neighbours of that range give null.
    EXPECT_EQ(mixer.GetLine(4), nullptr);
    EXPECT_EQ(mixer.GetLine(-1), nullptr);

    // Opened, the same through the handle.
    CWizMixer opened;
    ASSERT_TRUE(opened.Open(nullptr));
    ASSERT_TRUE(opened.Enumerate());
    EXPECT_EQ(opened.GetLineCount(), 4);
    opened.Close();
    EXPECT_FALSE(opened.IsOpen());
}

TEST(WizMixer, SelectionWritesEveryItemOfTheSelector)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    CWizMixer mixer;
    ASSERT_TRUE(mixer.Enumerate());
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectOnly(2));
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 0, 1, 0}));
    EXPECT_TRUE(mixer.SetOne(0, 1));
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{1, 0, 1, 0}));
    EXPECT_TRUE(mixer.SetAll(1));
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{1, 1, 1, 1}));
    // Out of range: refused, nothing written.
    EXPECT_FALSE(mixer.SetOne(4, 0));
    EXPECT_FALSE(mixer.SetOne(-1, 0));
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{1, 1, 1, 1}));
    EXPECT_TRUE(mixer.SetAll(0));
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 0, 0, 0}));
}

TEST(WizMixer, VolumeRules)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    CWizMixer mixer;
    ASSERT_TRUE(mixer.Enumerate());
    const CWizMixerLine* pLine = mixer.GetLine(0);
    int nVolume = -1;
    ASSERT_TRUE(pLine->GetVolume(nVolume));
    EXPECT_EQ(nVolume, 12000);
    EXPECT_TRUE(pLine->SetVolume(65535));
    ASSERT_TRUE(pLine->GetVolume(nVolume));
    EXPECT_EQ(nVolume, 65535);
    // 65535 is the highest volume. One more is refused before anything is written, as the
    // unchanged value below shows.
    EXPECT_FALSE(pLine->SetVolume(65536));
    ASSERT_TRUE(pLine->GetVolume(nVolume));
    EXPECT_EQ(nVolume, 65535);

    // A line without a volume control: reads leave the value alone, writes do nothing.
    const CWizMixerLine* pCd = mixer.GetLine(2);
    nVolume = -1;
    EXPECT_TRUE(pCd->GetVolume(nVolume));
    EXPECT_EQ(nVolume, -1);
    EXPECT_TRUE(pCd->SetVolume(100));
    // The range is checked even where there is no control to write to: 100 is accepted without
    // effect, 70000 is refused.
    EXPECT_FALSE(pCd->SetVolume(70000));
}

TEST(WizMixer, WithoutRecordingDestinationOrMixer)
{
    {
        CSimMixer sim = CSimMixer::FromText(kNoRecordingMixer);
        CWizMixer mixer;
        // Enumeration succeeds without a recording destination and fails only without a mixer.
        // Callers therefore have to look at the line count, which is -1 in both cases, and not
        // just at this result.
        ASSERT_TRUE(mixer.Enumerate());
        EXPECT_EQ(mixer.GetLineCount(), -1);
        EXPECT_EQ(mixer.GetLine(0), nullptr);
        EXPECT_FALSE(mixer.SelectOnly(0));
        EXPECT_FALSE(mixer.SetAll(0));
    }
    {
        CSimMixer sim = CSimMixer::FromText(R"({ "devices": [] })");
        CWizMixer mixer;
        EXPECT_FALSE(mixer.Open(nullptr));
        EXPECT_FALSE(mixer.Enumerate());
        EXPECT_EQ(mixer.GetLineCount(), -1);
    }
}

TEST(WizMixer, MultiplexerOnlyCannotBeSwitched)
{
    CSimMixer sim = CSimMixer::FromFile("mux-reordered.json");
    CWizMixer mixer;
    ASSERT_TRUE(mixer.Enumerate());
    ASSERT_GT(mixer.GetLineCount(), 0);
    EXPECT_FALSE(mixer.SelectOnly(0));
}
