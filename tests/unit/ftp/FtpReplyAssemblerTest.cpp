/*
 * Checks that CFtpReplyAssembler turns a byte stream into the same replies wherever the stream is
 * cut. Assemble feeds the pieces and collects the replies, and the table test compares its result
 * for many cuts of each stream. The remaining tests cover the size limit, after which the
 * assembler stays failed until Reset.
 */
#include "CFtpReplyAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Replies = std::vector<std::pair<int, std::string>>;

// Takes replies in a loop after every piece, because one piece may complete several replies, or
// none. A reply still unfinished after the last piece does not appear in the result.
Replies Assemble(const std::vector<std::string>& pieces)
{
    CFtpReplyAssembler assembler;
    Replies replies;
    for (const std::string& piece : pieces)
    {
        EXPECT_TRUE(assembler.Feed(piece.data(), piece.size()));
        CFtpReply reply;
        while (assembler.TakeReply(reply))
            replies.emplace_back(reply.nCode, reply.strText);
    }
    return replies;
}

struct SStreamCase
{
    const char* pszName;
    std::string strStream;
    Replies expected;
};

class ReplyAssemblyTest : public ::testing::TestWithParam<SStreamCase>
{
};

// Every way of cutting the stream into two pieces, and byte by byte, gives the same replies.
TEST_P(ReplyAssemblyTest, SameRepliesHoweverTheBytesArrive)
{
    const SStreamCase& c = GetParam();
    EXPECT_EQ(Assemble({c.strStream}), c.expected);
    // Both pieces are non-empty. For "220 Ready\r\n", 11 bytes, the cuts run from 1 to 10 and
    // include the one between \r and \n.
    for (std::size_t nCut = 1; nCut < c.strStream.size(); ++nCut)
        EXPECT_EQ(Assemble({c.strStream.substr(0, nCut), c.strStream.substr(nCut)}), c.expected)
            << "cut at " << nCut;
    std::vector<std::string> bytes;
    for (char ch : c.strStream)
        bytes.emplace_back(1, ch);
    EXPECT_EQ(Assemble(bytes), c.expected);
}

// A multi-line reply ends at a line with its own code followed by a blank or by nothing, so "250
// not ours" stays inside a 230 reply. Line ends within a reply are kept and the last one is
// dropped. A line without a code comes out as a reply with code -1.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyAssemblyTest,
    ::testing::Values(
        SStreamCase{"OneLine", "220 Ready\r\n", {{220, "220 Ready"}}},
        SStreamCase{"MultiLineGreeting",
                    "220-Welcome\r\n220-Second line\r\n220 Ready\r\n",
                    {{220, "220-Welcome\r\n220-Second line\r\n220 Ready"}}},
        SStreamCase{"InnerLinesWithOtherCodes",
                    "230-Hello\r\n230- 230 looks like an end\r\n 250 too\r\n250 not ours\r\n"
                    "230 Logged in\r\n",
                    {{230, "230-Hello\r\n230- 230 looks like an end\r\n 250 too\r\n"
                           "250 not ours\r\n230 Logged in"}}},
        SStreamCase{"PreliminaryAndFinalTogether",
                    "150 Opening\r\n226 Transfer complete\r\n",
                    {{150, "150 Opening"}, {226, "226 Transfer complete"}}},
        SStreamCase{"MultiLineThenOneLine",
                    "211-Status\r\n211 End\r\n200 OK\r\n",
                    {{211, "211-Status\r\n211 End"}, {200, "200 OK"}}},
        SStreamCase{
            "BareLineFeeds", "331 Password\n230 In\n", {{331, "331 Password"}, {230, "230 In"}}},
        SStreamCase{"CodeAloneEndsAMultiLineReply", "220-a\r\n220\r\n", {{220, "220-a\r\n220"}}},
        SStreamCase{"NotACode", "hello\r\n220 Ready\r\n", {{-1, "hello"}, {220, "220 Ready"}}},
        SStreamCase{"UnfinishedMultiLine", "220-Welcome\r\n220-more\r\n", {}},
        SStreamCase{"UnfinishedLine", "220 Rea", {}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(ReplyAssembler, RefusesAReplyBeyondItsLimit)
{
    CFtpReplyAssembler assembler;
    // Each line opens with "220-", so the reply never ends and only grows, by 1006 bytes a turn.
    const std::string strLine = "220-" + std::string(1000, 'x') + "\r\n";
    bool bOk = true;
    std::size_t nFed = 0;
    // The bound ends the loop even if no refusal comes; bOk is then still true and the test fails.
    while (bOk && nFed <= CFtpReplyAssembler::kMaxReplyBytes + strLine.size())
    {
        bOk = assembler.Feed(strLine.data(), strLine.size());
        nFed += strLine.size();
    }
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(assembler.HasFailed());
    CFtpReply reply;
    EXPECT_FALSE(assembler.TakeReply(reply));
    // Even a short complete reply is refused until Reset.
    EXPECT_FALSE(assembler.Feed("220 x\r\n", 7));

    assembler.Reset();
    EXPECT_TRUE(assembler.Feed("220 x\r\n", 7));
    ASSERT_TRUE(assembler.TakeReply(reply));
    EXPECT_EQ(reply.strText, "220 x");
}

TEST(ReplyAssembler, LongLineWithoutEndIsRefused)
{
    CFtpReplyAssembler assembler;
    // One byte over the limit and no line end: unfinished lines count too.
    const std::string strBytes(CFtpReplyAssembler::kMaxReplyBytes + 1, 'x');
    EXPECT_FALSE(assembler.Feed(strBytes.data(), strBytes.size()));
}

} // namespace
