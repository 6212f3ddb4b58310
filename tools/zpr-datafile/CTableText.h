#pragma once

#include "CUrlEntry.h"

#include <string>
#include <vector>

// The publisher's readable form of a datafile: tab-separated, one entry a line, after a header
// line that names the columns (any order). Texts are bytes as they stand and cannot hold a tab
// or a line break; a line may end in CR LF. The kind is a number or a name.
class CTableText
{
public:
    static const char* const kColumns[10];

    // Fills entries, in line order. On a bad table returns false with "line N: reason".
    static bool Parse(const std::string& strText, std::vector<CUrlEntry>& entries,
                      std::string& strError);

    // The table in the columns' order, kinds by name. Texts holding a tab or a line break cannot
    // be written as they are: those characters become blanks and bAltered is set.
    static std::string Format(const std::vector<CUrlEntry>& entries, bool& bAltered);

    // "url", "cdfile", ... for the kinds 0 to 5; null for any other.
    static const char* KindName(std::int32_t nKind);
};
