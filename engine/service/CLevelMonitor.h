#pragma once

#include "IRecordingVolume.h"

#include <cstdint>
#include <functional>

// Measures the peak level of every captured buffer in dB below full scale and, while automatic
// adjustment is on, nudges the selected recording line's volume after every few buffers so that
// the average peak stays between the low and the high limit. All calls come from the engine's
// user-interface thread.
class CLevelMonitor
{
public:
    static constexpr int kBufferLength = 256;
    static constexpr int kDefaultAdjustInterval = 7;
    // The interval is kept below half of kAccumulatorLimit, so halving never stops adjustments.
    static constexpr int kMaxAdjustInterval = 32767;
    // The buffer count at which both accumulators are halved (see OnBuffer).
    static constexpr int kAccumulatorLimit = 65536;

    static constexpr unsigned int kVolumeFloorAtStart = 30000;
    static constexpr unsigned int kSilenceTarget = 6000;
    static constexpr unsigned int kSilenceStep = 100;
    static constexpr unsigned int kSmallStep = 150;
    static constexpr unsigned int kMediumStep = 600;
    static constexpr unsigned int kLargeStep = 2000;
    static constexpr unsigned int kLowestVolume = 16;
    static constexpr unsigned int kHighestVolume = 65535;

    // fnAutoAdjust reads the application's automatic-adjustment flag on every buffer;
    // nAdjustInterval is the setting "AdjustInterval" (kept within 1 ... kMaxAdjustInterval).
    // Raises the selected line's volume to 30000 when it is below.
    CLevelMonitor(int nLowDb, int nHighDb, IRecordingVolume& volume,
                  std::function<bool()> fnAutoAdjust, int nAdjustInterval = kDefaultAdjustInterval);

    // bytes: 256 unsigned samples centred on 128.
    void OnBuffer(const std::uint8_t* pBytes);
    void SetLimits(int nLowDb, int nHighDb);
    // The level of the latest buffer, -42 ... 0 dB.
    int GetLevel() const { return m_nLevel; }

    // For the settings sheet and tests.
    int GetDecibels(int nPeak) const { return m_nDbTable[nPeak]; }
    int GetMidpoint() const { return m_nMidDb; }
    int GetAdjustInterval() const { return m_nAdjustInterval; }
    int GetPeakSum() const { return m_nPeakSum; }
    int GetBufferCount() const { return m_nBufferCount; }

    // The peak of a buffer: the greatest |byte - 128|, 0 ... 127; a byte of 0 counts as nothing.
    static int Peak(const std::uint8_t* pBytes);

private:
    void Adjust();

    int m_nDbTable[130];
    int m_nLowDb;
    int m_nHighDb;
    int m_nMidDb;
    int m_nPeakSum = 0;
    int m_nBufferCount = 0;
    int m_nLevel = 0;
    int m_nAdjustInterval;
    unsigned int m_nVolume = 0;

    IRecordingVolume& m_volume;
    std::function<bool()> m_fnAutoAdjust;
};
