#include "CProxySettings.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>

namespace
{

using zephra::platform::HKEY_CURRENT_USER;

struct SProxyCase
{
    const char* pszName;
    const char* pszValue;
    bool bFound;
    const char* pszHost;
    const char* pszPort;
};

class ProxyServerTest : public ::testing::TestWithParam<SProxyCase>
{
};

TEST_P(ProxyServerTest, Parses)
{
    const SProxyCase& c = GetParam();
    CProxySettings proxy;
    EXPECT_EQ(proxy.ParseProxyServer(c.pszValue), c.bFound);
    EXPECT_EQ(proxy.m_bFound, c.bFound);
    if (c.bFound)
    {
        EXPECT_EQ(proxy.m_strHost, c.pszHost);
        EXPECT_EQ(proxy.m_strPort, c.pszPort);
    }
    else
    {
        EXPECT_EQ(proxy.m_strHost, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProxyServerTest,
    ::testing::Values(
        SProxyCase{"httpAmongOthers", "http=10.0.0.1:81;ftp=10.0.0.2:21", true, "10.0.0.1", "81"},
        SProxyCase{"httpNotFirst", "ftp=10.0.0.2:21;http=proxy.example:3128", true, "proxy.example",
                   "3128"},
        SProxyCase{"httpWithoutPort", "http=10.0.0.1;ftp=10.0.0.2:21", true, "10.0.0.1", "80"},
        SProxyCase{"httpLast", "http=10.0.0.1:8080", true, "10.0.0.1", "8080"},
        SProxyCase{"httpEmptyHost", "http=;ftp=10.0.0.2:21", false, "", ""},
        SProxyCase{"addressOnly", "10.0.0.1", true, "10.0.0.1", "80"},
        SProxyCase{"addressAndPort", "10.0.0.1:8080", true, "10.0.0.1", "8080"},
        SProxyCase{"portDigitsOnly", "10.0.0.1:80x80;", true, "10.0.0.1", "8080"},
        SProxyCase{"addressThenBlank", "10.0.0.1 x", true, "10.0.0.1", "80"},
        SProxyCase{"hostName", "proxy.example:8080", false, "", ""},
        SProxyCase{"empty", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(InternetSettingsTest, NeedsAnEnabledDwordAndAStringServer)
{
    {
        zephra::platform::CScriptedRegistry registry;
        registry.SetDword(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable", 1);
        registry.SetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer",
                           "http=10.0.0.1:81;ftp=10.0.0.2:21");
        CProxySettings proxy;
        EXPECT_TRUE(proxy.ReadFromInternetSettings(registry));
        EXPECT_EQ(proxy.m_strHost, "10.0.0.1");
        EXPECT_EQ(proxy.m_strPort, "81");
    }
    {
        zephra::platform::CScriptedRegistry registry;
        registry.SetDword(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable", 0);
        registry.SetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer", "10.0.0.1");
        CProxySettings proxy;
        proxy.m_strHost = "stale";
        EXPECT_FALSE(proxy.ReadFromInternetSettings(registry));
        EXPECT_EQ(proxy.m_strHost, "");
    }
    {
        // "ProxyEnable" as a string is no DWORD.
        zephra::platform::CScriptedRegistry registry;
        registry.SetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable", "1");
        registry.SetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer", "10.0.0.1");
        EXPECT_FALSE(CProxySettings().ReadFromInternetSettings(registry));
    }
    {
        // "ProxyServer" as a DWORD is no string.
        zephra::platform::CScriptedRegistry registry;
        registry.SetDword(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable", 1);
        registry.SetDword(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer", 10);
        EXPECT_FALSE(CProxySettings().ReadFromInternetSettings(registry));
    }
    {
        // Linux: the key does not exist.
        zephra::platform::CEmptyRegistry registry;
        EXPECT_FALSE(CProxySettings().ReadFromInternetSettings(registry));
    }
}

} // namespace
