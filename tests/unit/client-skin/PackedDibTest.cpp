/*
 * Builds bitmaps byte by byte in memory, feeds them to CPackedDib and compares the header values,
 * the colour table and the ARGB pixels that come out. MakeDib produces well-formed input;
 * Truncated and WithField derive damaged variants from it, which have to be refused and leave the
 * object empty. Colour gives the expected value for a palette index, using the same formula by
 * which MakeDib fills the table, so the two must change together. The last test reads the real
 * bitmap files and compares button pictures with the faces they sit on.
 */
#include "CPackedDib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, lowest byte first; higher bits are dropped.
void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lowest byte first as well. Negative sizes arrive here already converted to unsigned, so their
// two's complement pattern is what gets stored.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A packed bitmap with an information header (or a core header), nColours colour entries
// (colour i = (i, 2i, 3i)) and rows of the given bytes, padded to 4 bytes.
Bytes MakeDib(bool bCore, int nBits, int nWidth, int nHeight, std::uint32_t nClrUsed,
              std::uint32_t nColours, const std::vector<Bytes>& rows)
{
    Bytes b;
    // The core header is 12 bytes long and holds width and height in 16 bits each. It has no field
    // for the number of colours, so nClrUsed has no effect in this branch.
    if (bCore)
    {
        Put32(b, 12);
        Put16(b, static_cast<std::uint32_t>(nWidth));
        Put16(b, static_cast<std::uint32_t>(nHeight));
        Put16(b, 1);
        Put16(b, static_cast<std::uint32_t>(nBits));
    }
    else
    {
        Put32(b, 40);
        Put32(b, static_cast<std::uint32_t>(nWidth));
        Put32(b, static_cast<std::uint32_t>(nHeight));
        Put16(b, 1);
        Put16(b, static_cast<std::uint32_t>(nBits));
        // This word at offset 16 is the compression field, 0 for uncompressed rows; the damage
        // cases overwrite it by that offset.
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, nClrUsed);
        Put32(b, 0);
    }
    for (std::uint32_t i = 0; i < nColours; ++i)
    {
        b.push_back(static_cast<std::uint8_t>(3 * i)); // blue
        b.push_back(static_cast<std::uint8_t>(2 * i)); // green
        b.push_back(static_cast<std::uint8_t>(i));     // red
        // Entries after an information header take four bytes, those after a core header three.
        // Writing the wrong width would shift every later colour and the pixel rows.
        if (!bCore)
            b.push_back(0);
    }
    for (const Bytes& row : rows)
    {
        // The padding goes on a copy, up to the next multiple of four: a row of 3 bytes becomes 4,
        // one of 5 becomes 8, and one of 4 stays as it is.
        Bytes padded = row;
        while (padded.size() % 4 != 0)
            padded.push_back(0);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

// Opaque ARGB for palette entry i. The masks repeat the wrap to one byte that happens when the
// table is written: for i = 255 red is 255, green 510 & 0xFF = 254 and blue 765 & 0xFF = 253.
std::uint32_t Colour(std::uint32_t i)
{
    return 0xFF000000u | (((i)&0xFF) << 16) | (((2 * i) & 0xFF) << 8) | ((3 * i) & 0xFF);
}

} // namespace

// nClrUsed goes into the header, while nExpected serves twice: as the number of colour entries
// written and as the table size the parser has to report.
struct SCountCase
{
    const char* pszName;
    bool bCore;
    int nBits;
    std::uint32_t nClrUsed;
    std::uint32_t nExpected;
};

class PackedDibColourCount : public testing::TestWithParam<SCountCase>
{
};

TEST_P(PackedDibColourCount, FollowsTheHeader)
{
    const SCountCase& c = GetParam();
    // Bytes for a single pixel, rounded up: 1 and 4 bits need 1 byte, 24 bits need 3 and 32 bits
    // need 4.
    const int nRowBytes = (c.nBits + 7) / 8;
    const Bytes dib = MakeDib(c.bCore, c.nBits, 1, 1, c.nClrUsed, c.nExpected,
                              {Bytes(static_cast<std::size_t>(nRowBytes), 0)});
    CPackedDib parsed;
    ASSERT_TRUE(parsed.Parse(dib.data(), dib.size()));
    EXPECT_EQ(parsed.ColourTable().size(), c.nExpected);
    EXPECT_EQ(parsed.HeaderSize(), c.bCore ? 12u : 40u);
}

// A colour count of 0 means a full table at 8 bits or fewer, 2 to the power of the bit count (4
// bits give 16), and no table at 24 or 32 bits. A count other than 0 is taken as given, even at 24
// bits.
INSTANTIATE_TEST_SUITE_P(
    Headers, PackedDibColourCount,
    testing::Values(
        SCountCase{"Info1Bit", false, 1, 0, 2}, SCountCase{"Info4Bit", false, 4, 0, 16},
        SCountCase{"Info8Bit", false, 8, 0, 256}, SCountCase{"Info8BitUsed3", false, 8, 3, 3},
        SCountCase{"Info4BitUsed5", false, 4, 5, 5}, SCountCase{"Info24Bit", false, 24, 0, 0},
        SCountCase{"Info24BitUsed2", false, 24, 2, 2}, SCountCase{"Info32Bit", false, 32, 0, 0},
        SCountCase{"Core1Bit", true, 1, 0, 2}, SCountCase{"Core4Bit", true, 4, 0, 16},
        SCountCase{"Core8Bit", true, 8, 0, 256}, SCountCase{"Core24Bit", true, 24, 0, 0}),
    [](const testing::TestParamInfo<SCountCase>& info) { return info.param.pszName; });

TEST(PackedDib, InformationHeaderPixelsBottomUp)
{
    // 3 x 2 at 8 bits: the first row in the data is the bottom row.
    const Bytes dib = MakeDib(false, 8, 3, 2, 0, 256, {{1, 2, 3}, {4, 5, 255}});
    CPackedDib parsed;
    ASSERT_TRUE(parsed.Parse(dib.data(), dib.size()));
    EXPECT_EQ(parsed.Width(), 3);
    EXPECT_EQ(parsed.Height(), 2);
    EXPECT_EQ(parsed.ColourTable()[7], Colour(7));
    // The output runs from the top row down, so the second row of the data (4, 5, 255) comes
    // first. The padding byte behind each row must not show up as a pixel.
    const std::vector<std::uint32_t> pixels = parsed.ToArgb();
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{Colour(4), Colour(5), Colour(255), Colour(1),
                                                  Colour(2), Colour(3)}));
}

// The high half of a byte is the left pixel: 0x1F gives 1 and 15, and 0x20 gives 2. Its low half
// lies beyond the width of 3 and is ignored.
TEST(PackedDib, CoreHeaderWithThreeByteColoursAndFourBitPixels)
{
    // 3 x 1 at 4 bits: indices 1, 15, 2.
    const Bytes dib = MakeDib(true, 4, 3, 1, 0, 16, {{0x1F, 0x20}});
    CPackedDib parsed;
    ASSERT_TRUE(parsed.Parse(dib.data(), dib.size()));
    EXPECT_EQ(parsed.ColourTable()[15], Colour(15));
    EXPECT_EQ(parsed.ToArgb(), (std::vector<std::uint32_t>{Colour(1), Colour(15), Colour(2)}));
}

// The table has two entries, so index 1 is found, while index 9 yields opaque black instead of a
// read past the table.
TEST(PackedDib, IndexBeyondAShortColourTableIsBlack)
{
    const Bytes dib = MakeDib(false, 8, 2, 1, 2, 2, {{1, 9}});
    CPackedDib parsed;
    ASSERT_TRUE(parsed.Parse(dib.data(), dib.size()));
    EXPECT_EQ(parsed.ToArgb(), (std::vector<std::uint32_t>{Colour(1), 0xFF000000u}));
}

TEST(PackedDib, FileHeaderIsSkipped)
{
    Bytes file = {'B', 'M'};
    // Only the two signature letters of the 14-byte file header are filled in; the rest stays 0,
    // and parsing succeeds without them.
    file.resize(14, 0);
    const Bytes dib = MakeDib(false, 24, 1, 1, 0, 0, {{0x10, 0x20, 0x30}});
    file.insert(file.end(), dib.begin(), dib.end());
    CPackedDib parsed;
    ASSERT_TRUE(parsed.ParseFile(file.data(), file.size()));
    // The pixel bytes are stored blue, green, red: 0x10, 0x20, 0x30 become 0xFF302010.
    EXPECT_EQ(parsed.ToArgb(), (std::vector<std::uint32_t>{0xFF302010u}));
    // The same object is used again on purpose: a refused file must also clear the bitmap parsed
    // before it.
    file[0] = 'X';
    EXPECT_FALSE(parsed.ParseFile(file.data(), file.size()));
    EXPECT_TRUE(parsed.IsEmpty());
}

struct SDamageCase
{
    const char* pszName;
    Bytes dib;
};

class PackedDibDamage : public testing::TestWithParam<SDamageCase>
{
};

TEST_P(PackedDibDamage, GivesAnEmptyBitmap)
{
    const Bytes& dib = GetParam().dib;
    CPackedDib parsed;
    // The bytes are copied so that a read beyond them lands outside the allocation (ASan).
    const Bytes exact(dib.begin(), dib.end());
    EXPECT_FALSE(parsed.Parse(exact.data(), exact.size()));
    EXPECT_TRUE(parsed.IsEmpty());
    EXPECT_TRUE(parsed.ColourTable().empty());
    EXPECT_TRUE(parsed.ToArgb().empty());
}

// nCut must not exceed the size, because the unsigned subtraction would wrap to a huge length.
Bytes Truncated(Bytes b, std::size_t nCut)
{
    b.resize(b.size() - nCut);
    return b;
}

// Overwrites four bytes, lowest first, in a copy, so kGood8 stays intact for the other cases. The
// bytes nOffset to nOffset + 3 must exist.
Bytes WithField(Bytes b, std::size_t nOffset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[nOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

// 40 header bytes, 256 * 4 = 1024 of colours and three rows of 5 padded to 8, 1088 bytes in all.
// The cuts and field offsets of the damage cases depend on this layout.
const Bytes kGood8 =
    MakeDib(false, 8, 5, 3, 0, 256, {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}});

// Cutting 8 * 3 + 20 bytes removes all the pixel rows and the last five colours. Offsets 4, 8 and
// 32 are width, height and colour count; 70000 is above the 65535 that 16 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Damaged, PackedDibDamage,
    testing::Values(SDamageCase{"Empty", {}}, SDamageCase{"ThreeBytes", {40, 0, 0}},
                    SDamageCase{"HeaderOnly", Bytes(kGood8.begin(), kGood8.begin() + 40)},
                    SDamageCase{"ColourTableCut", Truncated(kGood8, 8 * 3 + 20)},
                    SDamageCase{"LastRowShort", Truncated(kGood8, 1)},
                    SDamageCase{"HeaderSizeBeyondData", WithField(kGood8, 0, 5000)},
                    SDamageCase{"UnknownHeaderSize", WithField(kGood8, 0, 20)},
                    SDamageCase{"HugeColourCount", WithField(kGood8, 32, 0xFFFFFFFFu)},
                    SDamageCase{"ZeroWidth", WithField(kGood8, 4, 0)},
                    SDamageCase{"WiderThan16Bits", WithField(kGood8, 4, 70000)},
                    SDamageCase{"HugeHeight", WithField(kGood8, 8, 0x7FFFFFFF)},
                    SDamageCase{"SevenBits", WithField(kGood8, 14, 0x00010007)},
                    SDamageCase{"Compressed", WithField(kGood8, 16, 1)}),
    [](const testing::TestParamInfo<SDamageCase>& info) { return info.param.pszName; });

TEST(PackedDib, TopDownRowsAreReadInOrder)
{
    // Offset 8 is the height. A value of -2 means two rows stored top first, so the output keeps
    // the order of the data.
    const Bytes dib =
        WithField(MakeDib(false, 8, 1, 2, 0, 256, {{1}, {2}}), 8, static_cast<std::uint32_t>(-2));
    CPackedDib parsed;
    ASSERT_TRUE(parsed.Parse(dib.data(), dib.size()));
    EXPECT_EQ(parsed.ToArgb(), (std::vector<std::uint32_t>{Colour(1), Colour(2)}));
}

// The program's artwork: every bitmap in its size, 8 bits per pixel with a palette, and the
// faces carry each button's up picture where the button sits.
TEST(SkinArtwork, EveryBitmapHasItsSizeAndPalette)
{
    // Width and height by bitmap number; 145 and 167 are the faces, the others are pictures of
    // buttons.
    const std::map<int, std::pair<int, int>> sizes = {
        {145, {450, 125}}, {167, {450, 125}}, {139, {100, 22}}, {143, {100, 22}}, {140, {100, 20}},
        {144, {100, 20}},  {141, {100, 20}},  {146, {100, 20}}, {142, {100, 20}}, {147, {100, 20}},
        {161, {83, 83}},   {160, {83, 83}},   {185, {102, 20}}, {186, {102, 20}}, {182, {101, 20}},
        {246, {8, 10}},    {247, {8, 10}},    {244, {8, 10}},   {245, {8, 10}}};
    std::map<int, CPackedDib> bitmaps;
    for (const auto& [nId, size] : sizes)
    {
        std::ifstream file(std::string(ZEPHRA_SKIN_BITMAPS) + "/" + std::to_string(nId) + ".bmp",
                           std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CPackedDib& dib = bitmaps[nId];
        // A file that can't be opened yields no bytes and fails here too. The assertion ends the
        // test, so the pixel comparison below never indexes into an empty bitmap.
        ASSERT_TRUE(dib.ParseFile(bytes.data(), bytes.size())) << nId;
        EXPECT_EQ(dib.Width(), size.first) << nId;
        EXPECT_EQ(dib.Height(), size.second) << nId;
        EXPECT_EQ(dib.BitsPerPixel(), 8) << nId;
        EXPECT_EQ(dib.ColourTable().size(), 256u) << nId;
    }

    struct SPlace
    {
        int nFace, nUp, nDown, x, y;
    };
    // Every number used here must also be a key of sizes: bitmaps[] would otherwise add an empty
    // bitmap without any complaint.
    const SPlace places[] = {
        {145, 142, 147, 16, 14}, {145, 140, 144, 16, 38},  {145, 139, 143, 16, 61},
        {145, 141, 146, 16, 86}, {145, 161, 160, 347, 18}, {145, 246, 247, 419, 5},
        {145, 244, 245, 430, 5}, {167, 185, 186, 15, 25},  {167, 139, 143, 17, 48},
        {167, 182, 146, 17, 73}, {167, 161, 160, 347, 17}, {167, 246, 247, 419, 5},
        {167, 244, 245, 430, 5}};
    for (const SPlace& place : places)
    {
        const CPackedDib& face = bitmaps[place.nFace];
        const CPackedDib& up = bitmaps[place.nUp];
        const std::vector<std::uint32_t> facePixels = face.ToArgb();
        const std::vector<std::uint32_t> upPixels = up.ToArgb();
        const std::vector<std::uint32_t> downPixels = bitmaps[place.nDown].ToArgb();
        int nDiffer = 0;
        int nPressed = 0;
        for (int y = 0; y < up.Height(); ++y)
            for (int x = 0; x < up.Width(); ++x)
            {
                const std::size_t i = static_cast<std::size_t>(y) * up.Width() + x;
                // Position in the face, row by row: bitmap 142 at (16, 14) on a face 450 wide
                // starts at 14 * 450 + 16 = 6316.
                const std::size_t f =
                    static_cast<std::size_t>(place.y + y) * face.Width() + place.x + x;
                nDiffer += facePixels[f] != upPixels[i];
                // The two pictures of a button can differ in width: 182 has 101 columns but 146
                // only 100, so the last column is left out of this count.
                if (x < bitmaps[place.nDown].Width())
                    nPressed +=
                        downPixels[static_cast<std::size_t>(y) * bitmaps[place.nDown].Width() +
                                   x] != upPixels[i];
            }
        EXPECT_EQ(nDiffer, 0) << place.nFace << " " << place.nUp;
        // More than ten pixels must change, so a pressed picture that merely repeats the up
        // picture fails.
        EXPECT_GT(nPressed, 10) << place.nDown << " looks like " << place.nUp;
    }
}
