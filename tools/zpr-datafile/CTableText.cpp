/*
 * Turns a tab-separated table into entries and back. Parse cuts the text into lines, reads the
 * header into a map from column to position, then reads each later line that is not empty through
 * that map, so a table may order its columns freely. The first bad line ends the work with its
 * number and leaves no entries. Format goes the other way, in one fixed order. Both directions
 * need the column enumeration, the column names and the kind names to stay in step, since they are
 * matched by index alone.
 */
#include "CTableText.h"

#include "CheckCode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace
{

// The values index kColumns and SPlaces, so their order must be that of kColumns, and Format
// writes its fields by hand in the same order. A new column means a change in each of these
// places.
enum EColumn
{
    kCode,
    kTarget,
    kTitle,
    kExtra,
    kKind,
    kLow,
    kHigh,
    kGender,
    kFlag,
    kValue,
    kColumnCount
};

// The position is the kind number: "program" stands at index 3, so it reads as kind 3. The bound 5
// in ReadEntry and KindName is the last index of this array.
const char* const kKindNames[] = {"url", "cdfile", "cdautorun", "program", "unresolved", "aolurl"};

// Empty fields are kept: "a", two tabs and "b" give "a", "" and "b", so the number of parts is one
// more than the number of separators. An empty string gives one empty part, not an empty list.
std::vector<std::string> Split(const std::string& strLine, char chSeparator)
{
    std::vector<std::string> parts;
    std::size_t nStart = 0;
    for (;;)
    {
        const std::size_t nAt = strLine.find(chSeparator, nStart);
        // With no separator left, nAt is npos and the length is larger than what remains; substr
        // cuts it to the rest of the line, which becomes the last part.
        parts.push_back(strLine.substr(nStart, nAt - nStart));
        if (nAt == std::string::npos)
            return parts;
        nStart = nAt + 1;
    }
}

// A decimal 32-bit signed number, nothing else in the field.
bool ParseNumber(const std::string& strField, long nMin, long nMax, std::int32_t& nOut)
{
    // strtoll skips leading blanks and gives 0 for an empty string, so both cases have to be
    // refused before it runs.
    if (strField.empty() || strField.find_first_of(" \t") != std::string::npos)
        return false;
    // strtoll reports overflow through errno but does not reset it on success; a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* pEnd = nullptr;
    const long long nValue = std::strtoll(strField.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != '\0' || nValue < nMin || nValue > nMax)
        return false;
    nOut = static_cast<std::int32_t>(nValue);
    return true;
}

// Sets the reason; false.
bool Refuse(std::string& strReason, const std::string& strWhy)
{
    strReason = strWhy;
    return false;
}

// Where each column stands in the lines.
using SPlaces = std::array<std::size_t, kColumnCount>;

// The header line: where each column stands and how many there are (the broadcast column
// included, which no entry reads).
bool ReadHeader(const std::vector<std::string>& lines, SPlaces& place, std::size_t& nColumns,
                std::string& strReason)
{
    const char* const* columns = CTableText::kColumns;
    if (lines.empty())
        return Refuse(strReason, "missing header line (" + std::string(columns[0]) + ", " +
                                     columns[1] + ", ...)");
    // npos marks a column not seen yet. The same mark later tells a repeated column from a first
    // one, and after the loop it shows which column is missing.
    place.fill(std::string::npos);
    const std::vector<std::string> header = Split(lines[0], '\t');
    nColumns = header.size();
    bool bBroadcast = false;
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        const std::string strTwice = "column \"" + header[i] + "\" given twice";
        // The broadcast column counts in nColumns but gets no place: with it each line must have
        // 11 fields, without it 10.
        if (strcasecmp(header[i].c_str(), CTableText::kBroadcastColumn) == 0)
        {
            if (bBroadcast)
                return Refuse(strReason, strTwice);
            bBroadcast = true;
            continue;
        }
        int nColumn = -1;
        for (int c = 0; c < kColumnCount; ++c)
            if (strcasecmp(header[i].c_str(), columns[c]) == 0)
                nColumn = c;
        if (nColumn < 0)
            return Refuse(strReason, "unknown column \"" + header[i] + "\"");
        if (place[nColumn] != std::string::npos)
            return Refuse(strReason, strTwice);
        place[nColumn] = i;
    }
    for (int c = 0; c < kColumnCount; ++c)
        if (place[c] == std::string::npos)
            return Refuse(strReason, "missing column \"" + std::string(columns[c]) + "\"");
    return true;
}

// One line's entry from its fields.
bool ReadEntry(const std::vector<std::string>& fields, const SPlaces& place, CUrlEntry& entry,
               std::string& strReason)
{
    // Indexing without a check relies on the callers' order: ReadHeader has given each column a
    // place below the header's count, and Parse has compared the number of fields with that count.
    entry.m_strCode = fields[place[kCode]];
    entry.m_strTarget = fields[place[kTarget]];
    entry.m_strTitle = fields[place[kTitle]];
    entry.m_strExtra = fields[place[kExtra]];
    for (const std::string* pText :
         {&entry.m_strCode, &entry.m_strTarget, &entry.m_strTitle, &entry.m_strExtra})
        if (pText->find('\0') != std::string::npos)
            return Refuse(strReason, "a text holds a zero byte");

    const std::string& strKind = fields[place[kKind]];
    bool bKind = false;
    // Names are tried before numbers and without regard to case, so "CDFILE" and "1" both give
    // kind 1.
    for (std::int32_t k = 0; k <= 5 && !bKind; ++k)
        if (strcasecmp(strKind.c_str(), kKindNames[k]) == 0)
        {
            entry.m_nKind = k;
            bKind = true;
        }
    if (!bKind && !ParseNumber(strKind, 0, 5, entry.m_nKind))
        return Refuse(
            strReason,
            "kind \"" + strKind +
                "\" is neither 0 to 5 nor url, cdfile, cdautorun, program, unresolved, aolurl");

    struct SNumber
    {
        EColumn nColumn;
        long nMin, nMax;
        std::int32_t* pOut;
    };
    constexpr long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long kMax = std::numeric_limits<std::int32_t>::max();
    // The checks below write through 32-bit pointers, so the flag is read into a number first and
    // turned into the entry's bool after the loop.
    std::int32_t nFlag = 0;
    const SNumber numbers[] = {
        {kLow, kMin, kMax, &entry.m_nLow},     {kHigh, kMin, kMax, &entry.m_nHigh},
        {kGender, 0, 2, &entry.m_nGender},     {kFlag, 0, 1, &nFlag},
        {kValue, kMin, kMax, &entry.m_nValue},
    };
    // The first field out of its range ends the line. A gender of "3" exceeds its maximum of 2 and
    // gives: gender "3" is not a number from 0 to 2.
    for (const SNumber& number : numbers)
    {
        const std::string& strField = fields[place[number.nColumn]];
        if (!ParseNumber(strField, number.nMin, number.nMax, *number.pOut))
            return Refuse(strReason, std::string(CTableText::kColumns[number.nColumn]) + " \"" +
                                         strField + "\" is not a number from " +
                                         std::to_string(number.nMin) + " to " +
                                         std::to_string(number.nMax));
    }
    entry.m_bFlag = nFlag != 0;
    return true;
}

std::string BroadcastText(const std::string& strKey)
{
    const std::string strCode = BroadcastCode(strKey);
    return strCode.empty() ? "-" : strCode;
}

} // namespace

const char* const CTableText::kColumns[10] = {"code", "target", "title",  "extra", "kind",
                                              "low",  "high",   "gender", "flag",  "value"};

// The null result is a signal to callers: Format then writes the kind as a number, and the dump
// command counts the entry as one that cannot be rebuilt.
const char* CTableText::KindName(std::int32_t nKind)
{
    return nKind >= 0 && nKind <= 5 ? kKindNames[nKind] : nullptr;
}

bool CTableText::Parse(const std::string& strText, std::vector<CUrlEntry>& entries,
                       std::string& strError)
{
    entries.clear();
    std::string strBody = strText;
    // A UTF-8 byte order mark would otherwise stick to the first column name and make it unknown.
    if (strBody.rfind("\xEF\xBB\xBF", 0) == 0)
        strBody.erase(0, 3);
    std::vector<std::string> lines = Split(strBody, '\n');
    // A text that ends in a line feed leaves an empty last part, which is no line. An empty text
    // is left with no lines at all, which ReadHeader reports as a missing header.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (std::string& strLine : lines)
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();

    std::string strReason;
    // It reads strReason by reference, so the reason must be set before the call. Clearing the
    // entries keeps a caller from using the lines read before the bad one.
    auto fail = [&](std::size_t nLine)
    {
        strError = "line " + std::to_string(nLine) + ": " + strReason;
        entries.clear();
        return false;
    };

    SPlaces place;
    std::size_t nColumns = 0;
    if (!ReadHeader(lines, place, nColumns, strReason))
        return fail(1);
    for (std::size_t nIndex = 1; nIndex < lines.size(); ++nIndex)
    {
        if (lines[nIndex].empty())
            continue;
        const std::vector<std::string> fields = Split(lines[nIndex], '\t');
        CUrlEntry entry;
        if (fields.size() != nColumns)
            strReason = "expected " + std::to_string(nColumns) + " columns, found " +
                        std::to_string(fields.size());
        else if (ReadEntry(fields, place, entry, strReason))
        {
            entries.push_back(std::move(entry));
            continue;
        }
        return fail(nIndex + 1);
    }
    return true;
}

std::string CTableText::Format(const std::vector<CUrlEntry>& entries, bool& bAltered)
{
    bAltered = false;
    std::string strOut;
    for (int c = 0; c < kColumnCount; ++c)
        strOut += std::string(c ? "\t" : "") + kColumns[c];
    strOut += std::string("\t") + kBroadcastColumn + '\n';
    // Only tab and line feed would break the table apart. A carriage return passes unchanged, and
    // as the broadcast code ends each line, Parse does not take it for a line ending.
    auto text = [&](const std::string& strText)
    {
        std::string strClean = strText;
        for (char& ch : strClean)
            if (ch == '\t' || ch == '\n')
            {
                ch = ' ';
                bAltered = true;
            }
        return strClean;
    };
    for (const CUrlEntry& entry : entries)
    {
        const char* pszKind = KindName(entry.m_nKind);
        strOut += text(entry.m_strCode) + '\t' + text(entry.m_strTarget) + '\t' +
                  text(entry.m_strTitle) + '\t' + text(entry.m_strExtra) + '\t' +
                  (pszKind ? std::string(pszKind) : std::to_string(entry.m_nKind)) + '\t' +
                  std::to_string(entry.m_nLow) + '\t' + std::to_string(entry.m_nHigh) + '\t' +
                  std::to_string(entry.m_nGender) + '\t' + (entry.m_bFlag ? "1" : "0") + '\t' +
                  std::to_string(entry.m_nValue) + '\t' + BroadcastText(entry.m_strCode) + '\n';
    }
    return strOut;
}
