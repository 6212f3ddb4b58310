/*
 * Finds the HTTP proxy's host and port, first in the registry's internet settings and then in the
 * desktop's. Both sources are brought to the "ProxyServer" form and go through ParseProxyServer(),
 * which alone fills in the host and port. The readers clear the earlier result before they start;
 * m_bFound and the return value tell whether a host was found.
 */
#include "CProxySettings.h"

#include "registry/Registry.h"

#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The limit applies to each wait separately, so a command that starts late and then hangs can
// block the caller for about 2 + 2 seconds, plus the wait after the kill.
constexpr int kCommandTimeoutMs = 2000;
constexpr qint64 kMaxCommandOutput = 4096;

// A command that succeeds without output gives an empty string, not nullopt. The arguments go to
// the program one by one, with no shell to split or expand them.
std::optional<std::string> RunCommand(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return std::nullopt;
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i)
        args << QString::fromStdString(argv[i]);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(argv[0]), args);
    if (!process.waitForStarted(kCommandTimeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(kCommandTimeoutMs))
    {
        // Waiting after the kill lets the process end before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished(kCommandTimeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().left(kMaxCommandOutput).toStdString();
}

std::optional<std::string> GetEnv(const char* pszName)
{
    // A variable that is set but empty gives an empty string, which differs from an unset one.
    const char* pszValue = std::getenv(pszName);
    if (!pszValue)
        return std::nullopt;
    return std::string(pszValue);
}

// A value as gsettings prints it: a quoted string ('text' or "text", backslash escapes) or a
// number; the first line only.
std::string GVariantText(const std::string& strOutput)
{
    std::string strLine = strOutput.substr(0, strOutput.find('\n'));
    while (!strLine.empty() && (strLine.back() == ' ' || strLine.back() == '\r'))
        strLine.pop_back();
    if (strLine.empty() || (strLine[0] != '\'' && strLine[0] != '"'))
    {
        // A number may carry its type ("uint32 8080").
        const std::size_t nBlank = strLine.rfind(' ');
        return nBlank == std::string::npos ? strLine : strLine.substr(nBlank + 1);
    }
    const char chQuote = strLine[0];
    std::string strText;
    for (std::size_t i = 1; i < strLine.size(); ++i)
    {
        // A backslash makes the next character literal, so an escaped quote does not end the text.
        if (strLine[i] == '\\' && i + 1 < strLine.size())
            strText += strLine[++i];
        else if (strLine[i] == chQuote)
            break;
        else
            strText += strLine[i];
    }
    return strText;
}

// "HOST[:PORT]" of an http_proxy value: the scheme, user name and password, and path dropped.
std::string HostAndPortOfProxyUrl(std::string strValue)
{
    if (const std::size_t nScheme = strValue.find("://"); nScheme != std::string::npos)
        strValue.erase(0, nScheme + 3);
    if (const std::size_t nPath = strValue.find('/'); nPath != std::string::npos)
        strValue.erase(nPath);
    // The last "@" counts, so one inside the password does not cut the value too early.
    if (const std::size_t nAt = strValue.rfind('@'); nAt != std::string::npos)
        strValue.erase(0, nAt + 1);
    return strValue;
}
} // namespace

bool CProxySettings::ReadFromInternetSettings(zephra::platform::IRegistry& registry)
{
    using namespace zephra::platform;
    m_strHost.clear();
    m_strPort.clear();
    m_bFound = false;
    const std::optional<std::uint32_t> nEnable =
        registry.QueryDword(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable");
    if (!nEnable || *nEnable == 0)
        return false;
    const std::optional<std::string> strServer =
        registry.QueryString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer");
    if (!strServer)
        return false;
    return ParseProxyServer(*strServer);
}

bool CProxySettings::ReadFromInternetSettings()
{
    // A proxy that the registry turns off, or a value without a usable host, also leads on to the
    // desktop's settings.
    if (ReadFromInternetSettings(zephra::platform::Registry()))
        return true;
    return ReadFromDesktop();
}

bool CProxySettings::ReadFromDesktop(const SDesktopProxySources& sources)
{
    const auto run = sources.fnRun ? sources.fnRun : RunCommand;
    const auto getEnv = sources.fnGetEnv ? sources.fnGetEnv : GetEnv;
    m_strHost.clear();
    m_strPort.clear();
    m_bFound = false;

    std::string strHostAndPort;
    const std::optional<std::string> strMode =
        run({"gsettings", "get", "org.gnome.system.proxy", "mode"});
    // When gsettings fails or names another mode, the environment variable is tried instead.
    if (strMode && GVariantText(*strMode) == "manual")
    {
        const std::optional<std::string> strHost =
            run({"gsettings", "get", "org.gnome.system.proxy.http", "host"});
        const std::optional<std::string> strPort =
            run({"gsettings", "get", "org.gnome.system.proxy.http", "port"});
        // In manual mode a failed host query ends the search; http_proxy is not consulted.
        if (!strHost)
            return false;
        strHostAndPort = GVariantText(*strHost);
        const std::string strPortText = strPort ? GVariantText(*strPort) : std::string();
        // A missing port or "0" is left out, so that ParseProxyServer() fills in "80".
        if (!strHostAndPort.empty() && !strPortText.empty() && strPortText != "0")
            strHostAndPort += ":" + strPortText;
    }
    else if (const std::optional<std::string> strEnv = getEnv("http_proxy"))
    {
        strHostAndPort = HostAndPortOfProxyUrl(*strEnv);
    }
    // An IPv6 address has colons of its own, which the value's form cannot carry.
    if (strHostAndPort.empty() || strHostAndPort.front() == '[' ||
        std::count(strHostAndPort.begin(), strHostAndPort.end(), ':') > 1)
        return false;
    // The prefix is needed because a bare value must begin with a digit to be parsed, which would
    // refuse host names.
    return ParseProxyServer("http=" + strHostAndPort);
}

bool CProxySettings::ParseProxyServer(const std::string& strValue)
{
    m_strHost.clear();
    m_strPort.clear();
    m_bFound = false;

    if (const std::size_t nHttp = strValue.find("http="); nHttp != std::string::npos)
    {
        const std::size_t nStart = nHttp + 5;
        // In "ftp=a:21;http=b:8080;https=c" the host starts at 14 and ends at the colon at 15; the
        // port runs from 16 up to the semicolon at 20, giving "b" and "8080". With no delimiter,
        // npos makes substr() take the rest.
        const std::size_t nEnd = strValue.find_first_of(";:", nStart);
        m_strHost = strValue.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart);
        if (nEnd != std::string::npos && strValue[nEnd] == ':')
        {
            const std::size_t nPortEnd = strValue.find(';', nEnd + 1);
            m_strPort = strValue.substr(
                nEnd + 1, nPortEnd == std::string::npos ? nPortEnd : nPortEnd - nEnd - 1);
        }
        else
        {
            m_strPort = "80";
        }
    }
    else
    {
        if (strValue.empty() || !IsDigit(strValue.front()))
            return false;
        std::size_t i = 0;
        while (i < strValue.size() && (IsDigit(strValue[i]) || strValue[i] == '.'))
            ++i;
        m_strHost = strValue.substr(0, i);
        if (i < strValue.size() && strValue[i] == ':')
        {
            for (std::size_t k = i + 1; k < strValue.size(); ++k)
                if (IsDigit(strValue[k]))
                    m_strPort += strValue[k];
        }
        else
        {
            m_strPort = "80";
        }
    }
    // "http=:8080" yields a port but no host and so counts as not found.
    m_bFound = !m_strHost.empty();
    return m_bFound;
}
