#include "CSpectrumAnalyzer.h"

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
}

CSpectrumAnalyzer::~CSpectrumAnalyzer() = default;

void CSpectrumAnalyzer::Transform(const std::uint8_t* pSamples)
{
    int re[kMaxSize];
    int im[kMaxSize];
    const int n = m_nSize;

    for (int i = 0; i < n; ++i)
    {
        re[i] = static_cast<int>(static_cast<std::int8_t>(pSamples[i])) * 256;
        im[i] = 0;
    }

    int half = n / 2;
    int groups = 1;
    for (int stage = 0; stage < m_nBits; ++stage)
    {
        for (int g = 0; g < groups; ++g)
        {
            const int start = g * 2 * half;
            const int t = m_pnBitReverse[start / half];
            const int wr = m_pnTwiddleReal[t];
            const int wi = m_pnTwiddleImag[t];
            for (int j = start; j < start + half; ++j)
            {
                const int p = j + half;
                const int a = re[p] >> 5;
                const int b = im[p] >> 5;
                const int tr = (a * wr - b * wi) >> 6;
                const int ti = (a * wi + b * wr) >> 6;
                re[p] = re[j] - tr;
                re[j] = re[j] + tr;
                im[p] = im[j] - ti;
                im[j] = im[j] + ti;
            }
        }
        half /= 2;
        groups *= 2;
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
