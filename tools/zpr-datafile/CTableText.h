#pragma once

#include "CUrlEntry.h"

#include <string>
#include <vector>

// The publisher's readable form of a datafile: tab-separated, one entry a line, after a header
// line that names the columns (any order). Texts are bytes as they stand and cannot hold a tab
// or a line break; a line may end in CR LF. The kind is a number or a name. The column "code"
// holds the entry's key; what is broadcast for it is its broadcast code (BroadcastCode), which
// Format writes in a last column that Parse accepts and ignores, as it follows from the key.
class CTableText
{
public:
    static const char* const kColumns[10];
    static constexpr const char* kBroadcastColumn = "broadcast";

    // Fills entries, in line order. On a bad table returns false with "line N: reason".
    static bool Parse(const std::string& strText, std::vector<CUrlEntry>& entries,
                      std::string& strError);

    // The table in the columns' order and the broadcast code ("-" for a key that is not all
    // digits, which no broadcast can carry), kinds by name. Texts holding a tab or a line break
    // cannot be written as they are: those characters become blanks and bAltered is set.
    static std::string Format(const std::vector<CUrlEntry>& entries, bool& bAltered);

    // "url", "cdfile", ... for the kinds 0 to 5; null for any other.
    static const char* KindName(std::int32_t nKind);
};
