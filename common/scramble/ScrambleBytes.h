#pragma once

#include <cstddef>
#include <cstdint>

// The byte-stream scrambler of the datafile body and of the user file. Every program and tool
// that reads or writes these files takes its constants from here.
namespace ScrambleConstants
{
inline constexpr std::uint16_t kDatafileSeed = 0xA5C3;
inline constexpr std::uint16_t kUserFileSeed = 0x5A3C;
inline constexpr std::uint16_t kMultiplier = 0x3F1B;
inline constexpr std::uint16_t kAddend = 0x71D5;
} // namespace ScrambleConstants

// Both work in place on one buffer; the state starts at wSeed and runs through the whole buffer.
// Each output byte is the input byte XOR the state's high byte; the state then becomes
// addend - (state + c) * multiplier (mod 65536), c being the scrambled byte sign-extended.
void ScrambleBytes(std::uint8_t* pBytes, std::size_t nLength, std::uint16_t wSeed);
void UnscrambleBytes(std::uint8_t* pBytes, std::size_t nLength, std::uint16_t wSeed);
