#include "CProxySettings.h"

#include "registry/Registry.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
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
    return ReadFromInternetSettings(zephra::platform::Registry());
}

bool CProxySettings::ParseProxyServer(const std::string& strValue)
{
    m_strHost.clear();
    m_strPort.clear();
    m_bFound = false;

    if (const std::size_t nHttp = strValue.find("http="); nHttp != std::string::npos)
    {
        const std::size_t nStart = nHttp + 5;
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
    m_bFound = !m_strHost.empty();
    return m_bFound;
}
