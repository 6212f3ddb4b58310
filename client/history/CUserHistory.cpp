/*
 * Turns a user's list into a file image and back: the magic, the item count, then the items in
 * list order. Loading leaves expired items out and saving writes the whole list anew, so they
 * vanish from the file at the next save. Both check the name before a path is built from it.
 */
#include "CUserHistory.h"

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CClock.h"
#include "FileIo.h"
#include "ProgramDirectory.h"

CUserHistory::CUserHistory(const std::string& strName, const std::string& strDirectory,
                           std::int32_t nHistoryDays, const IClock& clock)
    : m_strName(strName), m_strDirectory(strDirectory)
{
    LoadHistory(nHistoryDays, clock.Now());
}

std::string CUserHistory::FilePath() const
{
    return JoinPath(m_strDirectory, m_strName + kHistoryExtension);
}

void StoreHistory(const CHistoryItemArray& items, std::vector<std::uint8_t>& bytes)
{
    CArchiveWriter ar;
    ar.WriteString(kHistoryMagic);
    ar.WriteInt32(static_cast<std::int32_t>(items.size()));
    for (const auto& pItem : items)
        pItem->Store(ar);
    bytes = std::move(ar.Bytes());
}

bool LoadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength, CHistoryItemArray& items,
                      std::int32_t nHistoryDays, std::int64_t nNow)
{
    CArchiveReader ar(pBytes, nLength);
    std::string strMagic;
    if (!ar.ReadString(strMagic) || strMagic != kHistoryMagic)
        return false;
    std::int32_t nCount = 0;
    if (!ar.ReadInt32(nCount))
        return false;
    // A zero or negative count reads nothing and succeeds; a count larger than the data stops at
    // the first item that fails to load.
    for (std::int32_t i = 0; i < nCount; ++i)
    {
        auto pItem = std::make_unique<CHistoryItem>();
        if (!pItem->Load(ar))
            return false;
        // Tested only after the full load, because the next item starts where this one ends.
        if (!pItem->IsExpired(nHistoryDays, nNow))
            items.push_back(std::move(pItem));
    }
    return true;
}

namespace
{
constexpr std::size_t kMaxHistoryFile = std::size_t(1) << 30;
} // namespace

bool CUserHistory::LoadHistory(std::int32_t nHistoryDays, std::int64_t nNow)
{
    // Cleared first, so every failure below leaves an empty list.
    m_items.clear();
    if (!IsSafeFileStem(m_strName))
        return false;
    std::vector<std::uint8_t> bytes;
    // No small cap: the file is the user's own, and one we could not read would be replaced by
    // an empty list at the next save.
    if (!ReadWholeFile(FilePath(), bytes, kMaxHistoryFile))
        return false;
    // The result is dropped: true from here means that the file was read, even if its image was
    // damaged.
    LoadHistoryImage(bytes.data(), bytes.size(), m_items, nHistoryDays, nNow);
    return true;
}

bool CUserHistory::SaveHistory() const
{
    if (!IsSafeFileStem(m_strName))
        return false;
    std::vector<std::uint8_t> bytes;
    StoreHistory(m_items, bytes);
    return WriteFileAtomically(FilePath(), bytes.data(), bytes.size(), 0600);
}
