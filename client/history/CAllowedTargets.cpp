/*
 * Remembers launches as lists of strings in an archive file and answers by comparing whole lists.
 * Nothing is cached: IsAllowed reads the file each time, and Allow reads it, appends one record
 * and writes the whole list again. Store and Load define the same layout and have to change
 * together.
 */
#include "CAllowedTargets.h"

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "FileIo.h"
#include "ProgramDirectory.h"

#include <algorithm>

namespace
{

constexpr std::size_t kMaxFile = 4u * 1024u * 1024u;
// Bounds the count taken from the file before a vector of that size is allocated.
constexpr std::int32_t kMaxStringsPerRecord = 4096;

// A launch as it is kept: its kind ("program" or "document"), the file and the arguments.
std::vector<std::string> Record(const SLaunch& launch)
{
    // Each argument is a string of its own, so one argument "a b" does not match the two arguments
    // "a" and "b".
    std::vector<std::string> record{launch.bProgram ? "program" : "document", launch.strFile};
    record.insert(record.end(), launch.args.begin(), launch.args.end());
    return record;
}

} // namespace

CAllowedTargets::CAllowedTargets(std::string strDirectory, std::string strName)
    : m_strDirectory(std::move(strDirectory)), m_strName(std::move(strName))
{
}

std::string CAllowedTargets::FilePath() const
{
    return JoinPath(m_strDirectory, m_strName + kAllowedExtension);
}

std::vector<std::uint8_t>
CAllowedTargets::Store(const std::vector<std::vector<std::string>>& records)
{
    CArchiveWriter ar;
    ar.WriteString(kAllowedMagic);
    ar.WriteInt32(static_cast<std::int32_t>(records.size()));
    for (const auto& record : records)
    {
        ar.WriteInt32(static_cast<std::int32_t>(record.size()));
        for (const std::string& strText : record)
            ar.WriteString(strText);
    }
    return std::move(ar.Bytes());
}

bool CAllowedTargets::Load(const std::uint8_t* pBytes, std::size_t nLength,
                           std::vector<std::vector<std::string>>& records)
{
    CArchiveReader ar(pBytes, nLength);
    std::string strMagic;
    std::int32_t nCount = 0;
    if (!ar.ReadString(strMagic) || strMagic != kAllowedMagic || !ar.ReadInt32(nCount))
        return false;
    // A negative or zero count reads nothing and succeeds; records beyond kMaxRecords are left
    // unread.
    for (std::int32_t i = 0; i < nCount && records.size() < kMaxRecords; ++i)
    {
        std::int32_t nStrings = 0;
        // Record writes at least the kind and the file, so fewer than two strings means damage.
        if (!ar.ReadInt32(nStrings) || nStrings < 2 || nStrings > kMaxStringsPerRecord)
            return false;
        std::vector<std::string> record(static_cast<std::size_t>(nStrings));
        for (std::string& strText : record)
            if (!ar.ReadString(strText))
                return false;
        records.push_back(std::move(record));
    }
    return true;
}

std::vector<std::vector<std::string>> CAllowedTargets::Read() const
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::uint8_t> bytes;
    // Load's result is ignored on purpose of keeping the records read before any damage. A missing
    // file or an unusable name gives an empty list, so nothing is allowed.
    if (IsSafeFileStem(m_strName) && ReadWholeFile(FilePath(), bytes, kMaxFile))
        Load(bytes.data(), bytes.size(), records);
    return records;
}

bool CAllowedTargets::IsAllowed(const SLaunch& launch) const
{
    const auto records = Read();
    return std::find(records.begin(), records.end(), Record(launch)) != records.end();
}

bool CAllowedTargets::Allow(const SLaunch& launch) const
{
    if (!IsSafeFileStem(m_strName))
        return false;
    auto records = Read();
    const auto record = Record(launch);
    // A launch already kept is not written again, which keeps the list free of duplicates.
    if (std::find(records.begin(), records.end(), record) != records.end())
        return true;
    records.push_back(record);
    // New records go to the end, so cutting from the front drops the oldest: of 1001 records the
    // first goes.
    if (records.size() > kMaxRecords)
        records.erase(records.begin(), records.end() - kMaxRecords);
    const auto bytes = Store(records);
    return WriteFileAtomically(FilePath(), bytes.data(), bytes.size(), 0600);
}
