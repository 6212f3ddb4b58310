#include "CUrlTable.h"

#include "DatafileFormat.h"
#include "ScrambleBytes.h"
#include "Signature.h"
#include "messages/MessageService.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

using zephra::platform::AfxMessageBox;
using zephra::platform::MB_ICONWARNING;
using zephra::platform::MB_OK;

namespace
{

// Joins the bytes lowest first, whatever the machine's byte order or p's alignment: 01 00 02 00
// gives 0x00020001. The caller makes sure that four bytes are there.
std::uint32_t ReadWord(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The format's two "%s" filled in with the texts, whatever their length.
std::string FormatText(const char* pszFormat, const std::string& strFirst,
                       const std::string& strSecond)
{
    std::string strText = pszFormat;
    std::size_t nAt = 0;
    for (const std::string* pstr : {&strFirst, &strSecond})
    {
        // Each marker is looked for after the text put in before it.
        nAt = strText.find("%s", nAt);
        if (nAt == std::string::npos)
            break;
        strText.replace(nAt, 2, *pstr);
        nAt += pstr->size();
    }
    return strText;
}

void ShowZlibError(const char* pszWhere, int nCode)
{
    char szText[128];
    std::snprintf(szText, sizeof szText, kFormatZlibError, pszWhere, nCode);
    AfxMessageBox(szText, MB_OK);
}

// Reads the table image strictly inside its bounds.
class CImageReader
{
public:
    CImageReader(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    // Each read checks before it moves m_nPos, so the position never passes m_nSize and this
    // cannot wrap.
    std::size_t Remaining() const { return m_nSize - m_nPos; }

    bool ReadInt(std::int32_t& nOut)
    {
        if (Remaining() < 4)
            return false;
        nOut = static_cast<std::int32_t>(ReadWord(m_pData + m_nPos));
        m_nPos += 4;
        return true;
    }

    // A counted text, stored up to its first zero byte; the position moves by the full count.
    bool ReadText(std::string& strOut)
    {
        std::int32_t nCount = 0;
        // The sign is tested before the cast, which would turn -1 into a huge size. After a
        // failure the position may already be behind the count, so callers stop at the first
        // false.
        if (!ReadInt(nCount) || nCount < 0 || static_cast<std::size_t>(nCount) > Remaining())
            return false;
        const auto* pText = m_pData + m_nPos;
        // With a count of 5 and the bytes 'a', 'b', 0, 'x', 'y', the text is "ab" and the position
        // still moves by 5.
        const void* pZero = std::memchr(pText, 0, static_cast<std::size_t>(nCount));
        const std::size_t nKeep =
            pZero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(pZero) - pText)
                  : static_cast<std::size_t>(nCount);
        strOut.assign(reinterpret_cast<const char*>(pText), nKeep);
        m_nPos += static_cast<std::size_t>(nCount);
        return true;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};

// Inflates a zlib stream in chunks into a growing buffer (the inflated size is not stored), never
// past nMaxImage + 1 bytes: bTooLarge then says that the image would pass nMaxImage. Returns the
// last inflate result; Z_STREAM_END is success.
int InflateBody(z_stream& stream, const std::uint8_t* pBody, std::size_t nLength,
                std::size_t nMaxImage, std::vector<std::uint8_t>& image, bool& bTooLarge)
{
    const std::size_t nLimit = nMaxImage + 1;
    const std::size_t nChunk =
        std::min<std::size_t>(std::clamp<std::size_t>(2 * nLength, 4096, UINT_MAX), nLimit);
    std::size_t nFed = 0;
    image.reserve(nChunk);
    bTooLarge = false;
    int nResult = Z_OK;
    do
    {
        if (stream.avail_in == 0 && nFed < nLength)
        {
            const std::size_t nPiece = std::min<std::size_t>(nLength - nFed, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(pBody + nFed);
            stream.avail_in = static_cast<uInt>(nPiece);
            nFed += nPiece;
        }
        const std::size_t nOld = image.size();
        const std::size_t nRoom = std::min(nChunk, nLimit - nOld);
        if (nRoom == 0)
            break;
        if (image.capacity() < nOld + nRoom)
            image.reserve(std::min(std::max(2 * image.capacity(), nOld + nRoom), nLimit));
        image.resize(nOld + nRoom);
        stream.next_out = image.data() + nOld;
        stream.avail_out = static_cast<uInt>(nRoom);
        nResult = inflate(&stream, Z_SYNC_FLUSH);
        image.resize(nOld + nRoom - stream.avail_out);
    } while (nResult == Z_OK);
    bTooLarge = image.size() > nMaxImage;
    return nResult;
}

} // namespace

CUrlTable::~CUrlTable() = default;

void CUrlTable::Clear()
{
    m_index.clear(); // its keys point into the entries
    m_groups.clear();
    m_steps.clear();
    m_entries.clear();
    m_bIndexStale = true;
    SetTrust(false, {});
}

// The code is stored as given and must come without its first and last character, because Lookup
// strips those from the received code. The returned pointer survives later additions: the vector
// moves only its unique_ptrs, not the entries.
CUrlEntry* CUrlTable::AddEntry(const char* pszCode, const char* pszTitle, const char* pszTarget,
                               std::int32_t nKind, const char* pszExtra, std::int32_t nLow,
                               std::int32_t nHigh, std::int32_t nGender, bool bFlag,
                               std::int32_t nValue)
{
    auto pEntry = std::make_unique<CUrlEntry>();
    pEntry->m_strCode = pszCode ? pszCode : "";
    pEntry->m_strTarget = pszTarget ? pszTarget : "";
    pEntry->m_strTitle = pszTitle ? pszTitle : "";
    pEntry->m_strExtra = pszExtra ? pszExtra : "";
    pEntry->m_nKind = nKind;
    pEntry->m_nLow = nLow;
    pEntry->m_nHigh = nHigh;
    pEntry->m_nGender = nGender;
    pEntry->m_bFlag = bFlag;
    pEntry->m_nValue = nValue;
    m_entries.push_back(std::move(pEntry));
    m_bIndexStale = true;
    return m_entries.back().get();
}

void CUrlTable::Load(const char* pszPath)
{
    std::string strPath = pszPath ? pszPath : "";
    if (!strPath.empty() && strPath.front() == '"')
        strPath = strPath.size() >= 2 ? strPath.substr(1, strPath.size() - 2) : std::string();

    // Update mode, so that a file that cannot be written (write-protected, locked) fails here.
    std::FILE* pFile = std::fopen(strPath.c_str(), "r+b");
    std::vector<std::uint8_t> file;
    bool bRead = pFile != nullptr;
    if (pFile)
    {
        std::uint8_t buffer[65536];
        std::size_t nGot = 0;
        while ((nGot = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
            file.insert(file.end(), buffer, buffer + nGot);
        bRead = !std::ferror(pFile);
        std::fclose(pFile);
    }
    if (!bRead)
    {
        AfxMessageBox(strPath + kTextCouldNotBeOpened, MB_OK);
        return;
    }

    Clear();
    // A signature beside the file must hold over the bytes read; without one the entries load
    // untrusted.
    const zephra::signature::SVerifyResult signature =
        zephra::signature::VerifyFileBytes(strPath, file.data(), file.size());
    if (signature.eResult != zephra::signature::EVerify::Valid &&
        signature.eResult != zephra::signature::EVerify::NoSignature)
    {
        AfxMessageBox(FormatText(kFormatDatafileBadSignature, strPath, signature.strReason),
                      MB_OK | MB_ICONWARNING);
        return;
    }
    // A file too short to hold a version word has no compatible version.
    const std::uint32_t nVersion = file.size() >= kDatafileVersionSize ? ReadWord(file.data()) : 0;
    if (nVersion != kDatafileVersionCurrent && nVersion != kDatafileVersionEarlier)
    {
        AfxMessageBox(kTextDatafileIncompatible, MB_OK);
        return;
    }
    if (Parse(file.data() + kDatafileVersionSize, file.size() - kDatafileVersionSize, nVersion))
        SetTrust(signature.eResult == zephra::signature::EVerify::Valid, signature.strPublisher);
}

bool CUrlTable::Parse(std::uint8_t* pBody, std::size_t nLength, std::uint32_t /*nVersion*/)
{
    UnscrambleBytes(pBody, nLength, ScrambleConstants::kDatafileSeed);

    z_stream stream{};
    const int nInit = inflateInit(&stream);
    if (nInit != Z_OK)
    {
        ShowZlibError("inflateInit", nInit);
        return false;
    }
    std::vector<std::uint8_t> image;
    bool bTooLarge = false;
    const int nResult = InflateBody(stream, pBody, nLength, kMaxInflatedImage, image, bTooLarge);
    inflateEnd(&stream);
    if (bTooLarge)
    {
        // What was inflated so far goes before the message is shown.
        std::vector<std::uint8_t>().swap(image);
        AfxMessageBox(kTextDatafileDamaged, MB_OK);
        return false;
    }
    if (nResult != Z_STREAM_END)
    {
        ShowZlibError("inflate", nResult);
        return false;
    }

    // The header word at offset 0 is the producer's; the count follows it.
    CImageReader reader(image.data(), image.size());
    std::int32_t nHeader = 0, nCount = 0;
    bool bWhole = reader.ReadInt(nHeader) && reader.ReadInt(nCount);
    std::vector<std::unique_ptr<CUrlEntry>> entries;
    if (bWhole && nCount > 0)
    {
        // Every entry takes at least kMinEntrySize bytes: a count beyond that is damage.
        bWhole = static_cast<std::size_t>(nCount) <= reader.Remaining() / kMinEntrySize;
        if (bWhole)
            entries.reserve(static_cast<std::size_t>(nCount));
        for (std::int32_t i = 0; bWhole && i < nCount; ++i)
        {
            auto pEntry = std::make_unique<CUrlEntry>();
            std::int32_t nFlag = 0;
            bWhole = reader.ReadText(pEntry->m_strCode) && reader.ReadText(pEntry->m_strTarget) &&
                     reader.ReadText(pEntry->m_strTitle) && reader.ReadText(pEntry->m_strExtra) &&
                     reader.ReadInt(pEntry->m_nKind) && reader.ReadInt(pEntry->m_nLow) &&
                     reader.ReadInt(pEntry->m_nHigh) && reader.ReadInt(pEntry->m_nGender) &&
                     reader.ReadInt(nFlag) && reader.ReadInt(pEntry->m_nValue);
            pEntry->m_bFlag = nFlag != 0;
            entries.push_back(std::move(pEntry));
        }
    }
    if (!bWhole)
    {
        AfxMessageBox(kTextDatafileDamaged, MB_OK);
        return false;
    }
    for (auto& pEntry : entries)
        m_entries.push_back(std::move(pEntry));
    m_bIndexStale = true;
    return true;
}

namespace
{

// "81234" gives "123", the form in which entries keep their code. Null and texts of up to two
// characters give an empty key. The view points into pszCode, which must outlive it.
std::string_view KeyOf(const char* pszCode)
{
    const std::string_view code = pszCode ? std::string_view(pszCode) : std::string_view();
    return code.size() > 2 ? code.substr(1, code.size() - 2) : std::string_view();
}

// Both bounds are inclusive: 10 to 20 takes 10 and 20 but not 21. Asking with kGenderAny finds
// only entries for anyone, not those for one gender.
bool Matches(const CUrlEntry& entry, std::int32_t nValue, std::int32_t nGender)
{
    return (entry.m_nLow == kNoBound || nValue >= entry.m_nLow) &&
           (entry.m_nHigh == kNoBound || nValue <= entry.m_nHigh) &&
           (entry.m_nGender == kGenderAny || entry.m_nGender == nGender);
}

} // namespace

const CUrlEntry* CUrlTable::LookupByScan(const char* pszCode, std::int32_t nValue,
                                         std::int32_t nGender) const
{
    const std::string_view key = KeyOf(pszCode);
    for (const auto& pEntry : m_entries)
    {
        if (pEntry->m_strCode == key && Matches(*pEntry, nValue, nGender))
            return pEntry.get();
    }
    return nullptr;
}

// One gender group's value ranges, its entries' indexes, and the sweep's working lists, kept
// from key to key so that building the index allocates once.
struct CUrlTable::SIndexScratch
{
    struct SRange
    {
        std::int64_t nFrom, nTo; // inclusive
        std::uint32_t nIndex;
    };
    std::vector<std::uint32_t> order; // one key's entries by gender, then file order
    std::vector<SRange> ranges;
    std::vector<std::int64_t> ends;
    std::vector<std::pair<std::int64_t, std::uint32_t>> open; // (end, index), a heap on index
};

void CUrlTable::BuildIndex() const
{
    m_index.clear();
    m_groups.clear();
    m_steps.clear();
    // Each key's entries chained in file order: the first per key, then next[] onwards.
    const std::size_t nEntries = m_entries.size();
    std::vector<std::uint32_t> next(nEntries, kNone), last(nEntries, kNone);
    std::unordered_map<std::string_view, std::uint32_t> firstOfKey;
    firstOfKey.reserve(nEntries);
    for (std::size_t i = 0; i < nEntries; ++i)
    {
        const auto nIndex = static_cast<std::uint32_t>(i);
        const auto [it, bNew] = firstOfKey.try_emplace(m_entries[i]->m_strCode, nIndex);
        if (!bNew)
            next[last[it->second]] = nIndex;
        last[it->second] = nIndex;
    }
    m_index.reserve(firstOfKey.size());
    SIndexScratch scratch;
    for (const auto& [key, nFirstOfKey] : firstOfKey)
    {
        scratch.order.clear();
        for (std::uint32_t n = nFirstOfKey; n != kNone; n = next[n])
            scratch.order.push_back(n);
        IndexKey(key, scratch);
    }
    m_bIndexStale = false;
}

// One key's entries (scratch.order, in file order) sorted by gender, stably: each run of one
// gender is a group, with the steps of its value line.
void CUrlTable::IndexKey(std::string_view key, SIndexScratch& scratch) const
{
    std::vector<std::uint32_t>& order = scratch.order;
    if (order.size() > 1)
        std::stable_sort(order.begin(), order.end(),
                         [this](std::uint32_t a, std::uint32_t b)
                         { return m_entries[a]->m_nGender < m_entries[b]->m_nGender; });
    SKeyGroups& keyGroups =
        m_index.emplace(key, SKeyGroups{static_cast<std::uint32_t>(m_groups.size()), 0})
            .first->second;
    for (std::size_t nGroup = 0; nGroup < order.size();)
    {
        const std::int32_t nGender = m_entries[order[nGroup]]->m_nGender;
        std::size_t nGroupEnd = nGroup;
        scratch.ranges.clear();
        for (; nGroupEnd < order.size() && m_entries[order[nGroupEnd]]->m_nGender == nGender;
             ++nGroupEnd)
        {
            const CUrlEntry& entry = *m_entries[order[nGroupEnd]];
            const std::int64_t nFrom = entry.m_nLow == kNoBound ? INT32_MIN : entry.m_nLow;
            const std::int64_t nTo = entry.m_nHigh == kNoBound ? INT32_MAX : entry.m_nHigh;
            if (nFrom <= nTo)
                scratch.ranges.push_back({nFrom, nTo, order[nGroupEnd]});
        }
        const auto nStepsBegin = static_cast<std::uint32_t>(m_steps.size());
        AppendSteps(scratch);
        ++keyGroups.nCount;
        m_groups.push_back(
            {nGender, nStepsBegin, static_cast<std::uint32_t>(m_steps.size()) - nStepsBegin});
        nGroup = nGroupEnd;
    }
}

// Every value range [low, high] is a stretch of the int32 line (-1 at either end: open). The
// first matching entry, as a function of the value, is constant between the ends of the
// ranges; a sweep over those ends with a heap of the open ranges gives it, stretch by stretch.
void CUrlTable::AppendSteps(SIndexScratch& scratch) const
{
    auto& ranges = scratch.ranges;
    if (ranges.size() == 1 && ranges[0].nFrom == INT32_MIN && ranges[0].nTo == INT32_MAX)
    {
        m_steps.push_back({INT32_MIN, ranges[0].nIndex}); // the usual entry: no bounds
        return;
    }
    auto& ends = scratch.ends;
    ends.clear();
    ends.push_back(INT32_MIN);
    for (const auto& range : ranges)
    {
        ends.push_back(range.nFrom);
        ends.push_back(range.nTo + 1);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.nFrom < b.nFrom; });
    auto& open = scratch.open;
    open.clear();
    const auto byIndex = [](const auto& a, const auto& b) { return a.second > b.second; };
    const std::size_t nStepsBegin = m_steps.size();
    std::size_t nNext = 0;
    for (const std::int64_t nAt : ends)
    {
        if (nAt > INT32_MAX)
            break;
        for (; nNext < ranges.size() && ranges[nNext].nFrom <= nAt; ++nNext)
        {
            open.emplace_back(ranges[nNext].nTo, ranges[nNext].nIndex);
            std::push_heap(open.begin(), open.end(), byIndex);
        }
        // Ranges that ended before this stretch leave the heap when they reach its top.
        while (!open.empty() && open.front().first < nAt)
        {
            std::pop_heap(open.begin(), open.end(), byIndex);
            open.pop_back();
        }
        const std::uint32_t nFirst = open.empty() ? kNone : open.front().second;
        if (m_steps.size() == nStepsBegin || m_steps.back().nFirst != nFirst)
            m_steps.push_back({nAt, nFirst});
    }
}

std::uint32_t CUrlTable::FirstAt(const SGenderGroup& group, std::int32_t nValue) const
{
    // The last stretch that starts at or before the value; the first starts at INT32_MIN.
    const SStep* pBegin = m_steps.data() + group.nStepsBegin;
    const SStep* pEnd = pBegin + group.nSteps;
    const SStep* pAfter = std::upper_bound(
        pBegin, pEnd, nValue, [](std::int32_t n, const SStep& step) { return n < step.nStart; });
    // Stays inside the group, as its first step is never after the value. With steps at INT32_MIN,
    // 10 and 21, the value 15 makes pAfter the step at 21, and the one at 10 answers.
    return pAfter[-1].nFirst;
}

const CUrlEntry* CUrlTable::Lookup(const char* pszCode, std::int32_t nValue,
                                   std::int32_t nGender) const
{
    if (m_bIndexStale)
        BuildIndex();
    const auto it = m_index.find(KeyOf(pszCode));
    if (it == m_index.end())
        return nullptr;
    // Entries for anyone and entries for the given gender both match: the earlier one wins.
    const SGenderGroup* pBegin = m_groups.data() + it->second.nBegin;
    const SGenderGroup* pEnd = pBegin + it->second.nCount;
    const auto firstOf = [&](std::int32_t nOf)
    {
        const SGenderGroup* pFound = std::lower_bound(pBegin, pEnd, nOf,
                                                      [](const SGenderGroup& group, std::int32_t n)
                                                      { return group.nGender < n; });
        return pFound != pEnd && pFound->nGender == nOf ? FirstAt(*pFound, nValue) : kNone;
    };
    // kNone is the largest value of its type, so the minimum prefers a real entry: entry 7 for
    // anyone and entry 3 for the given gender give 3.
    std::uint32_t nFirst = firstOf(kGenderAny);
    if (nGender != kGenderAny)
        nFirst = std::min(nFirst, firstOf(nGender));
    return nFirst == kNone ? nullptr : m_entries[nFirst].get();
}

// Shows no message and takes the path as it stands, quotes included. Update mode means that a file
// without write access also gives 0.
std::uint32_t ReadDatafileVersion(const char* pszPath)
{
    std::FILE* pFile = pszPath ? std::fopen(pszPath, "r+b") : nullptr;
    if (!pFile)
        return 0;
    std::uint8_t bytes[kDatafileVersionSize];
    const std::size_t nGot = std::fread(bytes, 1, sizeof bytes, pFile);
    std::fclose(pFile);
    return nGot == sizeof bytes ? ReadWord(bytes) : 0;
}
