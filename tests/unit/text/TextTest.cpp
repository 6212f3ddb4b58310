#include "Text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{

struct SFormatCase
{
    const char* pszName;
    const char* pszFormat;
    std::initializer_list<std::string> values;
    const char* pszExpected;
};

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

} // namespace
