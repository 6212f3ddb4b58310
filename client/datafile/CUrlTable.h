#pragma once

#include "CUrlEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The datafile's code table: its entries in file order, owned by the table. Loading reports
// every failure itself through the message service; look-ups scan the entries in order.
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

    // The first entry whose key, bounds and gender match the received code; null when none.
    const CUrlEntry* Lookup(const char* pszCode, std::int32_t nValue, std::int32_t nGender) const;

    std::size_t GetCount() const { return m_entries.size(); }
    const CUrlEntry* GetAt(std::size_t nIndex) const { return m_entries[nIndex].get(); }

private:
    std::vector<std::unique_ptr<CUrlEntry>> m_entries;
};

// The file's first four bytes as a little-endian word, the file opened as Load opens it;
// 0 when it cannot be opened or holds fewer than four bytes.
std::uint32_t ReadDatafileVersion(const char* pszPath);
