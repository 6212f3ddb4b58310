/*
 * Scrambles and unscrambles a buffer in place; both directions feed the scrambled byte to
 * NextState, so equal seeds run through equal states and one undoes the other.
 */
#include "ScrambleBytes.h"

namespace
{

std::uint16_t NextState(std::uint16_t wState, std::uint8_t byScrambled)
{
    // Sign extension turns 0x80 into 0xFF80. The sum is cut to 16 bits before the multiplication,
    // which keeps the product within int.
    const auto wByte = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(static_cast<std::int8_t>(byScrambled)));
    return static_cast<std::uint16_t>(ScrambleConstants::kAddend -
                                      static_cast<std::uint16_t>(wState + wByte) *
                                          ScrambleConstants::kMultiplier);
}

} // namespace

void ScrambleBytes(std::uint8_t* pBytes, std::size_t nLength, std::uint16_t wSeed)
{
    std::uint16_t wState = wSeed;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        const auto byOut = static_cast<std::uint8_t>(pBytes[i] ^ (wState >> 8));
        pBytes[i] = byOut;
        wState = NextState(wState, byOut);
    }
}

void UnscrambleBytes(std::uint8_t* pBytes, std::size_t nLength, std::uint16_t wSeed)
{
    std::uint16_t wState = wSeed;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        // Kept before it is overwritten, because the next state needs the scrambled byte.
        const std::uint8_t byIn = pBytes[i];
        pBytes[i] = static_cast<std::uint8_t>(byIn ^ (wState >> 8));
        wState = NextState(wState, byIn);
    }
}
