/*
 * Checks how a proxy host and port are obtained from three kinds of source: a ProxyServer text,
 * registry values, and the Linux desktop settings with the http_proxy variable behind them. The
 * first tests feed texts and scripted registries straight in. The desktop tests replace the
 * command runner and the environment lookup with lambdas, so they need no desktop. The last test
 * runs the real gsettings against temporary storage, and therefore changes environment variables
 * of the test process and puts them back at its end.
 */
#include "CProxySettings.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <optional>

namespace
{

using zephra::platform::HKEY_CURRENT_USER;

// One ProxyServer text and its expected result. When bFound is false the host is compared with an
// empty string and the port is not compared, so pszHost and pszPort matter only in found rows.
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
    // The return value and the member must agree, since a caller may look at either.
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

// An "http=" part is found at any position and ends at the semicolon; its host may be a name.
// Without "http=" only a numeric address is accepted, so "proxy.example:8080" is refused. A
// missing port becomes 80. Non-digits within the port are dropped: "80x80;" gives "8080". The
// lambda supplies the test names, which GoogleTest requires to be unique and without blanks or
// punctuation.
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
        // Each block has its own registry and settings object, so no value carries over from one
        // case to the next.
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
        // Filled beforehand to show that a failed read clears an earlier host instead of leaving
        // it in place.
        proxy.m_strHost = "stale";
        EXPECT_FALSE(proxy.ReadFromInternetSettings(registry));
        EXPECT_EQ(proxy.m_strHost, "");
    }
    {
        // "ProxyEnable" as a string is no DWORD.
        zephra::platform::CScriptedRegistry registry;
        // The text "1" would look enabled if only the content counted; the value type decides.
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

// The desktop's proxy on Linux: GNOME's settings through gsettings, else http_proxy.
struct SDesktopCase
{
    const char* pszName;
    // gsettings answers, by key ("mode", "host", "port"); a missing key: the command fails.
    std::map<std::string, std::string> gsettings;
    // No value means the variable is not set, which differs from a variable set to an empty text.
    // Both must end in no proxy.
    std::optional<std::string> strHttpProxy;
    bool bFound;
    const char* pszHost;
    const char* pszPort;
};

// Named in test output by its name, not by its bytes.
void PrintTo(const SDesktopCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

class DesktopProxyTest : public ::testing::TestWithParam<SDesktopCase>
{
};

// The two lambdas stand in for the command runner and the environment. Each command is recorded,
// so the test can also check what was asked first. The host is compared in every row, hence rows
// without a proxy carry an empty pszHost.
TEST_P(DesktopProxyTest, ReadsGnomeThenTheEnvironment)
{
    const SDesktopCase& c = GetParam();
    std::vector<std::vector<std::string>> commands;
    SDesktopProxySources sources;
    sources.fnRun = [&](const std::vector<std::string>& argv) -> std::optional<std::string>
    {
        commands.push_back(argv);
        // The answer is looked up by the last argument, the key. The schema named for "host" and
        // "port" is not checked here; the test with the real gsettings depends on it.
        const auto it = c.gsettings.find(argv.back());
        if (argv.size() != 4 || argv[0] != "gsettings" || it == c.gsettings.end())
            return std::nullopt;
        // The real command ends its output with a newline and puts quotes around strings, so the
        // reader has to strip both: "'proxy.example'\n" must become "proxy.example".
        return it->second + "\n";
    };
    sources.fnGetEnv = [&](const char* pszName) -> std::optional<std::string>
    {
        EXPECT_STREQ(pszName, "http_proxy");
        return c.strHttpProxy;
    };
    CProxySettings proxy;
    proxy.m_strHost = "stale";
    EXPECT_EQ(proxy.ReadFromDesktop(sources), c.bFound);
    EXPECT_EQ(proxy.m_strHost, c.pszHost);
    if (c.bFound)
    {
        EXPECT_EQ(proxy.m_strPort, c.pszPort);
    }
    // Stops the test here if nothing was run, because commands[0] on an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0],
              (std::vector<std::string>{"gsettings", "get", "org.gnome.system.proxy", "mode"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DesktopProxyTest,
    ::testing::Values(
        SDesktopCase{"gnomeManual",
                     {{"mode", "'manual'"}, {"host", "'proxy.example'"}, {"port", "3128"}},
                     "http://ignored.example:1/",
                     true,
                     "proxy.example",
                     "3128"},
        SDesktopCase{"gnomeManualAddress",
                     {{"mode", "'manual'"}, {"host", "'10.0.0.1'"}, {"port", "81"}},
                     std::nullopt,
                     true,
                     "10.0.0.1",
                     "81"},
        SDesktopCase{"gnomePortUnsetIs80",
                     {{"mode", "'manual'"}, {"host", "'10.0.0.1'"}, {"port", "0"}},
                     std::nullopt,
                     true,
                     "10.0.0.1",
                     "80"},
        SDesktopCase{"gnomeManualWithoutHttpHost",
                     {{"mode", "'manual'"}, {"host", "''"}, {"port", "0"}},
                     "http://10.0.0.9:8080/",
                     false,
                     "",
                     ""},
        SDesktopCase{"gnomeNoneFallsToTheEnvironment",
                     {{"mode", "'none'"}},
                     "http://user:pw@proxy.example:8080/",
                     true,
                     "proxy.example",
                     "8080"},
        SDesktopCase{"noGsettingsEnvironmentAddress", {}, "10.0.0.1", true, "10.0.0.1", "80"},
        SDesktopCase{
            "noGsettingsEnvironmentWithPort", {}, "10.0.0.1:8080", true, "10.0.0.1", "8080"},
        SDesktopCase{"environmentIPv6IsNotTaken", {}, "http://[::1]:3128/", false, "", ""},
        SDesktopCase{"nothingSet", {}, std::nullopt, false, "", ""},
        SDesktopCase{"emptyEnvironment", {}, "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.pszName); });

// The real gsettings over a key-file back end in a temporary folder.
TEST(DesktopProxyRealTest, ReadsWhatGsettingsStored)
{
    // QProcess::execute gives a negative number when the program cannot be started, so a missing
    // gsettings leads to a skip, not a failure.
    if (QProcess::execute(QStringLiteral("gsettings"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "gsettings is not installed (scripts/install-deps.sh)";
    QTemporaryDir home;
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    // A variable that was not set is kept as an empty string.
    const std::string strOldConfig =
        std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    // The key-file back end stores below XDG_CONFIG_HOME, so with both variables set the user's
    // own desktop settings are not touched. Child processes inherit them, which covers the
    // commands below as well as those run by the reader.
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    // Waits for the command to finish and returns its exit code, so a value is stored before the
    // next step begins.
    const auto set = [](const char* pszSchema, const char* pszKey, const char* pszValue)
    {
        return QProcess::execute(QStringLiteral("gsettings"),
                                 {QStringLiteral("set"), QString::fromLatin1(pszSchema),
                                  QString::fromLatin1(pszKey), QString::fromLatin1(pszValue)});
    };
    ASSERT_EQ(set("org.gnome.system.proxy", "mode", "manual"), 0);
    // Host and port belong to the ".http" child schema, while the mode belongs to its parent.
    ASSERT_EQ(set("org.gnome.system.proxy.http", "host", "proxy.example"), 0);
    ASSERT_EQ(set("org.gnome.system.proxy.http", "port", "3128"), 0);

    CProxySettings proxy;
    // Called without a registry, unlike the tests above, so the values have to come back through
    // the real command and its real output format.
    EXPECT_TRUE(proxy.ReadFromInternetSettings());
    EXPECT_EQ(proxy.m_strHost, "proxy.example");
    EXPECT_EQ(proxy.m_strPort, "3128");

    unsetenv("GSETTINGS_BACKEND");
    if (strOldConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", strOldConfig.c_str(), 1);
}

} // namespace
