#include "CSpectrumAnalyzer.h"
#include "ToneSignal.h"

#include <gtest/gtest.h>

#include <vector>

using tonesignal::Signed;
using tonesignal::Unsigned;

TEST(SpectrumAnalyzer, BitReversalTable)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    const int* rev = fft.GetBitReverseTable();
    const int cases[][2] = {{0, 0}, {1, 128}, {2, 64}, {3, 192}, {21, 168}, {127, 254}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(rev[c[0]], c[1]) << "entry " << c[0];
}

// Cosine and negated sine, truncated toward zero before the arithmetic shift by 5: entry 1's
// sine term -1608.3 truncates to -1608 and shifts to -51 (floor), not -50.
TEST(SpectrumAnalyzer, TwiddleTablesTruncateThenShiftArithmetically)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    struct
    {
        int i, re, im;
    } const cases[] = {{0, 2048, 0},       {1, 2047, -51},  {32, 1448, -1449}, {64, 0, -2048},
                       {96, -1449, -1449}, {128, -2048, 0}, {192, 0, 2048},    {255, 2047, 50}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(fft.GetTwiddleRealTable()[c.i], c.re);
        EXPECT_EQ(fft.GetTwiddleImagTable()[c.i], c.im);
    }
}

TEST(SpectrumAnalyzer, ConstantInputHasNoEnergyInTheBand)
{
    for (int value : {0, 128, 255, 37})
    {
        SCOPED_TRACE(value);
        CSpectrumAnalyzer fft(256, 8, 15, 47);
        std::vector<std::uint8_t> bytes(256, static_cast<std::uint8_t>(value));
        fft.Transform(bytes.data());
        for (int k = 15; k <= 47; ++k)
            EXPECT_EQ(fft.GetMagnitudes()[k], 0) << "bin " << k;
    }
}

TEST(SpectrumAnalyzer, SignedTonePairGivesItsMagnitudesAndLittleElsewhere)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    auto bytes = Signed({{21, 40}, {35, 40}});
    fft.Transform(bytes.data());
    const int* m = fft.GetMagnitudes();
    // A sine of amplitude A exactly on bin k of an N-point transform has |X(k)| = A * N / 2, and
    // the magnitude is 256 * |X(k)|: 40 * 128 * 256 = 1 310 720 for either tone. The samples
    // rounded to whole numbers and the twiddles cut to 1/2048 move it by a few thousand.
    const int nExpected = 40 * 128 * 256;
    EXPECT_NEAR(m[21], nExpected, 20000);
    EXPECT_NEAR(m[35], nExpected, 20000);
    for (int k : {18, 24, 27, 31, 39, 44})
        EXPECT_LT(m[k], 10000) << "bin " << k;
    for (int k = 15; k <= 47; ++k)
        EXPECT_EQ(m[k] % 256, 0) << "bin " << k;
}

// Unsigned sound enters as a large negative constant plus the signal: even a weak pair comes out
// far above the default threshold of 15 * 65536.
TEST(SpectrumAnalyzer, WeakTonePairOnUnsignedInputIsLimitedUp)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    auto bytes = Unsigned({{27, 2}, {39, 2}}, 0, 256);
    fft.Transform(bytes.data());
    EXPECT_GT(fft.GetMagnitudes()[27], 3000000);
    EXPECT_GT(fft.GetMagnitudes()[39], 3000000);
}

TEST(SpectrumAnalyzer, WritesOnlyTheBand)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    auto bytes = Signed({{5, 50}, {60, 50}, {14, 20}, {48, 20}});
    std::vector<std::uint8_t> before = bytes;
    fft.Transform(bytes.data());
    EXPECT_EQ(bytes, before) << "input must not change";
    const int* m = fft.GetMagnitudes();
    for (int k = 0; k < 256; ++k)
    {
        if (k < 15 || k > 47)
        {
            EXPECT_EQ(m[k], 0) << "bin " << k;
        }
    }
    EXPECT_GT(m[15], 0);
    EXPECT_GT(m[47], 0);
}

// Full-scale input at the extremes must stay within 32-bit arithmetic (checked by UBSan too).
TEST(SpectrumAnalyzer, FullScaleInputsStayInRange)
{
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    std::vector<std::uint8_t> square(256);
    for (int i = 0; i < 256; ++i)
        square[i] = (i / 4) % 2 ? 0x7F : 0x80;
    fft.Transform(square.data());
    for (int k = 15; k <= 47; ++k)
        EXPECT_GE(fft.GetMagnitudes()[k], 0);
    // a square wave of period 8 has its fundamental at bin 32
    EXPECT_GT(fft.GetMagnitudes()[32], 256 * 128 * 128);
}
