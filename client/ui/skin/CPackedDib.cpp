/*
 * Checks a bitmap's header, colour table and pixel size against the given length, then keeps a
 * copy of the bytes with the layout worked out. ParseFile strips the file header and hands the
 * rest to Parse. Parse empties the object first and fills the members only after the last check,
 * so a refusal leaves it empty. ToArgb relies on those checks and reads rows from the copy without
 * testing bounds again.
 */
#include "CPackedDib.h"

#include <cstring>

namespace
{

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::size_t kFileHeaderSize = 14;
// Sizes are 16-bit, as the windows keep them.
constexpr std::int64_t kMaxSide = 32767;

// Values are put together byte by byte, low byte first, so neither the alignment of the data nor
// the machine's byte order matters.
std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | b;
}

} // namespace

std::uint32_t CPackedDib::ColourCount(int nBitsPerPixel, std::uint32_t nClrUsed)
{
    if (nClrUsed != 0)
        return nClrUsed;
    if (nBitsPerPixel == 1 || nBitsPerPixel == 4 || nBitsPerPixel == 8)
        return 1u << nBitsPerPixel;
    return 0;
}

void CPackedDib::Clear()
{
    *this = CPackedDib();
}

bool CPackedDib::ParseFile(const std::uint8_t* pData, std::size_t nLength)
{
    if (pData == nullptr || nLength < kFileHeaderSize || pData[0] != 'B' || pData[1] != 'M')
    {
        Clear();
        return false;
    }
    // Of the file header only the "BM" mark is read; the pixels are located from the bitmap header
    // and colour table, not from an offset stored in the file.
    return Parse(pData + kFileHeaderSize, nLength - kFileHeaderSize);
}

bool CPackedDib::Parse(const std::uint8_t* pData, std::size_t nLength)
{
    Clear();
    if (pData == nullptr || nLength < 4)
        return false;
    const std::uint32_t nHeaderSize = ReadU32(pData);
    // Together with the size tests below, this keeps the fixed field offsets inside the data: the
    // core header is read up to byte 11, the longer one up to byte 35.
    if (nHeaderSize > nLength)
        return false;

    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;
    std::uint32_t nPlanes = 0;
    int nBits = 0;
    std::uint32_t nCompression = kBiRgb;
    std::uint32_t nClrUsed = 0;
    std::size_t nEntrySize = 4;
    if (nHeaderSize == kCoreHeaderSize)
    {
        nWidth = ReadU16(pData + 4);
        nHeight = ReadU16(pData + 6);
        nPlanes = ReadU16(pData + 8);
        nBits = ReadU16(pData + 10);
        nEntrySize = 3;
    }
    else if (nHeaderSize >= kInfoHeaderSize)
    {
        nWidth = static_cast<std::int32_t>(ReadU32(pData + 4));
        // The height is signed: 0xFFFFFFF6 reads as -10, meaning ten rows stored top first.
        // Negating in 64 bits cannot overflow, even for the smallest 32-bit value.
        nHeight = static_cast<std::int32_t>(ReadU32(pData + 8));
        nPlanes = ReadU16(pData + 12);
        nBits = ReadU16(pData + 14);
        nCompression = ReadU32(pData + 16);
        nClrUsed = ReadU32(pData + 32);
    }
    else
    {
        return false;
    }

    bool bTopDown = false;
    if (nHeight < 0)
    {
        bTopDown = true;
        nHeight = -nHeight;
    }
    // The side limit also makes the later casts to 16 bits lossless.
    if (nPlanes != 1 || nCompression != kBiRgb || nWidth <= 0 || nHeight <= 0 ||
        nWidth > kMaxSide || nHeight > kMaxSide)
        return false;
    if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32)
        return false;

    // Held in 64 bits because the count may come straight from the header; a huge count times the
    // entry size cannot wrap round and slip past the length test.
    const std::uint64_t nColours = ColourCount(nBits, nClrUsed);
    const std::uint64_t nTableBytes = nColours * nEntrySize;
    if (nTableBytes > nLength - nHeaderSize)
        return false;
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes for 30 bytes of colour.
    const std::uint64_t nStride = ((static_cast<std::uint64_t>(nWidth) * nBits + 31) / 32) * 4;
    const std::uint64_t nPixelOffset = nHeaderSize + nTableBytes;
    // The subtraction cannot go below zero, since the table test has shown that the pixel offset
    // lies within the length.
    if (nStride * static_cast<std::uint64_t>(nHeight) > nLength - nPixelOffset)
        return false;

    m_bytes.assign(pData, pData + nLength);
    m_colours.reserve(static_cast<std::size_t>(nColours));
    for (std::uint64_t i = 0; i < nColours; ++i)
    {
        const std::uint8_t* p = m_bytes.data() + nHeaderSize + i * nEntrySize;
        // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped.
        m_colours.push_back(Rgb(p[2], p[1], p[0]));
    }
    m_nHeaderSize = nHeaderSize;
    m_nPixelOffset = static_cast<std::size_t>(nPixelOffset);
    m_nStride = static_cast<std::size_t>(nStride);
    m_nWidth = static_cast<std::uint16_t>(nWidth);
    m_nHeight = static_cast<std::uint16_t>(nHeight);
    m_nBitsPerPixel = nBits;
    m_bTopDown = bTopDown;
    return true;
}

std::vector<std::uint32_t> CPackedDib::ToArgb() const
{
    std::vector<std::uint32_t> pixels;
    if (IsEmpty())
        return pixels;
    pixels.resize(static_cast<std::size_t>(m_nWidth) * m_nHeight);
    auto colour = [this](std::uint32_t nIndex)
    { return nIndex < m_colours.size() ? m_colours[nIndex] : 0xFF000000u; };
    for (std::size_t y = 0; y < m_nHeight; ++y)
    {
        // Rows are normally stored bottom first: with a height of 10, output row 0 comes from
        // stored row 9.
        const std::size_t nRow = m_bTopDown ? y : m_nHeight - 1 - y;
        const std::uint8_t* pRow = m_bytes.data() + m_nPixelOffset + nRow * m_nStride;
        std::uint32_t* pOut = pixels.data() + y * m_nWidth;
        for (std::size_t x = 0; x < m_nWidth; ++x)
        {
            switch (m_nBitsPerPixel)
            {
            case 1:
                // The leftmost pixel is in the highest bit, so x = 0 shifts by 7 and x = 7 by 0.
                // At 4 bits, likewise, even pixels take the high half of the byte.
                pOut[x] = colour((pRow[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                pOut[x] = colour((pRow[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                break;
            case 8:
                pOut[x] = colour(pRow[x]);
                break;
            case 16:
            {
                const std::uint16_t v = ReadU16(pRow + 2 * x);
                // Repeats the top bits at the bottom so that 5 bits cover the full range: 31
                // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
                auto expand = [](unsigned n)
                { return static_cast<std::uint8_t>((n << 3) | (n >> 2)); };
                pOut[x] = Rgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
                break;
            }
            case 24:
                pOut[x] = Rgb(pRow[3 * x + 2], pRow[3 * x + 1], pRow[3 * x]);
                break;
            default:
                pOut[x] = Rgb(pRow[4 * x + 2], pRow[4 * x + 1], pRow[4 * x]);
                break;
            }
        }
    }
    return pixels;
}
