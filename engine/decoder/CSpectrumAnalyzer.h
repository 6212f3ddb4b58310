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

// Fixed-point radix-2 FFT over 8-bit samples, giving integer magnitudes for a band of bins.
//
// The decoder uses (256, 8, 15, 47). Each sample byte is taken as a signed 8-bit value times
// 256; the sound is unsigned around 128 and is not re-centred first, so its offset dominates
// and a tone shows at its bin at nearly the same height whatever its level. magnitude[k] holds
// about 256 * |X(k)| of those signed values, rounded down to a multiple of 256, and only the
// band's entries are written. The work arrays are on the stack: a call allocates nothing.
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
