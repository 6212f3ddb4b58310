/*
 * Runs the text helpers through tables of named cases: filling %s placeholders, cutting text to a
 * byte limit without splitting a letter, and telling UTF-8 from other bytes.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace
{

struct SFormatCase
{
    const char* pszName;
    const char* pszFormat;
    // The list does not own its strings. They live as long as the table because each case is
    // initialised in place there.
    std::initializer_list<std::string> values;
    const char* pszExpected;
};

// A value that was put in is not searched again: "%s and %s" with "%s" and "b" gives "%s and b",
// where a fresh search from the start would give "b and %s".
TEST(FormatText, ReplacesEachPlaceholderInTurnWithTheValueAsItStands)
{
    const SFormatCase cases[] = {
        {"no placeholder", "plain", {"x"}, "plain"},
        {"one", "Server reported: %s", {"550 nope"}, "Server reported: 550 nope"},
        {"two in order",
         "%s was not installed (%s).",
         {"FILE", "why"},
         "FILE was not installed (why)."},
        {"at both ends", "%s-%s", {"a", "b"}, "a-b"},
        {"a value holding a placeholder", "%s and %s", {"%s", "b"}, "%s and b"},
        {"a value holding percent signs", "[%s]", {"100%"}, "[100%]"},
        {"more placeholders than values", "%s %s", {"a"}, "a %s"},
        {"more values than placeholders", "%s", {"a", "b"}, "a"},
        {"an empty value", "(%s)", {""}, "()"},
        {"no values", "%s", {}, "%s"},
    };
    for (const SFormatCase& c : cases)
        EXPECT_EQ(FormatText(c.pszFormat, c.values), c.pszExpected) << c.pszName;
}

struct SCutCase
{
    const char* pszName;
    std::string strText;
    std::size_t nMax;
    std::size_t nExpected;
};

// Lengths are in bytes. In "ab" plus a 3-byte letter, a cut at 4 would keep two bytes of the
// letter, so it moves back to 2. Bytes that form no whole letter do not move the cut.
TEST(Utf8CutLength, CutsBeforeALetterThatDoesNotFitWhole)
{
    const SCutCase cases[] = {
        {"ascii, longer", "abcdef", 4, 4},
        {"ascii, fits", "abc", 4, 3},
        {"ascii, exactly", "abcd", 4, 4},
        {"2-byte letter across the end", "abc\xC3\xA9", 4, 3},
        {"2-byte letter ends at the end", "ab\xC3\xA9z", 4, 4},
        {"3-byte letter, one byte in", "abc\xE2\x80\x94", 4, 3},
        {"3-byte letter, two bytes in", "ab\xE2\x80\x94", 4, 2},
        {"4-byte letter, three bytes in", "a\xF0\x9F\x8E\xB5", 4, 1},
        {"4-byte letter ends at the end", "\xF0\x9F\x8E\xB5z", 4, 4},
        {"nothing fits", "\xC3\xA9", 1, 0},
        {"no room at all", "abc", 0, 0},
        // Not UTF-8 (Windows-1252 "caf\xe9\xa9"): one byte a character.
        {"windows-1252", "caf\xE9\xA9", 4, 4},
        {"a stray continuation byte", "ab\x80\x80x", 3, 3},
        {"a cut-off UTF-8 letter at the text's end", "abc\xC3", 3, 3},
    };
    for (const SCutCase& c : cases)
        EXPECT_EQ(Utf8CutLength(c.strText, c.nMax), c.nExpected) << c.pszName;
}

TEST(IsUtf8, RefusesWhatADecoderWouldReplace)
{
    // One literal is split in two because a hex escape takes every hex digit after it: "\xA9e"
    // would swallow the e. The surrogate case encodes U+D800, right after the last accepted value
    // before that range, and F4 90 80 80 is U+110000, one too high.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"Entr\xC3\xA9"
         "e \xE2\x80\x94 \xF0\x9F\x8E\xB5",
         true},
        {"\xED\x9F\xBF", true},      // U+D7FF
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC3", false},             // cut off
        {"\xE9t\xE9", false},        // Windows-1252
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\x80", false},
    };
    for (const auto& [strText, bExpected] : cases)
        EXPECT_EQ(IsUtf8(strText), bExpected) << testing::PrintToString(strText);
}

} // namespace
