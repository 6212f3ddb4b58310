// zephra-user: makes a client user as the user-information and settings dialogs would, or shows
// one. The user file goes into the client's program directory and the user becomes the last
// user, so that the client starts with it (without a login when it has no password).

#include "CBrowserEntry.h"
#include "CUserProfile.h"
#include "IBrowserAccess.h"
#include "ProgramDirectory.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace
{

// The browser choice written into the user file.
class CChosenBrowser : public IBrowserAccess
{
public:
    CChosenBrowser(std::int32_t nKind, std::string strPath)
        : m_nKind(nKind), m_strPath(std::move(strPath))
    {
    }
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = m_nKind;
        strPath = m_strPath;
        return true;
    }
    void SelectBrowser(const std::string& strPath, std::int32_t nKind) override
    {
        m_nKind = nKind;
        m_strPath = strPath;
    }
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return BROWSER_OTHER; }
    bool OpenUrl(const std::string&, bool) override { return false; }

    std::int32_t m_nKind;
    std::string m_strPath;
};

bool IntOption(const QCommandLineParser& parser, const char* pszName, int nMin, int nMax,
               std::int32_t& nValue)
{
    if (!parser.isSet(QLatin1String(pszName)))
        return true;
    bool bOk = false;
    const int n = parser.value(QLatin1String(pszName)).toInt(&bOk);
    if (!bOk || n < nMin || n > nMax)
    {
        std::fprintf(stderr, "zephra-user: --%s takes a number from %d to %d\n", pszName, nMin,
                     nMax);
        return false;
    }
    nValue = n;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes a client user (create NAME) or shows one (show NAME) in the program directory.");
    parser.addHelpOption();
    parser.addPositionalArgument("command", "create or show");
    parser.addPositionalArgument("name", "the user's first name");
    parser.addOptions({
        {"dir", "The program directory (default: the client's).", "DIR"},
        {"password", "The user's password (default: none).", "TEXT"},
        {"last-name", "The user's last name.", "TEXT"},
        {"gender", "0 male, 1 female, 2 not stated (default 2).", "N"},
        {"collect", "Collect URL mode instead of Follow URL."},
        {"history-days", "Days of history kept (default 30).", "N"},
        {"browser", "Browser kind 0..7, or 8 to choose the desktop's default browser (default 8).",
         "KIND"},
        {"browser-path", "The browser program (for kind 5, \"Other browser\").", "PATH"},
        {"open-new", "Open a new browser window for each page."},
        {"update", "0 check at start-up, 1 ask, 2 never (default 1).", "N"},
        {"connection", "0 not chosen, 1 none, 2 LAN, 3 dial-up (default 0).", "N"},
    });
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2 || (args[0] != "create" && args[0] != "show"))
    {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 1;
    }
    const std::string strDirectory =
        parser.isSet("dir") ? parser.value("dir").toStdString() : ProgramDirectory();
    const std::string strName = args[1].toStdString();

    std::int32_t nKind = BROWSER_AUTO;
    if (!IntOption(parser, "browser", 0, 8, nKind))
        return 1;
    CChosenBrowser browser(nKind, parser.value("browser-path").toStdString());
    CUserProfile profile(strDirectory, &browser, nullptr);

    if (args[0] == "show")
    {
        profile.EnumerateUsers();
        std::vector<std::uint8_t> buffer;
        if (!profile.ReadUserFile(strName, buffer))
        {
            std::fprintf(stderr, "zephra-user: no readable user %s in %s\n", strName.c_str(),
                         strDirectory.c_str());
            return 2;
        }
        profile.LoadUser(strName);
        std::printf("first name\t%s\nlast name\t%s\ngender\t%d\nmode\t%s\nhistory days\t%d\n"
                    "browser\t%d %s\nupdate\t%d\nconnection\t%d\npassword\t%s\n",
                    profile.m_strFirstName.c_str(), profile.m_strLastName.c_str(),
                    profile.m_nGender, profile.m_bFollowUrl ? "follow" : "collect",
                    profile.m_nHistoryDays, browser.m_nKind, browser.m_strPath.c_str(),
                    profile.m_nUpdateWhen, profile.m_nConnectionType,
                    profile.m_strPassword.empty() ? "none" : "set");
        return 0;
    }

    profile.EnumerateUsers();
    profile.m_strFirstName = strName;
    profile.m_strLastName = parser.value("last-name").toStdString();
    profile.m_strPassword = parser.value("password").toStdString();
    profile.m_bFollowUrl = !parser.isSet("collect");
    profile.m_bUseSameWindow = !parser.isSet("open-new");
    if (!IntOption(parser, "gender", 0, 2, profile.m_nGender) ||
        !IntOption(parser, "history-days", 0, 30000, profile.m_nHistoryDays) ||
        !IntOption(parser, "update", 0, 2, profile.m_nUpdateWhen) ||
        !IntOption(parser, "connection", 0, 3, profile.m_nConnectionType))
        return 1;
    if (strDirectory.empty() || !profile.Save())
    {
        std::fprintf(stderr, "zephra-user: %s could not be saved in %s\n", strName.c_str(),
                     strDirectory.c_str());
        return 2;
    }
    std::printf("%s/%s.USR\n", strDirectory.c_str(), strName.c_str());
    return 0;
}
