#include "CSpectrumAnalyzer.h"
#include "thread/Sanitizer.h"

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

    std::vector<int> band;
    for (int k = nFirstBin; k <= nLastBin; ++k)
        band.push_back(k);
    // Each plan points into its own blocks: the selection starts as a plan of the band, not a
    // copy that would point into the band's.
    m_band = MakePlan(band);
    m_selected = MakePlan(band);
}

CSpectrumAnalyzer::SPlan CSpectrumAnalyzer::MakePlan(const std::vector<int>& bins) const
{
    // Each block only mixes values within itself: a block whose outputs hold none of the bins
    // wanted is skipped (the last stages of the band touch about a quarter of their blocks).
    SPlan plan;
    plan.bins = bins;
    for (int k : bins)
        plan.positions.push_back(m_pnBitReverse[k]);
    plan.stages.resize(static_cast<std::size_t>(m_nBits));
    for (int stage = 0, block = m_nSize; stage < m_nBits; ++stage, block /= 2)
    {
        std::vector<int> groups;
        for (int k : bins)
        {
            const int g = m_pnBitReverse[k] / block;
            if (std::find(groups.begin(), groups.end(), g) == groups.end())
                groups.push_back(g);
        }
        std::sort(groups.begin(), groups.end());
        const int half = block / 2;
        for (int g : groups)
        {
            const int start = g * 2 * half;
            const int t = m_pnBitReverse[start / half];
            plan.stages[static_cast<std::size_t>(stage)].push_back(
                {start, m_pnTwiddleReal[t], m_pnTwiddleImag[t]});
        }
    }
    for (const auto& stageBlocks : plan.stages)
    {
        plan.blocks.push_back(stageBlocks.data());
        plan.counts.push_back(stageBlocks.size());
    }
    return plan;
}

void CSpectrumAnalyzer::SelectBins(const int* pnBins, int nCount)
{
    std::vector<int> bins;
    for (int i = 0; i < nCount; ++i)
    {
        assert(pnBins[i] >= m_nFirstBin && pnBins[i] <= m_nLastBin);
        bins.push_back(pnBins[i]);
    }
    m_selected = MakePlan(bins);
}

CSpectrumAnalyzer::~CSpectrumAnalyzer() = default;

namespace
{

// The butterflies of one block: rj/ij the first half, rp/ip the second, `half` elements each.
// kHalf > 0 fixes the length at compile time, so that the loop is vectorised without a tail.
template <int kHalf>
inline void Butterflies(int* __restrict rj, int* __restrict ij, int* __restrict rp,
                        int* __restrict ip, int nHalf, int wr, int wi)
{
    const int half = kHalf > 0 ? kHalf : nHalf;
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

template <int kHalf>
inline void Stage(int* re, int* im, const SButterflyBlock* pBlocks, std::size_t nBlocks, int nHalf)
{
    for (std::size_t i = 0; i < nBlocks; ++i)
    {
        const SButterflyBlock& block = pBlocks[i];
        const int half = kHalf > 0 ? kHalf : nHalf;
        Butterflies<kHalf>(re + block.nStart, im + block.nStart, re + block.nStart + half,
                           im + block.nStart + half, nHalf, block.nWr, block.nWi);
    }
}

// The butterflies, from the samples on. Built for several instruction sets and chosen at
// start-up: their 32-bit multiplications vectorise well only from AVX2 on.
// The clones' resolver runs while the program is relocated, before ThreadSanitizer's runtime
// is up: that build takes the plain code.
#if defined(__x86_64__) && !ZEPHRA_THREAD_SANITIZER
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void Butterfly(const std::uint8_t* pSamples, int* __restrict re, int* __restrict im, int nSize,
               int nBits, int wr0, int wi0, const SButterflyBlock* const* ppBlocks,
               const std::size_t* pnBlocks)
{
    for (int i = 0; i < nSize; ++i)
        re[i] = static_cast<int>(static_cast<std::int8_t>(pSamples[i])) * 256;

    // First stage: one block, and every imaginary value is still zero.
    for (int j = 0, h = nSize / 2; j < h; ++j)
    {
        const int a = re[j + h] >> 5;
        const int tr = (a * wr0) >> 6;
        const int ti = (a * wi0) >> 6;
        re[j + h] = re[j] - tr;
        re[j] = re[j] + tr;
        im[j + h] = -ti;
        im[j] = ti;
    }

    int half = nSize / 4;
    for (int stage = 1; stage < nBits; ++stage, half /= 2)
    {
        const SButterflyBlock* pBlocks = ppBlocks[stage];
        const std::size_t nBlocks = pnBlocks[stage];
        if (nSize == 256)
        {
            switch (half)
            {
            case 64:
                Stage<64>(re, im, pBlocks, nBlocks, half);
                continue;
            case 32:
                Stage<32>(re, im, pBlocks, nBlocks, half);
                continue;
            case 16:
                Stage<16>(re, im, pBlocks, nBlocks, half);
                continue;
            case 8:
                Stage<8>(re, im, pBlocks, nBlocks, half);
                continue;
            case 4:
                Stage<4>(re, im, pBlocks, nBlocks, half);
                continue;
            case 2:
                Stage<2>(re, im, pBlocks, nBlocks, half);
                continue;
            case 1:
                Stage<1>(re, im, pBlocks, nBlocks, half);
                continue;
            default:
                break;
            }
        }
        Stage<0>(re, im, pBlocks, nBlocks, half);
    }
}

} // namespace

void CSpectrumAnalyzer::Transform(const std::uint8_t* pSamples)
{
    Run(pSamples, m_band);
}

void CSpectrumAnalyzer::TransformSelected(const std::uint8_t* pSamples)
{
    Run(pSamples, m_selected);
}

void CSpectrumAnalyzer::Run(const std::uint8_t* pSamples, const SPlan& plan)
{
    alignas(64) int re[kMaxSize];
    alignas(64) int im[kMaxSize];
    const int n = m_nSize;

    Butterfly(pSamples, re, im, n, m_nBits, m_pnTwiddleReal[m_pnBitReverse[0]],
              m_pnTwiddleImag[m_pnBitReverse[0]], plan.blocks.data(), plan.counts.data());

    for (std::size_t i = 0; i < plan.bins.size(); ++i)
    {
        const int k = plan.bins[i];
        const int r = plan.positions[i];
        const std::int64_t x = re[r] >> 8;
        const std::int64_t y = im[r] >> 8;
        // The sum of squares is formed in 64 bits: for in-band bins it always fits in 32, but
        // rounding in the butterflies must not be able to push it over.
        m_pnMagnitude[k] = static_cast<int>(std::sqrt(static_cast<double>(x * x + y * y))) * 256;
    }
}
