#pragma once

#include <string>

namespace zephra::platform
{
class IRegistry;
}

// The HTTP proxy that the system's internet settings name, for the proxy dialog's defaults.
class CProxySettings
{
public:
    // Reads "ProxyEnable" (a DWORD, not zero) and "ProxyServer" (a string) of the current
    // user's internet settings; true when an HTTP proxy host was found. On Linux the key does
    // not exist, so nothing is found.
    bool ReadFromInternetSettings(zephra::platform::IRegistry& registry);
    bool ReadFromInternetSettings();

    // The host and port of a "ProxyServer" value: "http=HOST[:PORT]" among other protocols'
    // entries, or a value that begins with a numeric address ("10.0.0.1:8080"); the port is
    // "80" when none is given. A value that begins with a host name gives no host.
    bool ParseProxyServer(const std::string& strValue);

    std::string m_strHost;
    std::string m_strPort;
    bool m_bFound = false;
};

inline constexpr const char* kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
