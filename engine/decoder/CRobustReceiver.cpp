#include "CRobustReceiver.h"

#include "CToneDecoder.h"
#include "thread/Sanitizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

constexpr int kToneBins[8] = {18, 21, 24, 27, 31, 35, 39, 44};
// A symbol counts when it holds in kMinRun of the last kRunSpan windows (64 samples apart), the
// start pair in kMinStartRun of kStartSpan.
constexpr int kMinRun = 3;
constexpr int kRunSpan = 5;
constexpr int kMinStartRun = 5;
constexpr int kStartSpan = 7;
// Each tone has three detectors: on its frequency and this share below and above it.
constexpr double kOffset = 0.02;
// And two further off, this share below and above it, for the band's energy around the tone: a
// tone counts by its energy times its share of that band (a pure tone keeps most of it, a broad
// note of the music or a voice's formant about half) when the tones are ranked and the strongest
// tested for dominance.
constexpr double kSideOffset = 0.05;
// The windows over which the start pair's detectors choose the code's offset.
constexpr int kLockWindows = 8;
// A detector's floor: its least energy over this many windows (about 230 ms) before the current
// one. Where a group's strongest tone is not dominant over the group's others, the others count
// with their energy above their floors only: a tone that the background (music) has held for a
// while weighs with what it adds now, not with what it is (CRobustReceiver::kFloorWindows).

// The length of a code: a symbol lasts 70 ms, a bridge 12 ms (in windows of 64 samples). From the
// acceptance of the first symbol to that of the end pair, a code's windows are its symbols' and
// bridges' lengths (scaled by the offset it was locked to) within this tolerance; a symbol lost
// or one too many shifts the count by about 12 windows.
constexpr double kSymbolWindows = 0.070 * 11025 / 64;
constexpr double kBridgeWindows = 0.012 * 11025 / 64;
constexpr double kLengthTolerance = 8;
// Other generators time their codes otherwise (symbols of 45 ms or 150 ms, gaps between them, no
// bridges). A code that does not last as long as the encoder's timing says is still delivered
// when its symbols came at a steady pace of their own: from the first symbol's acceptance to the
// end pair's, at least kMinSteadyIntervals intervals between acceptances (a code of one or two
// digits has too few to show a pace: two intervals at twice a pace are also what a code of four
// leaves that lost every other symbol; it is taken at a length only), the longest at most
// kMaxSteadySpread times the shortest and kSteadySlack
// windows for the windows' step (a lost symbol doubles one, one too many halves one or two), all
// of them within the symbols the receiver can hear (about 30 to 260 ms). The bridges are taken
// off the intervals they lengthen or not, whichever is steadier.
constexpr int kMinSteadyIntervals = 3;
constexpr double kMaxSteadySpread = 1.35;
constexpr double kSteadySlack = 1;
constexpr double kMinSteadyWindows = 5;
constexpr double kMaxSteadyWindows = 45;
// A broadcast keeps its timing: the pace of its last codes (the median of up to
// CRobustReceiver::SLearnt::kCodes steady codes of at least kMinLearnIntervals intervals, once
// there are kMinPaceCodes), where it is more than kOtherPace away from the encoder's, takes the
// encoder's place in the length check. At a pace a little faster or slower than the encoder's, a
// lost symbol or one too many can make up the difference to the encoder's length (60 ms symbols
// lose 1.75 windows each to it).
constexpr int kMinLearnIntervals = 4;
constexpr int kMinPaceCodes = 3;
constexpr double kOtherPace = 0.1;
// No two symbols of a code are accepted within fewer windows than this (23 ms; the shortest
// symbol the decoder takes lasts 7): where they are, one of them is a part of another's time
// taken by a tone that is not the code's (a tone cancelled by its own echo and the echo of the
// symbol before in its place, 3A3 read as 4A).
constexpr double kMinInterval = 4;
// A code whose symbols stop for this many windows (about 1.2 s) is abandoned.
constexpr int kMaxSilentWindows = 200;
// As many digits as the standard decoder collects (its 5000 windows hold about 400 symbols at
// 70 ms): a text code carries a web address in three digits per character.
constexpr std::size_t kMaxDigits = 400;
// The encoder's symbols follow each other without gaps (another generator's gaps of 40 ms stay
// within this): when neither the symbol last accepted nor a new one has been seen for this many
// windows, a symbol was lost and the code is dropped, not delivered with a digit missing.
constexpr int kMaxLostWindows = 12;
// A code's first digit lost is what its length cannot show. The start pair may not have gone
// unheard for more than kMaxFirstGap windows before the first symbol is accepted (3 to 5 when the
// first digit follows it; a lost digit adds its 12). And a first digit that shares a tone with
// the start pair (2, 5, 8, 9), its other tone outweighed by the background, reads as more of the
// start pair, so that the digit after it comes first, late: a first symbol later than
// kMaxFirstWindows after the start pair's acceptance (the start pair lasts 160 ms, about 28
// windows, and is accepted a few windows after it begins) drops the code when another digit was
// heard in at least kMinShowThrough windows after the encoder's start pair would have ended
// (kStartWindows after its acceptance): the lost digit showing through. Another generator's start
// pair may last longer, and the first symbol then comes late after the start pair alone.
constexpr int kMaxFirstGap = 12;
constexpr std::uint32_t kMaxFirstWindows = 36;
constexpr std::uint32_t kStartWindows = 20;
constexpr int kMinShowThrough = 2;
// The window's tests: strongest tone over the group's next (by rank, see kSideOffset; in the high
// group, whose tones lie further apart, a smaller margin keeps more codes under music and speech
// without more wrong ones; in the low group it lets a voice's harmonics through), the two tones'
// twist (energy ratio, either way: a small loudspeaker's or an equaliser's response can lift one
// tone and sink the other by 10 dB each, and at 12 dB the receiver lost nearly every code of such
// a sound; it holds back hardly any wrong code), their share of the window's energy, and the
// weakest tone amplitude heard (in 8-bit steps: a quiet recording's tones, 40 dB below full
// scale, are 0.64 steps each, and the sound's few steps still carry them; at 0.4 the windows that
// barely reach into a start pair in a quiet passage passed as start pairs, which then set the
// code's level too low for its symbols, one code in 1000 under music at +6 dB).
constexpr float kDominance = 1.9f;
constexpr float kHighDominance = 1.3f;
constexpr float kMaxTwist = 100.0f; // 20 dB
constexpr float kMinShare = 0.25f;
constexpr float kMinAmplitude = 0.5f;
// While locked, a tone's energy on the locked detector over that of each detector beside it.
// A tone on the locked frequency gives about 1.3 (low group) to 4 (high group); a broadcast
// played between two offsets (1 % faster or slower) about 1.
constexpr float kMinPeak = 0.8f;
// While collecting, each group's second strongest tone below this share of the other group's
// tone (energy). A code's two tones are sent at the same level; where a voice's harmonic
// outweighs one of them for a whole symbol (7 read as 1: bin 18 over 24), the tone it hides is
// still about as strong as the other group's and shows as the runner-up.
constexpr float kMaxRunnerUp = 0.85f;
// The two tones come at one level from the encoder, but a loudspeaker's or an equaliser's response
// tilts them (a small loudspeaker in a room: 10 dB between the groups, and the room's echo of the
// symbol before as a runner-up: nearly a quarter of the codes lost to the test above). The
// broadcast's twist, as its start pairs show it (the low tone's energy over the high tone's over
// the lock's windows), is learnt from the last codes delivered (the median of up to
// CRobustReceiver::SLearnt::kCodes, from kMinTwistCodes on) and scales the other group's tone in
// that test where it is more than kMinLearntTwist either way. Only delivered codes teach it: the
// start pairs that music makes (hundreds an hour) have twists of their own, and taught from them
// the receiver let codes out of music.
constexpr int kMinTwistCodes = 3;
constexpr float kMinLearntTwist = 2.0f; // 3 dB
// While collecting, a group's strongest tone more than kMaxLoud times the code's level (the
// start pair's tones, energy) while its runner-up has at least kMinLevelRunnerUp of that level:
// the runner-up is the code's own tone at the code's level, and the loud one a harmonic that
// outweighs it (a voice's, stronger than the code). A tone that the background only adds to
// leaves the group's others weak.
constexpr float kMaxLoud = 1.41f; // 1.5 dB
constexpr float kMinLevelRunnerUp = 0.7f;
// A voice's harmonic beside one of the code's tones can also weaken it (the two beat against
// each other for a whole symbol): a tone more than kMaxFarAbove times its own level in the
// broadcast while the group's runner-up still has kMinFarAboveRunnerUp of the code's level is
// such a harmonic. Each tone's level is learnt, not taken from the start pair: a loudspeaker's or
// a room's response puts the tones of one group 3 dB and more apart. Per code, each tone's mean
// energy over the windows that heard the symbol accepted (at least kMinToneWindows) over the
// code's level; per tone the median of the last CRobustReceiver::SLearnt::kCodes codes delivered,
// from kMinToneCodes on.
constexpr float kMaxFarAbove = 2.0f; // 3 dB
constexpr float kMinFarAboveRunnerUp = 0.35f;
constexpr int kMinToneWindows = 4;
constexpr int kMinToneCodes = 3;

// The middle of the first n (1 .. N) of the values (the upper one of an even count).
template <int N> float Median(const float (&afValues)[N], int n)
{
    float afSorted[N];
    std::copy_n(afValues, N, afSorted);
    n = std::clamp(n, 1, N);
    std::nth_element(afSorted, afSorted + n / 2, afSorted + n);
    return afSorted[n / 2];
}

// The broadcast's speed from a start pair's energies summed over its lock windows, at the three
// offsets (afInner: -2 %, 0, +2 %) and the two further off (afSide: -5 %, +5 %), in units of
// kOffset: the peak of the parabola through the logarithms of the locked offset's and its two
// neighbours' (a Hann window's main lobe is nearly Gaussian there), within half an offset of the
// locked one. A long code needs it: the locked offset is up to 1 % off a broadcast played between
// two offsets, which at 300 digits moves the code's length by 36 windows; the parabola comes
// within 0.03 % of the speed.
double SpeedBetweenOffsets(const float* afInner, const float* afSide, int nLocked)
{
    const double adPos[5] = {-kSideOffset / kOffset, -1, 0, 1, kSideOffset / kOffset};
    const float afEnergy[5] = {afSide[0], afInner[0], afInner[1], afInner[2], afSide[1]};
    double x[3], y[3];
    for (int i = 0; i < 3; ++i)
    {
        x[i] = adPos[nLocked + i];
        y[i] = std::log(double(afEnergy[nLocked + i]) + 1e-9);
    }
    const double dDen = (x[0] - x[1]) * (x[0] - x[2]) * (x[1] - x[2]);
    const double a = (x[2] * (y[1] - y[0]) + x[1] * (y[0] - y[2]) + x[0] * (y[2] - y[1])) / dDen;
    const double b =
        (x[2] * x[2] * (y[0] - y[1]) + x[1] * x[1] * (y[2] - y[0]) + x[0] * x[0] * (y[1] - y[2])) /
        dDen;
    const double dLocked = nLocked - 1;
    return a < 0 ? std::clamp(-b / (2 * a), dLocked - 0.5, dLocked + 0.5) : dLocked;
}

} // namespace

void CRobustReceiver::SLearnt::Add(float fValue)
{
    afValues[nNext] = fValue;
    nNext = (nNext + 1) % kCodes;
    n = std::min(n + 1, kCodes);
}

float CRobustReceiver::SLearnt::Middle() const
{
    return Median(afValues, n);
}

CRobustReceiver::CRobustReceiver()
{
    double dSum = 0, dSquares = 0;
    for (int i = 0; i < kWindow; ++i)
    {
        m_afHann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
        dSum += m_afHann[i];
        dSquares += double(m_afHann[i]) * m_afHann[i];
    }
    for (int j = 0; j < kOffsets; ++j)
        for (int k = 0; k < 8; ++k)
            m_afCoeff[j * 8 + k] =
                static_cast<float>(2 * std::cos(2 * std::numbers::pi * kToneBins[k] *
                                                (1 + (j - 1) * kOffset) / 256.0));
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 8; ++k)
            m_afCoeff[kOffsets * 8 + j * 8 + k] =
                static_cast<float>(2 * std::cos(2 * std::numbers::pi * kToneBins[k] *
                                                (1 + (2 * j - 1) * kSideOffset) / 256.0));
    // A tone pair of amplitude A: |X|^2 = (A sum(w) / 2)^2 each, windowed energy A^2 sum(w^2).
    m_fWindowGain = static_cast<float>(2 * dSquares / (dSum * dSum));
    m_fAmplitudeScale = static_cast<float>(2 / dSum);
    // Second-order Butterworth sections (bilinear transform): high-pass at 600 Hz, low-pass at
    // 2200 Hz, around the tones (775 .. 1895 Hz).
    const auto section = [](double dHz, bool bHigh, float* pOut)
    {
        const double k = std::tan(std::numbers::pi * dHz / 11025), q = std::sqrt(0.5);
        const double norm = 1 / (1 + k / q + k * k);
        const double b0 = bHigh ? norm : k * k * norm;
        pOut[0] = static_cast<float>(b0);
        pOut[1] = static_cast<float>(bHigh ? -2 * b0 : 2 * b0);
        pOut[2] = static_cast<float>(b0);
        pOut[3] = static_cast<float>(2 * (k * k - 1) * norm);
        pOut[4] = static_cast<float>((1 - k / q + k * k) * norm);
    };
    section(600, true, m_afHighPass);
    section(2200, false, m_afLowPass);
}

void CRobustReceiver::Reset()
{
    std::memset(m_afHistory, 0, sizeof m_afHistory);
    std::memset(m_afBand, 0, sizeof m_afBand);
    std::memset(m_afHighState, 0, sizeof m_afHighState);
    std::memset(m_afLowState, 0, sizeof m_afLowState);
    std::memset(m_achRecent, 0, sizeof m_achRecent);
    std::memset(m_afFloorRing, 0, sizeof m_afFloorRing);
    std::memset(m_afStartEnergy, 0, sizeof m_afStartEnergy);
    m_paces = m_twists = SLearnt{};
    m_fTwist = 1;
    for (SLearnt& levels : m_aToneLevels)
        levels = SLearnt{};
    std::memset(m_afToneLevel, 0, sizeof m_afToneLevel);
    std::memset(m_afStartLow, 0, sizeof m_afStartLow);
    std::memset(m_afStartSide, 0, sizeof m_afStartSide);
    m_nWindow = 0;
    m_nOffset = -1;
    m_bCollecting = false;
    m_chAccepted = 0;
    m_nSinceAccepted = 0;
    m_strDigits.clear();
}

void CRobustReceiver::Abandon()
{
    m_nOffset = -1;
    m_bCollecting = false;
    m_chAccepted = 0;
    m_nSinceAccepted = 0;
    m_strDigits.clear();
}

float CRobustReceiver::LearntTwist() const
{
    if (m_twists.n < kMinTwistCodes)
        return 1;
    const float fTwist = std::clamp(m_twists.Middle(), 1 / kMaxTwist, kMaxTwist);
    return fTwist > kMinLearntTwist || fTwist < 1 / kMinLearntTwist ? fTwist : 1;
}

double CRobustReceiver::LearntPace() const
{
    if (m_paces.n < kMinPaceCodes)
        return 0;
    return m_paces.Middle();
}

void CRobustReceiver::BeginCode()
{
    m_nStartWindow = m_nWindow;
    m_nSymbols = m_nBridges = m_nIntervals = 0;
    std::memset(m_afToneSum, 0, sizeof m_afToneSum);
    std::memset(m_anToneWindows, 0, sizeof m_anToneWindows);
    std::memset(m_anBeyondStart, 0, sizeof m_anBeyondStart);
    m_adShortest[0] = m_adShortest[1] = m_adLongest[0] = m_adLongest[1] = 0;
    m_strDigits.clear();
}

// The Goertzel detectors of all offsets over two windows at once: built for several
// instruction sets and chosen at start-up. Each detector's recursion waits on its previous
// sample, so the two windows' 48 detectors side by side keep the vector units busy.
// Under ThreadSanitizer the plain code only (the resolver runs before the sanitizer is up).
#if defined(__x86_64__) && !ZEPHRA_THREAD_SANITIZER
__attribute__((target_clones("avx2", "default")))
#endif
void GoertzelPair(const float* __restrict x0, const float* __restrict x1,
                  const float* __restrict coeff, float* __restrict power0,
                  float* __restrict power1)
{
    constexpr int n = CRobustReceiver::kDetectors;
    float a1[n] = {}, a2[n] = {}, b1[n] = {}, b2[n] = {};
    for (int i = 0; i < CRobustReceiver::kWindow; ++i)
    {
        for (int k = 0; k < n; ++k)
        {
            const float a = x0[i] + coeff[k] * a1[k] - a2[k];
            a2[k] = a1[k];
            a1[k] = a;
            const float b = x1[i] + coeff[k] * b1[k] - b2[k];
            b2[k] = b1[k];
            b1[k] = b;
        }
    }
    for (int k = 0; k < n; ++k)
    {
        power0[k] = a1[k] * a1[k] + a2[k] * a2[k] - coeff[k] * a1[k] * a2[k];
        power1[k] = b1[k] * b1[k] + b2[k] * b2[k] - coeff[k] * b1[k] * b2[k];
    }
}

float CRobustReceiver::PrepareWindow(const float* pWindow, const float* pBand, float* x) const
{
    // The sums in four lanes, which the compiler keeps in one vector register.
    constexpr int kLanes = 4;
    static_assert(kWindow % kLanes == 0);
    float afSum[kLanes] = {};
    for (int i = 0; i < kWindow; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
            afSum[l] += pWindow[i + l];
    float fMean = 0;
    for (float f : afSum)
        fMean += f;
    fMean /= kWindow;
    float afEnergy[kLanes] = {}; // in the tone band, windowed
    for (int i = 0; i < kWindow; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
        {
            x[i + l] = (pWindow[i + l] - fMean) * m_afHann[i + l];
            const float b = pBand[i + l] * m_afHann[i + l];
            afEnergy[l] += b * b;
        }
    float fEnergy = 0;
    for (float f : afEnergy)
        fEnergy += f;
    return fEnergy;
}

char CRobustReceiver::DetectWindow(const float* afAll, float fEnergy)
{
    // The start pair's energy at each offset, for the lock at the start.
    for (int j = 0; j < kOffsets; ++j)
    {
        m_afStartEnergy[m_nWindow % kLockWindows][j] = afAll[j * 8 + 3] + afAll[j * 8 + 6];
        m_afStartLow[m_nWindow % kLockWindows][j] = afAll[j * 8 + 3];
    }
    m_afStartSide[m_nWindow % kLockWindows][0] = afAll[kOffsets * 8 + 3] + afAll[kOffsets * 8 + 6];
    m_afStartSide[m_nWindow % kLockWindows][1] =
        afAll[kOffsets * 8 + 8 + 3] + afAll[kOffsets * 8 + 8 + 6];
    ++m_nWindow;
    // Locked to the offset of the code's start pair while a code is collected (selective), the
    // best of the three before (tolerant of a broadcast played faster or slower).
    float power[8], rank[8];
    for (int k = 0; k < 8; ++k)
    {
        power[k] = m_nOffset >= 0 ? afAll[m_nOffset * 8 + k]
                                  : std::max({afAll[k], afAll[8 + k], afAll[16 + k]});
        const float fSides = 0.5f * (afAll[kOffsets * 8 + k] + afAll[kOffsets * 8 + 8 + k]);
        rank[k] = power[k] * power[k] / (power[k] + fSides + 1e-9f);
    }
    float afFloor[8];
    std::copy_n(power, 8, afFloor);
    for (const auto& row : m_afFloorRing)
        for (int k = 0; k < 8; ++k)
            afFloor[k] = std::min(afFloor[k], row[k]);
    std::copy_n(power, 8, m_afFloorRing[m_nWindow % kFloorWindows]);

    // The group's strongest tone by rank, whether it dominates the group's others by rank, and
    // the others' most energy.
    auto strongest = [&](int nFirst, int& nBest, float& fNext, float fDominance)
    {
        nBest = nFirst;
        for (int k = nFirst + 1; k < nFirst + 4; ++k)
            if (rank[k] > rank[nBest])
                nBest = k;
        fNext = 0;
        float fNextRank = 0;
        for (int k = nFirst; k < nFirst + 4; ++k)
            if (k != nBest)
            {
                fNext = std::max(fNext, power[k]);
                fNextRank = std::max(fNextRank, rank[k]);
            }
        return rank[nBest] >= fDominance * fNextRank;
    };
    int nLow = 0, nHigh = 0;
    float fNextLow = 0, fNextHigh = 0;
    const bool bLowDominant = strongest(0, nLow, fNextLow, kDominance);
    const bool bHighDominant = strongest(4, nHigh, fNextHigh, kHighDominance);
    const float fLow = power[nLow], fHigh = power[nHigh];
    const float fWeakest = std::min(fLow, fHigh);
    if (std::sqrt(fWeakest) * m_fAmplitudeScale < kMinAmplitude)
        return 0;
    if (!bLowDominant || !bHighDominant)
    {
        // The group's others by what they add to their floors.
        const auto fresh = [&](int nFirst, int nBest)
        {
            float f = 0;
            for (int k = nFirst; k < nFirst + 4; ++k)
                if (k != nBest)
                    f = std::max(f, power[k] - afFloor[k]);
            return f;
        };
        if (fLow < kDominance * fresh(0, nLow) || fHigh < kHighDominance * fresh(4, nHigh))
            return 0;
    }
    if (fLow > kMaxTwist * fHigh || fHigh > kMaxTwist * fLow)
        return 0;
    if ((fLow + fHigh) * m_fWindowGain < kMinShare * fEnergy)
        return 0;
    if (m_bCollecting &&
        (fNextLow > kMaxRunnerUp * fHigh * m_fTwist || fNextHigh * m_fTwist > kMaxRunnerUp * fLow))
        return 0;
    // The code's level in each group: the level is the mean of the two tones' energies, and the
    // broadcast's twist is their ratio.
    const float fLevelLow = 2 * m_fLevel * m_fTwist / (1 + m_fTwist),
                fLevelHigh = 2 * m_fLevel / (1 + m_fTwist);
    if (m_bCollecting &&
        ((fLow > kMaxLoud * fLevelLow && fNextLow >= kMinLevelRunnerUp * fLevelLow) ||
         (fHigh > kMaxLoud * fLevelHigh && fNextHigh >= kMinLevelRunnerUp * fLevelHigh)))
        return 0;
    // Locked, the code's tones sit on the locked detectors: each must be heard there at least
    // about as well as by the detectors beside them (a voice's harmonic lies anywhere).
    if (m_nOffset >= 0)
        for (int k : {nLow, nHigh})
            for (int j : {m_nOffset - 1, m_nOffset + 1})
                if (j >= 0 && j < kOffsets &&
                    afAll[m_nOffset * 8 + k] < kMinPeak * afAll[j * 8 + k])
                    return 0;
    // And further above the tone's own level in the broadcast, once learnt, over a weaker
    // runner-up: the voice's harmonic has also weakened the code's tone beside it.
    const auto farAbove = [&](int k, float fTone, float fNext, float fGroupLevel)
    {
        return m_afToneLevel[k] > 0 && fTone > kMaxFarAbove * m_afToneLevel[k] * m_fLevel &&
               fNext >= kMinFarAboveRunnerUp * fGroupLevel;
    };
    if (m_bCollecting && (farAbove(nLow, fLow, fNextLow, fLevelLow) ||
                          farAbove(nHigh, fHigh, fNextHigh, fLevelHigh)))
        return 0;
    for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
    {
        if (row.nLowBin == kToneBins[nLow] && row.nHighBin == kToneBins[nHigh])
        {
            if (m_bCollecting && row.chSymbol == m_chAccepted)
            {
                // The accepted symbol still sounding: its tones at the code's levels.
                m_afToneSum[nLow] += fLow;
                ++m_anToneWindows[nLow];
                m_afToneSum[nHigh] += fHigh;
                ++m_anToneWindows[nHigh];
            }
            return row.chSymbol;
        }
    }
    return 0;
}

int CRobustReceiver::OnSymbol(char chSymbol)
{
    m_achRecent[m_nWindow % kRecent] = chSymbol; // m_nWindow already counts this window
    const auto votes = [&](int nSpan)
    {
        int n = 0;
        for (int j = 0; j < nSpan; ++j)
            n += m_achRecent[(m_nWindow - static_cast<std::uint32_t>(j)) % kRecent] == chSymbol;
        return n;
    };
    ++m_nSinceAccepted;
    m_nSinceSeen = chSymbol == m_chAccepted ? 0 : m_nSinceSeen + 1;
    if (m_bCollecting && m_nSymbols == 0 && chSymbol >= '0' && chSymbol <= '9' &&
        m_nWindow - m_nStartWindow > kStartWindows && m_anBeyondStart[chSymbol - '0'] < 255)
        ++m_anBeyondStart[chSymbol - '0'];
    if (!m_bCollecting)
    {
        if (chSymbol == 'S' && votes(kStartSpan) >= kMinStartRun)
        {
            // The offset whose detectors heard the start pair best.
            float afSum[kOffsets] = {};
            for (const auto& row : m_afStartEnergy)
                for (int j = 0; j < kOffsets; ++j)
                    afSum[j] += row[j];
            m_nOffset = static_cast<int>(std::max_element(afSum, afSum + kOffsets) - afSum);
            float afSide[2] = {};
            for (const auto& row : m_afStartSide)
            {
                afSide[0] += row[0];
                afSide[1] += row[1];
            }
            m_dSpeedScale = 1 / (1 + SpeedBetweenOffsets(afSum, afSide, m_nOffset) * kOffset);
            // The code's level: a start-pair tone's energy on that offset, the most of the
            // windows (those that straddle the start pair's beginning hold less).
            m_fLevel = 0;
            float fLow = 0, fBoth = 0;
            for (int r = 0; r < kLockWindows; ++r)
            {
                m_fLevel = std::max(m_fLevel, m_afStartEnergy[r][m_nOffset] / 2);
                fLow += m_afStartLow[r][m_nOffset];
                fBoth += m_afStartEnergy[r][m_nOffset];
            }
            m_fStartTwist = fLow / std::max(fBoth - fLow, 1e-9f);
            m_bCollecting = true;
            BeginCode();
            m_chAccepted = 'S';
            m_nSinceAccepted = 0;
            return CToneDecoder::kStartRecognised;
        }
        return CToneDecoder::kNothing;
    }
    if (chSymbol == 0 || chSymbol == m_chAccepted || votes(kRunSpan) < kMinRun)
    {
        if (m_nSinceAccepted > kMaxSilentWindows || m_nSinceSeen > kMaxLostWindows + kMinRun)
            Abandon();
        return CToneDecoder::kNothing;
    }
    // A new symbol has held in kMinRun of kRunSpan windows.
    const int nSinceSeen = m_nSinceSeen; // the symbol before it
    m_nSinceAccepted = 0;
    m_nSinceSeen = 0;
    const char chBefore = m_chAccepted;
    m_chAccepted = chSymbol;
    if (chSymbol == 'S')
    {
        BeginCode(); // a fresh start
        return CToneDecoder::kNothing;
    }
    // The lost-symbol limit holds at the new symbol's acceptance too: the windows it took to be
    // accepted came after the gap.
    if (m_nSymbols > 0 && nSinceSeen > kMaxLostWindows + kMinRun)
    {
        Abandon();
        return CToneDecoder::kNothing;
    }
    if (chSymbol != 'E' && m_nSymbols == 0 && nSinceSeen > kMaxFirstGap)
    {
        Abandon(); // the first digit lost
        return CToneDecoder::kNothing;
    }
    // The code's length so far: its symbols and the bridges the encoder puts beside the marker
    // and between 9 and 0; and its pace, the intervals between the acceptances.
    const double dScale = 1 / (1 + (m_nOffset - 1) * kOffset);
    const bool bBridged =
        m_nSymbols > 0 && chSymbol != 'E' &&
        ((chBefore == 'A') != (chSymbol == 'A') || (chBefore == '9' && chSymbol == '0') ||
         (chBefore == '0' && chSymbol == '9'));
    if (m_nSymbols > 0)
    {
        const double dInterval = static_cast<double>(m_nWindow - m_nLastWindow);
        const double adInterval[2] = {dInterval,
                                      dInterval - (bBridged ? kBridgeWindows * dScale : 0)};
        for (int j = 0; j < 2; ++j)
        {
            m_adShortest[j] =
                m_nIntervals == 0 ? adInterval[j] : std::min(m_adShortest[j], adInterval[j]);
            m_adLongest[j] = std::max(m_adLongest[j], adInterval[j]);
        }
        if (m_nIntervals < kMaxIntervals)
            m_afIntervals[m_nIntervals] = static_cast<float>(adInterval[1]);
        ++m_nIntervals;
    }
    m_nLastWindow = m_nWindow;
    if (chSymbol != 'E')
    {
        if (++m_nSymbols == 1)
        {
            m_nFirstWindow = m_nWindow;
            m_bLostFirst = false;
            if (m_nWindow - m_nStartWindow > kMaxFirstWindows)
                for (int d = 0; d < 10; ++d)
                    if (d != chSymbol - '0' && m_anBeyondStart[d] >= kMinShowThrough)
                        m_bLostFirst = true;
        }
        else if (bBridged)
            ++m_nBridges;
    }
    if (chSymbol == 'E')
    {
        const double dExpected =
            (kSymbolWindows * m_nSymbols + kBridgeWindows * m_nBridges) * dScale;
        const double dLength = static_cast<double>(m_nWindow - m_nFirstWindow);
        // The length at the broadcast's pace: the encoder's, or the one learnt from the codes
        // before where it is plainly another (with or without the bridges).
        const double dLearnt = LearntPace();
        const bool bLearnt =
            dLearnt > 0 && std::abs(dLearnt - kSymbolWindows) > kOtherPace * kSymbolWindows;
        const bool bEncoderLength =
            bLearnt
                ? std::min(std::abs(dLength - dExpected +
                                    (kSymbolWindows - dLearnt) * m_nSymbols * dScale),
                           std::abs(dLength - dLearnt * m_nSymbols * dScale)) <=
                      std::min(kLengthTolerance, kLengthTolerance / kSymbolWindows * dLearnt)
                : std::abs(dLength - dExpected) <= kLengthTolerance ||
                      std::abs(dLength - dExpected / dScale * m_dSpeedScale) <= kLengthTolerance;
        int nSteady = -1; // which form of the intervals is steady, if either
        for (int j = 0; j < 2 && nSteady < 0 && m_nIntervals >= kMinSteadyIntervals; ++j)
            if (m_adLongest[j] <= kMaxSteadySpread * m_adShortest[j] + kSteadySlack &&
                m_adShortest[j] >= kMinSteadyWindows && m_adLongest[j] <= kMaxSteadyWindows)
                nSteady = j;
        const bool bSteady = nSteady >= 0;
        if (m_bLostFirst || m_adShortest[0] < kMinInterval || (!bEncoderLength && !bSteady))
        {
            Abandon(); // a symbol lost or one too many
            return CToneDecoder::kNothing;
        }
        if (bSteady && m_nIntervals >= kMinLearnIntervals)
        {
            // The code's pace: the median interval between its symbols (the end pair's left out:
            // it is accepted later after its start than a digit), bridges taken off, the lock's
            // speed too.
            const int nKept = std::min(m_nIntervals - 1, kMaxIntervals);
            m_paces.Add(static_cast<float>(Median(m_afIntervals, nKept) / dScale));
        }
        const std::string strCode = m_strDigits;
        m_strDigits.clear();
        m_bCollecting = false;
        m_chAccepted = 0;
        m_nOffset = -1;
        if (strCode.empty() || strCode.size() > kMaxDigits)
            return CToneDecoder::kNothing;
        m_twists.Add(m_fStartTwist);
        m_fTwist = LearntTwist();
        for (int k = 0; k < 8; ++k)
            if (m_anToneWindows[k] >= kMinToneWindows && m_fLevel > 0)
            {
                m_aToneLevels[k].Add(m_afToneSum[k] / static_cast<float>(m_anToneWindows[k]) /
                                     m_fLevel);
                if (m_aToneLevels[k].n >= kMinToneCodes)
                    m_afToneLevel[k] = m_aToneLevels[k].Middle();
            }
        m_strLastCode = strCode;
        return CToneDecoder::kCodeComplete;
    }
    if (chSymbol == 'A')
    {
        // The repeat marker: the digit before it once more; right after the start it is damage.
        if (chBefore < '0' || chBefore > '9')
        {
            Abandon();
            return CToneDecoder::kNothing;
        }
        m_strDigits.push_back(chBefore);
        // The digit after the marker is then a new symbol again.
        return CToneDecoder::kNothing;
    }
    m_strDigits.push_back(chSymbol);
    if (m_strDigits.size() > kMaxDigits)
        Abandon();
    return CToneDecoder::kNothing;
}

int CRobustReceiver::ProcessBuffer(const std::uint8_t* pBytes)
{
    std::memmove(m_afHistory, m_afHistory + 256, kWindow * sizeof(float));
    std::memmove(m_afBand, m_afBand + 256, kWindow * sizeof(float));
    const auto biquad = [](const float* c, float* st, float x)
    {
        const float y = c[0] * x + c[1] * st[0] + c[2] * st[1] - c[3] * st[2] - c[4] * st[3];
        st[1] = st[0];
        st[0] = x;
        st[3] = st[2];
        st[2] = y;
        return y;
    };
    for (int i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(pBytes[i]) - 128.0f;
        m_afHistory[kWindow + i] = x;
        m_afBand[kWindow + i] =
            biquad(m_afLowPass, m_afLowState, biquad(m_afHighPass, m_afHighState, x));
    }
    int nResult = CToneDecoder::kNothing;
    // The four windows that end in this buffer, 64 samples apart.
    constexpr int kWindows = 256 / kHop;
    float aafWindow[kWindows][kWindow];
    float afEnergy[kWindows];
    float aafPower[kWindows][kDetectors];
    for (int w = 0; w < kWindows; ++w)
        afEnergy[w] =
            PrepareWindow(m_afHistory + (w + 1) * kHop, m_afBand + (w + 1) * kHop, aafWindow[w]);
    for (int w = 0; w < kWindows; w += 2)
        GoertzelPair(aafWindow[w], aafWindow[w + 1], m_afCoeff, aafPower[w], aafPower[w + 1]);
    for (int w = 0; w < kWindows; ++w)
    {
        const int n = OnSymbol(DetectWindow(aafPower[w], afEnergy[w]));
        if (n != CToneDecoder::kNothing)
            nResult = n;
    }
    return nResult;
}
