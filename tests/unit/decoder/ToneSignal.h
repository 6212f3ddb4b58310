#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Test sound: sums of sines exactly on analyser bins, as unsigned 8-bit samples around 128.
namespace tonesignal
{

struct STone
{
    int nBin;
    double dAmplitude;
};

// Samples [first, first + count) of a continuous signal, so consecutive calls join seamlessly.
inline std::vector<std::uint8_t> Unsigned(const std::vector<STone>& tones, long first, int count,
                                          int centre = 128)
{
    std::vector<std::uint8_t> out(count);
    for (int i = 0; i < count; ++i)
    {
        double v = centre;
        for (const STone& t : tones)
            v += t.dAmplitude * std::sin(2 * M_PI * t.nBin * double(first + i) / 256.0);
        long s = std::lround(v);
        out[i] = static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    return out;
}

// Signed samples (two's complement bytes), centred on 0.
inline std::vector<std::uint8_t> Signed(const std::vector<STone>& tones, int count = 256)
{
    std::vector<std::uint8_t> out(count);
    for (int i = 0; i < count; ++i)
    {
        double v = 0;
        for (const STone& t : tones)
            v += t.dAmplitude * std::sin(2 * M_PI * t.nBin * i / 256.0);
        out[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v)));
    }
    return out;
}

} // namespace tonesignal
