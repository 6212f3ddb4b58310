/*
 * Feeds CLevelMonitor synthetic sample buffers and checks the volume it writes to a fake recording
 * line. The monitor adds up the peak of the buffers and counts them; once the count passes the
 * interval, the rounded-up average is turned into decibels and selects a volume step. Silence
 * follows a separate, slower climb. In the fixture, Make has to run before Feed, and because the
 * monitor works on the fixture's volume and automatic flag, a test can change either one between
 * buffers.
 */
#include "CLevelMonitor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// A recording line with a selection and a volume control, counting what the monitor does.
class CFakeVolume : public IRecordingVolume
{
public:
    int m_nSelected = 0;
    bool m_bHasVolume = true;
    unsigned int m_nVolume = 40000;
    int m_nWrites = 0;
    int m_nReads = 0;

    int GetSelectedIndex() override { return m_nSelected; }
    unsigned int GetVolume(int nSlot) override
    {
        // Counted before the slot is checked, so a count of 0 proves that the monitor did not even
        // ask.
        ++m_nReads;
        return nSlot == m_nSelected && nSlot != -1 && m_bHasVolume ? m_nVolume : 0;
    }
    void SetVolume(int nSlot, unsigned int nValue) override
    {
        // A refused write leaves both the volume and the write count alone, so m_nWrites counts
        // accepted writes.
        if (nSlot != m_nSelected || nSlot == -1 || !m_bHasVolume)
            return;
        ++m_nWrites;
        m_nVolume = nValue;
    }
};

using Buffer = std::array<std::uint8_t, CLevelMonitor::kBufferLength>;

// Silence (128) with one sample at the given distance above the midpoint.
Buffer BufferWithPeak(int nPeak)
{
    Buffer buffer;
    buffer.fill(128);
    // The peak may be at most 127, since 128 + 127 is 255; one more would wrap to 0.
    buffer[100] = static_cast<std::uint8_t>(128 + nPeak);
    return buffer;
}

class LevelMonitorTest : public ::testing::Test
{
protected:
    // Builds a fresh monitor with empty accumulators. The constructor raises a volume below 30000
    // to that value, so a test that needs a lower start sets m_nVolume after this call.
    CLevelMonitor& Make(int nInterval = 7)
    {
        // The flag is read through the lambda, so changing m_bAuto takes effect without building a
        // new monitor.
        m_pMonitor = std::make_unique<CLevelMonitor>(
            -15, -5, m_volume, [this] { return m_bAuto; }, nInterval);
        return *m_pMonitor;
    }

    void Feed(int nPeak, int nCount = 1)
    {
        const Buffer buffer = BufferWithPeak(nPeak);
        for (int i = 0; i < nCount; ++i)
            m_pMonitor->OnBuffer(buffer.data());
    }

    // Declared before the monitor so that it is destroyed after it, as the monitor works on this
    // object.
    CFakeVolume m_volume;
    bool m_bAuto = true;
    std::unique_ptr<CLevelMonitor> m_pMonitor;
};

TEST_F(LevelMonitorTest, DecibelTableRows)
{
    const CLevelMonitor& monitor = Make();
    // The rows fit 20 * log10(peak / 128) rounded to the nearest integer: 21 gives -15.70 and so
    // -16, while 24 gives -14.54 and so -15. Values above 127 stay at 0.
    const std::pair<int, int> rows[] = {
        {1, -42},  {2, -36},  {4, -30},  {8, -24},  {16, -18}, {21, -16},
        {22, -15}, {23, -15}, {24, -15}, {32, -12}, {40, -10}, {64, -6},
        {72, -5},  {90, -3},  {114, -1}, {127, 0},  {128, 0},  {129, 0},
    };
    for (const auto& [nPeak, nDb] : rows)
    {
        SCOPED_TRACE(nPeak);
        EXPECT_EQ(monitor.GetDecibels(nPeak), nDb);
    }
}

TEST_F(LevelMonitorTest, PeakAndLevelOfABuffer)
{
    CLevelMonitor& monitor = Make();
    struct SRow
    {
        const char* pName;
        std::vector<std::uint8_t> samples; // written from the start of a buffer of 128s
        int nPeak;
        int nLevel;
    };
    // The peak is the largest distance from 128 on either side. A byte of 0 would be 128 away but
    // is skipped, so {0, 120} yields 8. A peak of 0 has no logarithm and reports -42, the same
    // level as a peak of 1.
    const SRow rows[] = {
        {"all 128", {}, 0, -42},
        {"a byte of 0 counts as nothing", {0, 0}, 0, -42},
        {"255 is full scale", {255}, 127, 0},
        {"1 is full scale below", {1}, 127, 0},
        {"one step either side of the middle", {127, 129}, 1, -42},
        {"0 beside 120", {0, 120}, 8, -24},
        {"both sides, the larger wins", {96, 200}, 72, -5},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pName);
        Buffer buffer;
        buffer.fill(128);
        std::copy(row.samples.begin(), row.samples.end(), buffer.begin() + 10);
        EXPECT_EQ(CLevelMonitor::Peak(buffer.data()), row.nPeak);
        monitor.OnBuffer(buffer.data());
        EXPECT_EQ(monitor.GetLevel(), row.nLevel);
    }
}

TEST_F(LevelMonitorTest, AdjustmentStepsWithTheDefaultLimits)
{
    struct SRow
    {
        const char* pName;
        int nPeak;
        unsigned int nVolume;
        unsigned int nExpected;
    };
    // The two limits and their midpoint form four bands, and a value on a boundary belongs to the
    // band above it. Below -15 the volume rises by 150, from -15 it falls by 150, from -10 by 600
    // and from -5 by 2000. The result is held between 16 and 65535; as volumes are unsigned,
    // lowering 140 by 150 must be caught before it wraps.
    const SRow rows[] = {
        {"-16 dB is below the low limit: up 150", 20, 30000, 30150},
        {"-15 dB is the low limit itself: down 150", 24, 30000, 29850},
        {"-13 dB, below the midpoint: down 150", 30, 30000, 29850},
        {"-10 dB, the midpoint: down 600", 40, 30000, 29400},
        {"-8 dB: down 600", 50, 30000, 29400},
        {"-5 dB, the high limit: down 2000", 72, 30000, 28000},
        {"-4 dB: down 2000", 80, 30000, 28000},
        {"raised no further than 65535", 20, 65500, 65535},
        {"100 lowered by 150 becomes 16", 30, 100, 16},
        {"140 lowered by 150 becomes 16, not a wrapped value", 30, 140, 16},
        {"160 lowered by 150 stops at 16", 30, 160, 16},
        {"166 lowered by 150 is 16", 30, 166, 16},
        {"167 lowered by 150 is 17", 30, 167, 17},
        {"1000 lowered by 2000 becomes 16", 80, 1000, 16},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pName);
        // The volume is set after construction, otherwise a start value such as 100 would be
        // raised to 30000 first.
        Make();
        m_volume.m_nVolume = row.nVolume;
        // With an interval of 7 the count has to exceed 7, so the eighth buffer brings the
        // adjustment.
        Feed(row.nPeak, 7);
        EXPECT_EQ(m_volume.m_nVolume, row.nVolume) << "no adjustment within the interval";
        Feed(row.nPeak);
        EXPECT_EQ(m_volume.m_nVolume, row.nExpected);
        EXPECT_EQ(m_pMonitor->GetBufferCount(), 0);
        EXPECT_EQ(m_pMonitor->GetPeakSum(), 0);
    }
}

TEST_F(LevelMonitorTest, AverageIsRoundedUp)
{
    // 7 x 21 + 22 = 169 over 8 buffers: 21.125, taken as 22 (-15 dB, lowered), not 21 (raised).
    Make();
    m_volume.m_nVolume = 30000;
    Feed(21, 7);
    Feed(22);
    EXPECT_EQ(m_volume.m_nVolume, 29850u);
}

TEST_F(LevelMonitorTest, IntervalSetsTheRhythmAndIsAtLeastOne)
{
    struct SRow
    {
        int nSetting;
        int nInterval;
    };
    // Settings are clamped to the range 1 to 32767.
    const SRow rows[] = {{7, 7}, {3, 3}, {1, 1}, {0, 1}, {-5, 1}, {1000000, 32767}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.nSetting);
        Make(row.nSetting);
        EXPECT_EQ(m_pMonitor->GetAdjustInterval(), row.nInterval);
        // Three rounds at the largest interval would take 98304 buffers, so that row checks the
        // clamping alone.
        if (row.nInterval > 100)
            continue;
        // Make may write as well: the first two rows take the volume from 40000 down to 28000, and
        // the next constructor lifts it back to 30000.
        m_volume.m_nWrites = 0;
        Feed(80, (row.nInterval + 1) * 3);
        EXPECT_EQ(m_volume.m_nWrites, 3);
    }
}

TEST_F(LevelMonitorTest, VolumeIsRaisedTo30000AtConstruction)
{
    const std::pair<unsigned int, unsigned int> rows[] = {
        {0, 30000}, {29999, 30000}, {30000, 30000}, {45000, 45000}};
    for (const auto& [nBefore, nAfter] : rows)
    {
        SCOPED_TRACE(nBefore);
        m_volume.m_nVolume = nBefore;
        Make();
        EXPECT_EQ(m_volume.m_nVolume, nAfter);
    }
}

TEST_F(LevelMonitorTest, SilenceClimbsBy100PerBufferUntil6000)
{
    Make();
    m_volume.m_nVolume = 0;
    Feed(0, 7);
    EXPECT_EQ(m_volume.m_nVolume, 0u);
    Feed(0);
    EXPECT_EQ(m_volume.m_nVolume, 100u);
    Feed(0);
    EXPECT_EQ(m_volume.m_nVolume, 200u) << "the count is not cleared: every buffer climbs";
    // 58 further steps of 100 take 200 to exactly 6000, where the climb stops.
    Feed(0, 58);
    EXPECT_EQ(m_volume.m_nVolume, 6000u);
    Feed(0, 40);
    EXPECT_EQ(m_volume.m_nVolume, 6000u);

    // The threshold is tested before the step and does not cap it: 5950 is below 6000, so it gets
    // the full 100 and ends at 6050.
    m_volume.m_nVolume = 5950;
    Feed(0);
    EXPECT_EQ(m_volume.m_nVolume, 6050u);
    Feed(0, 5);
    EXPECT_EQ(m_volume.m_nVolume, 6050u);

    // The first buffer with sound ends the climb: the average over everything since the last
    // adjustment is tiny, so the volume goes up by 150 and the accumulators start again.
    Feed(30);
    // 114 buffers have gathered since the start and their peaks sum to 30; rounded up, the average
    // is 1, or -42 dB, hence 6050 + 150.
    EXPECT_EQ(m_volume.m_nVolume, 6200u);
    EXPECT_EQ(m_pMonitor->GetBufferCount(), 0);
}

TEST_F(LevelMonitorTest, NoSelectionOrNoVolumeControl)
{
    m_volume.m_nSelected = -1;
    Make();
    // Cleared after Make so that reads by the constructor do not count.
    m_volume.m_nReads = 0;
    Feed(80, 8);
    EXPECT_EQ(m_volume.m_nReads, 0) << "no selection: the volume is not read";
    EXPECT_EQ(m_pMonitor->GetBufferCount(), 0) << "the accumulators still start again";
    Feed(0, 16);
    EXPECT_EQ(m_volume.m_nReads, 0);

    m_volume.m_nSelected = 0;
    m_volume.m_bHasVolume = false;
    m_volume.m_nVolume = 500;
    // The constructor finds a volume of 0 and would raise it, but the line refuses the write, so
    // 500 stays.
    Make();
    Feed(80, 8);
    Feed(0, 16);
    EXPECT_EQ(m_volume.m_nWrites, 0);
    EXPECT_EQ(m_volume.m_nVolume, 500u);
}

TEST_F(LevelMonitorTest, OffWhileRunningThenOnAdjustsAtOnce)
{
    m_bAuto = false;
    Make();
    m_volume.m_nVolume = 30000;
    Feed(80, 50);
    EXPECT_EQ(m_volume.m_nWrites, 0);
    // Counting goes on while adjustment is off. The count is then far past the interval, which is
    // why a single buffer is enough once the flag is set.
    EXPECT_EQ(m_pMonitor->GetBufferCount(), 50);
    EXPECT_EQ(m_pMonitor->GetLevel(), -4) << "the level is measured in any case";
    m_bAuto = true;
    Feed(80);
    EXPECT_EQ(m_volume.m_nVolume, 28000u);
}

TEST_F(LevelMonitorTest, DaysOfRunningKeepTheAccumulatorsBounded)
{
    // A day is about 3.7 million buffers; the bound is reached long before, so a run of a few
    // hundred thousand shows the behaviour of any length.
    m_bAuto = false;
    Make();
    m_volume.m_nVolume = 30000;
    Feed(127, 300000);
    EXPECT_LT(m_pMonitor->GetBufferCount(), CLevelMonitor::kAccumulatorLimit);
    // Whatever keeps the count bounded must leave it above the largest interval, or a monitor with
    // that interval would not come due.
    EXPECT_GT(m_pMonitor->GetBufferCount(), CLevelMonitor::kMaxAdjustInterval);
    // Sum and count have to shrink together: a sum above 127 per buffer would mean an average
    // louder than full scale.
    EXPECT_LE(m_pMonitor->GetPeakSum(), 127 * m_pMonitor->GetBufferCount());
    m_bAuto = true;
    Feed(127);
    EXPECT_EQ(m_volume.m_nVolume, 28000u) << "the average is still full scale";

    // A faint signal over a long time keeps a non-zero sum: it is not taken for silence.
    m_bAuto = false;
    Feed(0, 200000);
    // One peak of 1 among 400002 buffers. Shrinking the sum must not round it down to 0, because a
    // zero sum selects the silence branch.
    Feed(1);
    Feed(0, 200000);
    m_bAuto = true;
    m_volume.m_nVolume = 30000;
    Feed(0);
    EXPECT_EQ(m_volume.m_nVolume, 30150u) << "-42 dB average: raised by 150, not the silence step";

    // Silence with adjustment on: the count is never cleared, yet stays bounded.
    Feed(0, 300000);
    EXPECT_LT(m_pMonitor->GetBufferCount(), CLevelMonitor::kAccumulatorLimit);
    EXPECT_EQ(m_volume.m_nVolume, 30150u);
}

TEST_F(LevelMonitorTest, LimitsAndMidpoint)
{
    struct SRow
    {
        int nLow;
        int nHigh;
        int nMid;
    };
    // The rows fit low + (high - low) / 2 with integer division: -16 + 11 / 2 is -11, and the
    // reversed pair gives -4 + -11 / 2, which is -9. Averaging the two and rounding one way would
    // not satisfy both -10 and -9 for the same pair of numbers.
    const SRow rows[] = {
        {-15, -5, -10}, {-16, -5, -11}, {-15, -4, -10}, {-20, -20, -20}, {-4, -15, -9}};
    Make();
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.nLow * 100 + row.nHigh);
        m_pMonitor->SetLimits(row.nLow, row.nHigh);
        EXPECT_EQ(m_pMonitor->GetMidpoint(), row.nMid);
    }
    // New limits change the decision: -13 dB is now below the low limit.
    m_pMonitor->SetLimits(-12, -3);
    m_volume.m_nVolume = 30000;
    Feed(30, 8);
    EXPECT_EQ(m_volume.m_nVolume, 30150u);
}

// A class with the recording lines' operations (const reads, as theirs are) binds through the
// adapter without deriving from the interface.
struct SLinesLike
{
    unsigned int m_nVolume = 1000;
    int GetSelectedIndex() const { return 2; }
    // Answers for slot 2 alone, so the test passes only if the adapter forwards the selected
    // index.
    unsigned int GetVolume(int nSlot) const { return nSlot == 2 ? m_nVolume : 0; }
    void SetVolume(int nSlot, unsigned int nValue)
    {
        if (nSlot == 2)
            m_nVolume = nValue;
    }
};

TEST(LevelMonitorBinding, AdjustsALineThroughTheAdapter)
{
    SLinesLike lines;
    CRecordingVolumeOf<SLinesLike> volume(lines);
    // No interval is given here; eight buffers bring exactly one adjustment, from 30000 to 28000.
    CLevelMonitor monitor(-15, -5, volume, [] { return true; });
    EXPECT_EQ(lines.m_nVolume, 30000u);
    const Buffer buffer = BufferWithPeak(80);
    for (int i = 0; i < 8; ++i)
        monitor.OnBuffer(buffer.data());
    EXPECT_EQ(lines.m_nVolume, 28000u);
}

} // namespace
