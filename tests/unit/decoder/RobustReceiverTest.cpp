// The robust receiver behind CToneDecoder: codes from the encoder come back whole, also played
// faster or slower (long text codes too), clipped hard, so quiet that each tone is under a step
// of the 8 bits, through a tilted response (also with a runner-up in the lifted group, once the
// broadcast's twist is learnt), under a steady background tone and beside a broad band of sound;
// a code that lost a symbol (also its first, also between a 9 and a 0), gained one, had one
// outweighed by another tone (also one louder than the code's start pair, or far above its own
// learnt level over the code's weakened tone), or starts with the repeat marker, is not
// delivered; the displays keep their values.
#include "CSignalEncoder.h"
#include "CSpectrumAnalyzer.h"
#include "CToneDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace zephra;

namespace
{

// Feeds 8-bit sound through a decoder and returns the codes it completed, in order, with the
// results seen (a start before every code).
struct SRun
{
    std::vector<std::string> codes;
    int nStarts = 0;
};

SRun Decode(CToneDecoder& decoder, const std::vector<std::uint8_t>& sound)
{
    SRun run;
    for (std::size_t pos = 0; pos + 256 <= sound.size(); pos += 256)
    {
        std::vector<std::uint8_t> buffer(sound.begin() + static_cast<std::ptrdiff_t>(pos),
                                         sound.begin() + static_cast<std::ptrdiff_t>(pos + 256));
        const int nResult = decoder.ProcessBuffer(buffer.data());
        if (nResult == CToneDecoder::kStartRecognised)
            ++run.nStarts;
        if (nResult == CToneDecoder::kCodeComplete)
            run.codes.push_back(decoder.GetLastCode());
    }
    return run;
}

// The codes as a broadcast of the encoder's timing (or another), each tone of amplitude
// dAmplitude (full scale 1), rendered at a rate that plays faster by dSpeed; still to be
// converted to 8 bits.
std::vector<float> Sound(const std::vector<std::string>& codes, double dAmplitude,
                         double dSpeed = 1, const SSignalTiming& timing = {})
{
    const CSignalEncoder encoder(timing, static_cast<int>(std::lround(11025 / dSpeed)), dAmplitude);
    std::vector<std::string> symbols;
    for (const std::string& code : codes)
    {
        std::string text, error;
        EXPECT_TRUE(CSignalEncoder::CodeToSymbols(code, false, text, error)) << error;
        symbols.push_back(text);
    }
    std::vector<float> sound;
    encoder.AppendBroadcast(symbols, sound);
    return sound;
}

// Sound as the line records it: 8 bits, clipped hard above full scale.
std::vector<std::uint8_t> Bytes(const std::vector<float>& sound)
{
    return CSignalEncoder::ToWave(sound, 11025, 8, 1).data;
}

// The codes as recorded, peak dPeakDb (above 0 clipped hard by the conversion to 8 bits).
std::vector<std::uint8_t> Broadcast(const std::vector<std::string>& codes, double dSpeed = 1,
                                    double dPeakDb = -6)
{
    return Bytes(Sound(codes, std::pow(10.0, dPeakDb / 20), dSpeed));
}

// The row of the symbol table that sends chSymbol.
const SToneSymbol& Row(char chSymbol)
{
    for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
        if (row.chSymbol == chSymbol)
            return row;
    ADD_FAILURE() << "no symbol " << chSymbol;
    return CToneDecoder::kSymbolTable[0];
}

// A symbol's tone pair (a symbol's character, or '-' for bins 18 and 44, a pair that is no
// symbol) for a time, each tone of amplitude 0.25 times its group's gain, and a rival tone added
// on nRivalBin at dRival of 0.25; ' ' is silence.
struct SPiece
{
    char chSymbol;
    double dSeconds;
    double dLow = 1;
    double dHigh = 1;
    int nRivalBin = 0;
    double dRival = 0;
};

// The pieces one after another, with silence before and after.
std::vector<float> ChangedPieces(const std::vector<SPiece>& pieces)
{
    const auto tone = [](int nBin, double dAmplitude, std::size_t i)
    {
        const double w = 2 * std::numbers::pi * CSignalEncoder::BinFrequency(nBin) / 11025;
        return 0.25 * dAmplitude * std::sin(w * double(i));
    };
    std::vector<float> sound(5000, 0.0f);
    for (const SPiece& p : pieces)
    {
        const std::size_t nFirst = sound.size();
        const auto n = static_cast<std::size_t>(p.dSeconds * 11025);
        if (p.chSymbol == ' ')
        {
            sound.resize(nFirst + n, 0.0f);
            continue;
        }
        const int nLow = p.chSymbol == '-' ? 18 : Row(p.chSymbol).nLowBin;
        const int nHigh = p.chSymbol == '-' ? 44 : Row(p.chSymbol).nHighBin;
        for (std::size_t i = nFirst; i < nFirst + n; ++i)
            sound.push_back(static_cast<float>(tone(nLow, p.dLow, i) + tone(nHigh, p.dHigh, i) +
                                               (p.nRivalBin ? tone(p.nRivalBin, p.dRival, i) : 0)));
    }
    sound.resize(sound.size() + 5000, 0.0f);
    return sound;
}

// Tone pairs of their own durations, each group at its gain.
std::vector<float> Pieces(const std::vector<std::pair<char, double>>& pieces, double dLowGain = 1,
                          double dHighGain = 1)
{
    std::vector<SPiece> changed;
    for (const auto& [chSymbol, dSeconds] : pieces)
        changed.push_back({chSymbol, dSeconds, dLowGain, dHighGain});
    return ChangedPieces(changed);
}

// A code's pieces at the encoder's timing (digits without repeats), one of its digits changed.
std::vector<SPiece> CodePieces(const std::string& digits, std::size_t nChanged = std::string::npos,
                               double dLow = 1, int nRivalBin = 0, double dRival = 0)
{
    std::vector<SPiece> pieces = {{'S', 0.16}};
    for (std::size_t i = 0; i < digits.size(); ++i)
        pieces.push_back(i == nChanged ? SPiece{digits[i], 0.07, dLow, 1, nRivalBin, dRival}
                                       : SPiece{digits[i], 0.07});
    pieces.push_back({'E', 0.08});
    return pieces;
}

std::unique_ptr<CToneDecoder> RobustDecoder()
{
    auto pDecoder = std::make_unique<CToneDecoder>(256, 11025, 8, 15 * 65536, [] { return 0u; });
    pDecoder->SetRobustReceiver(true);
    return pDecoder;
}

// The codes a new robust receiver completes in the sound.
std::vector<std::string> RobustCodes(const std::vector<float>& sound)
{
    return Decode(*RobustDecoder(), Bytes(sound)).codes;
}

} // namespace

TEST(RobustReceiver, CodesComeBackAlsoFasterSlowerAndClipped)
{
    const std::vector<std::string> codes = {"9123454", "1100", "777", "80", "5", "0987654321"};
    struct SCase
    {
        double dSpeed, dPeakDb;
    } const cases[] = {{1, -6}, {1, -30}, {1, -40},  {1.03, -6}, {0.97, -6},
                       {1, 1},  {1, 6},   {0.97, 3}, {1.02, -40}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("speed " + std::to_string(c.dSpeed) + ", peak " + std::to_string(c.dPeakDb));
        auto pDecoder = RobustDecoder();
        const SRun run = Decode(*pDecoder, Broadcast(codes, c.dSpeed, c.dPeakDb));
        EXPECT_EQ(run.codes, codes);
        EXPECT_EQ(run.nStarts, static_cast<int>(codes.size()));
        EXPECT_FALSE(pDecoder->IsInCode());
    }
    // The standard decoder loses these at 3 % (its bins are exact): the switch really switches.
    CToneDecoder standard(256, 11025, 8, 15 * 65536, [] { return 0u; });
    EXPECT_NE(Decode(standard, Broadcast(codes, 1.03)).codes, codes);
}

TEST(RobustReceiver, ATextCodeComesBackWhole)
{
    // A text code carries a web address as "546" and three digits per character: 120 digits for
    // the first, 9.5 s of symbols, 300 for the second. Also played 1 % faster or slower, between
    // two of the receiver's offsets, where their lengths drift by one and by three symbols from the
    // locked offset's (the second's symbols also too unsteady over 300 intervals for its pace).
    const auto text = [](const std::string& strAddress)
    {
        std::string code = "546";
        for (unsigned char ch : strAddress)
        {
            char sz[4];
            std::snprintf(sz, sizeof sz, "%03u", ch);
            code += sz;
        }
        return code;
    };
    const std::string code = text("http://www.example.com/zephra/news.html");
    const std::string strLong =
        text("http://www.example.com/zephra/programmes/2026/12/evening-news/weather-and-traffic/"
             "index.html?from=t");
    ASSERT_EQ(strLong.size(), 300u);
    for (const double dSpeed : {1.0, 1.01, 0.99, 0.97})
    {
        SCOPED_TRACE(dSpeed);
        EXPECT_EQ(Decode(*RobustDecoder(), Broadcast({code, "42", strLong}, dSpeed)).codes,
                  (std::vector<std::string>{code, "42", strLong}));
    }
}

TEST(RobustReceiver, CodesComeBackThroughATiltedResponse)
{
    // A small loudspeaker or an equaliser: the low group 9 dB down, the high group 9 dB up, and
    // the other way round (18 dB between a symbol's two tones).
    for (const double dDb : {9.0, -9.0})
    {
        SCOPED_TRACE(dDb);
        std::vector<std::pair<char, double>> pieces = {{'S', 0.16}};
        for (char ch : std::string("3A3146A6"))
            pieces.emplace_back(ch, 0.07);
        pieces.emplace_back('E', 0.08);
        const double dGain = std::pow(10.0, dDb / 20);
        EXPECT_EQ(RobustCodes(Pieces(pieces, 1 / dGain, dGain)),
                  std::vector<std::string>{"33314666"});
    }
}

TEST(RobustReceiver, CodesComeBackAtOtherGeneratorsTimings)
{
    // Another generator's codes: the standard decoder takes any symbols of four windows and more,
    // any start pair of three buffers, gaps or none, and so must the robust receiver. Symbols of
    // 45 to 150 ms, with and without the bridges and silent gaps between them, start pairs of
    // 100 to 300 ms, end pairs of 50 to 150 ms. (A code of one or two digits has too few symbols
    // to show a pace of its own and comes back only at about the encoder's.)
    struct SCase
    {
        double dSymbol, dGap, dBridge, dStart, dEnd;
    } const cases[] = {
        {0.045, 0, 0, 0.1, 0.05},    {0.060, 0, 0.012, 0.16, 0.08}, {0.080, 0, 0.012, 0.16, 0.08},
        {0.100, 0.03, 0, 0.2, 0.1},  {0.150, 0, 0, 0.3, 0.15},      {0.070, 0.04, 0, 0.16, 0.08},
        {0.120, 0, 0.012, 0.3, 0.1},
    };
    const std::vector<std::string> codes = {"9123454", "1100", "777", "802", "0987654321"};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("symbol " + std::to_string(c.dSymbol) + ", gap " + std::to_string(c.dGap) +
                     ", bridge " + std::to_string(c.dBridge) + ", start " +
                     std::to_string(c.dStart));
        SSignalTiming timing;
        timing.dSymbol = c.dSymbol;
        timing.dGap = c.dGap;
        timing.dBridge = c.dBridge;
        timing.dStart = c.dStart;
        timing.dEnd = c.dEnd;
        EXPECT_EQ(RobustCodes(Sound(codes, 0.5, 1, timing)), codes);
    }
}

TEST(RobustReceiver, ABroadcastsOwnPaceShowsASymbolLostAtIt)
{
    // Symbols of 60 ms (each 1.75 windows shorter than the encoder's): "1234567" with its 4
    // replaced by a pair that is no symbol, so that it is lost but not silent, lasts as long as
    // six symbols of the encoder's. A receiver that has heard the broadcast's pace in three whole
    // codes drops it; a new one cannot tell it from the encoder's "123567".
    const auto code = [](const std::string& strSymbols)
    {
        std::vector<std::pair<char, double>> pieces = {{'S', 0.16}};
        for (char ch : strSymbols)
            pieces.emplace_back(ch, 0.06);
        pieces.emplace_back('E', 0.08);
        return Pieces(pieces);
    };
    std::vector<float> sound;
    for (const char* psz : {"90817263", "5463728", "2468135"})
    {
        const std::vector<float> piece = code(psz);
        sound.insert(sound.end(), piece.begin(), piece.end());
    }
    const std::vector<float> damaged = code("123-567");
    EXPECT_EQ(RobustCodes(damaged), std::vector<std::string>{"123567"});
    sound.insert(sound.end(), damaged.begin(), damaged.end());
    EXPECT_EQ(RobustCodes(sound), (std::vector<std::string>{"90817263", "5463728", "2468135"}));
}

TEST(RobustReceiver, AStrongEchoGivesNoWrongCode)
{
    // The sound again 120 ms later at half the amplitude (a far wall): where a digit comes back
    // two symbols on, its tone and its echo can cancel, and the echo of the symbol between takes
    // its place for part of its time (3A3 read as 4A). The code may be lost; no other comes.
    for (const std::string& code : {std::string("4433331"), std::string("39999555")})
    {
        SCOPED_TRACE(code);
        std::vector<float> sound = Sound({code}, 0.25);
        const auto nDelay = static_cast<std::size_t>(0.12 * 11025);
        for (std::size_t i = sound.size(); i-- > nDelay;)
            sound[i] += 0.5f * sound[i - nDelay];
        for (const std::string& decoded : RobustCodes(sound))
            EXPECT_EQ(decoded, code);
    }
}

TEST(RobustReceiver, CodesComeBackUnderASteadyToneBesideTheirOwn)
{
    // Music holds notes: a tone on bin 39 (the start pair's high tone and a neighbour of every
    // other high tone) at three quarters of the amplitude of each of the code's tones, for the
    // whole broadcast. The symbols on bins 31, 35 and 44 and the end pair then have a rival in
    // their group with more than half their energy; that it has sounded all along is what tells
    // it apart.
    const std::vector<std::string> codes = {"9036", "1470", "30"};
    std::vector<float> sound = Sound(codes, 0.4);
    const double w = 2 * std::numbers::pi * CSignalEncoder::BinFrequency(39) / 11025;
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] += static_cast<float>(0.15 * std::sin(w * double(i) + 1.0));
    EXPECT_EQ(RobustCodes(sound), codes);
}

TEST(RobustReceiver, DamagedCodesAreNotDelivered)
{
    // "1234" with its second digit silenced, a little of its neighbours too (a symbol lost), and
    // the marker right after the start (the raw symbols A5).
    std::vector<std::uint8_t> lost = Broadcast({"1234"});
    SSignalTiming timing;
    const std::size_t nDigit2 =
        static_cast<std::size_t>((timing.dLead + timing.dStart + 0.9 * timing.dSymbol) * 11025);
    std::fill(lost.begin() + static_cast<std::ptrdiff_t>(nDigit2),
              lost.begin() + static_cast<std::ptrdiff_t>(nDigit2 + 1.2 * timing.dSymbol * 11025),
              std::uint8_t(128));
    auto pDecoder = RobustDecoder();
    EXPECT_EQ(Decode(*pDecoder, lost).codes, std::vector<std::string>{});
    // The first digit lost: the rest would still be a code of the right length ("234").
    std::vector<std::uint8_t> first = Broadcast({"1234"});
    const std::size_t nDigit1 = static_cast<std::size_t>((timing.dLead + timing.dStart) * 11025);
    std::fill(first.begin() + static_cast<std::ptrdiff_t>(nDigit1 - 0.005 * 11025),
              first.begin() + static_cast<std::ptrdiff_t>(nDigit1 + 1.05 * timing.dSymbol * 11025),
              std::uint8_t(128));
    EXPECT_EQ(Decode(*pDecoder, first).codes, std::vector<std::string>{});

    const CSignalEncoder encoder(timing, 11025, 0.5);
    std::vector<float> sound;
    encoder.AppendBroadcast({"A5"}, sound);
    auto pOther = RobustDecoder();
    EXPECT_TRUE(Decode(*pOther, Bytes(sound)).codes.empty());
    // The same decoder still hears the next good code.
    EXPECT_EQ(Decode(*pOther, Broadcast({"42"})).codes, std::vector<std::string>{"42"});
}

TEST(RobustReceiver, ASymbolLostBetweenANineAndAZeroGivesNoCode)
{
    // "5193068" with symbols of 65 ms (a broadcast a little fast) and the 3 lost for 72 to 90 ms
    // (more than a symbol's time): without it the code reads "519068", whose 9-0 bridge and
    // short symbols make up the lost symbol's time within the length's tolerance, so only the
    // gap shows the loss, also where the 0's acceptance comes a window after the limit.
    const auto pieces = [](char chThird, double dGap)
    {
        std::vector<std::pair<char, double>> p = {
            {'S', 0.16}, {'5', 0.065}, {'1', 0.065}, {'9', 0.065}, {chThird, dGap}};
        for (char ch : {'0', '6', '8'})
            p.emplace_back(ch, 0.065);
        p.emplace_back('E', 0.08);
        return p;
    };
    EXPECT_EQ(RobustCodes(Pieces(pieces('3', 0.065))), std::vector<std::string>{"5193068"});
    for (double dGap = 0.072; dGap < 0.091; dGap += 0.002)
    {
        SCOPED_TRACE(dGap);
        EXPECT_EQ(RobustCodes(Pieces(pieces('-', dGap))), std::vector<std::string>{});
    }
}

TEST(RobustReceiver, AToneThatOutweighsTheCodesOwnForAWholeSymbolGivesNoCode)
{
    // A voice's harmonic on bin 18, 1.6 times the amplitude of each of the code's tones, for the
    // whole of the "7" (bins 24 and 35) in "5730": read by its strongest tones that symbol is a
    // "1", and the code keeps its length. The hidden tone on bin 24 is still as strong as the one
    // on 35; a weaker harmonic (0.5 times) leaves the code whole.
    for (const double dHarmonic : {1.6, 0.5})
    {
        SCOPED_TRACE(dHarmonic);
        SSignalTiming timing;
        std::vector<float> sound = Sound({"5730"}, 0.5);
        const double w = 2 * std::numbers::pi * CSignalEncoder::BinFrequency(18) / 11025;
        const auto nFrom =
            static_cast<std::size_t>((timing.dLead + timing.dStart + timing.dSymbol) * 11025);
        for (std::size_t i = nFrom; i < nFrom + static_cast<std::size_t>(timing.dSymbol * 11025);
             ++i)
            sound[i] += static_cast<float>(dHarmonic * 0.25 * std::sin(w * double(i)));
        EXPECT_EQ(RobustCodes(sound),
                  dHarmonic > 1 ? std::vector<std::string>{} : std::vector<std::string>{"5730"});
    }
}

TEST(RobustReceiver, ASymbolIsReadAgainstTheLevelOfItsCodesStartPair)
{
    // "5730" as tone pairs of amplitude 0.25, with the "7" (bins 24 and 35) changed: its low tone
    // weakened and a rival added on bin 18 or 39 (the amplitudes here are over the code's 0.25),
    // or its low tone louder as a note of the music on its own bin would make it.
    struct SCase
    {
        const char* pszWhat;
        double dLow;     // the 7's tone on bin 24
        int nRivalBin;   // 0: none
        double dRival;   // on nRivalBin
        bool bDelivered; // "5730" comes back; otherwise nothing does
    } const cases[] = {
        // A voice's harmonic on bin 18 louder than the code's tones while bin 24 stays near the
        // start pair's level: read by its strongest tones the symbol is a "1", the length holds,
        // and bin 24 is too weak to count as hidden beside bin 35's tone.
        {"harmonic over its weakened tone", 0.85, 18, 1.3, false},
        // The tone itself louder than the start pair: what the background adds, with no
        // runner-up at the code's level.
        {"louder tone", 1.3, 0, 0, true},
        // A rival 0.85 of the tone's amplitude (0.72 of its energy) is too close in the low group
        // (a harmonic's share) but not in the high one, whose tones lie further apart.
        {"rival in the high group", 1.0, 31, 0.85, true},
        {"rival in the low group", 1.0, 18, 0.85, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(RobustCodes(ChangedPieces(CodePieces("5730", 1, c.dLow, c.nRivalBin, c.dRival))),
                  c.bDelivered ? std::vector<std::string>{"5730"} : std::vector<std::string>{});
    }
}

TEST(RobustReceiver, AToneFarAboveItsLearntLevelOverTheCodesWeakenedOwnGivesNoCode)
{
    // A voice's harmonic on bin 18 at 1.6 times the code's tones, beating the 7's own tone on
    // bin 24 down to 0.65 of its amplitude for the whole symbol: read by its strongest tones
    // "5730" is "5130", and bin 24 is too weak beside bin 35 to count as hidden. Three clean
    // codes before it teach the receiver each tone's level, and bin 18 is then far above its
    // own; a new receiver has learnt nothing and takes the wrong code.
    const std::vector<SPiece> damaged = CodePieces("5730", 1, 0.65, 18, 1.6);
    EXPECT_EQ(RobustCodes(ChangedPieces(damaged)), std::vector<std::string>{"5130"});
    std::vector<SPiece> broadcast;
    for (const char* pszCode : {"102", "2013", "1204"})
    {
        const std::vector<SPiece> code = CodePieces(pszCode);
        broadcast.insert(broadcast.end(), code.begin(), code.end());
        broadcast.push_back({' ', 0.5});
    }
    broadcast.insert(broadcast.end(), damaged.begin(), damaged.end());
    EXPECT_EQ(RobustCodes(ChangedPieces(broadcast)),
              (std::vector<std::string>{"102", "2013", "1204"}));

    // A broadcast whose response lifts bin 18 to 1.6 times the start pair's tones, with the
    // room's echo on bin 24 at 0.65: its tones stay at their own levels, and every code comes
    // back, also after its levels are learnt.
    std::vector<SPiece> lifted;
    const std::vector<std::string> codes = {"102", "2013", "1204", "2010", "3102", "1020"};
    for (const std::string& code : codes)
    {
        std::vector<SPiece> pieces = CodePieces(code);
        for (SPiece& piece : pieces)
            if (piece.chSymbol != 'S' && piece.chSymbol != 'E' && Row(piece.chSymbol).nLowBin == 18)
                piece = {piece.chSymbol, piece.dSeconds, 1.6, 1, 24, 0.65};
        lifted.insert(lifted.end(), pieces.begin(), pieces.end());
        lifted.push_back({' ', 0.5});
    }
    EXPECT_EQ(RobustCodes(ChangedPieces(lifted)), codes);
}

TEST(RobustReceiver, ACodeWithASymbolTooManyForItsLengthIsNotDelivered)
{
    // Interference that turns part of a symbol into another one: the time of one symbol holds
    // two (2 and 7 in 40 ms each), so "1273" arrives in the time of three symbols. Played as
    // tone pairs of their own durations; the same sound with the symbols at full length is the
    // control. So too at another generator's pace (120 ms symbols, a code of five): its length
    // is not the encoder's, and the two short symbols break its pace.
    const auto render = [](const std::vector<std::pair<char, double>>& pieces)
    { return Bytes(Pieces(pieces)); };
    auto pDecoder = RobustDecoder();
    EXPECT_EQ(
        Decode(
            *pDecoder,
            render({{'S', 0.16}, {'1', 0.07}, {'2', 0.07}, {'7', 0.07}, {'3', 0.07}, {'E', 0.08}}))
            .codes,
        std::vector<std::string>{"1273"});
    EXPECT_EQ(
        Decode(
            *pDecoder,
            render({{'S', 0.16}, {'1', 0.07}, {'2', 0.04}, {'7', 0.04}, {'3', 0.07}, {'E', 0.08}}))
            .codes,
        std::vector<std::string>{});
    EXPECT_EQ(Decode(*pDecoder, render({{'S', 0.2},
                                        {'1', 0.12},
                                        {'2', 0.12},
                                        {'7', 0.12},
                                        {'3', 0.12},
                                        {'4', 0.12},
                                        {'E', 0.1}}))
                  .codes,
              std::vector<std::string>{"12734"});
    EXPECT_EQ(Decode(*pDecoder, render({{'S', 0.2},
                                        {'1', 0.12},
                                        {'2', 0.06},
                                        {'7', 0.06},
                                        {'3', 0.12},
                                        {'4', 0.12},
                                        {'E', 0.1}}))
                  .codes,
              std::vector<std::string>{});
}

TEST(RobustReceiver, DisplaysKeepTheirValues)
{
    // The DC offset as before, and the spectrum: the band of the last buffer.
    auto pDecoder = RobustDecoder();
    std::vector<std::uint8_t> sound = Broadcast({"31"});
    for (auto& v : sound)
        v = static_cast<std::uint8_t>(std::min(255, v + 3));
    CSpectrumAnalyzer analyzer(256, 8, 15, 47);
    int nBuffers = 0;
    for (std::size_t pos = 0; pos + 256 <= sound.size(); pos += 256, ++nBuffers)
    {
        std::uint8_t buffer[256];
        std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(pos), 256, buffer);
        pDecoder->ProcessBuffer(buffer); // corrected in place
        analyzer.Transform(buffer);
        for (int k = 15; k <= 46; ++k)
            ASSERT_EQ(pDecoder->GetSpectrum()[k], analyzer.GetMagnitudes()[k]) << k;
    }
    ASSERT_GE(nBuffers, 50);
    EXPECT_EQ(pDecoder->GetDcOffset(), 3);
}

TEST(RobustReceiver, AHoleInTheSoundEndsTheCodeInProgressWithEitherReceiver)
{
    // The first half of "1234" and the second half of "5678", with sound lost between them:
    // neither receiver may make one code of the two pieces.
    SSignalTiming timing;
    const std::vector<std::uint8_t> first = Broadcast({"1234"});
    const std::vector<std::uint8_t> second = Broadcast({"5678"});
    const std::size_t nCut =
        static_cast<std::size_t>((timing.dLead + timing.dStart + 2.2 * timing.dSymbol) * 11025) /
        256 * 256;
    const std::vector<std::uint8_t> before(first.begin(),
                                           first.begin() + static_cast<std::ptrdiff_t>(nCut));
    const std::vector<std::uint8_t> after(second.begin() + static_cast<std::ptrdiff_t>(nCut),
                                          second.end());
    for (const bool bRobust : {false, true})
    {
        SCOPED_TRACE(bRobust ? "robust receiver" : "standard decoder");
        CToneDecoder decoder(256, 11025, 8, 15 * 65536, [] { return 0u; });
        decoder.SetRobustReceiver(bRobust);
        EXPECT_TRUE(Decode(decoder, before).codes.empty());
        decoder.OnGap();
        EXPECT_FALSE(decoder.IsInCode());
        EXPECT_EQ(Decode(decoder, after).codes, std::vector<std::string>{});
        // What follows the hole decodes as ever.
        EXPECT_EQ(Decode(decoder, Broadcast({"42"})).codes, std::vector<std::string>{"42"});
    }
}

TEST(RobustReceiver, AToneCountsByItsPeakAgainstABroadBandBesideIt)
{
    // A broad band of sound around bin 27 (17 lines 1 % apart, beating against each other, as a
    // voice's formant or a chord) over the digits of "3453", whose low tones are on bin 21: at
    // 0.115 the band on bin 27's detector outweighs the tone on 21 by more than the dominance
    // allows, and the code comes back because the band's energy spreads to the detectors beside
    // 27 as a tone's does not. A band far louder still gives nothing (not a code with another
    // digit).
    for (const auto& [dLine, codes] : {std::pair{0.115, std::vector<std::string>{"3453"}},
                                       std::pair{0.2, std::vector<std::string>{}}})
    {
        SCOPED_TRACE(dLine);
        SSignalTiming timing;
        std::vector<float> sound = Sound({"3453"}, 0.5);
        const auto nFrom = static_cast<std::size_t>((timing.dLead + timing.dStart) * 11025);
        const auto nTo = nFrom + static_cast<std::size_t>(4 * timing.dSymbol * 11025);
        for (int j = 0; j < 17; ++j)
        {
            const double w =
                2 * std::numbers::pi * CSignalEncoder::BinFrequency(27) * (0.92 + 0.01 * j) / 11025;
            for (std::size_t i = nFrom; i < nTo; ++i)
                sound[i] += static_cast<float>(dLine * std::sin(w * double(i) + 2.4 * j * j));
        }
        EXPECT_EQ(RobustCodes(sound), codes);
    }
}

TEST(RobustReceiver, ABroadcastsTwistLearntFromItsCodesKeepsTheStrongGroupsRunnerUpInItsPlace)
{
    // A small loudspeaker in a room: the low group 9 dB up, the high group 9 dB down, and in the
    // low group a runner-up 4 dB under its tone (the room's echo of the symbol before): 14 dB over
    // the high group's tone, and at the code's level (the mean of its two tones), which at one
    // level would mark a tone hidden by it or one louder than the code. The twist that the codes'
    // start pairs show puts the groups back at their own levels for those tests: the first codes,
    // clean, teach it, and those after them come back under the runner-up too. A new receiver,
    // which has not learnt it, drops them.
    const double dGain = std::pow(10.0, 9.0 / 20);
    const double dRunnerUp = 0.25 * dGain / 2 * std::pow(10.0, -4.0 / 20);
    const auto code = [&](const std::string& strSymbols, bool bRunnerUp)
    {
        std::vector<std::pair<char, double>> pieces = {{'S', 0.16}};
        for (char ch : strSymbols)
            pieces.emplace_back(ch, 0.07);
        pieces.emplace_back('E', 0.08);
        std::vector<float> sound = Pieces(pieces, dGain / 2, 1 / dGain / 2);
        const double w = 2 * std::numbers::pi * CSignalEncoder::BinFrequency(18) / 11025;
        for (std::size_t i = 0; bRunnerUp && i < sound.size(); ++i)
            sound[i] += static_cast<float>(dRunnerUp * std::sin(w * double(i)));
        return sound;
    };
    std::vector<float> sound;
    for (const char* psz : {"90817263", "5463728", "2468135"})
    {
        const std::vector<float> piece = code(psz, false);
        sound.insert(sound.end(), piece.begin(), piece.end());
    }
    // Their low tones are never the runner-up's (bin 18).
    std::vector<std::string> expected = {"90817263", "5463728", "2468135"};
    for (const char* psz : {"687935", "485736", "973546"})
    {
        const std::vector<float> piece = code(psz, true);
        EXPECT_EQ(RobustCodes(piece), std::vector<std::string>{}) << psz;
        sound.insert(sound.end(), piece.begin(), piece.end());
        expected.push_back(psz);
    }
    EXPECT_EQ(RobustCodes(sound), expected);
}
