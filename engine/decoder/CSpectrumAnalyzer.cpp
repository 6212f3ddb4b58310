#include "CSpectrumAnalyzer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

const double CSpectrumAnalyzer::kTwoPi = 2 * 3.14159265359;

CSpectrumAnalyzer::CSpectrumAnalyzer(int nSize, int nBits, int nFirstBin, int nLastBin)
    : m_pnBitReverse(new int[nSize]), m_pnTwiddleReal(new int[nSize]),
      m_pnTwiddleImag(new int[nSize]), m_pnMagnitude(new int[nSize]()), m_nSize(nSize),
      m_nFirstBin(nFirstBin), m_nLastBin(nLastBin), m_nBits(nBits)
{
    assert(nSize > 0 && nSize <= kMaxSize && (1 << nBits) == nSize);
    assert(nFirstBin >= 0 && nFirstBin <= nLastBin && nLastBin < nSize);

    for (int i = 0; i < nSize; ++i)
    {
        int r = 0;
        int k = i;
        int h = nSize;
        for (int j = 0; j < nBits; ++j)
        {
            h /= 2;
            if (k >= h)
            {
                r += 1 << j;
                k -= h;
            }
        }
        m_pnBitReverse[i] = r;

        const double angle = (1.0 / nSize * kTwoPi) * i;
        m_pnTwiddleReal[i] = static_cast<int>(std::cos(angle) * 65536) >> 5;
        m_pnTwiddleImag[i] = static_cast<int>(std::sin(angle) * -65536) >> 5;
    }

    // The groups of each stage whose block holds an output of the band.
    m_stageGroups.resize(nBits);
    for (int stage = 0, block = nSize; stage < nBits; ++stage, block /= 2)
    {
        for (int k = nFirstBin; k <= nLastBin; ++k)
        {
            const int g = m_pnBitReverse[k] / block;
            auto& groups = m_stageGroups[stage];
            if (std::find(groups.begin(), groups.end(), g) == groups.end())
                groups.push_back(g);
        }
        std::sort(m_stageGroups[stage].begin(), m_stageGroups[stage].end());
    }
}

CSpectrumAnalyzer::~CSpectrumAnalyzer() = default;

namespace
{

// The butterflies of one block: rj/ij the first half, rp/ip the second, `half` elements each.
inline void Butterflies(int* __restrict rj, int* __restrict ij, int* __restrict rp,
                        int* __restrict ip, int half, int wr, int wi)
{
    for (int j = 0; j < half; ++j)
    {
        const int a = rp[j] >> 5;
        const int b = ip[j] >> 5;
        const int tr = (a * wr - b * wi) >> 6;
        const int ti = (a * wi + b * wr) >> 6;
        rp[j] = rj[j] - tr;
        rj[j] = rj[j] + tr;
        ip[j] = ij[j] - ti;
        ij[j] = ij[j] + ti;
    }
}

} // namespace

void CSpectrumAnalyzer::Transform(const std::uint8_t* pSamples)
{
    int re[kMaxSize];
    int im[kMaxSize];
    const int n = m_nSize;

    for (int i = 0; i < n; ++i)
        re[i] = static_cast<int>(static_cast<std::int8_t>(pSamples[i])) * 256;

    // First stage: one block, and the imaginary parts are still all zero.
    {
        const int half = n / 2;
        const int wr = m_pnTwiddleReal[m_pnBitReverse[0]];
        const int wi = m_pnTwiddleImag[m_pnBitReverse[0]];
        for (int j = 0; j < half; ++j)
        {
            const int a = re[j + half] >> 5;
            const int tr = (a * wr) >> 6;
            const int ti = (a * wi) >> 6;
            re[j + half] = re[j] - tr;
            re[j] = re[j] + tr;
            im[j + half] = -ti;
            im[j] = ti;
        }
    }

    // Each block only mixes values within itself, so blocks that hold none of the band's
    // outputs are skipped (the last stages touch about a quarter of their blocks).
    int half = n / 4;
    for (int stage = 1; stage < m_nBits; ++stage, half /= 2)
    {
        for (int g : m_stageGroups[stage])
        {
            const int start = g * 2 * half;
            const int t = m_pnBitReverse[start / half];
            Butterflies(re + start, im + start, re + start + half, im + start + half, half,
                        m_pnTwiddleReal[t], m_pnTwiddleImag[t]);
        }
    }

    for (int k = m_nFirstBin; k <= m_nLastBin; ++k)
    {
        const int r = m_pnBitReverse[k];
        const std::int64_t x = re[r] >> 8;
        const std::int64_t y = im[r] >> 8;
        // The sum of squares is formed in 64 bits: for in-band bins it always fits in 32, but
        // rounding in the butterflies must not be able to push it over.
        m_pnMagnitude[k] = static_cast<int>(std::sqrt(static_cast<double>(x * x + y * y))) * 256;
    }
}
