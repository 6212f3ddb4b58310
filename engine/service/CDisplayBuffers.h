#pragma once

#include <atomic>
#include <cstdint>

// The diagnostic copies that the settings pages read: created with the program, written by the
// capture code on every buffer.
class CDisplayBuffers
{
public:
    static constexpr int kDisplayLength = 256;

    std::uint8_t m_abRaw[kDisplayLength] = {}; // the latest buffer after DC correction
    int m_anSpectrum[kDisplayLength] = {};     // the decoder's spectrum (bins 15 ... 46)
    std::atomic<int> m_nDcOffset{0};
    std::atomic<int> m_nSpeedIndex{0};
    int m_nCopyFlag = 0; // 1 while the frequency page is shown
};

// The program's one set.
CDisplayBuffers& DisplayBuffers();
