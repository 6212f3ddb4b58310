#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zephra::platform
{
class IRegistry;
class IShell;
class IAutomationBroker;
class IDesktop;
} // namespace zephra::platform

// A repeating timer on the user-interface thread; identifiers are never 0.
class ITickTimer
{
public:
    virtual ~ITickTimer() = default;
    virtual unsigned Start(unsigned nIntervalMs, std::function<void()> onTick) = 0;
    virtual void Stop(unsigned nTimerId) = 0;
};

// What the browser control uses of the system. Every member may stay empty: the platform
// layer in force (Registry(), Shell(), Automation(), Desktop()), the file system, a
// millisecond tick count, a Qt timer, and for the desktop's default browser the desktop's
// own records (xdg-settings, mimeapps.list, desktop files). Tests fill in doubles.
struct SBrowserEnvironment
{
    zephra::platform::IRegistry* pRegistry = nullptr;
    zephra::platform::IShell* pShell = nullptr;
    zephra::platform::IAutomationBroker* pAutomation = nullptr;
    zephra::platform::IDesktop* pDesktop = nullptr;
    ITickTimer* pTimer = nullptr;
    std::function<bool(const std::string&)> fileExists;
    std::function<std::uint32_t()> tickCount;
    // The product version of a program file's version resource; Linux programs carry none.
    std::function<bool(const std::string& strPath, int& nMajor, int& nMinor)> productVersion;
    // The desktop id that "xdg-settings get default-web-browser" names ("" for none).
    std::function<std::string()> queryDefaultBrowserId;
    // Whether the loaded user shows pages in the browser's last window ("Use Same");
    // nothing while no profile is loaded. The application binds it to the profile's
    // m_bUseSameWindow; left empty, every page asks for a new window.
    std::function<std::optional<bool>()> useSameWindow;
};
