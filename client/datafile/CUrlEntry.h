#pragma once

#include <cstdint>
#include <string>

// What opening an entry does; kind 4 is given to codes that the table does not know.
enum : std::int32_t
{
    ENTRY_URL = 0,
    ENTRY_CDFILE = 1,
    ENTRY_CDAUTORUN = 2,
    ENTRY_PROGRAM = 3,
    ENTRY_UNRESOLVED = 4,
    ENTRY_AOLURL = 5,
};

// The "no bound" value of m_nLow and m_nHigh, and the gender that matches every user.
inline constexpr std::int32_t kNoBound = -1;
inline constexpr std::int32_t kGenderMale = 0;
inline constexpr std::int32_t kGenderFemale = 1;
inline constexpr std::int32_t kGenderAny = 2;

// One entry of the datafile's code table, fields in file order. Texts are bytes as stored.
class CUrlEntry
{
public:
    std::string m_strCode; // the code without its first and last character
    std::string m_strTarget;
    std::string m_strTitle;
    std::string m_strExtra;
    std::int32_t m_nKind = ENTRY_URL;
    std::int32_t m_nLow = kNoBound;
    std::int32_t m_nHigh = kNoBound;
    std::int32_t m_nGender = kGenderAny;
    bool m_bFlag = false;
    std::int32_t m_nValue = 0;

    bool operator==(const CUrlEntry&) const = default;
};
