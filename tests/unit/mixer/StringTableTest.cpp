/*
 * Checks how CStringTable turns tab-separated text into numbered strings, and that the engine's
 * compiled table agrees with its list of ids. The first three tests parse small literals for
 * escapes, malformed lines and the override. The last two parse EngineStringTableText() into a
 * fresh table, where errors and the entry count can be read directly.
 */
#include "CStringTable.h"
#include "EngineStringIds.h"
#include "EngineStrings.h"

#include <gtest/gtest.h>

TEST(StringTable, ParsesNumbersTextsAndEscapes)
{
    CStringTable table;
    std::vector<std::string> errors;
    // A doubled backslash in these literals is one backslash in the text, so entry 2 holds
    // escapes, not real line breaks. Only the first tab separates number and text, hence the inner
    // tab kept in entry 40.
    EXPECT_TRUE(table.Parse("# comment\n"
                            "\n"
                            "1\tplain\n"
                            "2\ttwo\\nlines\\tand a tab\\\\ and a backslash\r\n"
                            "30\t\n"
                            "40\ttext with\ttab inside",
                            &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(table.Size(), 4u);
    EXPECT_EQ(table.Get(1), "plain");
    EXPECT_EQ(table.Get(2), "two\nlines\tand a tab\\ and a backslash");
    // The old value x proves that Lookup writes the empty text of entry 30. Get answers the absent
    // 41 with an empty string, so Lookup's result is what tells empty from absent.
    std::string strText = "x";
    EXPECT_TRUE(table.Lookup(30, strText));
    EXPECT_EQ(strText, "");
    EXPECT_EQ(table.Get(40), "text with\ttab inside");
    EXPECT_FALSE(table.Lookup(41, strText));
    EXPECT_EQ(table.Get(41), "");
}

TEST(StringTable, ReportsMalformedLinesAndKeepsTheRest)
{
    CStringTable table;
    std::vector<std::string> errors;
    EXPECT_FALSE(table.Parse("1\tone\n"
                             "two\tnot a number\n"
                             "3 no tab\n"
                             "4\tbad \\q escape\n"
                             "5\tdangling \\\n"
                             "1\tone again\n"
                             "6\tsix\n",
                             &errors));
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0].rfind("line 2:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[4].rfind("line 6:", 0), 0u) << errors[4];
    EXPECT_EQ(table.Get(1), "one");
    EXPECT_EQ(table.Get(6), "six");
    EXPECT_EQ(table.Size(), 2u);
}

TEST(StringTable, OverrideIsSearchedFirst)
{
    CStringTable builtIn;
    builtIn.Parse("1\tbuilt-in one\n2\tbuilt-in two\n");
    CStringTable library;
    library.Parse("2\treplaced two\n3\tonly in the library\n");
    builtIn.SetOverride(&library);
    EXPECT_EQ(builtIn.Get(1), "built-in one");
    EXPECT_EQ(builtIn.Get(2), "replaced two");
    EXPECT_EQ(builtIn.Get(3), "only in the library");
    builtIn.SetOverride(nullptr);
    EXPECT_EQ(builtIn.Get(2), "built-in two");
}

TEST(EngineStrings, CompiledTableIsCleanAndHoldsTheMixerTexts)
{
    CStringTable table;
    std::vector<std::string> errors;
    EXPECT_TRUE(table.Parse(EngineStringTableText(), &errors));
    for (const std::string& strError : errors)
        ADD_FAILURE() << strError;
    EXPECT_EQ(EngineStrings().Get(165),
              "Zephra is not able to manipulate the line selections on your soundcard, you will "
              "have to do so manually.");
    EXPECT_EQ(EngineStrings().Get(166),
              "Zephra is not able to adjust the input volumes on one or more lines, you may have "
              "to do so manually in order for Zephra to work.");
    EXPECT_EQ(EngineStrings().Get(169), "Internal Radio connection");
}

// The names in EngineStringIds.h and the entries of the table are the same set.
TEST(EngineStrings, EveryEntryHasItsNameAndEveryNameItsEntry)
{
    CStringTable table;
    ASSERT_TRUE(table.Parse(EngineStringTableText()));
    std::string strText;
    for (const unsigned nId : kEngineStringIds)
        EXPECT_TRUE(table.Lookup(nId, strText)) << "no entry " << nId << " in strings.txt";
    // Every listed id was found above, so equal counts rule out an unlisted entry, provided the
    // list repeats no number.
    EXPECT_EQ(table.Size(), std::size(kEngineStringIds))
        << "an entry of strings.txt has no name in EngineStringIds.h";
}
