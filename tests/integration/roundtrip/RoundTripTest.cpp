/*
 * Runs the encoder and decoder programs as child processes and checks that codes survive the trip
 * through a WAV file. Most tests go through the RoundTrip fixture, which gives each test its own
 * temporary directory, writes a file there with the encoder, decodes it and compares the parsed
 * lines with the codes sent. Some also call the library in-process, to work out the expected
 * output or to read back what the encoder wrote. The rest cover sample formats, the trace output,
 * datafile keys, the threshold and the refusal of bad input. The encoder must finish a file before
 * the decoder or a reader opens it.
 */
#include "COfflineDecoder.h"
#include "CSignalEncoder.h"
#include "CUrlTable.h"
#include "CheckCode.h"
#include "ChildProcess.h"
#include "WaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using SRun = zephra::test::SProcessRun;

// Splits at newlines and drops them. A final newline adds no empty last line, so "a\nb\n" gives
// two entries and an empty string gives none; tests may therefore count lines directly.
std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> lines;
    std::istringstream in(str);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct SCodeLine
{
    // Position in the sound at which the code was complete, in seconds from the beginning, not the
    // moment the code started.
    double dSeconds;
    std::string strCode;
};

// The code lines of zephra-decode's output; every line must be one.
std::vector<SCodeLine> CodeLines(const std::string& strOut)
{
    std::vector<SCodeLine> codes;
    for (const std::string& line : Lines(strOut))
    {
        const auto tab = line.find('\t');
        // A non-fatal check, because GoogleTest allows its fatal assertions only in functions that
        // return void. The explicit skip below is therefore needed: without a tab, the whole line
        // would reach std::stod, which throws when the text does not start with a number.
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab == std::string::npos)
            continue;
        codes.push_back({std::stod(line.substr(0, tab)), line.substr(tab + 1)});
    }
    return codes;
}

// Finds a symbol's row in the decoder's own table, so the bridge count in the timing test rests on
// the same tones the decoder uses. The pointer refers to that static table and must not be freed;
// a character without a row gives nullptr.
const SToneSymbol* Symbol(char ch)
{
    for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
    {
        if (row.chSymbol == ch)
            return &row;
    }
    return nullptr;
}

// Owns a fresh directory for each test, so tests can reuse names such as b.wav without seeing each
// other's files, even when run in parallel.
class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char szTemplate[] = "/tmp/zephra-roundtrip-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const std::string& strName) const { return (m_dir / strName).string(); }

    SRun Encode(std::vector<std::string> args)
    {
        // The program's path has to come first, as the command to run. The arguments are taken by
        // value so that this insertion leaves the caller's list untouched.
        args.insert(args.begin(), ZEPHRA_ENCODE);
        return zephra::test::RunProcess(args);
    }
    SRun Decode(std::vector<std::string> args)
    {
        args.insert(args.begin(), ZEPHRA_DECODE);
        return zephra::test::RunProcess(args);
    }

    // Encodes with the options and codes given, decodes, and returns the decoded codes.
    std::vector<SCodeLine> Through(const std::vector<std::string>& args)
    {
        // The file keeps its fixed name and stays after the call, so a test can open b.wav
        // afterwards to inspect what was encoded. The next call in the same test overwrites it.
        std::vector<std::string> encodeArgs = {"-o", Path("b.wav")};
        encodeArgs.insert(encodeArgs.end(), args.begin(), args.end());
        const SRun enc = Encode(encodeArgs);
        EXPECT_EQ(enc.nExit, 0) << enc.strErr;
        const SRun dec = Decode({Path("b.wav")});
        EXPECT_EQ(dec.nExit, 0) << dec.strErr;
        // Only the decoder has to be silent. The encoder's standard error is not checked here,
        // since it can succeed and still print advice, as it does for a bare 4001 in the key test.
        EXPECT_EQ(dec.strErr, "");
        return CodeLines(dec.strOut);
    }

    fs::path m_dir;
};

} // namespace

// Checks the translation from digits to symbols without any sound. A digit equal to the symbol
// just written becomes the marker A, and the digit after a marker is written as itself again. For
// 90099 that gives 9, 0, A for the second 0, 9, and A for the last 9: 90A9A. In raw mode the
// symbols pass unchanged, so 11 stays 11.
TEST(CodeToSymbols, RepeatedDigitsAlternateWithTheRepeatMarker)
{
    struct SCase
    {
        const char* pszCode;
        bool bRaw;
        const char* pszSymbols;
    };
    const SCase cases[] = {
        {"12345", false, "12345"}, {"1111", false, "1A1A"}, {"111", false, "1A1"},
        {"1001", false, "10A1"},   {"0000", false, "0A0A"}, {"90099", false, "90A9A"},
        {"A5", true, "A5"},        {"11", true, "11"},      {"0A0", true, "0A0"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszCode);
        std::string strSymbols, strError;
        ASSERT_TRUE(zephra::CSignalEncoder::CodeToSymbols(c.pszCode, c.bRaw, strSymbols, strError));
        EXPECT_EQ(strSymbols, c.pszSymbols);
    }
    // Without raw mode only digits are accepted, so even the marker A is refused here, and each
    // refusal must fill in an error text.
    for (const char* pszBad : {"", "12a", "1 2", "A5", "12S", "-1"})
    {
        SCOPED_TRACE(pszBad);
        std::string strSymbols, strError;
        EXPECT_FALSE(zephra::CSignalEncoder::CodeToSymbols(pszBad, false, strSymbols, strError));
        EXPECT_FALSE(strError.empty());
    }
    std::string strSymbols, strError;
    EXPECT_FALSE(zephra::CSignalEncoder::CodeToSymbols("A5E", true, strSymbols, strError));
    // Positions in messages count from 1: E is at index 2 of A5E and is reported as position 3.
    EXPECT_NE(strError.find("\"E\" at position 3"), std::string::npos) << strError;
}

// Tries each code under each condition, one file per pair, so that a failure points to one code at
// one level. The expected text is kept apart from the sent text because raw codes can come back
// changed: a marker at the very beginning has no earlier digit to repeat and is reported as a
// question mark, so A5 returns as ?5.
TEST_F(RoundTrip, CodesComeBackAtSeveralLevelsAndWithNoise)
{
    struct SCondition
    {
        const char* pszName;
        std::vector<std::string> options;
    };
    const std::vector<SCondition> conditions = {
        {"default", {}},
        {"loud", {"--level", "-1"}},
        {"quiet", {"--level", "-30"}},
        {"noise -30 dB", {"--noise", "-30", "--seed", "3"}},
        {"noise -20 dB at -3 dB", {"--level", "-3", "--noise", "-20", "--seed", "4"}},
        {"noise -15 dB", {"--noise", "-15", "--seed", "5"}},
    };
    struct SCode
    {
        const char* pszSent;
        bool bRaw;
        const char* pszExpected;
    };
    const SCode codes[] = {
        {"1234567890", false, "1234567890"},
        {"1111", false, "1111"},
        {"1001", false, "1001"},
        {"9000", false, "9000"},
        {"5", false, "5"},
        {"546072069076076079", false, "546072069076076079"}, // a text code
        {"15901234", false, "15901234"},                     // the test signal
        {"A5", true, "?5"},                                  // raw, beginning with the marker
        {"A123", true, "?123"},
    };
    for (const SCondition& cond : conditions)
    {
        for (const SCode& code : codes)
        {
            SCOPED_TRACE(std::string(cond.pszName) + ": " + code.pszSent);
            // A copy, because --raw and the code are appended below and must not pile up in the
            // shared condition.
            std::vector<std::string> args = cond.options;
            if (code.bRaw)
                args.push_back("--raw");
            args.push_back(code.pszSent);
            const auto decoded = Through(args);
            // Fatal on purpose: the next line indexes the first element, which does not exist when
            // nothing was decoded. A second, spurious code fails here too.
            ASSERT_EQ(decoded.size(), 1u);
            EXPECT_EQ(decoded[0].strCode, code.pszExpected);
        }
    }
}

// Codes that lost their tail to a false end pair at lower levels: the windows that straddle a
// change beside bin 27 (the repeat marker, or 9 next to 0) mixed a product onto bin 44. Each is
// also tried at every eighth of a buffer around the position that failed.
TEST_F(RoundTrip, ChangesBesideTheRepeatMarkerDoNotEndACodeEarly)
{
    struct SCase
    {
        const char* pszLevel;
        double dLeadMs;
        const char* pszCode;
    };
    const SCase cases[] = {
        {"-12", 860, "3320"},  {"-20", 314, "2201"},          {"-17", 317.4125, "90009"},
        {"-14", 319, "09990"}, {"-26", 500, "5558885552220"},
    };
    for (const SCase& c : cases)
    {
        for (int nEighth = 0; nEighth < 8; ++nEighth)
        {
            // One buffer is 256 samples at 11025 Hz, about 23.22 ms, so each step moves the code
            // by about 2.9 ms against the buffer grid. The eight steps run from the failing lead
            // to about 20.3 ms after it; a ninth would land on the first alignment again.
            const double dLead = c.dLeadMs + nEighth * 256.0 / 11025.0 * 1000.0 / 8.0;
            SCOPED_TRACE(std::string(c.pszCode) + " at " + c.pszLevel + " dB, lead " +
                         std::to_string(dLead) + " ms");
            const auto decoded = Through({"--level", c.pszLevel, "--lead", std::to_string(dLead),
                                          "--trail", "200", c.pszCode});
            ASSERT_EQ(decoded.size(), 1u);
            EXPECT_EQ(decoded[0].strCode, c.pszCode);
        }
    }
}

// Checks the reported times as well as the order. The timing constants below repeat the options
// given here: 1000 ms lead, 700 ms pause and 60 ms symbols. Changing an option without its
// constant breaks the bounds.
TEST_F(RoundTrip, SeveralCodesInOrderAtPlausibleTimes)
{
    const std::vector<std::string> sent = {"31415", "2222", "546072069", "8", "100200300", "90901"};
    std::vector<std::string> args = {"--lead",   "1000", "--pause", "700",
                                     "--symbol", "60",   "--noise", "-35"};
    args.insert(args.end(), sent.begin(), sent.end());
    const auto decoded = Through(args);
    ASSERT_EQ(decoded.size(), sent.size());

    // Each code completes within its own stretch of sound: after its start pair and its symbols
    // (at least 60 ms each), before its end pair is over.
    double dBegin = 1.0;
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE(sent[i]);
        EXPECT_EQ(decoded[i].strCode, sent[i]);
        // The start pair takes 160 ms. For 31415, starting at 1.0 s, the earliest time is 1.0 +
        // 0.160 + 5 * 0.060 = 1.460 s. The latest allows two 12 ms bridges per symbol, the 80 ms
        // end pair and 24 ms more: 1.460 + 0.120 + 0.104 = 1.684 s.
        const double dEarliest = dBegin + 0.160 + 0.060 * double(sent[i].size());
        const double dLatest = dEarliest + 0.012 * 2 * double(sent[i].size()) + 0.080 + 0.024;
        EXPECT_GE(decoded[i].dSeconds, dEarliest);
        EXPECT_LE(decoded[i].dSeconds, dLatest);
        // The next code starts after this one's bridges, end pair and the pause.
        std::string strSymbols, strError;
        zephra::CSignalEncoder::CodeToSymbols(sent[i], false, strSymbols, strError);
        std::size_t nBridges = 0;
        // Bridges depend on which two symbols meet, so they are counted over the translated
        // symbols, markers included, and not over the digits sent. An exact count matters because
        // dBegin accumulates: an error here would shift the window of each later code.
        for (std::size_t k = 1; k < strSymbols.size(); ++k)
            nBridges += zephra::CSignalEncoder::BridgeAnchor(
                            Symbol(strSymbols[k - 1]), Symbol(strSymbols[k]), true) != nullptr;
        // For 31415 this adds 0.160 + 0.300 + 0.080 + 0.700 = 1.240 s, plus 12 ms for each bridge.
        dBegin +=
            0.160 + 0.060 * double(strSymbols.size()) + 0.012 * double(nBridges) + 0.080 + 0.700;
    }
}

TEST_F(RoundTrip, OtherRatesAndSampleSizesGoThroughTheResampler)
{
    // The first entry changes only the sample size. The others also change the rate, both above
    // and below 11025 Hz, and three of them add a second channel.
    const std::vector<std::vector<std::string>> formats = {
        {"--bits", "16"},
        {"--rate", "44100", "--channels", "2", "--bits", "16"},
        {"--rate", "48000", "--channels", "2", "--bits", "16", "--noise", "-30"},
        {"--rate", "22050", "--channels", "2"},
        {"--rate", "8000"},
    };
    for (const auto& format : formats)
    {
        // Serves twice: as the label of a failure, and further down to tell whether two channels
        // were asked for.
        std::string strName;
        for (const std::string& s : format)
            strName += s + " ";
        SCOPED_TRACE(strName);
        std::vector<std::string> args = format;
        args.insert(args.end(), {"7700", "123456789"});
        const auto decoded = Through(args);
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(decoded[0].strCode, "7700");
        EXPECT_EQ(decoded[1].strCode, "123456789");

        // Reads the encoder's file back, because a decoder that mixes channels would hide an
        // encoder that ignored --channels.
        zephra::SWaveAudio audio;
        std::string strError;
        ASSERT_TRUE(zephra::ReadWaveFile(Path("b.wav"), audio, strError)) << strError;
        EXPECT_EQ(audio.nChannels, strName.find("--channels 2") != std::string::npos ? 2 : 1);
    }
}

// A WAV image of the 16-bit sound with other samples: 24- or 32-bit PCM (the 16 bits at the top)
// or float (tag 3, 32 or 64 bits), extensible when asked; each value exactly the 16-bit one.
std::vector<std::uint8_t> WideImage(const zephra::SWaveAudio& audio, int nBits, bool bFloat,
                                    bool bExtensible)
{
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i + 1 < audio.data.size(); i += 2)
    {
        // Joins two little-endian bytes; the cast to 16 bits restores the sign, so 0xFF 0xFF
        // becomes -1 and not 65535.
        const auto v = static_cast<std::int16_t>(audio.data[i] | (audio.data[i + 1] << 8));
        std::uint8_t bytes[8] = {};
        if (bFloat && nBits == 32)
        {
            // Dividing by a power of two is exact in both float types: 16384 becomes 0.5 and
            // -32768 becomes -1. The bytes are then copied in the host's order, which matches the
            // file format on a little-endian machine.
            const float f = static_cast<float>(v) / 32768;
            std::memcpy(bytes, &f, 4);
        }
        else if (bFloat)
        {
            const double d = static_cast<double>(v) / 32768;
            std::memcpy(bytes, &d, 8);
        }
        else
        {
            // Puts the 16 bits at the top of a 32-bit word, then writes its upper nBits / 8 bytes,
            // lowest first. The value 0x1234 becomes 0x12340000, stored as 00 34 12 in 24 bits and
            // as 00 00 34 12 in 32 bits. The multiplication cannot overflow, as -32768 * 65536 is
            // just the smallest 32-bit value.
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v) * 65536);
            for (int b = 0; b < nBits / 8; ++b)
                bytes[b] = static_cast<std::uint8_t>(u >> (8 * (b + 4 - nBits / 8)));
        }
        data.insert(data.end(), bytes, bytes + nBits / 8);
    }
    std::vector<std::uint8_t> image;
    // Appends the lowest n bytes of a value, least significant first, as RIFF requires whatever
    // the host's byte order.
    const auto put = [&](std::uint32_t v, int n)
    {
        for (int b = 0; b < n; ++b)
            image.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    const auto text = [&](const char* psz)
    {
        for (int k = 0; k < 4; ++k)
            image.push_back(static_cast<std::uint8_t>(psz[k]));
    };
    // Bytes per frame, all channels together: two channels of 24 bits give 6, and at 48000 Hz a
    // byte rate of 288000.
    const auto nAlign = static_cast<std::uint32_t>(audio.nChannels * nBits / 8);
    const std::uint16_t wTag = bFloat ? 3 : 1;
    text("RIFF");
    // The RIFF size stays 0, so the image suits a reader that finds its chunks without relying on
    // that field.
    put(0, 4);
    text("WAVE");
    text("fmt ");
    // The plain format chunk has 16 bytes. The extensible one adds a 2-byte length and the 22
    // bytes it announces: valid bits (2), channel mask (4) and a 16-byte sub-format that begins
    // with the real tag. That makes 40.
    put(bExtensible ? 40 : 16, 4);
    put(bExtensible ? 0xFFFE : wTag, 2);
    put(static_cast<std::uint32_t>(audio.nChannels), 2);
    put(static_cast<std::uint32_t>(audio.nSampleRate), 4);
    put(static_cast<std::uint32_t>(audio.nSampleRate) * nAlign, 4);
    put(nAlign, 2);
    put(static_cast<std::uint32_t>(nBits), 2);
    if (bExtensible)
    {
        put(22, 2);
        put(static_cast<std::uint32_t>(nBits), 2);
        // The mask names the front left and front right speakers, so the extensible form fits
        // two-channel sound, which is what the caller encodes.
        put(3, 4);
        put(wTag, 2);
        for (std::uint8_t b :
             {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            image.push_back(b);
    }
    text("data");
    put(static_cast<std::uint32_t>(data.size()), 4);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

TEST_F(RoundTrip, WideAndFloatSamplesDecodeAsTheir16BitSound)
{
    // A broadcaster's master is often 24-bit or float: the same sound in those samples gives
    // zephra-decode's very output for the 16-bit file, with either receiver.
    const SRun enc = Encode({"-o", Path("b.wav"), "--rate", "48000", "--channels", "2", "--bits",
                             "16", "--noise", "-30", "7700", "123456789"});
    ASSERT_EQ(enc.nExit, 0) << enc.strErr;
    zephra::SWaveAudio audio;
    std::string strError;
    ASSERT_TRUE(zephra::ReadWaveFile(Path("b.wav"), audio, strError)) << strError;
    for (const char* pszReceiver : {"", "--robust"})
    {
        std::vector<std::string> args = {Path("b.wav")};
        // The option goes in front so that the file name stays the last argument; the loop below
        // relies on that when it swaps in wide.wav through args.back().
        if (*pszReceiver)
            args.insert(args.begin(), pszReceiver);
        const SRun plain = Decode(args);
        ASSERT_EQ(plain.nExit, 0) << plain.strErr;
        // Guards the comparison below: two empty outputs would be equal as well, and the test
        // would pass without anything decoded.
        ASSERT_EQ(CodeLines(plain.strOut).size(), 2u);
        struct SCase
        {
            int nBits;
            bool bFloat, bExtensible;
        } const cases[] = {
            {24, false, false}, {32, false, false}, {32, true, false},
            {64, true, false},  {24, false, true},  {32, true, true},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(std::string(pszReceiver) + " " + std::to_string(c.nBits) +
                         (c.bFloat ? " float" : " PCM") + (c.bExtensible ? " extensible" : ""));
            const std::vector<std::uint8_t> image =
                WideImage(audio, c.nBits, c.bFloat, c.bExtensible);
            FILE* f = std::fopen(Path("wide.wav").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(image.data(), 1, image.size(), f);
            // Closing flushes the buffered bytes; the child process started next would otherwise
            // read an incomplete file.
            std::fclose(f);
            args.back() = Path("wide.wav");
            const SRun wide = Decode(args);
            EXPECT_EQ(wide.nExit, 0) << wide.strErr;
            // Compares the whole text, so the times have to agree to the last printed digit and
            // not just the codes.
            EXPECT_EQ(wide.strOut, plain.strOut);
        }
    }
}

// Decodes one file along two paths: the program reads it from disk, while the test loads it whole,
// converts it and hands it to COfflineDecoder. Equal text shows that no state is lost where one
// piece ends and the next begins.
TEST_F(RoundTrip, ALongFileReadInPiecesDecodesAsTheWholeSoundInMemory)
{
    // Long enough for many pieces of the file and of the converted sound, at two layouts.
    std::vector<std::string> codes;
    for (int i = 0; i < 14; ++i)
        codes.push_back(std::to_string(1000003 * (i + 1) % 99999989));
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{"--rate", "44100", "--channels", "2", "--bits", "16"},
          std::vector<std::string>{"--pause", "3000"}})
    {
        SCOPED_TRACE(format.front());
        std::vector<std::string> args = {"-o", Path("long.wav")};
        args.insert(args.end(), format.begin(), format.end());
        args.insert(args.end(), codes.begin(), codes.end());
        ASSERT_EQ(Encode(args).nExit, 0);
        const SRun run = Decode({Path("long.wav")});
        ASSERT_EQ(run.nExit, 0) << run.strErr;

        zephra::SWaveAudio audio;
        std::vector<std::uint8_t> sound;
        std::string strError;
        ASSERT_TRUE(zephra::ReadWaveFile(Path("long.wav"), audio, strError)) << strError;
        // Makes sure the file really is long, more than 262144 bytes of samples, as a short one
        // would not put the reading in pieces to the test.
        ASSERT_GT(audio.data.size(), 4u << 16);
        ASSERT_TRUE(zephra::ConvertToEngineFormat(audio, sound, strError)) << strError;
        std::string strExpected;
        for (const zephra::SDecodedCode& code : zephra::COfflineDecoder().Decode(sound))
        {
            char szTime[32];
            // Has to match the program's own line format exactly, three decimals and a tab,
            // because the texts are compared as a whole.
            std::snprintf(szTime, sizeof szTime, "%.3f\t", code.dSeconds);
            strExpected += szTime + code.strCode + "\n";
        }
        EXPECT_EQ(run.strOut, strExpected);
        EXPECT_EQ(CodeLines(run.strOut).size(), codes.size());
    }
}

TEST_F(RoundTrip, RobustReceiverHearsTheSameCodesAndAlsoAFasterCopy)
{
    // Rendered at 10 700 Hz and declared as 11025 Hz: played 3 % faster, tones 3 % higher.
    for (const char* pszRate : {"11025", "10700"})
    {
        SCOPED_TRACE(pszRate);
        ASSERT_EQ(Encode({"-o", Path("r.wav"), "--rate", pszRate, "4711", "90210"}).nExit, 0);
        std::vector<std::uint8_t> bytes;
        {
            std::FILE* f = std::fopen(Path("r.wav").c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            const std::uint8_t rate[4] = {0x11, 0x2B, 0, 0}; // 11025 in the format chunk
            // The sample rate sits at byte 24 when the format chunk comes first: 12 bytes of RIFF
            // header, 8 of chunk header, 2 of tag and 2 of channel count. For the file rendered at
            // 11025 Hz this rewrites the same value, which makes it the unshifted control case.
            std::fseek(f, 24, SEEK_SET);
            std::fwrite(rate, 1, 4, f);
            std::fclose(f);
        }
        const SRun run = Decode({"--robust", Path("r.wav")});
        ASSERT_EQ(run.nExit, 0) << run.strErr;
        const auto codes = CodeLines(run.strOut);
        ASSERT_EQ(codes.size(), 2u) << run.strOut;
        EXPECT_EQ(codes[0].strCode, "4711");
        EXPECT_EQ(codes[1].strCode, "90210");
    }
}

TEST_F(RoundTrip, TraceHasOneLineForEveryBufferAndTheSameCodes)
{
    ASSERT_EQ(Encode({"-o", Path("t.wav"), "--trail", "100", "4711", "0815"}).nExit, 0);
    const SRun plain = Decode({Path("t.wav")});
    const SRun traced = Decode({"--trace", Path("t.wav")});
    ASSERT_EQ(traced.nExit, 0) << traced.strErr;

    zephra::SWaveAudio audio;
    std::string strError;
    ASSERT_TRUE(zephra::ReadWaveFile(Path("t.wav"), audio, strError));
    // Rounds up, so a partly filled last buffer counts as one: 1000 bytes give 1255 / 256 = 4
    // buffers.
    const std::size_t nBuffers = (audio.data.size() + 255) / 256;

    std::string strCodes;
    std::size_t nIndex = 0;
    // Result of the last trace line, or -1 when there is none to attach a code to. Resetting it
    // after a code line makes two code lines in a row fail.
    int nPreviousResult = -1;
    bool bSeenStart = false;
    for (const std::string& line : Lines(traced.strOut))
    {
        // True for lines that do not begin with the trace tag. Code lines begin with a time, so
        // the two kinds cannot be confused.
        if (line.rfind("B\t", 0) != 0)
        {
            // A code line follows the trace line of the buffer that completed it.
            EXPECT_EQ(nPreviousResult, 1) << line;
            strCodes += line + "\n";
            nPreviousResult = -1;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        // Fatal because fields up to index 6 are read below. An empty last field fails here too,
        // since getline yields nothing after a final tab.
        ASSERT_EQ(fields.size(), 7u) << line;
        EXPECT_EQ(fields[1], std::to_string(nIndex));
        const int nResult = std::stoi(fields[2]);
        EXPECT_TRUE(nResult >= 0 && nResult <= 2);
        bSeenStart |= nResult == 2;
        // In code after a start, out of it after a completed code.
        if (nResult == 2)
        {
            EXPECT_EQ(fields[3], "1");
        }
        if (nResult == 1)
        {
            EXPECT_EQ(fields[3], "0");
        }
        EXPECT_TRUE(fields[3] == "0" || fields[3] == "1");
        std::istringstream spectrum(fields[6]);
        int nValues = 0;
        for (long v; spectrum >> v; ++nValues)
            EXPECT_GE(v, 0);
        EXPECT_EQ(nValues, 32) << line;
        // Extraction skips any run of blanks, so a doubled separator would go unnoticed by the
        // count above and needs its own check.
        EXPECT_EQ(fields[6].find("  "), std::string::npos);
        nPreviousResult = nResult;
        ++nIndex;
    }
    EXPECT_TRUE(bSeenStart);
    EXPECT_EQ(nIndex, nBuffers);
    // Tracing must only add lines: with the trace lines taken out, the rest has to equal the
    // ordinary output byte for byte.
    EXPECT_EQ(strCodes, plain.strOut);
    EXPECT_EQ(CodeLines(plain.strOut).size(), 2u);
}

// A datafile key is broadcast as the code the client accepts and resolves to that key; a key
// sent as it stands is decoded too, but refused, and the encoder says what to send instead.
TEST_F(RoundTrip, KeysAreSentAsTheCodesTheClientResolves)
{
    CUrlTable table;
    // Kept in the same order as the --key arguments and the expected codes below, since all three
    // are matched by index.
    const char* const keys[] = {"4001", "12345", "", "9000"};
    for (const char* pszKey : keys)
        table.AddEntry(pszKey, (std::string("Key ") + pszKey).c_str(), "t", 0, "", -1, -1, 2, false,
                       0);

    const std::vector<std::string> args = {"--key", "4001", "12345", "", "9000"};
    const auto decoded = Through(args);
    // Each code is a 9, the key and one further digit: 4001 is sent as 940014. CheckCode has to
    // accept the result, and the lookup has to lead back to the key.
    const char* const expected[] = {"940014", "9123454", "99", "990008"};
    ASSERT_EQ(decoded.size(), std::size(expected));
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(decoded[i].strCode, expected[i]);
        EXPECT_TRUE(CheckCode(decoded[i].strCode.c_str()));
        const CUrlEntry* pEntry = table.Lookup(decoded[i].strCode.c_str(), -1, 2);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->m_strCode, keys[i]);
    }

    const SRun plain = Encode({"-o", Path("k.wav"), "4001"});
    // A code that clients refuse is still encoded and the exit status stays 0; the message is
    // advice, not an error.
    EXPECT_EQ(plain.nExit, 0) << plain.strErr;
    EXPECT_NE(plain.strErr.find("\"4001\" is no code a client accepts"), std::string::npos)
        << plain.strErr;
    EXPECT_NE(plain.strErr.find("send --key 4001 (code 940014)"), std::string::npos)
        << plain.strErr;
    const auto heard = CodeLines(Decode({Path("k.wav")}).strOut);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].strCode, "4001");
    EXPECT_FALSE(CheckCode(heard[0].strCode.c_str()));
    // A code the client accepts is sent without a word.
    EXPECT_EQ(Encode({"-o", Path("k.wav"), "940014"}).strErr, "");
}

TEST_F(RoundTrip, ThresholdDecidesWhatIsHeard)
{
    ASSERT_EQ(Encode({"-o", Path("t.wav"), "2468"}).nExit, 0);
    struct SCase
    {
        const char* pszThreshold;
        bool bHeard;
    };
    // Too low, the limited spectrum shows the end pair early; too high, the start pair is missed.
    const SCase cases[] = {{"15", true}, {"8", true},   {"30", true},
                           {"4", false}, {"40", false}, {"32767", false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszThreshold);
        const SRun r = Decode({"--threshold", c.pszThreshold, Path("t.wav")});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        const auto codes = CodeLines(r.strOut);
        if (c.bHeard)
        {
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_EQ(codes[0].strCode, "2468");
        }
        else
        {
            // Other codes, or none, may come out at these settings. All that is required is that
            // the right one is not among them.
            for (const SCodeLine& code : codes)
                EXPECT_NE(code.strCode, "2468");
        }
    }
}

TEST_F(RoundTrip, BadInputIsRefusedWithAReason)
{
    // Files the decoder cannot read: a message on standard error, nothing on standard output.
    std::vector<std::uint8_t> image20 = {
        'R', 'I', 'F', 'F', 0,   0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',
        16,  0,   0,   0,   1,   0,   1,   0,   0x44, 0xAC, 0,   0,   0x04, 0xEE, 0x01, 0,
        3,   0,   20,  0,   'd', 'a', 't', 'a', 3,    0,    0,   0,   1,    2,    3,    0};
    {
        FILE* f = std::fopen(Path("20bit.wav").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(image20.data(), 1, image20.size(), f);
        std::fclose(f);
    }
    {
        FILE* f = std::fopen(Path("text.wav").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a wave file", f);
        std::fclose(f);
    }
    // Status 1 stands for a file that cannot be read or created, 2 for a wrong command line. The
    // message is matched as a part of standard error, so the text around it may change.
    struct SCase
    {
        std::vector<std::string> args;
        int nStatus;
        const char* pszMessage;
    };
    const std::vector<SCase> decodeCases = {
        {{Path("missing.wav")}, 1, "cannot open"},
        {{Path("20bit.wav")}, 1, "20 bits"},
        {{Path("text.wav")}, 1, "not a WAV file"},
        {{}, 2, "no input file"},
        {{"--threshold", "-1", Path("text.wav")}, 2, "invalid threshold"},
        {{"--threshold", "15x", Path("text.wav")}, 2, "invalid threshold"},
        {{"--threshold", "32768", Path("text.wav")}, 2, "invalid threshold"},
        {{"--threshold"}, 2, "needs a value"},
        {{"--fast", Path("text.wav")}, 2, "unknown option --fast"},
        {{Path("a.wav"), Path("b.wav")}, 2, "only one file"},
    };
    for (const SCase& c : decodeCases)
    {
        SCOPED_TRACE(c.pszMessage);
        const SRun r = Decode(c.args);
        EXPECT_EQ(r.nExit, c.nStatus);
        EXPECT_EQ(r.strOut, "");
        EXPECT_NE(r.strErr.find(c.pszMessage), std::string::npos) << r.strErr;
    }

    const std::string strOut = Path("never.wav");
    const std::vector<SCase> encodeCases = {
        {{"-o", strOut, "12x4"}, 2, "invalid character \"x\" at position 3"},
        {{"-o", strOut, "A5"}, 2, "invalid character \"A\""},
        {{"-o", strOut, "--raw", "A5E"}, 2, "invalid character \"E\""},
        {{"-o", strOut, "--key", "40a1"}, 2, "key \"40a1\" cannot be broadcast"},
        {{"-o", strOut, "--key", "--raw", "1"}, 2, "--key and --raw exclude each other"},
        {{"-o", strOut, "--key"}, 2, "no key given"},
        {{"-o", strOut, ""}, 2, "empty code"},
        {{"-o", strOut}, 2, "no code given"},
        {{"123"}, 2, "no output file"},
        {{"-o", strOut, "--level", "3", "1"}, 2, "level 3 dB is too loud"},
        {{"-o", strOut, "--level", "0", "1"}, 2, "level 0 dB is too loud: above -1 dB"},
        {{"-o", strOut, "--level=-0.5", "1"}, 2, "level -0.5 dB is too loud"},
        {{"-o", strOut, "--level", "-91", "1"}, 2, "expected a number from -90 to -1"},
        {{"-o", strOut, "--symbol", "0", "1"}, 2, "for --symbol"},
        {{"-o", strOut, "--symbol=abc", "1"}, 2, "invalid value \"abc\" for --symbol"},
        {{"-o", strOut, "--rate", "44100.5", "1"}, 2, "expected a whole number"},
        {{"-o", strOut, "--bits", "12", "1"}, 2, "8 or 16"},
        {{"-o", strOut, "--channels", "3", "1"}, 2, "for --channels"},
        {{"-o", strOut, "--noise", "1"}, 2, "invalid value \"1\" for --noise"},
        {{"-o", strOut, "--louder", "1"}, 2, "unknown option --louder"},
        {{"-o", strOut, "--pause"}, 2, "needs a value"},
        {{"-o", strOut, std::string(500, '7')}, 2, "is too long: at 70 ms per symbol"},
        {{"-o", strOut, "--pause", "3600000", "1", "2", "3", "4", "5", "6", "7", "8"},
         2,
         "at 11025 Hz, at most 24348 s"},
        {{"-o", Path("no/such/dir.wav"), "1"}, 1, "cannot create"},
    };
    for (const SCase& c : encodeCases)
    {
        SCOPED_TRACE(c.pszMessage);
        const SRun r = Encode(c.args);
        EXPECT_EQ(r.nExit, c.nStatus);
        EXPECT_NE(r.strErr.find(c.pszMessage), std::string::npos) << r.strErr;
    }
    // All the cases that name this path must be refused before any output file is left there.
    EXPECT_FALSE(fs::exists(strOut));
    // Nothing half-written is left behind.
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_NE(entry.path().filename().string().find(".wav"), std::string::npos) << entry.path();
}
