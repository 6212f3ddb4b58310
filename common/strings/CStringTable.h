#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A program's user-visible texts by number.
//
// Tables are kept as text (resources/<program>/strings.txt): one entry per line,
// "NUMBER<TAB>TEXT", where TEXT may use the escapes \n, \r, \t and \\; empty lines and lines
// beginning with # are ignored. The CMake function zephra_string_table compiles such a file into
// the program. A table can be given an override (a resource library's table) that is searched
// first, so that a replacement text wins and every other text still comes from the built-in one.
class CStringTable
{
public:
    // Adds the entries of a table text. Malformed lines (no number, no tab, an unknown escape,
    // a number given twice) are skipped and described in pErrors, with their line numbers;
    // returns true when there were none.
    bool Parse(std::string_view text, std::vector<std::string>* pErrors = nullptr);

    void Insert(unsigned nId, std::string strText);

    // The text of nId, searching the override first; false when neither has it.
    bool Lookup(unsigned nId, std::string& strText) const;
    // The text of nId, or an empty text when there is none.
    std::string Get(unsigned nId) const;

    // The table searched before this one (not owned; null for none).
    void SetOverride(const CStringTable* pOverride) { m_pOverride = pOverride; }

    std::size_t Size() const { return m_texts.size(); }

private:
    std::map<unsigned, std::string> m_texts;
    const CStringTable* m_pOverride = nullptr;
};
