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
    // keeps every item that can be read (ReadHistoryImage). Expired items are dropped.
    bool LoadHistory(std::int32_t nHistoryDays, std::int64_t nNow);
    // Replaces the file atomically with the list; false when it cannot be written. Before a
    // damaged file is first replaced, it is kept beside it (DamagedCopyName) and the user is
    // told once; when it cannot be kept, it is not replaced either.
    bool SaveHistory();

    std::string FilePath() const;
    const std::string& Directory() const { return m_strDirectory; }

    std::string m_strName;
    CHistoryItemArray m_items;

private:
    bool KeepDamagedFile();

    std::string m_strDirectory;
    std::string m_strDamagedFile; // the damaged file as it was loaded, until it is kept
    std::size_t m_nRecovered = 0; // the items kept from it
};

// What reading an image found: whether it is a history at all (the magic, or its text after a
// changed first byte), whether anything in it was damaged (a changed first byte, a count that
// differs from the items, bytes that are no item, a file that ends early), and how many items
// were read whole (expired ones too).
struct SHistoryImageRead
{
    bool bIsHistory = false;
    bool bDamaged = false;
    std::size_t nItemsRead = 0;
};

// The name of the copy of a damaged history file, beside it: "NAME.HST.damaged-YYYYMMDD-HHMMSS"
// (local time; "-2", "-3", ... added for a further try), the name cut on a character boundary
// where the whole would not fit in a file name.
std::string DamagedCopyName(const std::string& strFileName, std::int64_t nNow, int nTry = 1);

// "NAME.HST was damaged. ...": what the user is told when the copy was kept.
inline constexpr const char* kFormatHistoryDamaged =
    "Your history file %s was damaged. Items that could still be read and are kept in your "
    "history: %s. The damaged file was saved as \"%s\".";

// The file image of a list, and its reading. Items are read up to the end of the image, each
// checked by the rules its writer keeps (texts in the writer's length form and within the
// image, a printable key, no NUL in a text, an opened mark of 0 or 1). After an item that fails
// them, reading resumes at the first later byte from which two whole items, each also of a
// known kind, follow one another (or one such item ends the image); no item is made of the
// bytes between. LoadHistoryImage is false when the image is no history.
void StoreHistory(const CHistoryItemArray& items, std::vector<std::uint8_t>& bytes);
SHistoryImageRead ReadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength,
                                   CHistoryItemArray& items, std::int32_t nHistoryDays,
                                   std::int64_t nNow);
bool LoadHistoryImage(const std::uint8_t* pBytes, std::size_t nLength, CHistoryItemArray& items,
                      std::int32_t nHistoryDays, std::int64_t nNow);
