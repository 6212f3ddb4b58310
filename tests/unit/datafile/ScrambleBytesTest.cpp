#include "ScrambleBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Reference vectors worked out from the state rule; bytes of 0x80 and above exercise the sign
// extension of the scrambled byte.
TEST(ScrambleBytes, MatchesReferenceVectorsForBothSeeds)
{
    const Bytes input = {0x00, 0x00, 0x00, 0x7F, 0x80, 0xFF, 0x41, 0x42};
    struct SCase
    {
        std::uint16_t wSeed;
        Bytes expected;
    };
    const SCase cases[] = {
        {ScrambleConstants::kDatafileSeed, {0xA5, 0x67, 0xB6, 0xAB, 0x43, 0xDE, 0x98, 0xE4}},
        {ScrambleConstants::kUserFileSeed, {0x5A, 0xFA, 0xD1, 0xE1, 0x9F, 0x68, 0x65, 0x85}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.wSeed);
        Bytes bytes = input;
        ScrambleBytes(bytes.data(), bytes.size(), c.wSeed);
        EXPECT_EQ(c.expected, bytes);
        UnscrambleBytes(bytes.data(), bytes.size(), c.wSeed);
        EXPECT_EQ(input, bytes);
    }
}

TEST(ScrambleBytes, RoundTripsAnyBufferAndRestartsFromTheSeedEachCall)
{
    std::mt19937 random(7);
    Bytes original(4096);
    for (auto& b : original)
        b = static_cast<std::uint8_t>(random());

    Bytes whole = original;
    ScrambleBytes(whole.data(), whole.size(), ScrambleConstants::kDatafileSeed);
    EXPECT_NE(original, whole);

    // The second half scrambled on its own starts from the seed again, so it differs from the
    // second half of the one-stream result.
    Bytes half(original.begin() + 2048, original.end());
    ScrambleBytes(half.data(), half.size(), ScrambleConstants::kDatafileSeed);
    EXPECT_FALSE(std::equal(half.begin(), half.end(), whole.begin() + 2048));

    UnscrambleBytes(whole.data(), whole.size(), ScrambleConstants::kDatafileSeed);
    EXPECT_EQ(original, whole);

    Bytes empty;
    ScrambleBytes(empty.data(), 0, ScrambleConstants::kDatafileSeed);
    EXPECT_TRUE(empty.empty());
}

} // namespace
