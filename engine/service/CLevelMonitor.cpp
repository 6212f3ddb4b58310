#include "CLevelMonitor.h"

#include <algorithm>
#include <cmath>

CLevelMonitor::CLevelMonitor(int nLowDb, int nHighDb, IRecordingVolume& volume,
                             std::function<bool()> fnAutoAdjust, int nAdjustInterval)
    : m_nLowDb(nLowDb), m_nHighDb(nHighDb), m_nMidDb(nLowDb + (nHighDb - nLowDb) / 2),
      m_nAdjustInterval(std::clamp(nAdjustInterval, 1, kMaxAdjustInterval)), m_volume(volume),
      m_fnAutoAdjust(std::move(fnAutoAdjust))
{
    // 20 log10(i / 128) in single precision, halves rounded up.
    m_nDbTable[0] = 0;
    for (int i = 1; i < 130; ++i)
    {
        const float fRatio = static_cast<float>(i) / 128.0f;
        const float fDb = static_cast<float>(20.0 * std::log10(static_cast<double>(fRatio)));
        const float fFloor = std::floor(fDb);
        m_nDbTable[i] = static_cast<int>(fFloor) + (fDb - fFloor >= 0.5f ? 1 : 0);
    }

    const int nSlot = m_volume.GetSelectedIndex();
    if (m_volume.GetVolume(nSlot) < kVolumeFloorAtStart)
        m_volume.SetVolume(nSlot, kVolumeFloorAtStart);
}

void CLevelMonitor::SetLimits(int nLowDb, int nHighDb)
{
    m_nLowDb = nLowDb;
    m_nHighDb = nHighDb;
    m_nMidDb = nLowDb + (nHighDb - nLowDb) / 2;
}

int CLevelMonitor::Peak(const std::uint8_t* pBytes)
{
    // The largest |byte - 128|, leaving out the byte 0 (the sample -128). In bytes, without
    // branches, so the compiler does 16 or 32 samples an instruction: above the middle b - 128,
    // below it 127 - (b - 1), which for b = 0 wraps to 127 - 255 and saturates to 0.
    std::uint8_t nPeak = 0;
    for (int i = 0; i < kBufferLength; ++i)
    {
        const std::uint8_t b = pBytes[i];
        const auto nBelow = static_cast<std::uint8_t>(b - 1);
        const std::uint8_t nUp = b > 128 ? static_cast<std::uint8_t>(b - 128) : std::uint8_t{0};
        const std::uint8_t nDown =
            nBelow < 127 ? static_cast<std::uint8_t>(127 - nBelow) : std::uint8_t{0};
        nPeak = std::max(nPeak, std::max(nUp, nDown));
    }
    return nPeak;
}

void CLevelMonitor::OnBuffer(const std::uint8_t* pBytes)
{
    const int nPeak = Peak(pBytes);
    m_nPeakSum += nPeak;
    ++m_nBufferCount;
    m_nLevel = m_nDbTable[nPeak > 0 ? nPeak : 1];

    // While adjustment is off (or the line stays silent) the accumulators would grow for ever;
    // halving both keeps them small and their average, and a non-zero sum stays non-zero.
    if (m_nBufferCount >= kAccumulatorLimit)
    {
        m_nPeakSum = (m_nPeakSum + 1) / 2;
        m_nBufferCount /= 2;
    }

    if (m_nBufferCount <= m_nAdjustInterval || !m_fnAutoAdjust || !m_fnAutoAdjust())
        return;
    Adjust();
}

void CLevelMonitor::Adjust()
{
    if (m_nPeakSum == 0)
    {
        // Silence since the last adjustment: climb towards an audible volume, once per buffer.
        const int nSlot = m_volume.GetSelectedIndex();
        if (nSlot == -1)
            return;
        m_nVolume = m_volume.GetVolume(nSlot);
        if (m_nVolume < kSilenceTarget)
            m_nVolume += kSilenceStep;
        m_volume.SetVolume(nSlot, m_nVolume);
        return;
    }

    const float fAverage = static_cast<float>(m_nPeakSum) / static_cast<float>(m_nBufferCount);
    const int nAverage = std::clamp(static_cast<int>(std::ceil(fAverage)), 1, 129);
    m_nPeakSum = 0;
    m_nBufferCount = 0;
    const int nDb = m_nDbTable[nAverage];
    const int nSlot = m_volume.GetSelectedIndex();
    if (nSlot == -1)
        return;
    m_nVolume = m_volume.GetVolume(nSlot);
    if (nDb < m_nLowDb)
        m_nVolume = std::min(m_nVolume + kSmallStep, kHighestVolume);
    else
    {
        const unsigned int nStep =
            nDb >= m_nHighDb ? kLargeStep : (nDb < m_nMidDb ? kSmallStep : kMediumStep);
        // Lowering never goes below the floor (nor wraps around below zero).
        m_nVolume = m_nVolume < nStep + kLowestVolume ? kLowestVolume : m_nVolume - nStep;
    }
    m_volume.SetVolume(nSlot, m_nVolume);
}
