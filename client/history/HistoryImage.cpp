#include "CUserHistory.h"

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CUrlEntry.h"

#include <algorithm>
#include <cstring>

// Reading a history image that may be damaged. Items are read one after the other up to the
// end of the file (the count is only compared), each checked by the rules the writer keeps.
// Where an item does not pass, reading resumes at the first later byte from which two whole
// items follow one another (or one such item ends the file); bytes between are never taken
// for an item.

namespace
{

constexpr char kMagicImage[] = "\x0a"
                               "ZPRHIST112";
constexpr std::size_t kMagicSize = sizeof(kMagicImage) - 1;
constexpr std::size_t kItemsAt = kMagicSize + 4;
constexpr std::size_t kItemTail = 12; // opened, time added, kind

std::int32_t Int32At(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

struct SText
{
    std::size_t nAt = 0;
    std::size_t nLength = 0;
};

// One archive string at nPos, only in the form the writer gives its length: one byte below
// 255, 16 bits below 0xFFFE, 32 bits above. nPos moves past it.
bool TakeText(const std::uint8_t* pBytes, std::size_t nLength, std::size_t& nPos, SText& text)
{
    CArchiveReader ar(pBytes, nLength);
    ar.Seek(nPos);
    std::uint8_t byLength = 0;
    if (!ar.ReadByte(byLength))
        return false;
    std::size_t nText = byLength;
    if (byLength == 0xFF)
    {
        std::uint16_t nWord = 0;
        if (!ar.ReadUInt16(nWord) || nWord < 0xFF || nWord == 0xFFFE)
            return false;
        nText = nWord;
        std::uint32_t nLong = 0;
        if (nWord == 0xFFFF && (!ar.ReadUInt32(nLong) || nLong < 0xFFFE))
            return false;
        if (nWord == 0xFFFF)
            nText = nLong;
    }
    if (nText > ar.Remaining())
        return false;
    text.nAt = ar.Position();
    text.nLength = nText;
    nPos = text.nAt + nText;
    return true;
}

// A key is a received code or a datafile's code: printable, never empty.
bool IsPlausibleKey(const std::uint8_t* p, std::size_t n)
{
    return n > 0 && std::none_of(p, p + n, [](std::uint8_t by) { return by < 0x20 || by == 0x7F; });
}

// The item at nPos by the writer's rules: four texts in the writer's form, a printable key,
// texts without NUL bytes, an opened mark of 0 or 1; with bKnownKind also one of the kinds a
// datafile entry names. nEnd is where the item ends.
bool CheckItem(const std::uint8_t* pBytes, std::size_t nLength, std::size_t nPos, bool bKnownKind,
               std::size_t& nEnd)
{
    SText texts[4];
    for (SText& text : texts)
    {
        if (!TakeText(pBytes, nLength, nPos, text))
            return false;
    }
    if (nLength - nPos < kItemTail)
        return false;
    const std::int32_t nOpened = Int32At(pBytes + nPos);
    const std::int32_t nKind = Int32At(pBytes + nPos + 8);
    if ((nOpened != 0 && nOpened != 1) ||
        (bKnownKind && (nKind < ENTRY_URL || nKind > ENTRY_AOLURL)))
        return false;
    if (!IsPlausibleKey(pBytes + texts[0].nAt, texts[0].nLength))
        return false;
    for (int i = 1; i < 4; ++i)
    {
        const std::uint8_t* pText = pBytes + texts[i].nAt;
        if (std::memchr(pText, 0, texts[i].nLength) != nullptr)
            return false;
    }
    nEnd = nPos + kItemTail;
    return true;
}

// Finds where reading may resume after damage: the first position from which two whole items
// of known kinds follow one another, or a whole item of a known kind ends the image. A
// position found to hold no item is never checked again.
class CResync
{
public:
    CResync(const std::uint8_t* pBytes, std::size_t nLength)
        : m_pBytes(pBytes), m_nLength(nLength), m_noItem(nLength, false)
    {
    }

    // The resume position from nFrom on; the end of the image when there is none.
    std::size_t Find(std::size_t nFrom)
    {
        for (std::size_t nPos = nFrom; nPos < m_nLength; ++nPos)
        {
            std::size_t nEnd = 0;
            std::size_t nNextEnd = 0;
            if (IsItem(nPos, nEnd) && (nEnd == m_nLength || IsItem(nEnd, nNextEnd)))
                return nPos;
        }
        return m_nLength;
    }

private:
    bool IsItem(std::size_t nPos, std::size_t& nEnd)
    {
        if (m_noItem[nPos])
            return false;
        if (CheckItem(m_pBytes, m_nLength, nPos, true, nEnd))
            return true;
        m_noItem[nPos] = true;
        return false;
    }

    const std::uint8_t* m_pBytes;
    std::size_t m_nLength;
    std::vector<bool> m_noItem;
};

enum class EMagic
{
    kOther,   // not a history file
    kWhole,   // the magic as written
    kDamaged, // the magic's length byte changed, its text intact
    kCut,     // the file ends inside the magic
};

EMagic CheckMagic(const std::uint8_t* pBytes, std::size_t nLength)
{
    if (nLength >= kMagicSize)
    {
        if (std::memcmp(pBytes, kMagicImage, kMagicSize) == 0)
            return EMagic::kWhole;
        if (std::memcmp(pBytes + 1, kMagicImage + 1, kMagicSize - 1) == 0)
            return EMagic::kDamaged;
        return EMagic::kOther;
    }
    if (nLength > 0 && std::memcmp(pBytes, kMagicImage, nLength) == 0)
        return EMagic::kCut;
    return EMagic::kOther;
}

} // namespace

void StoreHistory(const CHistoryItemArray& items, std::vector<std::uint8_t>& bytes)
{
    CArchiveWriter ar;
    ar.WriteString(kHistoryMagic);
    ar.WriteInt32(static_cast<std::int32_t>(items.size()));
    for (const auto& pItem : items)
        pItem->Store(ar);
    bytes = std::move(ar.Bytes());
}

SHistoryImageRead ReadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength,
                                   CHistoryItemArray& items, std::int32_t nHistoryDays,
                                   std::int64_t nNow)
{
    SHistoryImageRead read;
    const EMagic eMagic = CheckMagic(pBytes, nLength);
    read.bIsHistory = eMagic != EMagic::kOther;
    read.bDamaged = eMagic == EMagic::kDamaged || eMagic == EMagic::kCut;
    if (!read.bIsHistory || nLength < kItemsAt)
    {
        read.bDamaged = read.bIsHistory;
        return read;
    }

    const std::int32_t nCount = Int32At(pBytes + kMagicSize);
    std::unique_ptr<CResync> pResync;
    std::size_t nPos = kItemsAt;
    while (nPos < nLength)
    {
        std::size_t nEnd = 0;
        if (!CheckItem(pBytes, nLength, nPos, false, nEnd))
        {
            read.bDamaged = true;
            if (!pResync)
                pResync = std::make_unique<CResync>(pBytes, nLength);
            nPos = pResync->Find(nPos + 1);
            continue;
        }
        CArchiveReader ar(pBytes, nLength);
        ar.Seek(nPos);
        auto pItem = std::make_unique<CHistoryItem>();
        pItem->Load(ar);
        nPos = nEnd;
        ++read.nItemsRead;
        if (!pItem->IsExpired(nHistoryDays, nNow))
            items.push_back(std::move(pItem));
    }
    if (read.nItemsRead != static_cast<std::size_t>(std::max(nCount, 0)))
        read.bDamaged = true;
    return read;
}

bool LoadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength, CHistoryItemArray& items,
                      std::int32_t nHistoryDays, std::int64_t nNow)
{
    return ReadHistoryImage(pBytes, nLength, items, nHistoryDays, nNow).bIsHistory;
}
