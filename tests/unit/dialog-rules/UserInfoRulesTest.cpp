/*
 * Checks the rules for user details: reading and writing a month/day/year date as a day number,
 * accepting a birth date against a given moment, and raising the first letter of a name. Expected
 * days are computed separately with QDate, so they do not depend on the code under test. The
 * current time is passed in as seconds, so the results do not change with the day the tests run.
 */
#include "UserInfoRules.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace
{

// Day zero is 12/30/1899, so 1/1/2000 gives 36526. QDate::daysTo returns 0 for an invalid date, so
// pass real dates only, or the result looks like day zero.
double Ole(int nYear, int nMonth, int nDay)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(nYear, nMonth, nDay)));
}

// Uses the machine's own time zone, so "today" in a test is the local calendar day.
std::int64_t LocalSeconds(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    return QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMinute), QTimeZone::systemTimeZone())
        .toSecsSinceEpoch();
}

// The three date numbers are ignored when bValid is false. pszName becomes part of the test name,
// so it must be unique and free of blanks.
struct SDateCase
{
    const char* pszName;
    const char* pszText;
    bool bValid;
    int nYear, nMonth, nDay;
};

class ParseUsDateTest : public ::testing::TestWithParam<SDateCase>
{
};

TEST_P(ParseUsDateTest, ReadsMonthDayYear)
{
    const SDateCase& c = GetParam();
    const std::optional<double> dt = ParseUsDate(QString::fromUtf8(c.pszText));
    // A mismatch ends the test here, so the optional is dereferenced below only when it holds a
    // value.
    ASSERT_EQ(dt.has_value(), c.bValid);
    if (c.bValid)
    {
        EXPECT_EQ(*dt, Ole(c.nYear, c.nMonth, c.nDay));
    }
}

// Year 45 reads as 1945 and 05 as 2005, so the century switches somewhere between them.
INSTANTIATE_TEST_SUITE_P(
    Dates, ParseUsDateTest,
    ::testing::Values(SDateCase{"usual", "01/15/1990", true, 1990, 1, 15},
                      SDateCase{"oneDigitFields", "1/5/1990", true, 1990, 1, 5},
                      SDateCase{"blanksAround", "  7/4/1976 ", true, 1976, 7, 4},
                      SDateCase{"dashes", "12-24-2001", true, 2001, 12, 24},
                      SDateCase{"twoDigitYearLate", "3/1/45", true, 1945, 3, 1},
                      SDateCase{"twoDigitYearEarly", "3/1/05", true, 2005, 3, 1},
                      SDateCase{"leapDay", "2/29/2000", true, 2000, 2, 29},
                      SDateCase{"epoch", "12/30/1899", true, 1899, 12, 30},
                      SDateCase{"noLeapDay1900", "2/29/1900", false, 0, 0, 0},
                      SDateCase{"dayMonthOrder", "15/01/1990", false, 0, 0, 0},
                      SDateCase{"dayZero", "1/0/1990", false, 0, 0, 0},
                      SDateCase{"placeholder", "MM/DD/YYYY", false, 0, 0, 0},
                      SDateCase{"empty", "", false, 0, 0, 0},
                      SDateCase{"blank", "   ", false, 0, 0, 0},
                      SDateCase{"withTime", "1/15/1990 10:00", false, 0, 0, 0},
                      SDateCase{"twoFields", "1/15", false, 0, 0, 0},
                      SDateCase{"fourFields", "1/15/1990/2", false, 0, 0, 0},
                      SDateCase{"mixedSeparators", "1/15-1990", false, 0, 0, 0},
                      SDateCase{"trailingSeparator", "1/15/", false, 0, 0, 0},
                      SDateCase{"longField", "00001/15/1990", false, 0, 0, 0},
                      SDateCase{"threeDigitYearTooEarly", "1/1/099", false, 0, 0, 0},
                      SDateCase{"letters", "Jan 5 1990", false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(BirthDateTest, TodayIsAcceptedTomorrowIsNot)
{
    const std::int64_t nNow = LocalSeconds(2026, 12, 18, 9, 30);
    // An empty optional never equals a number, so this also proves that the date was accepted.
    EXPECT_EQ(CheckBirthDate(QStringLiteral("12/18/2026"), nNow), Ole(2026, 12, 18));
    EXPECT_FALSE(CheckBirthDate(QStringLiteral("12/19/2026"), nNow));
    // Just before midnight tomorrow is still ahead.
    EXPECT_FALSE(CheckBirthDate(QStringLiteral("12/19/2026"), LocalSeconds(2026, 12, 18, 23, 59)));
    EXPECT_EQ(CheckBirthDate(QStringLiteral("1/1/1970"), nNow), Ole(1970, 1, 1));
    EXPECT_FALSE(CheckBirthDate(QStringLiteral("MM/DD/YYYY"), nNow));
    EXPECT_FALSE(CheckBirthDate(QString(), nNow));
}

TEST(BirthDateTest, FormatsTheDayAsMonthDayYear)
{
    EXPECT_EQ(FormatOleDate(36526.0), QStringLiteral("01/01/2000"));
    // The fraction .75 is 18:00 on the same day; it is dropped, not rounded up to 01/02/2000.
    EXPECT_EQ(FormatOleDate(36526.75), QStringLiteral("01/01/2000"));
    EXPECT_EQ(FormatOleDate(0.0), QStringLiteral("12/30/1899"));
    // What is shown for editing reads back as the same day.
    const double dt = Ole(1984, 7, 9);
    EXPECT_EQ(ParseUsDate(FormatOleDate(dt)), dt);
}

TEST(CapitalFirstLetterTest, RaisesOnlyALowerCaseFirstLetter)
{
    // The very first character decides: a leading blank or digit leaves the text alone, while
    // "élan" shows that letters outside ASCII are raised too.
    const struct
    {
        const char* pszIn;
        const char* pszOut;
        bool bChanged;
    } cases[] = {{"john", "John", true},  {"j", "J", true},
                 {"John", "John", false}, {"", "", false},
                 {"1st", "1st", false},   {" anna", " anna", false},
                 {"élan", "Élan", true},  {"mcDonald", "McDonald", true}};
    for (const auto& c : cases)
    {
        // The string is changed in place, so each case works on its own copy.
        QString str = QString::fromUtf8(c.pszIn);
        EXPECT_EQ(CapitalizeFirstLetter(str), c.bChanged) << c.pszIn;
        EXPECT_EQ(str, QString::fromUtf8(c.pszOut)) << c.pszIn;
    }
}

} // namespace
