#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One block of a butterfly stage: where it starts and its twiddle factor.
struct SButterflyBlock
{
    int nStart;
    int nWr;
    int nWi;
};

// Fixed-point radix-2 FFT over 8-bit samples, producing integer magnitudes for a band of bins.
//
// The decoder builds it as (256, 8, 15, 47). Transform() reads `size` sample bytes as signed
// two's-complement values scaled by 256 (unsigned sound centred on 128 therefore enters as a
// large negative constant plus the signal, which makes the transform act like a hard limiter),
// and writes magnitude[k], about 256 * |X(k)| of the signed sample values cut down to a multiple
// of 256, for k = first bin .. last bin only; the other entries are never written.
// No heap allocation happens per call; the work arrays live on the stack.
class CSpectrumAnalyzer
{
public:
    // The program-wide 2*pi, computed from this literal rather than a library value of pi;
    // the twiddle tables depend on it to the last bit.
    static const double kTwoPi;

    CSpectrumAnalyzer(int nSize, int nBits, int nFirstBin, int nLastBin);
    ~CSpectrumAnalyzer();

    CSpectrumAnalyzer(const CSpectrumAnalyzer&) = delete;
    CSpectrumAnalyzer& operator=(const CSpectrumAnalyzer&) = delete;

    // pSamples points to `size` bytes; they are not changed.
    void Transform(const std::uint8_t* pSamples);

    // Chooses bins of the band for TransformSelected, which computes and writes only their
    // magnitudes (the same values Transform gives them) with the butterflies they need.
    void SelectBins(const int* pnBins, int nCount);
    void TransformSelected(const std::uint8_t* pSamples);

    const int* GetMagnitudes() const { return m_pnMagnitude.get(); }
    const int* GetBitReverseTable() const { return m_pnBitReverse.get(); }
    const int* GetTwiddleRealTable() const { return m_pnTwiddleReal.get(); }
    const int* GetTwiddleImagTable() const { return m_pnTwiddleImag.get(); }

    // Largest size the stack work arrays hold.
    static constexpr int kMaxSize = 1024;

private:
    std::unique_ptr<int[]> m_pnBitReverse;
    std::unique_ptr<int[]> m_pnTwiddleReal;
    std::unique_ptr<int[]> m_pnTwiddleImag;
    std::unique_ptr<int[]> m_pnMagnitude;
    int m_nSize;
    int m_nFirstBin;
    int m_nLastBin;
    int m_nBits;
    // Per butterfly stage, the blocks whose outputs reach the bins wanted, with their twiddles.
    struct SPlan
    {
        std::vector<std::vector<SButterflyBlock>> stages;
        std::vector<const SButterflyBlock*> blocks; // per stage, into stages
        std::vector<std::size_t> counts;
        std::vector<int> bins;
        std::vector<int> positions; // of the bins in the bit-reversed output
    };
    SPlan MakePlan(const std::vector<int>& bins) const;
    void Run(const std::uint8_t* pSamples, const SPlan& plan);

    SPlan m_band;
    SPlan m_selected;
};
