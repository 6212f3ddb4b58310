/*
 * Turns digit strings into two-tone sound and packs it as PCM. CodeToSymbols makes the symbol text
 * first; AppendBroadcast then lays silences and codes end to end in one growing float vector,
 * AddNoise may add to it, and ToWave quantises and clips last. The append methods only add at the
 * end, and the length of the vector serves as the time from which tones take their phase.
 * BridgeAnchor decides about both bridges and fades, so the two agree on which changes need them.
 */
#include "CSignalEncoder.h"

#include "CToneDecoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace zephra
{

namespace
{

// The result points into the static table, so rows can be compared by address, as AppendCode does.
// A character without a row gives null.
const SToneSymbol* FindSymbol(char ch)
{
    for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
    {
        if (row.chSymbol == ch)
            return &row;
    }
    return nullptr;
}

// Each part is rounded to whole samples on its own: 0.070 s at 11025 Hz is 771.75 and becomes 772.
std::size_t Samples(double dSeconds, int nRate)
{
    return static_cast<std::size_t>(std::lround(dSeconds * nRate));
}

std::string Printable(char ch)
{
    // A plain char may be negative from 0x80 up and would then print with more than two hex
    // digits.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F)
        return std::string("\"") + ch + "\"";
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%02X", b);
    return sz;
}

} // namespace

const ::SToneSymbol* CSignalEncoder::BridgeAnchor(const SToneSymbol* pFirst,
                                                  const SToneSymbol* pSecond, bool bZeroNine)
{
    // The first symbol has no predecessor and the last no successor, so the changes from the start
    // pair and to the end pair get no bridge.
    if (!pFirst || !pSecond)
        return nullptr;
    const bool bFirstMarker = pFirst->chSymbol == kRepeatMarker;
    // True when exactly one side is the marker. Two markers fall through and end in null, as does
    // any other pair of equal symbols.
    if (bFirstMarker != (pSecond->chSymbol == kRepeatMarker))
        return bFirstMarker ? pFirst : pSecond;
    // In either order the row of 9 is returned: the first for 9 then 0, the second for 0 then 9.
    if (bZeroNine)
    {
        if (pFirst->chSymbol == '9' && pSecond->chSymbol == '0')
            return pFirst;
        if (pFirst->chSymbol == '0' && pSecond->chSymbol == '9')
            return pSecond;
    }
    return nullptr;
}

CSignalEncoder::CSignalEncoder(const SSignalTiming& timing, int nSampleRate, double dAmplitude)
    : m_timing(timing), m_nSampleRate(nSampleRate), m_dAmplitude(dAmplitude)
{
}

bool CSignalEncoder::CodeToSymbols(const std::string& strCode, bool bRaw, std::string& strSymbols,
                                   std::string& strError)
{
    strSymbols.clear();
    if (strCode.empty())
    {
        strError = "empty code";
        return false;
    }
    // Each accepted character adds exactly one symbol, since the marker takes the place of the
    // repeated digit. 1223 becomes 12A3, and 555 becomes 5A5: the third 5 follows a marker and is
    // sent as itself.
    for (std::size_t i = 0; i < strCode.size(); ++i)
    {
        const char ch = strCode[i];
        const bool bDigit = ch >= '0' && ch <= '9';
        if (!bDigit && !(bRaw && ch == kRepeatMarker))
        {
            strError = "invalid character " + Printable(ch) + " at position " +
                       std::to_string(i + 1) + " of \"" + strCode + "\": a code holds digits 0-9" +
                       (bRaw ? " and the repeat marker A" : "");
            // strSymbols keeps what was built so far, so it is meaningful only when the result is
            // true.
            return false;
        }
        // The decoder merges equal neighbours, so a repeated digit is sent as digit, A, digit.
        if (!bRaw && !strSymbols.empty() && strCode[i - 1] == ch &&
            strSymbols.back() != kRepeatMarker)
            strSymbols.push_back(kRepeatMarker);
        else
            strSymbols.push_back(ch);
    }
    return true;
}

std::size_t CSignalEncoder::CollectedWindows(std::size_t nSymbols) const
{
    // Collecting starts at most one buffer after the start pair began to count; every 64
    // samples of what follows add one window.
    const double dSeconds =
        m_timing.dStart + m_timing.dGap +
        nSymbols * (m_timing.dSymbol + m_timing.dGap + m_timing.dBridge + m_timing.dMarkerGap) +
        m_timing.dEnd;
    // An upper estimate, as every symbol is counted with a bridge whether it gets one or not. Five
    // symbols at the default timing take 0.65 s, which is 111.97 and rounds up to 112 windows.
    return static_cast<std::size_t>(std::ceil(dSeconds * 11025.0 / 64.0));
}

void CSignalEncoder::Fade(std::vector<float>& sound, std::size_t nFirst, double dFadeIn,
                          double dFadeOut) const
{
    // nFirst must not lie beyond the end, or this unsigned difference wraps.
    const std::size_t n = sound.size() - nFirst;
    // Each fade is held to half the stretch so that the two cannot overlap. A fade of zero length
    // skips its loop, and with it the division by nIn or nOut. The ramps give the outermost
    // samples a factor of 0.
    const std::size_t nIn = std::min(Samples(dFadeIn, m_nSampleRate), n / 2);
    const std::size_t nOut = std::min(Samples(dFadeOut, m_nSampleRate), n / 2);
    for (std::size_t i = 0; i < nIn; ++i)
        sound[nFirst + i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / nIn));
    for (std::size_t i = 0; i < nOut; ++i)
        sound[sound.size() - 1 - i] *=
            static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / nOut));
}

void CSignalEncoder::AppendTones(int nLowBin, int nHighBin, double dSeconds,
                                 std::vector<float>& sound, double dFadeIn, double dFadeOut) const
{
    const std::size_t n = Samples(dSeconds, m_nSampleRate);
    // The phase step per sample: bin 27 is about 1162.8 Hz, and at 11025 Hz the step is 2 pi * 27
    // / 256.
    const double wLow = 2 * std::numbers::pi * BinFrequency(nLowBin) / m_nSampleRate;
    const double wHigh = 2 * std::numbers::pi * BinFrequency(nHighBin) / m_nSampleRate;
    // Half for each tone, so the sum cannot exceed m_dAmplitude even where both peaks meet.
    const double a = m_dAmplitude / 2;
    // The phase runs on from the start of the sound, so a tone keeps its phase across symbols.
    const std::size_t first = sound.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(first + i);
        sound.push_back(static_cast<float>(a * (std::sin(wLow * t) + std::sin(wHigh * t))));
    }
    Fade(sound, first, dFadeIn, dFadeOut);
}

void CSignalEncoder::AppendTone(int nBin, double dSeconds, double dGain, std::vector<float>& sound,
                                double dFadeIn, double dFadeOut) const
{
    const std::size_t n = Samples(dSeconds, m_nSampleRate);
    const double w = 2 * std::numbers::pi * BinFrequency(nBin) / m_nSampleRate;
    const double a = m_dAmplitude / 2 * dGain;
    const std::size_t first = sound.size();
    for (std::size_t i = 0; i < n; ++i)
        sound.push_back(static_cast<float>(a * std::sin(w * double(first + i))));
    Fade(sound, first, dFadeIn, dFadeOut);
}

void CSignalEncoder::AppendCode(const std::string& strSymbols, std::vector<float>& sound) const
{
    // Kept so that the last Fade spans this code as a whole and leaves the sound before it alone.
    const std::size_t first = sound.size();
    AppendTones(CToneDecoder::kStartLowBin, CToneDecoder::kStartHighBin, m_timing.dStart, sound);
    AppendSilence(m_timing.dGap, sound);
    const SToneSymbol* pPrevious = nullptr;
    const double dFade = m_timing.dFade;
    for (std::size_t k = 0; k < strSymbols.size(); ++k)
    {
        const SToneSymbol* pRow = FindSymbol(strSymbols[k]);
        // A character without a table row adds no sound and leaves pPrevious as it was.
        if (!pRow)
            continue;
        // Changes that can fake the end pair are joined by a single tone (and a gap, if any).
        if (const SToneSymbol* pMark = BridgeAnchor(pPrevious, pRow, m_timing.bBridgeZeroNine))
        {
            // The two rows differ here, because BridgeAnchor gives null for equal symbols, so the
            // address tells which side is the anchor.
            const bool bMarkFirst = pMark == pPrevious;
            const SToneSymbol* pOther = bMarkFirst ? pRow : pPrevious;
            int nBin = pOther->nHighBin;
            switch (m_timing.eBridgeTone)
            {
            case EBridgeTone::NeighbourHigh:
                nBin = pOther->nHighBin;
                break;
            case EBridgeTone::NeighbourLow:
                nBin = pOther->nLowBin;
                break;
            case EBridgeTone::MarkerHigh:
                nBin = pMark->nHighBin;
                break;
            case EBridgeTone::MarkerLow:
                nBin = pMark->nLowBin;
                break;
            case EBridgeTone::NeighbourOwn:
                // Avoids the bin both sides share: with 9 (27+31) beside the marker (27+35) both
                // low tones are 27, so the bridge takes 31.
                nBin = pOther->nLowBin != pMark->nLowBin ? pOther->nLowBin : pOther->nHighBin;
                break;
            }
            // The order is mirrored so that the gap lies on the anchor's side of the bridge:
            // bridge, gap, anchor, or anchor, gap, bridge.
            if (!bMarkFirst)
            {
                AppendTone(nBin, m_timing.dBridge, m_timing.dBridgeGain, sound, dFade, dFade);
                AppendSilence(m_timing.dMarkerGap, sound);
            }
            else
            {
                AppendSilence(m_timing.dMarkerGap, sound);
                AppendTone(nBin, m_timing.dBridge, m_timing.dBridgeGain, sound, dFade, dFade);
            }
        }
        // Looked up ahead because the fade-out is applied while this symbol is rendered, before
        // the next one is reached.
        const SToneSymbol* pNext =
            k + 1 < strSymbols.size() ? FindSymbol(strSymbols[k + 1]) : nullptr;
        const bool bFadeIn = BridgeAnchor(pPrevious, pRow, m_timing.bBridgeZeroNine) != nullptr;
        const bool bFadeOut = BridgeAnchor(pRow, pNext, m_timing.bBridgeZeroNine) != nullptr;
        AppendTones(pRow->nLowBin, pRow->nHighBin, m_timing.dSymbol, sound, bFadeIn ? dFade : 0,
                    bFadeOut ? dFade : 0);
        AppendSilence(m_timing.dGap, sound);
        pPrevious = pRow;
    }
    AppendTones(CToneDecoder::kEndLowBin, CToneDecoder::kEndHighBin, m_timing.dEnd, sound);

    // Short fades at both ends keep the burst free of clicks.
    Fade(sound, first, 0.002, 0.002);
}

void CSignalEncoder::AppendSilence(double dSeconds, std::vector<float>& sound) const
{
    sound.insert(sound.end(), Samples(dSeconds, m_nSampleRate), 0.0f);
}

void CSignalEncoder::AppendBroadcast(const std::vector<std::string>& symbolTexts,
                                     std::vector<float>& sound) const
{
    AppendSilence(m_timing.dLead, sound);
    for (std::size_t i = 0; i < symbolTexts.size(); ++i)
    {
        // Pauses stand only between codes, so three codes get two.
        if (i > 0)
            AppendSilence(m_timing.dPause, sound);
        AppendCode(symbolTexts[i], sound);
    }
    AppendSilence(m_timing.dTrail, sound);
}

void CSignalEncoder::AddNoise(std::vector<float>& sound, double dRms, std::uint64_t nSeed)
{
    // Box-Muller on the raw generator, so that the noise is the same with every standard library.
    std::mt19937_64 gen(nSeed);
    // The top 53 bits plus a half, scaled by 2 to the power -53. The half keeps the result above
    // zero, where the logarithm below would be infinite.
    auto uniform = [&gen]() { return (static_cast<double>(gen() >> 11) + 0.5) * 0x1p-53; };
    for (std::size_t i = 0; i < sound.size(); i += 2)
    {
        // Each pass draws twice and fills two samples. The draws stand in separate statements,
        // which fixes their order and so the noise for a given seed. With an odd length the last
        // sine value is dropped.
        const double r = std::sqrt(-2.0 * std::log(uniform())) * dRms;
        const double phi = 2 * std::numbers::pi * uniform();
        sound[i] += static_cast<float>(r * std::cos(phi));
        if (i + 1 < sound.size())
            sound[i + 1] += static_cast<float>(r * std::sin(phi));
    }
}

SWaveAudio CSignalEncoder::ToWave(const std::vector<float>& sound, int nSampleRate, int nBits,
                                  int nChannels)
{
    SWaveAudio audio;
    audio.nSampleRate = nSampleRate;
    audio.nBitsPerSample = nBits;
    audio.nChannels = nChannels;
    audio.data.reserve(sound.size() * static_cast<std::size_t>(nChannels * nBits / 8));
    for (float v : sound)
    {
        // The same sample goes to each channel in turn, which gives interleaved frames.
        for (int c = 0; c < nChannels; ++c)
        {
            if (nBits == 8)
            {
                // 8-bit sound is unsigned around 128: 0.0 gives 128, -1.0 gives 0, and 1.0 would
                // give 256 and is clamped to 255.
                const long s = std::lround(v * 128.0 + 128.0);
                audio.data.push_back(static_cast<std::uint8_t>(std::clamp<long>(s, 0, 255)));
            }
            else
            {
                // Any depth other than 8 is written as 16 bits, low byte first. 1.0 would give
                // 32768 and is clamped to 32767.
                const long s = std::clamp<long>(std::lround(v * 32768.0), -32768, 32767);
                audio.data.push_back(static_cast<std::uint8_t>(s & 0xFF));
                audio.data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
        }
    }
    return audio;
}

} // namespace zephra
