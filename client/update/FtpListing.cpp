/*
 * Turns a LIST line into a date and a PASV reply into a port number. ParseListingDate cuts and
 * upper-cases the listing, finds the file's name and hands the text with that position to ParseDos
 * or ParseUnix, which walk backwards because the date stands before the name. Both fill the
 * caller's date field by field, so its contents count only when kDate comes back. ParsePasvPort
 * stands apart and shares only NumberAt with them.
 */
#include "FtpListing.h"

#include <QDateTime>

#include <array>
#include <cctype>

namespace
{

// The leading decimal number of text[nPos...], bounded by the text; -1 without a digit.
int NumberAt(const std::string& strText, std::ptrdiff_t nPos)
{
    if (nPos < 0)
        return -1;
    int nValue = -1;
    for (std::size_t i = static_cast<std::size_t>(nPos);
         i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])); ++i)
    {
        if (nValue < 0)
            nValue = 0;
        // The cap keeps the value within an int: 99999 still takes one more digit, then the loop
        // only passes over the rest, so 12345678 gives 123456.
        if (nValue < 100000)
            nValue = nValue * 10 + (strText[i] - '0');
    }
    return nValue;
}

// Two digits at nPos; -1 unless both are digits.
int TwoDigitsAt(const std::string& strText, std::ptrdiff_t nPos)
{
    // The second digit must lie inside the text too, so callers may pass a computed offset without
    // checking it first.
    if (nPos < 0 || static_cast<std::size_t>(nPos) + 1 >= strText.size())
        return -1;
    const unsigned char c1 = static_cast<unsigned char>(strText[nPos]);
    const unsigned char c2 = static_cast<unsigned char>(strText[nPos + 1]);
    if (!std::isdigit(c1) || !std::isdigit(c2))
        return -1;
    return (c1 - '0') * 10 + (c2 - '0');
}

std::string Upper(const char* p, std::size_t n)
{
    std::string s(p, n);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// QDate knows the month lengths, so 30 February is refused here although day and month each passed
// the parsers' own checks. Hour 24 and minute 60 fail in QTime.
bool ValidDate(const CListingDate& d)
{
    return QDate(d.nYear, d.nMonth, d.nDay).isValid() && QTime(d.nHour, d.nMinute).isValid();
}

ListingResult ParseDos(const std::string& s, std::ptrdiff_t nName, CListingDate& date)
{
    std::ptrdiff_t i = nName - 1;
    // In "01-05-00  03:15PM  1234 NAME" this passes the size and stops at the M. The text is
    // already upper case, so one comparison is enough.
    while (i >= 0 && s[i] != 'M')
        --i;
    // "HH:MMxM": the hour begins six places before the "M".
    if (i - 6 < 0)
        return ListingResult::kInvalidResponse;
    const char cHalf = s[i - 1];
    const int nMinute = TwoDigitsAt(s, i - 3);
    const int nHour = TwoDigitsAt(s, i - 6);
    if ((cHalf != 'A' && cHalf != 'P') || s[i - 4] != ':' || nMinute < 0 || nHour < 0)
        return ListingResult::kUnknownFormat;
    // 12:xxAM is just after midnight, 12:xxPM just after noon.
    date.nHour = nHour % 12 + (cHalf == 'P' ? 12 : 0);
    date.nMinute = nMinute;
    std::ptrdiff_t j = i - 7;
    while (j >= 0 && s[j] == ' ')
        --j;
    // "MM-DD-YY" ends at j.
    if (j - 7 < 0)
        return ListingResult::kInvalidResponse;
    // With j on the last digit of "01-05-00", the year starts at j - 1, the day at j - 4 and the
    // month at j - 7.
    const int nYear = TwoDigitsAt(s, j - 1);
    date.nDay = TwoDigitsAt(s, j - 4);
    date.nMonth = TwoDigitsAt(s, j - 7);
    if (nYear < 0 || date.nDay <= 0 || date.nMonth <= 0)
        return ListingResult::kUnknownFormat;
    // 70 becomes 2070 and 71 becomes 1971.
    date.nYear = nYear <= 70 ? 2000 + nYear : 1900 + nYear;
    return ValidDate(date) ? ListingResult::kDate : ListingResult::kUnknownFormat;
}

ListingResult ParseUnix(const std::string& s, std::ptrdiff_t nName, const QDate& today,
                        CListingDate& date)
{
    std::ptrdiff_t i = nName - 1;
    while (i >= 0 && s[i] == ' ')
        --i;
    // The character that stops this loop decides the form: the colon in "DEC 30 23:59 NAME", the
    // space before the year in "JAN 15  1999 NAME".
    while (i >= 0 && s[i] != ' ' && s[i] != ':')
        --i;
    if (i < 0)
        return ListingResult::kInvalidResponse;
    // Stays -1 when the line shows a time instead of a year; the year is then worked out from
    // today, once day and month are known.
    int nYear = -1;
    if (s[i] == ':')
    {
        date.nMinute = NumberAt(s, i + 1);
        while (i >= 0 && s[i] != ' ')
            --i;
        if (i < 0)
            return ListingResult::kInvalidResponse;
        date.nHour = NumberAt(s, i + 1);
        if (date.nMinute < 0 || date.nHour < 0)
            return ListingResult::kUnknownFormat;
    }
    else
    {
        nYear = NumberAt(s, i + 1);
        if (nYear <= 0)
            return ListingResult::kUnknownFormat;
        date.nHour = 0;
        date.nMinute = 0;
    }
    // The day, then the month name, each after the previous space.
    while (i >= 0 && s[i] == ' ')
        --i;
    while (i >= 0 && s[i] != ' ')
        --i;
    if (i < 0)
        return ListingResult::kInvalidResponse;
    date.nDay = NumberAt(s, i + 1);
    while (i >= 0 && s[i] == ' ')
        --i;
    while (i >= 0 && s[i] != ' ')
        --i;
    // The month needs a space in front of it, so a line that begins with the month ends here.
    if (i < 0)
        return ListingResult::kInvalidResponse;
    std::size_t nWordEnd = static_cast<std::size_t>(i) + 1;
    while (nWordEnd < s.size() && s[nWordEnd] != ' ')
        ++nWordEnd;
    const std::string strWord =
        s.substr(static_cast<std::size_t>(i) + 1, nWordEnd - (static_cast<std::size_t>(i) + 1));
    static constexpr std::array<const char*, 12> kMonths = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    date.nMonth = 0;
    if (!strWord.empty())
    {
        for (std::size_t m = 0; m < kMonths.size(); ++m)
        {
            // The word is looked for inside the month's name, so one longer than three letters
            // matches none and the month stays 0.
            if (std::string(kMonths[m]).find(strWord) != std::string::npos)
            {
                date.nMonth = static_cast<int>(m) + 1;
                break;
            }
        }
    }
    if (date.nDay <= 0 || date.nMonth == 0)
        return ListingResult::kUnknownFormat;
    if (nYear < 0)
    {
        // If today is 10 March 2024, "MAR 10" is 2024, while "MAR 11" and "DEC 30" would lie ahead
        // and so become 2023.
        nYear = today.year();
        if (date.nMonth > today.month() ||
            (date.nMonth == today.month() && date.nDay > today.day()))
            --nYear;
    }
    date.nYear = nYear;
    return ValidDate(date) ? ListingResult::kDate : ListingResult::kUnknownFormat;
}

} // namespace

ListingResult ParseListingDate(const char* pListing, std::size_t nLength,
                               const std::string& strRemoteFile, const QDate& today,
                               CListingDate& date)
{
    // Clears what an earlier call left, so fields that a failed parse never reached are zero.
    date = CListingDate();
    // A listing ends at its first zero byte, as a C text would.
    std::size_t nEnd = 0;
    while (nEnd < nLength && pListing[nEnd] != '\0')
        ++nEnd;
    const std::string s = Upper(pListing, nEnd);
    const std::string strName = Upper(strRemoteFile.data(), strRemoteFile.size());
    // An empty name would be found at position 0 of any listing, so it has to be refused before
    // the search.
    if (strName.empty())
        return ListingResult::kInvalidResponse;
    const std::size_t nFound = s.find(strName);
    if (nFound == std::string::npos)
        return ListingResult::kInvalidResponse;
    const std::ptrdiff_t nName = static_cast<std::ptrdiff_t>(nFound);
    // s[0] exists because a name that is not empty was found in s.
    if (std::isdigit(static_cast<unsigned char>(s[0])))
        return ParseDos(s, nName, date);
    return ParseUnix(s, nName, today, date);
}

bool ParsePasvPort(const std::string& strReply, std::uint16_t& nPort)
{
    const std::size_t nOpen = strReply.find('(');
    const std::size_t nClose = strReply.find(')');
    if (nOpen == std::string::npos || nClose == std::string::npos || nOpen > nClose)
        return false;
    std::size_t nCommas = 0;
    std::size_t i = nOpen + 1;
    for (; i < nClose; ++i)
    {
        // Leaves i on the fourth comma, the one just before p1.
        if (strReply[i] == ',' && ++nCommas == 4)
            break;
    }
    if (nCommas < 4)
        return false;
    const std::size_t nP1 = i + 1;
    const std::size_t nComma = strReply.find(',', nP1);
    if (nComma == std::string::npos || nComma > nClose)
        return false;
    const int nHigh = NumberAt(strReply, static_cast<std::ptrdiff_t>(nP1));
    const int nLow = NumberAt(strReply, static_cast<std::ptrdiff_t>(nComma + 1));
    // "19,136" gives 19 * 256 + 136 = 5000. A part without a leading digit counts as 0, and the
    // remainders keep the sum within 16 bits. nPort is written only here, so a false return leaves
    // it as it was.
    nPort = static_cast<std::uint16_t>(((nHigh < 0 ? 0 : nHigh) % 256) * 256 +
                                       (nLow < 0 ? 0 : nLow) % 256);
    return true;
}
