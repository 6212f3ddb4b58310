#pragma once

#include <string>

// The client's settings in the registry's place: QSettings of "Zephra Inc", "Zephra"
// (~/.config/Zephra Inc/Zephra.conf), section "Settings". Each value has its default here.
struct CClientSettings
{
    // The maker's home page, shown by the home-page buttons.
    std::string strHomePage;
    // The base of the help pages ("default.htm", "history.htm", ...): the installed user guide's
    // folder as a file:// URL; without a guide, the home page's "/help".
    std::string strHelpBase;
    // The FTP server of the datafile update.
    std::string strFtpServer;

    static constexpr const char* kDefaultHomePage = "http://www.zephra-inc.example";
    // A placeholder in a reserved domain: no update can reach it until a maker's server is set.
    static constexpr const char* kDefaultFtpServer = "ftp.zephra-inc.example";

    // Added to the start-up update question while the server is the placeholder: the server,
    // then the settings file.
    static constexpr const char* kTextPlaceholderQuestion =
        "The update server set up is %s, a placeholder that no update reaches. Set your "
        "provider's server as FtpServer in the [Settings] section of %s, or choose \"Never / "
        "Manually\" in the Settings.";
    // The one line of an update from the placeholder server that failed: the server, then the
    // settings file.
    static constexpr const char* kTextPlaceholderFailed =
        "No update: %s is a placeholder, not a real update server (set FtpServer in %s).";

    // Reads "HomePage", "HelpBase" and "FtpServer"; missing values take their defaults.
    static CClientSettings Read();

    // The file that holds the settings (where a user changes "FtpServer").
    static std::string FileName();
    // strServer ("host" or "host:port") names the placeholder host, in any case.
    static bool IsPlaceholderFtpServer(const std::string& strServer);
    // The start-up update's question; while the server is the placeholder, followed by the note
    // that names it and the file where a real one is set.
    std::string UpdateQuestion(const std::string& strQuestion) const;
};
