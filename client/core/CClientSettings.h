#pragma once

#include <string>

// The client's settings in the registry's place: QSettings of "Zephra Inc", "Zephra"
// (~/.config/Zephra Inc/Zephra.conf), section "Settings". Each value has its default here.
struct CClientSettings
{
    // The maker's home page, shown by the home-page buttons.
    std::string strHomePage;
    // The base of the help pages ("default.htm", "history.htm", ...): the home page's "/help".
    std::string strHelpBase;
    // The FTP server of the datafile update.
    std::string strFtpServer;

    static constexpr const char* kDefaultHomePage = "http://www.zephra-inc.example";
    static constexpr const char* kDefaultFtpServer = "ftp.zephra-inc.example";

    // Reads "HomePage", "HelpBase" and "FtpServer"; missing values take their defaults.
    static CClientSettings Read();
};
