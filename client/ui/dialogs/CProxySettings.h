#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zephra::platform
{
class IRegistry;
}

// Where the desktop keeps its proxy setting on Linux: the output of a command (run from an
// argument vector with a time limit; nullopt when it cannot run, fails or times out) and the
// environment. Empty members use the real ones.
struct SDesktopProxySources
{
    std::function<std::optional<std::string>(const std::vector<std::string>&)> fnRun;
    std::function<std::optional<std::string>(const char*)> fnGetEnv;
};

// The HTTP proxy that the system's internet settings name, for the proxy dialog's defaults.
class CProxySettings
{
public:
    // Reads "ProxyEnable" (a DWORD, not zero) and "ProxyServer" (a string) of the current
    // user's internet settings; true when an HTTP proxy host was found.
    bool ReadFromInternetSettings(zephra::platform::IRegistry& registry);
    // The registry's settings, else (on Linux the key does not exist) the desktop's.
    bool ReadFromInternetSettings();
    // The desktop's HTTP proxy (docs/dialup.md): GNOME's settings when their mode is "manual"
    // (host and port of org.gnome.system.proxy.http), otherwise the http_proxy variable. Both
    // name an HTTP proxy, so they are taken as the value "http=HOST[:PORT]".
    bool ReadFromDesktop(const SDesktopProxySources& sources = SDesktopProxySources());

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
