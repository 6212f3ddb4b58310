/*
 * Turns a list of URL entries into the bytes of a datafile in two steps. BuildImage lays the
 * entries out as a flat run of 32-bit words and length-prefixed texts; Compose deflates that
 * image, scrambles the result and puts the version word in front. Neither step keeps state or
 * touches the disk, so the caller passes the image from one to the other and stores the result.
 */
#include "CDatafileWriter.h"

#include "DatafileFormat.h"
#include "ScrambleBytes.h"

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{

// Least significant byte first on any host: 0x01020304 becomes 04 03 02 01.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t nWord)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(nWord >> (8 * i)));
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t nValue)
{
    PutWord(out, static_cast<std::uint32_t>(nValue));
}

// The length counts bytes and no terminator follows, so an empty text is just four zero bytes.
void PutText(std::vector<std::uint8_t>& out, const std::string& strText)
{
    PutInt(out, static_cast<std::int32_t>(strText.size()));
    out.insert(out.end(), strText.begin(), strText.end());
}

} // namespace

std::vector<std::uint8_t> CDatafileWriter::BuildImage(const std::vector<CUrlEntry>& entries,
                                                      std::int32_t nHeader)
{
    std::vector<std::uint8_t> image;
    image.reserve(kImageHeaderSize + entries.size() * (kMinEntrySize + 64));
    PutInt(image, nHeader);
    PutInt(image, static_cast<std::int32_t>(entries.size()));
    for (const CUrlEntry& entry : entries)
    {
        PutText(image, entry.m_strCode);
        PutText(image, entry.m_strTarget);
        PutText(image, entry.m_strTitle);
        PutText(image, entry.m_strExtra);
        PutInt(image, entry.m_nKind);
        PutInt(image, entry.m_nLow);
        PutInt(image, entry.m_nHigh);
        PutInt(image, entry.m_nGender);
        PutInt(image, entry.m_bFlag ? 1 : 0);
        PutInt(image, entry.m_nValue);
    }
    return image;
}

bool CDatafileWriter::Compose(const std::vector<std::uint8_t>& image, std::uint32_t nVersion,
                              std::vector<std::uint8_t>& file, std::string& strError)
{
    // Keeps the size, and the slightly larger compressBound result, within 32 bits where uLong is
    // that narrow.
    if (image.size() > UINT_MAX / 2)
    {
        strError = "the table is too large";
        return false;
    }
    uLongf nBound = compressBound(static_cast<uLong>(image.size()));
    std::vector<std::uint8_t> body(nBound);
    const int nResult = compress2(body.data(), &nBound, image.data(),
                                  static_cast<uLong>(image.size()), Z_BEST_COMPRESSION);
    if (nResult != Z_OK)
    {
        strError = std::string("zlib error ") + std::to_string(nResult);
        return false;
    }
    // compress2 has replaced the capacity in nBound with the length really written, so the unused
    // tail is cut before scrambling.
    body.resize(nBound);
    ScrambleBytes(body.data(), body.size(), ScrambleConstants::kDatafileSeed);
    file.clear();
    file.reserve(kDatafileVersionSize + body.size());
    PutWord(file, nVersion);
    file.insert(file.end(), body.begin(), body.end());
    return true;
}
