#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CUpdateController;
class IUpdateStatusView;

// The firewall of the user profile, copied when an update starts.
struct SUpdateFirewall
{
    std::int32_t nType = 0;
    std::string strHost;
    std::int32_t nPort = 21;
    std::string strUser;
    std::string strPassword;
};

// What the datafile update needs of the client: its files and settings, the user's choices, the
// browser, the windows and the main window. The client implements it over its application
// object; tests record the calls. User-interface thread only.
class IUpdateHost
{
public:
    virtual ~IUpdateHost() = default;

    // The folder of the datafile and the download.
    virtual std::string ProgramDirectory() const = 0;
    // "FtpServer" of section "Settings" ("host" or "host:port"); a missing value is written with
    // the default, so that the setting exists after the first update.
    virtual std::string FtpServer() = 0;
    // The maker's web site, named in the message about an incompatible datafile.
    virtual std::string HomePage() const = 0;
    // The user's update policy (0 check at start-up, 1 ask, 2 never) and firewall.
    virtual std::int32_t UpdateWhen() const = 0;
    virtual SUpdateFirewall Firewall() const = 0;

    // The current browser is America Online (also an "other" browser recognised as it).
    virtual bool IsAolCurrentBrowser() const = 0;
    // Dialog 257; true for "Update".
    virtual bool RunAolUpdateDialog() = 0;
    // Shows the address in the current browser.
    virtual void OpenUrl(const std::string& strUrl) = 0;

    // A new status window (hidden) whose "&Close" calls CUpdateController::OnStatusClose.
    virtual std::unique_ptr<IUpdateStatusView> CreateStatusView(CUpdateController& controller) = 0;

    // The main window reloads its datafile (and redraws); it shows the "updated" notice.
    virtual void ReloadDatafile() = 0;
    virtual void PostDatafileUpdated() = 0;
};
