#pragma once

#include "HistoryList.h"

#include <cstdint>
#include <string>

class IClock;

// The magic that opens every history file.
inline constexpr const char* kHistoryMagic = "ZPRHIST112";
inline constexpr const char* kHistoryExtension = ".HST";

// One user of the profile's list: the first name and that user's history, stored in the file
// of the first name with ".HST" appended in the program directory.
class CUserHistory
{
public:
    // Loads the name's history file when it exists, dropping items older than nHistoryDays.
    CUserHistory(const std::string& strName, const std::string& strDirectory,
                 std::int32_t nHistoryDays, const IClock& clock);

    // False when the file cannot be opened (the user simply has no history) or the name cannot
    // be a file name. A file with another magic loads nothing. A damaged or truncated file
    // keeps the items read whole before the damage. Expired items are dropped.
    bool LoadHistory(std::int32_t nHistoryDays, std::int64_t nNow);
    // Replaces the file atomically with the list; false when it cannot be written.
    bool SaveHistory() const;

    std::string FilePath() const;
    const std::string& Directory() const { return m_strDirectory; }

    std::string m_strName;
    CHistoryItemArray m_items;

private:
    std::string m_strDirectory;
};

// The file image of a list, and its reading: false when the magic differs (nothing is read) or
// the data ends early (the items read whole so far are kept).
void StoreHistory(const CHistoryItemArray& items, std::vector<std::uint8_t>& bytes);
bool LoadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength, CHistoryItemArray& items,
                      std::int32_t nHistoryDays, std::int64_t nNow);
