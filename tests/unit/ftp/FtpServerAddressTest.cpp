/*
 * Runs a table of texts through ParseFtpServerAddress, which splits a server address into host and
 * port. Host and port are compared only for texts that the row expects to be accepted.
 */
#include "FtpServerAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct SAddressCase
{
    const char* pszName;
    const char* pszText;
    bool bOk;
    const char* pszHost;
    int nPort;
};

class FtpServerAddressTest : public ::testing::TestWithParam<SAddressCase>
{
};

TEST_P(FtpServerAddressTest, Parses)
{
    const SAddressCase& c = GetParam();
    CFtpServerAddress address;
    // 21 is the default port, used when the text names none.
    ASSERT_EQ(ParseFtpServerAddress(c.pszText, 21, address), c.bOk);
    if (c.bOk)
    {
        EXPECT_EQ(address.strHost, c.pszHost);
        EXPECT_EQ(address.nPort, c.nPort);
    }
}

// One colon separates host and port. Several colons without brackets, as in fe80::1, make the
// whole text an IPv6 host, so such a host needs brackets to carry a port, and the brackets are not
// part of the result. Blanks around the text are dropped, blanks inside refused. Ports run from 1
// to 65535 in digits alone; an empty or bad port is an error and does not fall back to the
// default.
INSTANTIATE_TEST_SUITE_P(
    Texts, FtpServerAddressTest,
    ::testing::Values(SAddressCase{"HostOnly", "ftp.zephra-inc.example", true,
                                   "ftp.zephra-inc.example", 21},
                      SAddressCase{"HostAndPort", "127.0.0.1:2121", true, "127.0.0.1", 2121},
                      SAddressCase{"Spaces", "  localhost:65535 ", true, "localhost", 65535},
                      SAddressCase{"BracketedV6", "[::1]:2121", true, "::1", 2121},
                      SAddressCase{"BracketedV6NoPort", "[::1]", true, "::1", 21},
                      SAddressCase{"BareV6", "fe80::1", true, "fe80::1", 21},
                      SAddressCase{"Empty", "", false, "", 0},
                      SAddressCase{"PortOnly", ":2121", false, "", 0},
                      SAddressCase{"EmptyPort", "host:", false, "", 0},
                      SAddressCase{"PortZero", "host:0", false, "", 0},
                      SAddressCase{"PortTooLarge", "host:65536", false, "", 0},
                      SAddressCase{"PortNotANumber", "host:21a", false, "", 0},
                      SAddressCase{"SignedPort", "host:+21", false, "", 0},
                      SAddressCase{"BlankInHost", "my host:21", false, "", 0},
                      SAddressCase{"UnclosedBracket", "[::1:21", false, "", 0},
                      SAddressCase{"JunkAfterBracket", "[::1]x21", false, "", 0}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
