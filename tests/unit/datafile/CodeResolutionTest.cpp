#include "CUrlTable.h"
#include "CheckCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace
{

// A valid code has at least two characters, all digits, starts with 8 or 9 and ends in the sum of
// the digits before it, modulo 10.
TEST(CheckCode, ValidityTable)
{
    struct SCase
    {
        const char* pszCode;
        bool bValid;
    };
    // clang-format off
    const SCase cases[] = {
        {"9123454", true},    // 9+1+2+3+4+5 = 24, last digit 4
        {"9123455", false},
        {"88", true},         // 8 mod 10 = 8
        {"99", true},
        {"80", false},
        {"810010", true},     // 8+1+0+0+1 = 10
        {"910011", true},
        {"7123452", false},   // the check digit fits, but 7 is no start
        {"8", false},
        {"9", false},
        {"", false},
        {"9A6", false},       // not all digits, though the character sum would fit
        {"9 9", false},
        {"?9123454", false},
        {"9999999991", true}, // nine nines: 81
    };
    // clang-format on
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszCode);
        EXPECT_EQ(c.bValid, CheckCode(c.pszCode));
    }
    // A null pointer counts as an invalid code and must not be read.
    EXPECT_FALSE(CheckCode(nullptr));
    // A long code: 79 nines add up to 711.
    EXPECT_TRUE(CheckCode((std::string(79, '9') + "1").c_str()));
    EXPECT_FALSE(CheckCode((std::string(79, '9') + "4").c_str()));
}

// A key's broadcast code passes the check and looks up that key's entry, with either lead.
TEST(BroadcastCode, KeyToCodeRoundTrip)
{
    struct SCase
    {
        std::string strKey;
        char chLead;
        const char* pszCode; // empty: the key cannot be broadcast
    };
    const SCase cases[] = {
        {"4001", '9', "940014"},   {"4001", '8', "840013"}, {"12345", '9', "9123454"},
        {"", '9', "99"},           {"", '8', "88"},         {"0", '9', "909"},
        {"99999", '9', "9999994"}, // 54: the sum wraps past several tens
        {"0901", '8', "809018"},   // leading zeros are part of the key
        {"12a", '9', ""},          {"12 3", '9', ""},       {"-1", '9', ""},
        {"4001", '7', ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.strKey + " with " + c.chLead);
        const std::string strCode = BroadcastCode(c.strKey, c.chLead);
        EXPECT_EQ(c.pszCode, strCode);
        if (strCode.empty())
            continue;
        EXPECT_TRUE(CheckCode(strCode.c_str()));
        CUrlTable table;
        table.AddEntry("decoy", "Decoy", "t", 0, "", -1, -1, 2, false, 0);
        table.AddEntry(c.strKey.c_str(), "Key", "t", 0, "", -1, -1, 2, false, 0);
        const CUrlEntry* pEntry = table.Lookup(strCode.c_str(), -1, 2);
        ASSERT_NE(nullptr, pEntry);
        EXPECT_EQ("Key", pEntry->m_strTitle);
    }
    EXPECT_EQ("940014", BroadcastCode("4001"));
}

// The framework makes a new fixture for each test, so every test starts with an empty table.
class LookupTest : public ::testing::Test
{
protected:
    CUrlTable m_table;
};

TEST_F(LookupTest, KeyIsTheCodeWithoutItsFirstAndLastCharacter)
{
    m_table.AddEntry("12345", "Five", "t5", 0, "", -1, -1, 2, false, 0);
    m_table.AddEntry("", "Empty", "t0", 0, "", -1, -1, 2, false, 0);
    m_table.AddEntry("2", "Two", "t2", 0, "", -1, -1, 2, false, 0);

    struct SCase
    {
        const char* pszCode;
        const char* pszTitle; // null: not found
    };
    // Look-up doesn't check the code: 8123450 has the wrong check digit (the sum is 23) and still
    // finds 12345. Codes shorter than two characters have nothing left after stripping and act as
    // the empty key. 9023 becomes 02, which differs from 2 because keys are text and not numbers.
    const SCase cases[] = {
        {"9123454", "Five"},   {"8123450", "Five"}, {"912345", nullptr},
        {"91234545", nullptr}, {"88", "Empty"},     {"8", "Empty"},
        {"", "Empty"},         {"923", "Two"},      {"9023", nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszCode);
        const CUrlEntry* pEntry = m_table.Lookup(c.pszCode, -1, 2);
        if (c.pszTitle)
        {
            ASSERT_NE(nullptr, pEntry);
            EXPECT_EQ(c.pszTitle, pEntry->m_strTitle);
        }
        else
            EXPECT_EQ(nullptr, pEntry);
    }
}

TEST_F(LookupTest, KeyComparisonIsExactBytes)
{
    m_table.AddEntry("ab\xE9", "Bytes", "t", 0, "", -1, -1, 2, false, 0);
    // The y also ends the hex escape; a hex digit in its place would become part of it.
    EXPECT_NE(nullptr, m_table.Lookup("xab\xE9y", -1, 2));
    EXPECT_EQ(nullptr, m_table.Lookup("xAB\xE9y", -1, 2));
    // 0xC9 and 0xE9 are the capital and small form of one letter in Latin-1, so this fails if case
    // is folded beyond ASCII as well.
    EXPECT_EQ(nullptr, m_table.Lookup("xab\xC9y", -1, 2));
}

TEST_F(LookupTest, GenderRule)
{
    // The same key for women first, then for anyone.
    m_table.AddEntry("12345", "Women", "t1", 0, "", -1, -1, 1, false, 0);
    m_table.AddEntry("12345", "Anyone", "t2", 0, "", -1, -1, 2, false, 0);
    m_table.AddEntry("777", "Men only", "t3", 0, "", -1, -1, 0, false, 0);
    struct SCase
    {
        const char* pszCode;
        int nGender;
        const char* pszTitle;
    };
    // An entry with gender 2 fits every client here, while 0 and 1 need an equal value. A client
    // with gender 2 therefore gets only entries marked 2: it passes over Women and finds nothing
    // under 777.
    const SCase cases[] = {
        {"9123454", 1, "Women"},  {"9123454", 0, "Anyone"}, {"9123454", 2, "Anyone"},
        {"97771", 0, "Men only"}, {"97771", 1, nullptr},    {"97771", 2, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszCode) + " gender " + std::to_string(c.nGender));
        const CUrlEntry* pEntry = m_table.Lookup(c.pszCode, -1, c.nGender);
        if (c.pszTitle)
        {
            ASSERT_NE(nullptr, pEntry);
            EXPECT_EQ(c.pszTitle, pEntry->m_strTitle);
        }
        else
            EXPECT_EQ(nullptr, pEntry);
    }
}

TEST_F(LookupTest, BoundRules)
{
    struct SCase
    {
        int nLow, nHigh, nValue;
        bool bFound;
    };
    // A bound of -1 switches that side off, which is why INT32_MIN passes with -1, -1. Other
    // bounds are inclusive: 10..20 takes 10 and 20 but not 9 or 21.
    const SCase
        cases[] =
            {
                {-1, -1, -1, true},
                {0, -1, -1, false}, // a lower bound of 0 or more never matches the client's -1
                {5, -1, -1, false},
                {-1, -1, INT32_MIN, true},
                {-1, 0, -1, true}, // an upper bound of -1 or more never excludes -1
                {-1, -5, -1, false},
                {-3, -2, -1, false}, // signed comparison
                {-3, -2, -2, true},
                {10, 20, 10, true},
                {10, 20, 20, true},
                {10, 20, 9, false},
                {10, 20, 21, false},
            };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nLow) + ".." + std::to_string(c.nHigh) + " value " +
                     std::to_string(c.nValue));
        // All rounds use the same key, so an entry left from an earlier round could answer in
        // place of the one under test.
        m_table.Clear();
        m_table.AddEntry("12345", "Bounded", "t", 0, "", c.nLow, c.nHigh, 2, false, 0);
        EXPECT_EQ(c.bFound, m_table.Lookup("9123454", c.nValue, 2) != nullptr);
    }
}

TEST_F(LookupTest, FirstMatchingEntryInFileOrderWins)
{
    // The lower bound 0 excludes the value -1, so the search has to go on past a matching key to
    // the entry at index 1.
    m_table.AddEntry("12345", "Bounded out", "t1", 0, "", 0, -1, 2, false, 0);
    m_table.AddEntry("12345", "First", "t2", 0, "", -1, -1, 2, false, 0);
    m_table.AddEntry("12345", "Second", "t3", 0, "", -1, -1, 2, false, 0);
    const CUrlEntry* pEntry = m_table.Lookup("9123454", -1, 0);
    ASSERT_NE(nullptr, pEntry);
    // Comparing addresses shows that the result is the table's own entry and not a copy.
    EXPECT_EQ(m_table.GetAt(1), pEntry);
    EXPECT_EQ(nullptr, CUrlTable().Lookup("9123454", -1, 2));
}

// The index against the scan in file order, on random tables whose keys repeat and whose
// bounds, genders and values sit near the edges that matter (-1, 0, the ends of int32, equal
// and crossed bounds). Tables are rebuilt and grown between look-ups, so a stale index shows.
TEST_F(LookupTest, IndexAnswersAsTheScanOnRandomTables)
{
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937 random(20261218);
    const std::int32_t edges[] = {
        -1, -1, -1, 0, 1, -2, 5, 6, 7, 100, INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MIN + 1};
    // Repeated values in an array are drawn more often; -1 stands three times in edges to make
    // open bounds frequent.
    const auto pick = [&](auto& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
    };
    // About one draw in three gives a small number from -3 to 8, which makes bounds and values
    // meet often; the others come from edges.
    const auto number = [&]()
    { return random() % 3 == 0 ? static_cast<std::int32_t>(random() % 12) - 3 : pick(edges); };
    const std::int32_t genders[] = {0, 1, 2, 2, 3, -1};
    const char* keys[] = {"", "1", "12", "123", "1234", "12345"};
    int nFound = 0;
    for (int nTable = 0; nTable < 300; ++nTable)
    {
        // Tables 0, 3, 6 and so on start empty; the two after each add to what is there, up to 39
        // entries at a time.
        if (nTable % 3 == 0)
            m_table.Clear();
        const int nAdd = static_cast<int>(random() % 40);
        for (int i = 0; i < nAdd; ++i)
            m_table.AddEntry(pick(keys), "", "", 0, "", number(), number(), pick(genders), false,
                             i);
        for (int nQuery = 0; nQuery < 200; ++nQuery)
        {
            // The outer 9 and 0 are filler that the look-up strips, which leaves exactly the
            // picked key.
            const std::string strCode = std::string("9") + pick(keys) + "0";
            const std::int32_t nValue = number();
            const std::int32_t nGender = pick(genders);
            // The scan is the reference. Equal pointers mean the same entry, a stricter check than
            // equal contents since many entries look alike.
            const CUrlEntry* pScan = m_table.LookupByScan(strCode.c_str(), nValue, nGender);
            ASSERT_EQ(pScan, m_table.Lookup(strCode.c_str(), nValue, nGender))
                << "table " << nTable << ", code " << strCode << ", value " << nValue << ", gender "
                << nGender;
            nFound += pScan != nullptr;
        }
    }
    // Both outcomes were exercised, not only misses.
    EXPECT_GT(nFound, 10000);
    EXPECT_LT(nFound, 50000);
}

} // namespace
