#include "CSpectrumAnalyzer.h"
#include "CToneDecoder.h"
#include "ToneSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kDefaultThreshold = 15 * 65536;
constexpr double kAmplitude = 30;

std::map<char, std::pair<int, int>> SymbolBins()
{
    std::map<char, std::pair<int, int>> bins;
    for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
        bins[row.chSymbol] = {row.nLowBin, row.nHighBin};
    return bins;
}

// Plays a broadcast into a decoder buffer by buffer. Each segment is a symbol character (or '_'
// for silence, or a pair of bins) held for a number of buffers; the signal is continuous.
class CPlayer
{
public:
    explicit CPlayer(int nThreshold = kDefaultThreshold) : m_decoder(256, 11025, 8, nThreshold) {}

    // Feeds `buffers` buffers of the symbol; returns the results.
    std::vector<int> Play(char symbol, int buffers)
    {
        static const auto bins = SymbolBins();
        std::vector<tonesignal::STone> tones;
        if (symbol != '_')
        {
            const auto& pair = bins.at(symbol);
            tones = {{pair.first, kAmplitude}, {pair.second, kAmplitude}};
        }
        return PlayTones(tones, buffers);
    }

    std::vector<int> PlayTones(const std::vector<tonesignal::STone>& tones, int buffers)
    {
        std::vector<int> results;
        for (int b = 0; b < buffers; ++b)
        {
            auto bytes = tonesignal::Unsigned(tones, m_nSample, 256);
            m_nSample += 256;
            results.push_back(m_decoder.ProcessBuffer(bytes.data()));
        }
        return results;
    }

    // Start pair, each symbol for two buffers (eight windows), end pair; the last result.
    int Send(const std::string& symbols)
    {
        Play('S', 4);
        for (char c : symbols)
            Play(c, 2);
        auto results = Play('E', 2);
        for (int r : results)
        {
            if (r != 0)
                return r;
        }
        return 0;
    }

    CToneDecoder& Decoder() { return m_decoder; }

private:
    CToneDecoder m_decoder;
    long m_nSample = 0;
};

} // namespace

TEST(ToneDecoder, StartAfterThreeBuffersWithTheStartPair)
{
    CPlayer player;
    EXPECT_EQ(player.Play('S', 3), (std::vector<int>{0, 0, 2}));
    EXPECT_TRUE(player.Decoder().IsInCode());
    EXPECT_TRUE(player.Decoder().GetSymbolText().empty());
}

// '1' is a buffer with the start pair present, '0' one without; the row says at which buffer
// (1-based) the start is recognised, 0 for never.
TEST(ToneDecoder, PresenceRingNeedsThreeOfTheLastFour)
{
    struct
    {
        const char* pattern;
        int startAt;
    } const cases[] = {
        {"111", 3}, {"1011", 4}, {"1101", 4}, {"11001", 0}, {"01101", 5}, {"1001001001", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        CPlayer player;
        int startAt = 0;
        const std::string pattern = c.pattern;
        for (std::size_t i = 0; i < pattern.size(); ++i)
        {
            const int r = player.Play(pattern[i] == '1' ? 'S' : '_', 1)[0];
            if (r == 2 && startAt == 0)
            {
                startAt = static_cast<int>(i) + 1;
            }
            else
            {
                EXPECT_EQ(r, 0) << "buffer " << i + 1;
            }
        }
        EXPECT_EQ(startAt, c.startAt);
    }
}

// The engine lets the recording come in larger pieces while HearsCode is false, so it must turn
// true at the first buffer with the start pair (before the start is recognised) and stay true
// until the code has ended.
TEST(ToneDecoder, HearsCodeFromTheFirstStartBufferUntilTheEnd)
{
    CPlayer player;
    player.Play('_', 5);
    EXPECT_FALSE(player.Decoder().HearsCode());
    // A lone buffer with the start pair, then silence until it has left the ring of four.
    player.Play('S', 1);
    EXPECT_TRUE(player.Decoder().HearsCode());
    player.Play('_', 3);
    EXPECT_TRUE(player.Decoder().HearsCode()) << "still in the ring";
    player.Play('_', 1);
    EXPECT_FALSE(player.Decoder().HearsCode());

    EXPECT_EQ(player.Play('S', 1), (std::vector<int>{0}));
    EXPECT_TRUE(player.Decoder().HearsCode());
    player.Play('S', 3);
    for (char c : std::string("4712"))
    {
        player.Play(c, 2);
        EXPECT_TRUE(player.Decoder().HearsCode());
    }
    const std::vector<int> results = player.Play('E', 2);
    EXPECT_NE(std::find(results.begin(), results.end(), 1), results.end());
    EXPECT_FALSE(player.Decoder().HearsCode());

    // The robust receiver's start is not seen early: it always counts as hearing.
    player.Decoder().SetRobustReceiver(true);
    player.Play('_', 5);
    EXPECT_TRUE(player.Decoder().HearsCode());
}

TEST(ToneDecoder, MagnitudesExactlyAtTheThresholdCountAsPresent)
{
    // Bin-centred tones repeat every 256 samples, so every buffer has the same spectrum.
    auto bytes = tonesignal::Unsigned({{27, kAmplitude}, {39, kAmplitude}}, 0, 256);
    CSpectrumAnalyzer fft(256, 8, 15, 47);
    fft.Transform(bytes.data());
    const int weaker = std::min(fft.GetMagnitudes()[27], fft.GetMagnitudes()[39]);

    CPlayer atThreshold(weaker);
    EXPECT_EQ(atThreshold.Play('S', 3), (std::vector<int>{0, 0, 2}));
    CPlayer aboveThreshold(weaker + 1);
    EXPECT_EQ(aboveThreshold.Play('S', 3), (std::vector<int>{0, 0, 0}));
}

TEST(ToneDecoder, DecodesCodes)
{
    struct
    {
        const char* sent;
        const char* code;
    } const cases[] = {
        {"0123456789", "0123456789"},
        {"1A1", "111"}, // the marker stands for the digit before it
        {"1A", "11"},
        {"1A1A", "1111"},
        {"10A01", "10001"},
        {"A5", "?5"}, // a marker at the very beginning has nothing to repeat
        {"5469", "5469"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        CPlayer player;
        EXPECT_EQ(player.Send(c.sent), 1);
        EXPECT_EQ(player.Decoder().GetLastCode(), c.code);
        EXPECT_FALSE(player.Decoder().IsInCode());
    }
}

TEST(ToneDecoder, SeveralCodesInOneStream)
{
    CPlayer player;
    EXPECT_EQ(player.Send("42"), 1);
    EXPECT_EQ(player.Decoder().GetLastCode(), "42");
    player.Play('_', 10);
    EXPECT_EQ(player.Send("7A7"), 1);
    EXPECT_EQ(player.Decoder().GetLastCode(), "777");
}

TEST(ToneDecoder, EndPairWithoutDigitsGivesNoReport)
{
    CPlayer player;
    player.Play('S', 3);
    const auto results = player.Play('E', 2);
    EXPECT_EQ(results[0], 0);
    EXPECT_FALSE(player.Decoder().IsInCode());
    EXPECT_EQ(player.Decoder().GetLastCode(), "");
}

TEST(ToneDecoder, WindowsWhileCollecting)
{
    CPlayer player;
    player.Play('S', 3);
    // Silence appends "0": no tone energy picks bins 18 and 31.
    player.Play('_', 2);
    EXPECT_EQ(player.Decoder().GetSymbolText().size(), 8u);
    EXPECT_EQ(player.Decoder().GetSymbolText().substr(4), "0000");
    // A pair that is not in the table appends "?".
    player.PlayTones({{21, kAmplitude}, {44, 0}}, 1);
    player.PlayTones({{21, kAmplitude}, {44, kAmplitude}}, 2);
    EXPECT_EQ(player.Decoder().GetSymbolText().substr(16), "????");
}

TEST(ToneDecoder, CodeThatNeverEndsIsAbandonedAfter5000Characters)
{
    CPlayer player;
    player.Play('S', 3);
    for (int r : player.Play('_', 1250))
        ASSERT_EQ(r, 0);
    EXPECT_TRUE(player.Decoder().IsInCode());
    EXPECT_EQ(player.Decoder().GetSymbolText().size(), 5000u);
    EXPECT_EQ(player.Play('_', 1)[0], 0);
    EXPECT_FALSE(player.Decoder().IsInCode());
    EXPECT_TRUE(player.Decoder().GetSymbolText().empty());
    // The ring was cleared at the start, so a new start needs three fresh buffers.
    EXPECT_EQ(player.Play('S', 3), (std::vector<int>{0, 0, 2}));
}

TEST(ToneDecoder, DcOffsetOverFiftyBuffers)
{
    struct
    {
        int value, offset, corrected;
    } const cases[] = {{130, 2, 128}, {126, -2, 128}, {128, 0, 128}, {200, 72, 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        CToneDecoder decoder(256, 11025, 8, kDefaultThreshold);
        for (int b = 1; b <= 51; ++b)
        {
            std::vector<std::uint8_t> bytes(256, static_cast<std::uint8_t>(c.value));
            decoder.ProcessBuffer(bytes.data());
            if (b < 50)
            {
                ASSERT_EQ(decoder.GetDcOffset(), 0) << "buffer " << b;
                ASSERT_EQ(bytes[0], c.value) << "buffer " << b;
            }
            else
            {
                ASSERT_EQ(decoder.GetDcOffset(), c.offset) << "buffer " << b;
                ASSERT_EQ(bytes[0], c.corrected) << "buffer " << b;
                ASSERT_EQ(bytes[255], c.corrected) << "buffer " << b;
            }
        }
    }
}

TEST(ToneDecoder, DcOffsetWithOtherSampleWidthIsTheMean)
{
    CToneDecoder decoder(256, 11025, 16, kDefaultThreshold);
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 50; ++b)
    {
        bytes.assign(256, 3);
        decoder.ProcessBuffer(bytes.data());
    }
    EXPECT_EQ(decoder.GetDcOffset(), 3);
    EXPECT_EQ(bytes[0], 0);
}

TEST(ToneDecoder, SpeedIndexIsTheMeanIntervalOverTwentyBuffers)
{
    struct
    {
        const char* name;
        std::vector<std::uint32_t> steps; // repeated as needed
        int after21, after42;
    } const cases[] = {
        {"steady 23 ms", {23}, 23, 23},
        {"alternating 10 and 30", {10, 30}, 20, 20},
        {"clock wrapping", {23}, 23, 23},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint32_t now = std::string(c.name) == "clock wrapping" ? 0xFFFFFF00u : 1000u;
        std::size_t call = 0;
        CToneDecoder decoder(256, 11025, 8, kDefaultThreshold,
                             [&]()
                             {
                                 if (call++ > 0)
                                     now += c.steps[(call - 2) % c.steps.size()];
                                 return now;
                             });
        std::vector<std::uint8_t> bytes(256, 128);
        for (int b = 1; b <= 42; ++b)
        {
            decoder.ProcessBuffer(bytes.data());
            if (b < 21)
            {
                ASSERT_EQ(decoder.GetSpeedIndex(), 0) << "buffer " << b;
            }
            if (b == 21)
            {
                EXPECT_EQ(decoder.GetSpeedIndex(), c.after21);
            }
        }
        EXPECT_EQ(decoder.GetSpeedIndex(), c.after42);
    }
}

TEST(ToneDecoder, SpectrumHoldsTheBandOfTheLastWindow)
{
    CPlayer player;
    player.Play('S', 1);
    const int* spectrum = player.Decoder().GetSpectrum();
    EXPECT_GE(spectrum[27], kDefaultThreshold);
    EXPECT_GE(spectrum[39], kDefaultThreshold);
    for (int k : {0, 14, 47, 255})
        EXPECT_EQ(spectrum[k], 0) << "bin " << k;
}

TEST(ToneDecoderCleanUp, Examples)
{
    struct
    {
        std::string text, code;
    } const cases[] = {
        {"SSSSSSS111111AAAAA11111EEEE", "111"},
        {"222", ""},
        {"2222", "2"},
        {"AAAA5555", "?5"},
        {"", ""},
        {"SSSSEEEE", ""},
        {"1111????2222", "12"},     // "?" is skipped without breaking the merge
        {"11112222EEEE3333", "12"}, // nothing after the end pair
        {"1111SSSS1111", "1"},      // "S" is skipped, the neighbours merge
        {"3333AAAA3333AAAA3333", "33333"},
        {"1111111", "1"}, // a long run counts once after merging
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CToneDecoder::CleanUp(c.text), c.code);
    }
}
