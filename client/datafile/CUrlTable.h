#pragma once

#include "CUrlEntry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The datafile's code table: its entries in file order, owned by the table. Loading reports
// every failure itself through the message service. Look-ups go through an index built on the
// first look-up after the entries changed; they return what a scan in file order returns.
class CUrlTable
{
public:
    CUrlTable() = default;
    virtual ~CUrlTable();
    CUrlTable(const CUrlTable&) = delete;
    CUrlTable& operator=(const CUrlTable&) = delete;

    // Replaces the content with the file's. A path in double quotes is taken without them. A file
    // that cannot be opened keeps the previous entries; every later failure leaves the table empty.
    void Load(const char* pszPath);

    // Unscrambles pBody in place, inflates it and appends its entries. True when the stream
    // inflated to its end and the table image was whole; otherwise nothing is appended.
    bool Parse(std::uint8_t* pBody, std::size_t nLength, std::uint32_t nVersion);

    void Clear();

    // Note the order: title before target, kind before extra. Null texts are empty.
    virtual CUrlEntry* AddEntry(const char* pszCode, const char* pszTitle, const char* pszTarget,
                                std::int32_t nKind, const char* pszExtra, std::int32_t nLow,
                                std::int32_t nHigh, std::int32_t nGender, bool bFlag,
                                std::int32_t nValue);

    // The first entry in file order whose key, bounds and gender match the received code; null
    // when none. An entry changed through AddEntry's pointer after a look-up is not seen again
    // until the table changes (AddEntry, Parse, Clear).
    const CUrlEntry* Lookup(const char* pszCode, std::int32_t nValue, std::int32_t nGender) const;

    // The same answer by a scan of every entry in file order: the reference of the index.
    const CUrlEntry* LookupByScan(const char* pszCode, std::int32_t nValue,
                                  std::int32_t nGender) const;

    // Whether the loaded entries come from a datafile whose detached signature was verified
    // against a trusted publisher key, and that publisher's name. Load sets both; Clear and a
    // failed or unsigned load leave the table untrusted. Only a trusted table may start a
    // program or open a local file.
    bool IsTrusted() const { return m_bTrusted; }
    const std::string& GetPublisher() const { return m_strPublisher; }
    void SetTrust(bool bTrusted, std::string strPublisher)
    {
        m_bTrusted = bTrusted;
        m_strPublisher = bTrusted ? std::move(strPublisher) : std::string();
    }

    std::size_t GetCount() const { return m_entries.size(); }
    const CUrlEntry* GetAt(std::size_t nIndex) const { return m_entries[nIndex].get(); }

private:
    // The index: per key its gender groups (ascending by gender, adjacent in m_groups); per
    // group the values where its first matching entry changes, ascending, each with the index of
    // that entry from there on (kNone: none). Keys point into the entries' own texts.
    struct SStep
    {
        std::int64_t nStart;
        std::uint32_t nFirst;
    };
    struct SGenderGroup
    {
        std::int32_t nGender;
        std::uint32_t nStepsBegin;
        std::uint32_t nSteps;
    };
    struct SKeyGroups
    {
        std::uint32_t nBegin;
        std::uint32_t nCount;
    };
    struct SKeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view str) const noexcept
        {
            return std::hash<std::string_view>{}(str);
        }
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct SIndexScratch;
    void BuildIndex() const;
    void IndexKey(std::string_view key, SIndexScratch& scratch) const;
    void AppendSteps(SIndexScratch& scratch) const;
    std::uint32_t FirstAt(const SGenderGroup& group, std::int32_t nValue) const;

    std::vector<std::unique_ptr<CUrlEntry>> m_entries;
    mutable std::unordered_map<std::string_view, SKeyGroups, SKeyHash, std::equal_to<>> m_index;
    mutable std::vector<SGenderGroup> m_groups;
    mutable std::vector<SStep> m_steps;
    mutable bool m_bIndexStale = true;
    bool m_bTrusted = false;
    std::string m_strPublisher;
};

// The file's first four bytes as a little-endian word, the file opened as Load opens it;
// 0 when it cannot be opened or holds fewer than four bytes.
std::uint32_t ReadDatafileVersion(const char* pszPath);
