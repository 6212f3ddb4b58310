/*
 * Compares CArchiveWriter's output with bytes written out by hand and reads the same bytes back
 * with CArchiveReader. The fixed bytes matter because a round trip alone would also pass if both
 * sides shared the same mistake. Malformed input must make the reader fail and clear the output
 * value.
 */
#include "CArchiveReader.h"
#include "CArchiveWriter.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

TEST(ArchiveTest, StringLengthPrefixes)
{
    struct SRow
    {
        std::size_t nLength;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte. From 255 on, 0xFF announces a 16-bit length, low byte
    // first: 300 is 0x012C, so FF 2C 01. From 0xFFFE on, three 0xFF bytes announce a 32-bit
    // length: 70000 is 0x00011170, so 70 11 01 00.
    const SRow rows[] = {
        {0, {0x00}},
        {10, {0x0A}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.nLength);
        const std::string strText(row.nLength, 'a');
        CArchiveWriter ar;
        ar.WriteString(strText);
        const Bytes& bytes = ar.Bytes();
        ASSERT_EQ(bytes.size(), row.prefix.size() + row.nLength);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(row.prefix.size())),
                  row.prefix);

        CArchiveReader in(bytes.data(), bytes.size());
        std::string strRead;
        ASSERT_TRUE(in.ReadString(strRead));
        EXPECT_EQ(strRead, strText);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(ArchiveTest, ReadsFailPastTheEndAndStayFailed)
{
    struct SRow
    {
        const char* pszName;
        Bytes bytes;
    };
    const SRow rows[] = {
        {"empty", {}},
        {"length without text", {0x05, 'a', 'b'}},
        {"cut 16-bit length", {0xFF, 0x2C}},
        {"cut 32-bit length", {0xFF, 0xFF, 0xFF, 0x10}},
        {"32-bit length beyond the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        CArchiveReader in(row.bytes.data(), row.bytes.size());
        // Starts with a value, as n does below, so the test sees that a failed read clears it.
        std::string strText = "old";
        EXPECT_FALSE(in.ReadString(strText));
        EXPECT_EQ(strText, "");
        EXPECT_TRUE(in.Failed());
        std::int32_t n = 7;
        EXPECT_FALSE(in.ReadInt32(n));
        EXPECT_EQ(n, 0);
    }

    // The count is a signed 32-bit number, and these four bytes are -1.
    const Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    CArchiveReader in(negative.data(), negative.size());
    std::string strText;
    EXPECT_FALSE(in.ReadCountedString(strText)) << "a negative count";
}

TEST(ArchiveTest, IntegersAndDoublesAreLittleEndian)
{
    CArchiveWriter ar;
    ar.WriteInt32(-2);
    ar.WriteUInt32(0x01020304);
    ar.WriteDouble(1.5);
    ar.WriteCountedString("ab");
    // -2 is 0xFFFFFFFE and 1.5 is 0x3FF8000000000000, both stored from the low end. The counted
    // string has a four-byte count even for two characters.
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0, 0,   0,
                            0,    0,    0,    0xF8, 0x3F, 2,    0,    0,    0, 'a', 'b'};
    EXPECT_EQ(ar.Bytes(), expected);

    CArchiveReader in(expected.data(), expected.size());
    std::int32_t n = 0;
    std::uint32_t u = 0;
    double d = 0;
    std::string str;
    EXPECT_TRUE(in.ReadInt32(n) && in.ReadUInt32(u) && in.ReadDouble(d) &&
                in.ReadCountedString(str));
    EXPECT_EQ(n, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(str, "ab");
}
