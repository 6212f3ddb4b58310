#pragma once

// What the decoder's measuring programs make their test sound from.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zephra::bench
{

// A random code of nMinLength to 12 digits; after the first, a digit repeats its neighbour one
// time in nRepeatOneIn (the runs a decoder must keep apart).
inline std::string RandomCode(std::mt19937_64& gen, int nMinLength, int nRepeatOneIn)
{
    std::uniform_int_distribution<int> length(nMinLength, 12), digit(0, 9),
        coin(0, nRepeatOneIn - 1);
    std::string code;
    const int n = length(gen);
    for (int i = 0; i < n; ++i)
        code.push_back(!code.empty() && coin(gen) == 0 ? code.back()
                                                       : static_cast<char>('0' + digit(gen)));
    return code;
}

// Scales the sound down so that its peak stays at dPeakDb below full scale; quieter sound is
// left as it is.
inline void FitBelowFullScale(std::vector<float>& sound, double dPeakDb)
{
    float fPeak = 0;
    for (float v : sound)
        fPeak = std::max(fPeak, std::abs(v));
    const auto fLimit = static_cast<float>(std::pow(10.0, -dPeakDb / 20));
    if (fPeak > fLimit)
        for (float& v : sound)
            v *= fLimit / fPeak;
}

} // namespace zephra::bench
