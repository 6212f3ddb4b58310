/*
 * Checks the writer in its two stages: BuildImage turns entries into a flat table image, and
 * Compose compresses and scrambles that image behind a version word. The first test compares the
 * image with bytes written by hand; the second undoes each layer of the file in reverse order and
 * has to arrive at the same image.
 */
#include "CDatafileWriter.h"
#include "DatafileTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

using datafiletest::Bytes;

namespace
{

TEST(DatafileWriter, ImageIsByteExact)
{
    // The values make mistakes visible: 0x01020304 has four different bytes and shows the byte
    // order, the negative numbers show the sign, and the empty text shows that its length is still
    // written.
    const CUrlEntry entry{.m_strCode = "12",
                          .m_strTarget = "ab",
                          .m_strTitle = "T",
                          .m_strExtra = {},
                          .m_nKind = 5,
                          .m_nLow = -1,
                          .m_nHigh = 0x01020304,
                          .m_nGender = 1,
                          .m_bFlag = true,
                          .m_nValue = -2};
    const Bytes expected = {
        0x01, 0x00, 0x00, 0x00,           // header word
        0x01, 0x00, 0x00, 0x00,           // one entry
        0x02, 0x00, 0x00, 0x00, '1', '2', // code
        0x02, 0x00, 0x00, 0x00, 'a', 'b', // target
        0x01, 0x00, 0x00, 0x00, 'T',      // title
        0x00, 0x00, 0x00, 0x00,           // extra, empty
        0x05, 0x00, 0x00, 0x00,           // kind
        0xFF, 0xFF, 0xFF, 0xFF,           // low -1
        0x04, 0x03, 0x02, 0x01,           // high
        0x01, 0x00, 0x00, 0x00,           // gender
        0x01, 0x00, 0x00, 0x00,           // flag
        0xFE, 0xFF, 0xFF, 0xFF,           // value -2
    };
    EXPECT_EQ(expected, CDatafileWriter::BuildImage({entry}));
    // The second argument is the header word, which is 1 when left out. With no entries the image
    // is just that word and a count of 0.
    EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
              CDatafileWriter::BuildImage({}, 0));
}

TEST(DatafileWriter, FileIsVersionWordThenScrambledZlibStream)
{
    const Bytes image = CDatafileWriter::BuildImage({CUrlEntry{}});
    for (std::uint32_t nVersion : {0x00020001u, 0x00020000u})
    {
        SCOPED_TRACE(nVersion);
        Bytes file;
        std::string strError;
        ASSERT_TRUE(CDatafileWriter::Compose(image, nVersion, file, strError)) << strError;
        // Four version bytes and two of the zlib header must be there before the body is indexed
        // below.
        ASSERT_GT(file.size(), 6u);
        EXPECT_EQ((Bytes{static_cast<std::uint8_t>(nVersion & 0xFF), 0x00, 0x02, 0x00}),
                  Bytes(file.begin(), file.begin() + 4));

        Bytes body(file.begin() + 4, file.end());
        // The version word isn't scrambled, so the body has to start behind it; with another
        // offset or seed the bytes wouldn't come back.
        UnscrambleBytes(body.data(), body.size(), ScrambleConstants::kDatafileSeed);
        EXPECT_EQ(0x78, body[0]); // zlib header: deflate, 32 KiB window
        // zlib chooses the second byte so that both, read as one big-endian number, divide by 31:
        // 0x789C is 30876 = 31 * 996.
        EXPECT_EQ(0, ((body[0] << 8) | body[1]) % 31);
        // The 16 spare bytes let a slightly longer result unpack, so that it shows up as a
        // difference in the comparison.
        Bytes inflated(image.size() + 16);
        uLongf nSize = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(Z_OK, uncompress(inflated.data(), &nSize, body.data(),
                                   static_cast<uLong>(body.size())));
        inflated.resize(nSize);
        EXPECT_EQ(image, inflated);
    }
}

} // namespace
