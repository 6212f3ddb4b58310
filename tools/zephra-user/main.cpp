// zephra-user: makes a client user as the user-information and settings dialogs would, or shows
// one. The user file goes into the client's program directory and the user becomes the last
// user, so that the client starts with it (without a login when it has no password).

#include "CBrowserEntry.h"
#include "CUserProfile.h"
#include "IBrowserAccess.h"
#include "ProgramDirectory.h"
#include "ToolOptions.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// The browser choice written into the user file.
class CChosenBrowser : public IBrowserAccess
{
public:
    // Takes the kind first and the path second, while SelectBrowser takes them the other way
    // round. The pair is stored as given, with no check that the two belong together.
    CChosenBrowser(std::int32_t nKind, std::string strPath)
        : m_nKind(nKind), m_strPath(std::move(strPath))
    {
    }
    // Always succeeds, since a pair is there from construction on. It hands out the pair from the
    // command line until SelectBrowser replaces it.
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = m_nKind;
        strPath = m_strPath;
        return true;
    }
    // Changes this object alone, so a choice made through the interface can be read back
    // afterwards from m_nKind and m_strPath.
    void SelectBrowser(const std::string& strPath, std::int32_t nKind) override
    {
        m_nKind = nKind;
        m_strPath = strPath;
    }
    // The path is not looked at; the answer is the same for every path, an empty one included.
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return BROWSER_OTHER; }
    bool OpenUrl(const std::string&, bool) override { return false; }

    // Public because the show command prints both fields directly.
    std::int32_t m_nKind;
    std::string m_strPath;
};

const char kUsage[] =
    "usage: zephra-user [OPTION...] create NAME   make a user (and the last user)\n"
    "       zephra-user [--dir DIR] show NAME     print one user's settings\n"
    "  --dir DIR             the program directory (default: the client's)\n"
    "  --password TEXT       the user's password (default: none)\n"
    "  --last-name TEXT      the user's last name\n"
    "  --gender N            0 male, 1 female, 2 not stated (default 2)\n"
    "  --collect             Collect URL mode instead of Follow URL\n"
    "  --history-days N      days of history kept (default 30)\n"
    "  --browser KIND        browser kind 0..7, or 8 to choose the desktop's default (default 8)\n"
    "  --browser-path PATH   the browser program (for kind 5, \"Other browser\")\n"
    "  --open-new            open a new browser window for each page\n"
    "  --update N            0 check at start-up, 1 ask, 2 never (default 1)\n"
    "  --connection N        0 not chosen, 1 none, 2 LAN, 3 dial-up (default 0)\n"
    "  -h, --help            show this text\n";

// The options as given: texts by name, flags by presence.
struct SUserOptions
{
    // Keyed by the option name without its two dashes, so "--last-name" is found under
    // "last-name". An option given twice keeps its last value.
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> operands;

    // True also for an option given with an empty text, which Value alone cannot tell from one
    // that is missing.
    bool Has(const char* pszName) const { return values.count(pszName) != 0; }
    std::string Value(const char* pszName) const
    {
        const auto it = values.find(pszName);
        return it == values.end() ? std::string() : it->second;
    }
};

// A number option from nMin to nMax into nValue, left as it is when not given.
bool IntOption(const SUserOptions& options, const char* pszName, int nMin, int nMax,
               std::int32_t& nValue)
{
    // A missing option counts as success and leaves nValue untouched, so whatever default the
    // caller put there stands.
    if (!options.Has(pszName))
        return true;
    long long n = 0;
    // The number goes into a local first, so nValue changes only after the range check has passed.
    // With limits 0 and 2, "--gender 3" prints the message and leaves the old gender in place.
    if (!ParseWholeNumber(options.Value(pszName), nMin, nMax, n))
    {
        std::fprintf(stderr, "zephra-user: --%s takes a number from %d to %d\n", pszName, nMin,
                     nMax);
        return false;
    }
    nValue = static_cast<std::int32_t>(n);
    return true;
}

} // namespace

// Returns 1 for a command line that cannot be used and 2 when the user cannot be read or saved.
// Options are collected first and acted on later, so they may stand before or after the command
// and the name.
int main(int argc, char** argv)
{
    // Built before the options are read: Qt takes argc by reference and removes the arguments it
    // handles itself, so the reader sees what is left.
    QCoreApplication app(argc, argv);
    SUserOptions given;
    CToolOptions reader(argc, argv);
    while (reader.Next())
    {
        if (!reader.IsOption())
        {
            given.operands.push_back(reader.Arg());
            continue;
        }
        if (reader.IsFlag("--help", "-h"))
        {
            return PrintUsage(kUsage);
        }
        if (reader.IsFlag("--collect") || reader.IsFlag("--open-new"))
        {
            given.flags.insert(reader.Name().substr(2));
            continue;
        }
        bool bKnown = false;
        // A new option that takes a value must be added to this list as well as to kUsage, or it
        // is refused as unknown.
        for (const char* pszName :
             {"--dir", "--password", "--last-name", "--gender", "--history-days", "--browser",
              "--browser-path", "--update", "--connection"})
            bKnown = bKnown || reader.Is(pszName);
        std::string strValue;
        // The name is tested first, so TakeValue is not called for an unknown option.
        if (!bKnown || !reader.TakeValue(strValue))
        {
            UsageError("zephra-user", "unknown option or missing value: " + reader.Arg(), kUsage);
            return 1;
        }
        given.values[reader.Name().substr(2)] = strValue;
    }
    // Exactly two operands are accepted, the command and then the name. A name with a space must
    // therefore be quoted in the shell, or it arrives as two operands.
    if (given.operands.size() != 2 ||
        (given.operands[0] != "create" && given.operands[0] != "show"))
    {
        UsageError("zephra-user", "a command (create or show) and a name are needed", kUsage);
        return 1;
    }
    const std::string strCommand = given.operands[0];
    // An explicit empty --dir is kept as empty and does not fall back to the client's directory;
    // the create path refuses it before saving.
    const std::string strDirectory = given.Has("dir") ? given.Value("dir") : ProgramDirectory();
    const std::string strName = given.operands[1];

    std::int32_t nKind = BROWSER_AUTO;
    // Checked ahead of the command, so a bad --browser stops show as well as create. The other
    // number options are checked for create only.
    if (!IntOption(given, "browser", 0, 8, nKind))
        return 1;
    CChosenBrowser browser(nKind, given.Value("browser-path"));
    // The profile gets the address of browser, which is declared first and so is destroyed after
    // the profile.
    CUserProfile profile(strDirectory, &browser, nullptr);

    if (strCommand == "show")
    {
        profile.EnumerateUsers();
        std::vector<std::uint8_t> buffer;
        // This call is the test for a missing or unreadable user, as nothing is checked after
        // LoadUser below. The buffer is needed for the call and not used again.
        if (!profile.ReadUserFile(strName, buffer))
        {
            std::fprintf(stderr, "zephra-user: no readable user %s in %s\n", strName.c_str(),
                         strDirectory.c_str());
            return 2;
        }
        profile.LoadUser(strName);
        // Each line is a label, a tab and the value. The browser kind and path come from the
        // browser object, not from the profile. The password itself is never printed, only whether
        // there is one.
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
    profile.m_strLastName = given.Value("last-name");
    profile.m_strPassword = given.Value("password");
    // Both flags are stored inverted: giving --collect clears m_bFollowUrl and giving --open-new
    // clears m_bUseSameWindow. Without them both fields are true.
    profile.m_bFollowUrl = given.flags.count("collect") == 0;
    profile.m_bUseSameWindow = given.flags.count("open-new") == 0;
    // Stops at the first bad number. Save comes after all four checks, so a refused option leaves
    // no user file written by this run.
    if (!IntOption(given, "gender", 0, 2, profile.m_nGender) ||
        !IntOption(given, "history-days", 0, 30000, profile.m_nHistoryDays) ||
        !IntOption(given, "update", 0, 2, profile.m_nUpdateWhen) ||
        !IntOption(given, "connection", 0, 3, profile.m_nConnectionType))
        return 1;
    // The empty directory is tested first, so Save is not called without a place to write to.
    if (strDirectory.empty() || !profile.Save())
    {
        std::fprintf(stderr, "zephra-user: %s could not be saved in %s\n", strName.c_str(),
                     strDirectory.c_str());
        return 2;
    }
    std::printf("%s/%s.USR\n", strDirectory.c_str(), strName.c_str());
    return 0;
}
