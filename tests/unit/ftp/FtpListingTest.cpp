/*
 * Runs tables of server texts through two FTP parsers: ParseListingDate, which finds a named file
 * in a directory listing and reads its date, and ParsePasvPort, which reads the data port from a
 * passive mode reply. Each row becomes a test of its own through TestWithParam, and the output
 * value is compared only where the row expects success. The current day is an argument of the date
 * parser, so the results do not depend on the day the tests run.
 */
#include "FtpListing.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct SListingCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only characters that GoogleTest accepts in names.
    const char* pszName;
    // A std::string rather than a char pointer, because one row holds a zero byte. That row gives
    // its length explicitly: 20 characters, the zero byte and the 12 characters of the name make
    // 33. Without the length the text would end at the zero byte and the name would not be in the
    // input.
    std::string strListing;
    // Decides the year of Unix lines that show a time instead of a year. The other rows carry
    // their own year and would read the same on another day.
    QDate today;
    ListingResult result;
    CListingDate date; // compared only for kDate
};

// One day just after the turn of the year and one shortly before it, so that a month and day
// without a year can fall on either side: December read on 2 January 2027 belongs to 2026.
const QDate k2Jan2027(2027, 1, 2);
const QDate k18Dec2026(2026, 12, 18);

class ListingDateTest : public ::testing::TestWithParam<SListingCase>
{
};

TEST_P(ListingDateTest, Reads)
{
    const SListingCase& c = GetParam();
    CListingDate date;
    const ListingResult result =
        ParseListingDate(c.strListing.data(), c.strListing.size(), "URLDAT10.ZPR", c.today, date);
    // Stops here on a wrong result, so a date that was never filled in adds no misleading
    // failures.
    ASSERT_EQ(result, c.result);
    if (result == ListingResult::kDate)
    {
        EXPECT_EQ(date.nYear, c.date.nYear);
        EXPECT_EQ(date.nMonth, c.date.nMonth);
        EXPECT_EQ(date.nDay, c.date.nDay);
        EXPECT_EQ(date.nHour, c.date.nHour);
        EXPECT_EQ(date.nMinute, c.date.nMinute);
    }
}

// The columns that come before the date in a Unix listing. It ends with a blank, so each row can
// append its month directly.
const char* const kUnix = "-rw-r--r--   1 ftp      ftp        123456 ";

// A Unix time takes the latest year that does not put its day after today: on 18 December 2026,
// "Dec 18" is 2026 but "Dec 19" is 2025. A line with a year has time 0:00. Two-digit DOS years
// turn at 71: 70 is 2070, 71 is 1971. 12:30PM stays 12:30, 12:05AM becomes 0:05 and 03:15PM
// becomes 15:15. Among the refusals, kInvalidResponse stands for a missing name or a line without
// the expected shape, kUnknownFormat for a month, day, year or time that cannot be read or does
// not exist.
INSTANTIATE_TEST_SUITE_P(
    Lines, ListingDateTest,
    ::testing::Values(
        // Unix: a time without a year lies in the twelve months up to today.
        SListingCase{"UnixDec30ReadOn2January",
                     std::string(kUnix) + "Dec 30 23:59 URLDAT10.ZPR\r\n",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2026, 12, 30, 23, 59}},
        SListingCase{"UnixJan2ReadOn2January",
                     std::string(kUnix) + "Jan  2 08:05 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2027, 1, 2, 8, 5}},
        SListingCase{"UnixLaterDayOfThisMonthIsLastYear",
                     std::string(kUnix) + "Dec 19 10:00 URLDAT10.ZPR",
                     k18Dec2026,
                     ListingResult::kDate,
                     {2025, 12, 19, 10, 0}},
        SListingCase{"UnixTodayIsThisYear",
                     std::string(kUnix) + "Dec 18 10:00 URLDAT10.ZPR",
                     k18Dec2026,
                     ListingResult::kDate,
                     {2026, 12, 18, 10, 0}},
        SListingCase{"UnixYear",
                     std::string(kUnix) + "Jan 15  1999 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {1999, 1, 15, 0, 0}},
        SListingCase{"UnixNameInLowerCase",
                     std::string(kUnix) + "Mar  3  2001 urldat10.zpr",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2001, 3, 3, 0, 0}},
        SListingCase{"UnixAfterATotalLine",
                     "total 8\r\n" + std::string(kUnix) + "Jul  4 12:00 URLDAT10.ZPR\r\n",
                     k18Dec2026,
                     ListingResult::kDate,
                     {2026, 7, 4, 12, 0}},
        SListingCase{"UnixMonthInLowerCase",
                     std::string(kUnix) + "aug 31  2020 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2020, 8, 31, 0, 0}},
        // DOS: month-day-year, hours and minutes with AM or PM.
        SListingCase{"Dos3PM",
                     "01-05-00  03:15PM       123456 URLDAT10.ZPR\r\n",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2000, 1, 5, 15, 15}},
        SListingCase{"DosYear99",
                     "12-31-99  11:59AM       123456 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {1999, 12, 31, 11, 59}},
        SListingCase{"DosYear70Is2070",
                     "06-01-70  01:00AM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2070, 6, 1, 1, 0}},
        SListingCase{"DosYear71Is1971",
                     "06-01-71  01:00AM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {1971, 6, 1, 1, 0}},
        SListingCase{"DosNoonIs12",
                     "02-03-04  12:30PM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2004, 2, 3, 12, 30}},
        SListingCase{"DosMidnightIs0",
                     "02-03-04  12:05AM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2004, 2, 3, 0, 5}},
        SListingCase{"DosAnySeparator",
                     "02/03.04  09:05AM  <DIR> URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kDate,
                     {2004, 2, 3, 9, 5}},
        // Lines that must be refused.
        SListingCase{"NameMissing",
                     std::string(kUnix) + "Dec 30 23:59 OTHER.ZPR",
                     k2Jan2027,
                     ListingResult::kInvalidResponse,
                     {}},
        SListingCase{"NameAlone", "URLDAT10.ZPR", k2Jan2027, ListingResult::kInvalidResponse, {}},
        SListingCase{"NameAfterAZeroByte",
                     std::string("-rw- 1 Dec 30 23:59 \0URLDAT10.ZPR", 33),
                     k2Jan2027,
                     ListingResult::kInvalidResponse,
                     {}},
        SListingCase{"UnixTooShort",
                     "30 23:59 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kInvalidResponse,
                     {}},
        SListingCase{"DosWithoutAmPm",
                     "01-05-00  15:15  123456 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kInvalidResponse,
                     {}},
        SListingCase{"UnknownMonth",
                     std::string(kUnix) + "Foo 30 23:59 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"MonthNameTooLong",
                     std::string(kUnix) + "December 30 23:59 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"NoDay",
                     std::string(kUnix) + "Dec xx 23:59 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"NoYear",
                     std::string(kUnix) + "Dec 30 year URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"NoSuchDay",
                     std::string(kUnix) + "Feb 30  2001 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"DosMonth13",
                     "13-05-00  03:15PM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"DosLettersForDigits",
                     "0a-05-00  03:15PM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}},
        SListingCase{"DosBadTime",
                     "01-05-00  3x:15PM  1 URLDAT10.ZPR",
                     k2Jan2027,
                     ListingResult::kUnknownFormat,
                     {}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(ListingDate, ReadsOnlyTheBytesGiven)
{
    // The name lies beyond the length given: it is not found.
    const std::string strListing = std::string(kUnix) + "Dec 30 23:59 URLDAT10.ZPR";
    CListingDate date;
    // The length stops one byte early, so the final R of the name is still in memory but outside
    // the input. A parser that ran on to the terminating zero would find the name and return a
    // date.
    EXPECT_EQ(
        ParseListingDate(strListing.data(), strListing.size() - 1, "URLDAT10.ZPR", k2Jan2027, date),
        ListingResult::kInvalidResponse);
    // With length 0 the pointer is still valid, so a parser that looked at the bytes regardless
    // would find a complete line.
    EXPECT_EQ(ParseListingDate(strListing.data(), 0, "URLDAT10.ZPR", k2Jan2027, date),
              ListingResult::kInvalidResponse);
}

struct SPasvCase
{
    const char* pszName;
    const char* pszReply;
    // Whether the reply yields a port. Where it is false, nPort in the row is only a filler and is
    // not compared.
    bool bOk;
    int nPort;
};

class PasvPortTest : public ::testing::TestWithParam<SPasvCase>
{
};

TEST_P(PasvPortTest, Reads)
{
    const SPasvCase& c = GetParam();
    std::uint16_t nPort = 0;
    // The reply goes in as text and the port comes back through nPort. The assertion ends the test
    // if acceptance is wrong, before the port is looked at.
    ASSERT_EQ(ParsePasvPort(c.pszReply, nPort), c.bOk);
    if (c.bOk)
    {
        EXPECT_EQ(nPort, c.nPort);
    }
}

// The port is the fifth number times 256 plus the sixth: 195 * 256 + 80 = 50000. The four address
// numbers do not affect it. Each port number counts modulo 256, so 257,258 is read as 1,2 and
// gives 258. The numbers must lie between an opening parenthesis and a closing one after it: a
// comma behind the closing one does not help, and later parentheses are ignored. Four numbers, or
// five, are too few.
INSTANTIATE_TEST_SUITE_P(
    Replies, PasvPortTest,
    ::testing::Values(
        SPasvCase{"Usual", "227 Entering Passive Mode (127,0,0,1,195,80).", true, 195 * 256 + 80},
        SPasvCase{"OtherAddress", "227 Entering Passive Mode (10,1,2,3,4,1)", true, 1025},
        SPasvCase{"NumbersTakenModulo256", "227 (1,2,3,4,257,258)", true, 1 * 256 + 2},
        SPasvCase{"TextAfterTheParenthesis", "227 ok (1,2,3,4,0,21) then (x)", true, 21},
        SPasvCase{"NoParentheses", "227 Entering Passive Mode 127,0,0,1,195,80", false, 0},
        SPasvCase{"ClosingFirst", "227 ) (127,0,0,1,195,80", false, 0},
        SPasvCase{"ThreeCommas", "227 (127,0,0,1)", false, 0},
        SPasvCase{"NoSecondPortNumber", "227 (127,0,0,1,195)", false, 0},
        SPasvCase{"CommaAfterTheParenthesis", "227 (127,0,0,1,195),80", false, 0},
        SPasvCase{"Empty", "", false, 0}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
