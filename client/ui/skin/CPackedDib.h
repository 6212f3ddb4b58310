#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A packed device-independent bitmap (header, colour table, pixels) read with bounds: both the
// 40-byte information header (and its longer successors) and the 12-byte core header with
// 3-byte colour entries. Uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel. Anything
// damaged, short or of another kind leaves the bitmap empty; nothing outside the given bytes
// is ever read. Plain C++, no screen needed.
class CPackedDib
{
public:
    // False (and the bitmap empty) when the bytes are not a bitmap this class can read.
    bool Parse(const std::uint8_t* pData, std::size_t nLength);
    // A .bmp file: the 14-byte file header "BM..." followed by the packed bitmap.
    bool ParseFile(const std::uint8_t* pData, std::size_t nLength);
    void Clear();

    bool IsEmpty() const { return m_nWidth == 0 || m_nHeight == 0; }
    std::uint16_t Width() const { return m_nWidth; }
    std::uint16_t Height() const { return m_nHeight; }
    int BitsPerPixel() const { return m_nBitsPerPixel; }
    std::uint32_t HeaderSize() const { return m_nHeaderSize; }
    // The colour table as 0xFFRRGGBB; empty above 8 bits per pixel unless the header counts
    // colours.
    const std::vector<std::uint32_t>& ColourTable() const { return m_colours; }
    // The pixels as 0xFFRRGGBB, top row first. An index beyond the colour table is black.
    std::vector<std::uint32_t> ToArgb() const;

    // The header's colour count rule: biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or
    // 8 bits per pixel, and none above.
    static std::uint32_t ColourCount(int nBitsPerPixel, std::uint32_t nClrUsed);

private:
    std::vector<std::uint8_t> m_bytes; // the whole packed bitmap, copied
    std::vector<std::uint32_t> m_colours;
    std::uint32_t m_nHeaderSize = 0;
    std::size_t m_nPixelOffset = 0;
    std::size_t m_nStride = 0;
    std::uint16_t m_nWidth = 0;
    std::uint16_t m_nHeight = 0;
    int m_nBitsPerPixel = 0;
    bool m_bTopDown = false;
};
