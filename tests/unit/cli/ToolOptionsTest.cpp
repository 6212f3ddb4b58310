#include "ToolOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// Reads the arguments with a small tool's grammar (-o FILE, --rate N, --raw) and writes down
// what it saw: "op:X" for operands, "-o=X" and "--rate=X" for values, "--raw", "?X" for
// options it does not know, "!X" for an option without its value.
std::string Read(std::vector<std::string> argv)
{
    CToolOptions args(std::move(argv));
    std::string strSeen;
    while (args.Next())
    {
        std::string strValue;
        if (!args.IsOption())
            strSeen += "op:" + args.Arg() + " ";
        else if (args.IsFlag("--raw"))
            strSeen += "--raw ";
        else if (args.Is("-o", "--output") || args.Is("--rate"))
            strSeen += args.TakeValue(strValue) ? args.Name() + "=" + strValue + " "
                                                : "!" + args.Name() + " ";
        else
            strSeen += "?" + args.Arg() + " ";
    }
    return strSeen;
}

TEST(ToolOptions, OptionsValuesAndOperands)
{
    struct SCase
    {
        std::vector<std::string> args;
        const char* pszSeen;
    };
    const SCase cases[] = {
        {{}, ""},
        {{"12", "-", ""}, "op:12 op:- op: "},
        {{"-o", "out.wav", "1"}, "-o=out.wav op:1 "},
        {{"--output=a=b.wav"}, "--output=a=b.wav "},
        {{"--rate", "--raw"}, "--rate=--raw "}, // a value is whatever follows
        {{"--rate"}, "!--rate "},
        {{"-o=x"}, "?-o=x "}, // short options take no inline value
        {{"--raw=1", "--raw"}, "?--raw=1 --raw "},
        {{"--", "--raw", "--", "-o"}, "op:--raw op:-- op:-o "},
        {{"--louder", "5"}, "?--louder op:5 "},
    };
    for (const SCase& c : cases)
    {
        std::string strArgs;
        for (const std::string& s : c.args)
            strArgs += "[" + s + "]";
        SCOPED_TRACE(strArgs);
        EXPECT_EQ(Read(c.args), c.pszSeen);
    }
}

TEST(ToolOptions, TheRestAfterAnOption)
{
    CToolOptions args({"--count", "2", "--exec", "prog", "-x", "--"});
    ASSERT_TRUE(args.Next());
    std::string strValue;
    ASSERT_TRUE(args.TakeValue(strValue));
    ASSERT_TRUE(args.Next());
    EXPECT_TRUE(args.IsFlag("--exec"));
    EXPECT_EQ(args.TakeRest(), (std::vector<std::string>{"prog", "-x", "--"}));
    EXPECT_FALSE(args.Next());
}

TEST(ToolOptions, NumbersAreWholeAndWithinTheirBounds)
{
    long long n = -1;
    EXPECT_TRUE(ParseWholeNumber("32767", 0, 32767, n));
    EXPECT_EQ(n, 32767);
    for (const char* pszBad : {"", "32768", "-1", "15x", " 5x", "1.0", "99999999999999999999"})
        EXPECT_FALSE(ParseWholeNumber(pszBad, 0, 32767, n)) << pszBad;
    EXPECT_TRUE(ParseWholeNumber("9223372036854775807", 1, LLONG_MAX, n));

    double d = 0;
    EXPECT_TRUE(ParseNumber("-6.5", -90, -1, d));
    EXPECT_EQ(d, -6.5);
    for (const char* pszBad : {"", "abc", "-0.5", "nan", "inf", "1e999", "-6dB"})
        EXPECT_FALSE(ParseNumber(pszBad, -90, -1, d)) << pszBad;
}

} // namespace
