/*
 * Checks CHistoryItem::Open for each kind of item, from web addresses to programs and CD-ROM
 * content, without starting anything real. Open receives a scripted host that answers its
 * questions and logs its calls, while messages, shell calls and drives go to recorders installed
 * by the fixture. A test sets the answers, opens an item, then compares the log, the recorded
 * calls and the item's m_bOpened mark. The recorders keep what they collect, so loops over several
 * cases clear or replace them before each one.
 */
#include "CHistoryItem.h"
#include "CUrlEntry.h"
#include "IBrowserAccess.h"
#include "IHistoryHost.h"
#include "drives/Drives.h"
#include "messages/MessageService.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace zephra::platform;
namespace fs = std::filesystem;

namespace
{

// The browser list and the application as opening sees them, scripted: every call lands in one
// log, in order, so that a test sees what was shown and what was handed to the browser.
class CScriptedHost : public IHistoryHost, public IBrowserAccess
{
public:
    std::int32_t GetConnectionType() const override { return m_nConnectionType; }
    std::string GetDialEntry() const override { return m_strDialEntry; }
    bool IsLocalOnly() const override { return m_bLocalOnly; }
    std::int32_t GetGender() const override { return 2; }
    CUserHistory* GetCurrentUser() override { return nullptr; }
    IBrowserAccess& Browsers() override { return *this; }
    bool IsDialUpAvailable() const override { return m_bDialUpAvailable; }
    bool HasActiveDialUpConnection() const override { return m_bDialUpActive; }
    void SetWaitCursor(bool bOn) override { m_log.push_back(bOn ? "wait on" : "wait off"); }
    void BringMainWindowToForeground() override { m_log.push_back("foreground"); }
    // Changes the connection type as the user's choice would, so that a later GetConnectionType
    // call sees the new value. With 0 before and 2 chosen, opening can go on as for a LAN user.
    void RunConnectionDialog() override
    {
        m_log.push_back("connection dialog");
        m_nConnectionType = m_nChosenConnectionType;
    }
    // The dialog has two separate outcomes: whether a connection was made, and whether the user
    // chose to work with local data only. The second changes what IsLocalOnly returns from then
    // on.
    bool RunDialUpDialog() override
    {
        m_log.push_back("dial-up dialog");
        m_bLocalOnly = m_bDialUpChoosesLocalOnly;
        return m_bDialUpConnects;
    }
    int RunUnknownSignalDialog() override
    {
        m_log.push_back("unknown signal dialog");
        return m_nUnknownSignalAnswer;
    }
    void StartDatafileUpdate() override { m_log.push_back("update"); }

    // A negative kind means that there is no current browser. Both outputs are still written, but
    // the result is false.
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = m_nBrowserKind;
        strPath = m_strBrowserPath;
        return m_nBrowserKind >= 0;
    }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    // Any path containing aol.exe counts as kind 2, the America Online kind in the tests below;
    // other paths count as kind 5. The comparison is case-sensitive.
    std::int32_t ClassifyBrowserPath(const std::string& strPath) const override
    {
        return strPath.find("aol.exe") != std::string::npos ? 2 : 5;
    }
    // The address is logged even when the browser refuses it, so the log shows the attempt and
    // m_bOpened shows the outcome. The flag is part of the entry because the tests tell a complete
    // address from a keyword passed on as it is.
    bool OpenUrl(const std::string& strUrl, bool bComplete) override
    {
        m_log.push_back("open " + strUrl + (bComplete ? " (complete)" : " (as is)"));
        return m_bBrowserTakes;
    }

    // Settings and answers.
    std::int32_t m_nConnectionType = 2;
    std::int32_t m_nChosenConnectionType = 2;
    std::string m_strDialEntry;
    bool m_bLocalOnly = false;
    bool m_bDialUpAvailable = true;
    bool m_bDialUpActive = false;
    bool m_bDialUpConnects = false;
    bool m_bDialUpChoosesLocalOnly = false;
    int m_nUnknownSignalAnswer = IDOK;
    std::int32_t m_nBrowserKind = 7;
    std::string m_strBrowserPath;
    bool m_bBrowserTakes = true;

    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

// Adds the wait cursor calls that surround every Open, including those that stop early or fail. An
// empty inner log therefore means "wait on", "wait off" and nothing between, not an empty log.
Log Framed(Log inner)
{
    inner.insert(inner.begin(), "wait on");
    inner.push_back("wait off");
    return inner;
}

// The key, the title and the last argument are the same for all items here; the tests depend only
// on kind, target and extra text.
CHistoryItem MakeItem(std::int32_t nKind, const std::string& strTarget,
                      const std::string& strExtra = "")
{
    return CHistoryItem("k", "Title", strTarget, strExtra, nKind, 0);
}

// Each recorder is declared before the scope object that installs it. Members are destroyed in
// reverse order, so a scope ends while its recorder still exists; changing the order would leave
// the scope with a dangling pointer.
class OpenItemTest : public ::testing::Test
{
protected:
    // Gives only the texts of the recorded messages, in order, so that one comparison checks both
    // their number and their wording.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_messages.Entries())
            texts.push_back(entry.strText);
        return texts;
    }

    CScriptedHost m_host;
    CRecordingMessageService m_messages;
    CScopedMessageService m_scopeMessages{&m_messages};
    CRecordingShell m_shell;
    CScopedShell m_scopeShell{&m_shell};
    CFakeDrives m_drives;
    CScopedDrives m_scopeDrives{&m_drives};
};

} // namespace

TEST_F(OpenItemTest, WebItemsByKindAndBrowser)
{
    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::int32_t nBrowserKind;
        std::string strBrowserPath;
        std::int32_t nConnectionType;
        Log expected;
    };
    // The same target can leave in two ways: as a complete address or as a keyword for America
    // Online. The extra text takes the target's place when an AOL address meets another browser.
    const Log web = {"open http://t/ (complete)"};
    const Log extra = {"open http://extra/ (complete)"};
    const Log keyword = {"open http://t/ (as is)"};
    // clang-format off
    const SRow rows[] = {
        {"URL, LAN",                                ENTRY_URL,    0,  "/usr/bin/iexplore", 2, web},
        {"URL, America Online skips the gate",      ENTRY_URL,    2,  "",                  0, web},
        {"URL, no current browser",                 ENTRY_URL,    -1, "",                  2, web},
        {"AOL address, other user: the extra text", ENTRY_AOLURL, 1,  "",                  2, extra},
        {"AOL address, America Online user",        ENTRY_AOLURL, 2,  "",                  1, keyword},
        {"AOL address, other browser aol.exe",      ENTRY_AOLURL, 5,  "/opt/aol/aol.exe",  1, keyword},
        {"AOL address, other browser elsewhere",    ENTRY_AOLURL, 5,  "/opt/my/browser",   2, extra},
    };
    // clang-format on
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // All rows share one host, so the log of the previous row has to go first. The row then
        // sets the three values that decide the outcome. The America Online rows use connection
        // types 0 and 1, which would bring up a dialog or stop an ordinary web address, and still
        // expect the browser call with nothing before it.
        m_host.m_log.clear();
        m_host.m_nBrowserKind = row.nBrowserKind;
        m_host.m_strBrowserPath = row.strBrowserPath;
        m_host.m_nConnectionType = row.nConnectionType;
        CHistoryItem item = MakeItem(row.nKind, "http://t/", "http://extra/");

        item.Open(m_host);

        EXPECT_EQ(m_host.m_log, Framed(row.expected));
        // The item is new in each row, so the mark can only come from this Open call.
        EXPECT_TRUE(item.m_bOpened);
    }
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(OpenItemTest, BrowserRefusalShowsTheBrowserMessage)
{
    // The host's default browser kind is 7 with an empty path, so it is not taken for America
    // Online and the extra text is what gets opened. The message must name that address, not the
    // item's target "keyword".
    m_host.m_bBrowserTakes = false;
    CHistoryItem item = MakeItem(ENTRY_AOLURL, "keyword", "http://extra/");

    item.Open(m_host);

    EXPECT_FALSE(item.m_bOpened);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              "http://extra/ could not be launched\r\n\r\nMake sure that your browser is "
              "correctly installed and configured.");
    EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
}

TEST_F(OpenItemTest, ConnectionGate)
{
    // The user's settings and the dialogs' answers; unnamed fields keep a LAN user's values.
    struct SRow
    {
        const char* pszName = "";
        std::string strUrl = "http://t/";
        std::int32_t nConnectionType = 2;
        std::int32_t nChosen = 2;
        std::string strDialEntry = "";
        bool bDialUpAvailable = true;
        bool bDialUpActive = false;
        bool bDialUpConnects = false;
        bool bDialUpChoosesLocalOnly = false;
        bool bLocalOnly = false;
        Log expected = {};
    };
    const std::string local = "FILE:///home/u/page.htm";
    const Log web = {"open http://t/ (complete)"};
    const Log page = {"open FILE:///home/u/page.htm (complete)"};
    const Log connection = {"foreground", "connection dialog"};
    const Log dialUp = {"dial-up dialog"};
    // Joins two expected stretches of the log. The first is taken by value, so the shared
    // constants stay unchanged: then(connection, web) gives "foreground", "connection dialog" and
    // the open entry.
    const auto then = [](Log first, const Log& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // clang-format off
    const SRow rows[] = {
        {.pszName = "not chosen: the connection dialog, then LAN", .nConnectionType = 0,
         .expected = then(connection, web)},
        {.pszName = "not chosen: the dialog chooses none", .nConnectionType = 0, .nChosen = 1,
         .expected = connection},
        {.pszName = "dial-up without the dial-up service", .nConnectionType = 3,
         .strDialEntry = "Modem", .bDialUpAvailable = false, .expected = then(connection, web)},
        {.pszName = "dial-up declined: a silent stop", .nConnectionType = 3, .nChosen = 3,
         .strDialEntry = "Modem", .expected = dialUp},
        {.pszName = "dial-up connected", .nConnectionType = 3, .nChosen = 3,
         .strDialEntry = "Modem", .bDialUpConnects = true, .expected = then(dialUp, web)},
        {.pszName = "dial-up declined for local data: still no web", .nConnectionType = 3,
         .nChosen = 3, .strDialEntry = "Modem", .bDialUpChoosesLocalOnly = true,
         .expected = dialUp},
        {.pszName = "dial-up already up", .nConnectionType = 3, .nChosen = 3,
         .strDialEntry = "Modem", .bDialUpActive = true, .expected = web},
        {.pszName = "dial-up without an entry", .nConnectionType = 3, .nChosen = 3,
         .expected = web},
        {.pszName = "dial-up, a local page needs no line", .strUrl = local,
         .nConnectionType = 3, .nChosen = 3, .strDialEntry = "Modem", .expected = page},
        {.pszName = "no connection: the web stops silently", .nConnectionType = 1,
         .expected = {}},
        {.pszName = "no connection: a local page opens", .strUrl = local,
         .nConnectionType = 1, .expected = page},
        {.pszName = "local only: the web stops silently", .bLocalOnly = true, .expected = {}},
        {.pszName = "local only: a local page opens", .strUrl = local, .bLocalOnly = true,
         .expected = page},
    };
    // clang-format on
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // Assigning a new host resets the log and all answers at once. This matters because the
        // dialogs change the host: after a row whose dialog chose type 1, the next one would
        // otherwise start from that type. The fields below then come from the row, and the browser
        // keeps its default of accepting what it gets.
        m_host = CScriptedHost();
        m_host.m_nConnectionType = row.nConnectionType;
        m_host.m_nChosenConnectionType = row.nChosen;
        m_host.m_strDialEntry = row.strDialEntry;
        m_host.m_bDialUpAvailable = row.bDialUpAvailable;
        m_host.m_bDialUpActive = row.bDialUpActive;
        m_host.m_bDialUpConnects = row.bDialUpConnects;
        m_host.m_bDialUpChoosesLocalOnly = row.bDialUpChoosesLocalOnly;
        m_host.m_bLocalOnly = row.bLocalOnly;
        CHistoryItem item = MakeItem(ENTRY_URL, row.strUrl);

        item.Open(m_host);

        EXPECT_EQ(m_host.m_log, Framed(row.expected));
        const bool bOpened = !row.expected.empty() && row.expected.back().rfind("open ", 0) == 0;
        EXPECT_EQ(item.m_bOpened, bOpened);
    }
    EXPECT_TRUE(m_messages.Entries().empty()) << "the gate's stops are silent";
}

TEST_F(OpenItemTest, UnknownCodeOffersTheUpdate)
{
    for (const int nAnswer : {IDOK, IDCANCEL})
    {
        SCOPED_TRACE(nAnswer);
        m_host.m_log.clear();
        m_host.m_nUnknownSignalAnswer = nAnswer;
        CHistoryItem item = MakeItem(ENTRY_UNRESOLVED, "9777");

        item.Open(m_host);

        // The main window comes to the front before the dialog is shown. OK starts the update as
        // the last step, Cancel ends there, and in neither case is the item marked as opened.
        Log expected = {"foreground", "unknown signal dialog"};
        if (nAnswer == IDOK)
            expected.push_back("update");
        EXPECT_EQ(m_host.m_log, Framed(expected));
        EXPECT_FALSE(item.m_bOpened);
    }
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_TRUE(m_shell.Calls().empty());
}

TEST_F(OpenItemTest, OtherKindsOpenNothing)
{
    // A negative kind, 6 and a large number all fall through without a message. The target is a
    // valid web address, so it is the kind alone that keeps the browser from being called.
    for (const std::int32_t nKind : {-1, 6, 99})
    {
        SCOPED_TRACE(nKind);
        m_host.m_log.clear();
        CHistoryItem item = MakeItem(nKind, "http://t/");
        item.Open(m_host);
        EXPECT_EQ(m_host.m_log, Framed({}));
        EXPECT_FALSE(item.m_bOpened);
    }
    EXPECT_TRUE(m_shell.Calls().empty());
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(OpenItemTest, ProgramRunsThroughTheShell)
{
    CHistoryItem item = MakeItem(ENTRY_PROGRAM, "/opt/tools/viewer /show Intro");
    item.Open(m_host);

    // Stops the test if the count is wrong, since the lines below index the first call. The target
    // is split at the first blank, and the directory is the program's own folder with its final
    // slash.
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    EXPECT_EQ(m_shell.Calls()[0].strFile, "/opt/tools/viewer");
    EXPECT_EQ(m_shell.Calls()[0].strParameters, "/show Intro");
    EXPECT_EQ(m_shell.Calls()[0].strDirectory, "/opt/tools/");
    EXPECT_TRUE(item.m_bOpened);
    EXPECT_EQ(m_host.m_log, Framed({})) << "no gate, no browser";
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(OpenItemTest, ShellItemFailuresShowTheTargetAndTheExtraText)
{
    // With C: fixed and Z: outside the search, no usable CD-ROM drive exists, so both CD-ROM rows
    // must fail while looking for the drive.
    m_drives.SetDrive('C', DRIVE_FIXED, "/");
    m_drives.SetDrive('Z', DRIVE_CDROM, "/media/z"); // Z: is never tried
    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::string strTarget;
        std::string strExtra;
        int nShellResult;
        std::string strText;
    };
    // Shell results up to 32 mean failure, so 2 and 31 make the program rows fail in the shell.
    // The CD-ROM rows use 42, which would be a success, to show that their failure comes earlier.
    // The text names the target as stored, and the extra text follows after a blank line only if
    // there is one.
    const SRow rows[] = {
        {"program refused", ENTRY_PROGRAM, "/opt/missing -x", "Install the viewer.", 2,
         "/opt/missing -x could not be launched\r\n\r\nInstall the viewer."},
        {"program refused, no extra", ENTRY_PROGRAM, "/opt/missing", "", 31,
         "/opt/missing could not be launched"},
        {"CD-ROM file with no CD-ROM drive", ENTRY_CDFILE, "\\intro.htm", "Insert the disc.", 42,
         "\\intro.htm could not be launched\r\n\r\nInsert the disc."},
        {"CD-ROM autorun with no CD-ROM drive", ENTRY_CDAUTORUN, "\\setup", "", 42,
         "\\setup could not be launched"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // The message list must start empty, because the comparison below expects exactly one text
        // for the row.
        m_messages.Clear();
        m_shell.Clear();
        m_shell.SetNextShellExecuteResult(row.nShellResult);
        CHistoryItem item = MakeItem(row.nKind, row.strTarget, row.strExtra);
        item.m_bOpened = true; // a failure keeps the mark as it was
        item.Open(m_host);

        EXPECT_EQ(Texts(), std::vector<std::string>{row.strText});
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
        EXPECT_TRUE(item.m_bOpened);
    }
}

TEST_F(OpenItemTest, CdRomFileAndAutorunOnTheFirstCdRom)
{
    // mkdtemp replaces the X characters in the string's own buffer and returns a pointer to it, so
    // the template must be writable and strDisc takes a copy.
    std::string strTemplate = (fs::temp_directory_path() / "zephra-disc-XXXXXX").string();
    const std::string strDisc = mkdtemp(strTemplate.data());
    fs::create_directories(strDisc + "/Setup");
    // The folder and file names use mixed and upper case on a file system that may be
    // case-sensitive. Install.sh itself is not created, as the recording shell starts nothing.
    std::ofstream(strDisc + "/Setup/AUTORUN.INF") << "[autorun]\r\nopen=Install.sh --quiet\r\n";
    fs::create_directories(strDisc + "/empty");
    // An autorun.inf without an open value is readable but names no program, which makes this the
    // failing case.
    std::ofstream(strDisc + "/empty/autorun.inf") << "[autorun]\r\nicon=a.ico\r\n";
    m_drives.SetDrive('C', DRIVE_FIXED, "/");
    m_drives.SetDrive('E', DRIVE_CDROM, strDisc);

    // The stored path has Windows separators and no drive. The first CD-ROM root goes in front and
    // backslashes become slashes: \Docs\Intro.htm becomes strDisc + "/Docs/Intro.htm".
    CHistoryItem file = MakeItem(ENTRY_CDFILE, "\\Docs\\Intro.htm");
    file.Open(m_host);
    CHistoryItem autorun = MakeItem(ENTRY_CDAUTORUN, "\\Setup");
    autorun.Open(m_host);
    // This target has no leading backslash, so a separator has to be added between the root and
    // the folder name.
    CHistoryItem empty = MakeItem(ENTRY_CDAUTORUN, "empty", "No program on this disc.");
    empty.Open(m_host);

    // Two calls for three items: the one without an open value never reaches the shell.
    ASSERT_EQ(m_shell.Calls().size(), 2u);
    EXPECT_EQ(m_shell.Calls()[0].strFile, strDisc + "/Docs/Intro.htm");
    EXPECT_EQ(m_shell.Calls()[0].strParameters, "");
    EXPECT_EQ(m_shell.Calls()[0].strDirectory, strDisc + "/Docs/");
    EXPECT_EQ(m_shell.Calls()[1].strFile, strDisc + "/Setup/Install.sh");
    EXPECT_EQ(m_shell.Calls()[1].strParameters, "--quiet");
    EXPECT_EQ(m_shell.Calls()[1].strDirectory, strDisc + "/Setup/");
    EXPECT_TRUE(file.m_bOpened);
    EXPECT_TRUE(autorun.m_bOpened);
    EXPECT_FALSE(empty.m_bOpened);
    // The message shows the stored target "empty", not the path with the drive root in front that
    // was tried.
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "empty could not be launched\r\n\r\nNo program on this disc."});
    fs::remove_all(strDisc);
}
