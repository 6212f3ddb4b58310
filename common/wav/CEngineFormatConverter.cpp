/*
 * Turns PCM frames into unsigned 8-bit mono at kEngineRate. Start has to succeed first, Push then
 * takes the sound in blocks of whole frames, and Finish brings out the tail that is still held
 * back. At the engine rate Push converts directly; otherwise it appends mono floats to m_input,
 * and Resample weighs them with a table of windowed-sinc filters, one row for each fractional
 * position. m_nBase is the frame number of m_input's first element and m_nOut the number of the
 * next output; both carry over between calls, so block borders leave no trace in the sound.
 */
#include "CEngineFormatConverter.h"

#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace zephra
{

namespace
{

constexpr double kCutoffHz = 5000;
// Limits the size of the filter table. Beyond it Resample rounds to the nearest row.
constexpr int kMaxExactPhases = 1024;

std::uint8_t ToByte(float v)
{
    // 0 becomes 128 and -1 becomes 0; +1 would be 256, so the clamp brings it to 255.
    const long s = std::lround(v * 128.0 + 128.0);
    return static_cast<std::uint8_t>(std::clamp<long>(s, 0, 255));
}

// The mono value of one frame in -1 .. 1, as the engine-rate conversion has always made it.
float MonoSample(const std::uint8_t* p, int nChannels, bool b16)
{
    // 16-bit samples are little-endian, and the cast restores the sign: bytes 00 80 give -32768,
    // which is -1. 8-bit samples are unsigned around 128.
    double sum = 0;
    for (int c = 0; c < nChannels; ++c)
        sum += b16 ? static_cast<std::int16_t>(p[2 * c] | p[2 * c + 1] << 8) / 32768.0
                   : (p[c] - 128) / 128.0;
    return static_cast<float>(sum / nChannels);
}

} // namespace

bool CEngineFormatConverter::Start(int nRate, int nChannels, int nBitsPerSample,
                                   std::string& strError)
{
    if ((nBitsPerSample != 8 && nBitsPerSample != 16) || nChannels < 1 ||
        nChannels > kMaxWaveChannels || nRate < kMinWaveRate || nRate > kMaxWaveRate)
    {
        strError = "cannot convert " + std::to_string(nChannels) + " channels of " +
                   std::to_string(nBitsPerSample) + " bits at " + std::to_string(nRate) + " Hz";
        return false;
    }
    m_nChannels = nChannels;
    m_b16 = nBitsPerSample == 16;
    m_bResample = nRate != kEngineRate;
    m_input.clear();
    m_nFrames = 0;
    m_nOut = 0;
    if (!m_bResample)
        return true;

    // Output n lies at input position n * m_nP / m_nQ. Dividing by the common factor keeps the
    // table small: twice the engine rate gives 2 and 1, so a single row is enough.
    const std::int64_t nGcd = std::gcd<std::int64_t>(nRate, kEngineRate);
    m_nP = nRate / nGcd;
    m_nQ = kEngineRate / nGcd;
    m_nPhases = m_nQ <= kMaxExactPhases ? static_cast<int>(m_nQ) : kMaxExactPhases;
    // Cut-off in cycles per input sample; the Blackman window's transition is about as wide.
    const double dCutoff = std::min(kCutoffHz, 0.45 * nRate) / nRate;
    // For 44100 Hz the cut-off is 5000 / 44100 = 0.1134, and 2.75 / 0.1134 rounds up to 25.
    m_nHalfWidth = static_cast<int>(std::ceil(2.75 / dCutoff));
    // Rounded up to a multiple of 8 for the inner loop of Resample: a half width of 25 gives 56
    // taps, of which the last 6 stay 0.
    m_nTaps = (2 * m_nHalfWidth + 7) / 8 * 8;
    m_coeffs.assign(static_cast<std::size_t>(m_nPhases) * m_nTaps, 0.0f);
    for (int nPhase = 0; nPhase < m_nPhases; ++nPhase)
    {
        const double dFraction = static_cast<double>(nPhase) / m_nPhases;
        float* pRow = m_coeffs.data() + static_cast<std::size_t>(nPhase) * m_nTaps;
        double dSum = 0;
        std::vector<double> row(static_cast<std::size_t>(2 * m_nHalfWidth));
        for (int k = 0; k < 2 * m_nHalfWidth; ++k)
        {
            // Entry k belongs to input frame i - m_nHalfWidth + 1 + k, the same start that
            // Resample uses for nFirst; the two must agree.
            const double u = k + 1 - m_nHalfWidth - dFraction; // distance from the position
            const double t = u / m_nHalfWidth;
            const double x = 2 * dCutoff * u;
            // The limit at 0 is 1, set by hand to avoid dividing 0 by 0.
            const double dSinc =
                x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double dWindow = std::abs(t) >= 1 ? 0
                                                    : 0.42 + 0.5 * std::cos(std::numbers::pi * t) +
                                                          0.08 * std::cos(2 * std::numbers::pi * t);
            row[static_cast<std::size_t>(k)] = dSinc * dWindow;
            dSum += row[static_cast<std::size_t>(k)];
        }
        for (int k = 0; k < 2 * m_nHalfWidth; ++k)
            pRow[k] = static_cast<float>(row[static_cast<std::size_t>(k)] / dSum); // unit gain
    }
    // The sound is silent before its start.
    m_nBase = -m_nHalfWidth;
    // The first output reads from frame 1 - m_nHalfWidth on, which these zeros cover.
    m_input.assign(static_cast<std::size_t>(m_nHalfWidth), 0.0f);
    return true;
}

void CEngineFormatConverter::Push(const std::uint8_t* pFrames, std::size_t nFrames,
                                  std::vector<std::uint8_t>& out)
{
    const std::size_t nFrameSize = static_cast<std::size_t>(m_nChannels) * (m_b16 ? 2 : 1);
    m_nFrames += static_cast<std::int64_t>(nFrames);
    if (!m_bResample)
    {
        // 8-bit mono at the engine rate is already the output format and is copied unchanged.
        if (!m_b16 && m_nChannels == 1)
            out.insert(out.end(), pFrames, pFrames + nFrames);
        else
            for (std::size_t i = 0; i < nFrames; ++i)
                out.push_back(ToByte(MonoSample(pFrames + i * nFrameSize, m_nChannels, m_b16)));
        return;
    }
    const std::size_t nOld = m_input.size();
    m_input.resize(nOld + nFrames);
    // Taken after the resize, which may move the buffer.
    float* pIn = m_input.data() + nOld;
    if (m_b16 && m_nChannels == 2)
    {
        for (std::size_t i = 0; i < nFrames; ++i)
        {
            const std::uint8_t* p = pFrames + 4 * i;
            const int nLeft = static_cast<std::int16_t>(p[0] | p[1] << 8);
            const int nRight = static_cast<std::int16_t>(p[2] | p[3] << 8);
            // Average and scaling in one step: 16384 and 0 give 16384 / 65536 = 0.25.
            pIn[i] = static_cast<float>(nLeft + nRight) * (1.0f / 65536);
        }
    }
    else if (m_b16 && m_nChannels == 1)
    {
        for (std::size_t i = 0; i < nFrames; ++i)
            pIn[i] = static_cast<float>(
                         static_cast<std::int16_t>(pFrames[2 * i] | pFrames[2 * i + 1] << 8)) *
                     (1.0f / 32768);
    }
    else
    {
        for (std::size_t i = 0; i < nFrames; ++i)
            pIn[i] = MonoSample(pFrames + i * nFrameSize, m_nChannels, m_b16);
    }
    Resample(false, out);
}

void CEngineFormatConverter::Finish(std::vector<std::uint8_t>& out)
{
    if (!m_bResample)
        return;
    // The last outputs need a full window too; m_nTaps zeros are enough for each position before
    // the end of the input.
    m_input.resize(m_input.size() + static_cast<std::size_t>(m_nTaps), 0.0f); // silence after
    Resample(true, out);
}

void CEngineFormatConverter::Resample(bool bFinal, std::vector<std::uint8_t>& out)
{
    const std::int64_t nAvailable = m_nBase + static_cast<std::int64_t>(m_input.size());
    for (;; ++m_nOut)
    {
        // Computed afresh from whole numbers for each output, so no rounding error builds up. With
        // m_nP 3 and m_nQ 2, output 1 is at 3 / 2: frame 1, phase 1, halfway to frame 2.
        const std::int64_t nAt = m_nOut * m_nP; // position times m_nQ
        if (bFinal && nAt >= m_nFrames * m_nQ)
            break; // past the end of the input
        std::int64_t i = nAt / m_nQ;
        std::int64_t nPhase = nAt % m_nQ;
        if (m_nPhases != m_nQ)
        {
            // Rounds to the nearest row, which may be the start of the next frame: with m_nQ 2048
            // a remainder of 2047 gives 1024, so phase 0 of frame i + 1.
            nPhase = (nPhase * m_nPhases + m_nQ / 2) / m_nQ;
            if (nPhase == m_nPhases)
            {
                nPhase = 0;
                ++i;
            }
        }
        const std::int64_t nFirst = i - m_nHalfWidth + 1;
        // The window reaches past the input so far. m_nOut stays as it is, and the next call
        // resumes with this output.
        if (nFirst + m_nTaps > nAvailable)
            break;
        const float* x = m_input.data() + (nFirst - m_nBase);
        const float* c = m_coeffs.data() + static_cast<std::size_t>(nPhase) * m_nTaps;
        // Eight separate sums can be computed side by side without reordering float additions.
        float acc[8] = {};
        for (int k = 0; k < m_nTaps; k += 8)
            for (int j = 0; j < 8; ++j)
                acc[j] += x[k + j] * c[k + j];
        out.push_back(ToByte(((acc[0] + acc[4]) + (acc[1] + acc[5])) +
                             ((acc[2] + acc[6]) + (acc[3] + acc[7]))));
    }
    // Keep only what later outputs read.
    const std::int64_t nKeepFrom = m_nOut * m_nP / m_nQ - m_nHalfWidth;
    if (nKeepFrom > m_nBase)
    {
        // The next output may lie beyond everything buffered, so no more is dropped than there is,
        // and m_nBase moves by exactly that number.
        const auto nDrop = static_cast<std::size_t>(
            std::min<std::int64_t>(nKeepFrom - m_nBase, static_cast<std::int64_t>(m_input.size())));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(nDrop));
        m_nBase += static_cast<std::int64_t>(nDrop);
    }
}

} // namespace zephra
