/*
 * Exercises CHistoryItem::Open from the stored item to the browser, the shell or a message box,
 * with each of these replaced by a recorder. CScriptedHost supplies settings and dialog answers
 * and logs what it is asked to do; m_messages and m_shell keep the boxes and the program starts. A
 * test sets the answers, puts the item into m_table if the datafile matters, calls Open, then
 * compares the log, the boxes, m_bOpened and m_strRefusal. Tables of rows share one fixture
 * object, so recorders are cleared or rebuilt before the next row runs.
 */
#include "CAllowedTargets.h"
#include "CClock.h"
#include "CHistoryItem.h"
#include "CRecentList.h"
#include "CUrlEntry.h"
#include "CUrlTable.h"
#include "CUserHistory.h"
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
#include <sys/stat.h>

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
    CUserHistory* GetCurrentUser() override { return m_pUser; }
    // The host is its own browser list, so browser calls and dialogs land in the same m_log and
    // their relative order can be checked.
    IBrowserAccess& Browsers() override { return *this; }
    const CUrlTable* GetUrlTable() const override { return m_pTable; }
    std::vector<std::string> GetOfflinePageFolders() const override { return m_offlineFolders; }
    bool IsDialUpAvailable() const override { return m_bDialUpAvailable; }
    bool HasActiveDialUpConnection() const override { return m_bDialUpActive; }
    void SetWaitCursor(bool bOn) override { m_log.push_back(bOn ? "wait on" : "wait off"); }
    void BringMainWindowToForeground() override { m_log.push_back("foreground"); }
    // Besides logging, the dialog replaces the connection type with the scripted choice, as a user
    // would. Code that asks GetConnectionType again afterwards sees the new value, so a row that
    // starts at 0 with a choice of 2 goes on as a LAN user.
    void RunConnectionDialog() override
    {
        m_log.push_back("connection dialog");
        m_nConnectionType = m_nChosenConnectionType;
    }
    // The return value and the local-only setting are scripted separately, because the user can
    // decline to dial and at the same time choose to work with local data.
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

    // A negative kind stands for no current browser and makes the call return false. Both output
    // arguments are filled in either way.
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = m_nBrowserKind;
        strPath = m_strBrowserPath;
        return m_nBrowserKind >= 0;
    }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    // Returns 2, the kind the rows use for America Online, if the path contains aol.exe in this
    // exact case, otherwise 5. The America Online behaviour can therefore depend on the path as
    // well as on the configured kind.
    std::int32_t ClassifyBrowserPath(const std::string& strPath) const override
    {
        return strPath.find("aol.exe") != std::string::npos ? 2 : 5;
    }
    // The attempt is logged before the scripted result is returned, so a refused address appears
    // in the log too. The suffix records bComplete, which separates a web address from a keyword
    // passed on as it is.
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
    const CUrlTable* m_pTable = nullptr;
    std::vector<std::string> m_offlineFolders;
    CUserHistory* m_pUser = nullptr;

    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

// Adds the wait cursor calls that are expected around the whole of Open, including runs that open
// nothing. If a path through Open returned without restoring the cursor, the missing last entry
// would fail the comparison.
Log Framed(Log inner)
{
    inner.insert(inner.begin(), "wait on");
    inner.push_back("wait off");
    return inner;
}

// Key and title are the same for every item built here. What distinguishes items is the kind, the
// target and the extra text, and these have to match the datafile entry for the item to count as
// coming from it.
CHistoryItem MakeItem(std::int32_t nKind, const std::string& strTarget,
                      const std::string& strExtra = "")
{
    return CHistoryItem("k", "Title", strTarget, strExtra, nKind, 0);
}

constexpr const char* kPublisher = "Example Broadcasting";

// Gives each test a fresh folder, recorders in place of the message, shell and drive services, and
// a host that knows the table and one offline folder. Tests that need a user set m_pUser
// themselves; otherwise it stays null.
class OpenItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing X characters in the buffer it is given, which is why the
        // template is a writable string and not a literal.
        std::string strTemplate = (fs::temp_directory_path() / "zephra-open-XXXXXX").string();
        m_strDir = mkdtemp(strTemplate.data());
        fs::create_directories(m_strDir + "/share/demo");
        std::ofstream(m_strDir + "/share/demo/page.htm") << "<p>offline</p>";
        m_host.m_pTable = &m_table;
        m_host.m_offlineFolders = {m_strDir + "/share/demo"};
    }
    void TearDown() override { fs::remove_all(m_strDir); }

    // The datafile in use holds the item's entry, and is signed by a trusted publisher or not.
    void FromDatafile(const CHistoryItem& item, bool bTrusted)
    {
        // Clearing first makes the item the sole entry. An entry left over from an earlier row
        // could otherwise vouch for an item that the current row wants to be unknown.
        m_table.Clear();
        m_table.AddEntry(item.m_strKey.c_str(), item.m_strTitle.c_str(), item.m_strTarget.c_str(),
                         item.m_nKind, item.m_strExtra.c_str(), -1, -1, 2, false, 0);
        m_table.SetTrust(bTrusted, kPublisher);
    }

    // An executable file below the test's folder: a program the shell layer would start.
    std::string MakeProgram(const std::string& strRelative)
    {
        const std::string strPath = m_strDir + "/" + strRelative;
        fs::create_directories(fs::path(strPath).parent_path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the permissions change. owner_all includes the execute bit, without which the
        // file would not count as a program.
        std::ofstream(strPath) << "#!/bin/sh\n";
        fs::permissions(strPath, fs::perms::owner_all);
        return strPath;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_messages.Entries())
            texts.push_back(entry.strText);
        return texts;
    }

    CScriptedHost m_host;
    CRecordingMessageService m_messages;
    // Each scoped object is declared after the recorder it points to. Members are destroyed in
    // reverse order, so the recorder is still alive when its scope ends; swapping the declarations
    // would break that.
    CScopedMessageService m_scopeMessages{&m_messages};
    CRecordingShell m_shell;
    CScopedShell m_scopeShell{&m_shell};
    CFakeDrives m_drives;
    CScopedDrives m_scopeDrives{&m_drives};
    CUrlTable m_table;
    std::string m_strDir;
};

} // namespace

// Checks which text is handed over and in which form, by item kind and browser. An AOL address
// gives its target as a keyword to America Online and its extra text as a web address to other
// browsers. For kind 5 the path decides: aol.exe counts as America Online, another path does not.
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
        // The host is reused between rows, and the comparison below covers the whole log, so
        // entries of the previous row must go first.
        m_host.m_log.clear();
        m_host.m_nBrowserKind = row.nBrowserKind;
        m_host.m_strBrowserPath = row.strBrowserPath;
        // Connection type 0 would normally bring up the connection dialog. The America Online row
        // uses it to show that no dialog is logged for that browser, and the AOL rows with type 1
        // do the same for a user without a connection.
        m_host.m_nConnectionType = row.nConnectionType;
        CHistoryItem item = MakeItem(row.nKind, "http://t/", "http://extra/");

        item.Open(m_host);

        EXPECT_EQ(m_host.m_log, Framed(row.expected));
        EXPECT_TRUE(item.m_bOpened);
    }
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(OpenItemTest, BrowserRefusalShowsTheBrowserMessage)
{
    m_host.m_bBrowserTakes = false;
    // The default browser kind is 7, not America Online, so the extra text is the address tried.
    // The message must name that address and not the keyword in the target.
    CHistoryItem item = MakeItem(ENTRY_AOLURL, "keyword", "http://extra/");

    item.Open(m_host);

    EXPECT_FALSE(item.m_bOpened);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              "http://extra/ could not be launched\r\n\r\nMake sure that your browser is "
              "correctly installed and configured.");
    EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
}

// Covers the decision between a web address and the browser. The row names give the meaning of the
// types: 0 not chosen, 1 none, 2 LAN, 3 dial-up. The checked order is dialog first, then browser:
// type 0 with a choice of 2 logs foreground, connection dialog and then the open call, while a
// choice of 1 ends after the dialog.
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
    // An offline page of a trusted datafile; the browser gets it rebuilt from its checked path.
    const std::string local = "FILE://" + m_strDir + "/share/demo/page.htm";
    const Log web = {"open http://t/ (complete)"};
    const Log page = {"open file://" + m_strDir + "/share/demo/page.htm (complete)"};
    const Log connection = {"foreground", "connection dialog"};
    const Log dialUp = {"dial-up dialog"};
    // Joins two expected logs in order. The first is taken by value, so the shared constants such
    // as connection and dialUp stay unchanged for later rows.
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
        // A whole new host is needed, not just an empty log, because the dialogs change the
        // connection type and the local-only flag. The assignment also resets the table pointer
        // and the offline folders, so both are set again.
        m_host = CScriptedHost();
        m_host.m_pTable = &m_table;
        m_host.m_offlineFolders = {m_strDir + "/share/demo"};
        m_host.m_nConnectionType = row.nConnectionType;
        m_host.m_nChosenConnectionType = row.nChosen;
        m_host.m_strDialEntry = row.strDialEntry;
        m_host.m_bDialUpAvailable = row.bDialUpAvailable;
        m_host.m_bDialUpActive = row.bDialUpActive;
        m_host.m_bDialUpConnects = row.bDialUpConnects;
        m_host.m_bDialUpChoosesLocalOnly = row.bDialUpChoosesLocalOnly;
        m_host.m_bLocalOnly = row.bLocalOnly;
        CHistoryItem item = MakeItem(ENTRY_URL, row.strUrl);
        // The rows with a local page need a signed datafile that holds the item, or they would be
        // refused before the connection matters. For the web rows the signature makes no
        // difference.
        FromDatafile(item, true);

        item.Open(m_host);

        EXPECT_EQ(m_host.m_log, Framed(row.expected));
        // The expected mark follows from the last expected entry: opened if it begins with "open
        // ", not opened if the row ends at a dialog. The test for an empty log comes first because
        // back() must not be called on an empty vector.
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

        Log expected = {"foreground", "unknown signal dialog"};
        // The update starts after OK and not after Cancel. In both cases the item stays unopened,
        // since the dialog offers new data and does not itself open anything.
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
    // These kinds have a usable web address as target, so an empty log shows that the kind is
    // decisive. They end without a message, a refusal box or a shell call, but the wait cursor is
    // still set and restored.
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

namespace
{

// A shell call as one line: "run ARGV|... in DIR" or "open FILE [PARAMETERS] in DIR".
std::vector<std::string> Described(const CRecordingShell& shell)
{
    std::vector<std::string> calls;
    for (const auto& call : shell.Calls())
    {
        std::string strLine;
        if (call.nCall == CRecordingShell::CALL_SHELLEXECUTE)
            strLine = "open " + call.strFile + " [" + call.strParameters + "]";
        else
        {
            strLine = call.nCall == CRecordingShell::CALL_CREATEPROCESS ? "run " + call.strFile
                                                                        : "winexec";
            // argv starts with the program path itself. A run line therefore shows the path twice,
            // as in "run P|P|/show": once as the file to start and once as argument 0.
            for (const std::string& strArg : call.argv)
                strLine += "|" + strArg;
        }
        calls.push_back(strLine + " in " + call.strDirectory);
    }
    return calls;
}

} // namespace

// Nothing starts without both a trusted datafile that holds the item and the user's yes; the
// disc's paths stay on the disc; programs start by their full path, as an argument vector.
TEST_F(OpenItemTest, ProgramsAndLocalFilesNeedATrustedDatafileAndTheUsersYes)
{
    const std::string& d = m_strDir;
    const std::string strViewer = MakeProgram("bin/viewer");
    std::ofstream(d + "/notes.txt") << "notes";
    const std::string strDisc = d + "/disc";
    MakeProgram("disc/Setup/Install.sh");
    // The name is in capitals here and in lower case under Out, so the lookup of autorun.inf has
    // to work with either spelling on a file system that distinguishes case. The program name in
    // it is relative to the folder that holds the file.
    std::ofstream(strDisc + "/Setup/AUTORUN.INF") << "[autorun]\r\nopen=Install.sh --quiet\r\n";
    fs::create_directories(strDisc + "/Docs");
    std::ofstream(strDisc + "/Docs/Intro.htm") << "intro";
    fs::create_directories(strDisc + "/Out");
    // From disc/Out the two steps up lead to the test folder, and bin/viewer there is a real,
    // executable program. The start must fail because the path leaves the disc and not because
    // nothing is found; the link below serves the same purpose without any dots in the path.
    std::ofstream(strDisc + "/Out/autorun.inf") << "[autorun]\r\nopen=..\\..\\bin\\viewer\r\n";
    fs::create_directory_symlink(d + "/bin", strDisc + "/Link");
    m_drives.SetDrive('C', DRIVE_FIXED, "/");
    // Drive E is a folder below the root of drive C, so a path that climbs out of the disc still
    // exists on a known drive. Existence alone cannot tell the two apart.
    m_drives.SetDrive('E', DRIVE_CDROM, strDisc);

    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::string strTarget;
        bool bTrusted;
        int nAnswer; // 0: no question
        std::vector<std::string> calls;
        std::string strRefusal;
    };
    const std::string none;
    // clang-format off
    const SRow rows[] = {
        {"program, unsigned datafile", ENTRY_PROGRAM, strViewer + " /show", false, 0, {},
         kReasonUntrusted},
        {"program, signed, No", ENTRY_PROGRAM, strViewer + " /show", true, IDNO, {},
         kReasonDeclined},
        {"program, signed, Yes", ENTRY_PROGRAM, strViewer + " /show \"two words\" $HOME;id", true,
         IDYES, {"run " + strViewer + "|" + strViewer + "|/show|two words|$HOME;id in " + d + "/bin"},
         none},
        {"program by a bare name", ENTRY_PROGRAM, "sh -c \"id > /tmp/x\"", true, 0, {},
         kReasonNotAbsolute},
        {"program by a relative path", ENTRY_PROGRAM, "bin/viewer", true, 0, {},
         kReasonNotAbsolute},
        {"local document, Yes", ENTRY_PROGRAM, d + "/notes.txt", true, IDYES,
         {"open " + d + "/notes.txt [] in " + d}, none},
        {"CD-ROM file, Yes", ENTRY_CDFILE, "\\Docs\\Intro.htm", true, IDYES,
         {"open " + strDisc + "/Docs/Intro.htm [] in " + strDisc + "/Docs"}, none},
        {"CD-ROM file, unsigned datafile", ENTRY_CDFILE, "\\Docs\\Intro.htm", false, 0, {},
         kReasonUntrusted},
        {"CD-ROM file climbing out", ENTRY_CDFILE, "..\\..\\..\\..\\etc\\passwd", true, 0, {},
         kReasonOutsideDisc},
        {"CD-ROM file climbing out below a folder", ENTRY_CDFILE, "/Docs/../../notes.txt", true, 0,
         {}, kReasonOutsideDisc},
        {"CD-ROM file through a link out of the disc", ENTRY_CDFILE, "\\Link\\viewer", true, 0, {},
         kReasonOutsideDisc},
        {"CD-ROM autorun, Yes", ENTRY_CDAUTORUN, "\\Setup", true, IDYES,
         {"run " + strDisc + "/Setup/Install.sh|" + strDisc + "/Setup/Install.sh|--quiet in " +
          strDisc + "/Setup"}, none},
        {"CD-ROM autorun, unsigned datafile", ENTRY_CDAUTORUN, "\\Setup", false, 0, {},
         kReasonUntrusted},
        {"CD-ROM autorun whose program climbs out", ENTRY_CDAUTORUN, "\\Out", true, 0, {},
         kReasonOutsideDisc},
        {"CD-ROM autorun folder climbing out", ENTRY_CDAUTORUN, "\\..", true, 0, {},
         kReasonOutsideDisc},
    };
    // clang-format on
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_messages.Clear();
        m_shell.Clear();
        // An answer is scripted just for the rows that expect a question. In the other rows a box
        // with Yes and No buttons would be an extra entry and fail the comparison of texts.
        if (row.nAnswer != 0)
            m_messages.SetNextAnswer(row.nAnswer);
        CHistoryItem item = MakeItem(row.nKind, row.strTarget, "Insert the disc.");
        FromDatafile(item, row.bTrusted);

        item.Open(m_host);

        EXPECT_EQ(Described(m_shell), row.calls);
        EXPECT_EQ(item.m_bOpened, !row.calls.empty());
        EXPECT_EQ(item.m_strRefusal, row.strRefusal);
        std::vector<std::string> boxes;
        // A refusal that came without a question shows the target and the reason. The item's extra
        // text, "Insert the disc.", must not appear, because it would suggest a remedy that does
        // not apply. After a No there is no second box, although m_strRefusal still records the
        // reason.
        if (row.nAnswer == 0 && !row.strRefusal.empty())
            boxes.push_back(row.strTarget + " could not be launched\r\n\r\n" + row.strRefusal);
        if (row.nAnswer != 0)
        {
            ASSERT_FALSE(m_messages.Entries().empty());
            EXPECT_EQ(m_messages.Entries()[0].nType, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            // The question's own text is copied into the expected list, so this comparison checks
            // the number and order of boxes and not its wording. The wording has its own test
            // below.
            boxes.insert(boxes.begin(), m_messages.Entries()[0].strText);
        }
        EXPECT_EQ(Texts(), boxes);
    }
}

TEST_F(OpenItemTest, AnItemThatDiffersFromTheDatafilesEntryIsNotTrusted)
{
    const std::string strViewer = MakeProgram("bin/viewer");
    CHistoryItem item = MakeItem(ENTRY_PROGRAM, strViewer);
    FromDatafile(item, true);
    // Each change alters a single field of a copy while the datafile entry stays as it was. The
    // match must cover target, key, extra text and kind: adding " --other" to the target is enough
    // to lose the signature's cover. The changed kind gives the same reason although no CD-ROM
    // drive is set, so this check comes before the search for a disc.
    for (const auto& change :
         std::vector<std::function<void(CHistoryItem&)>>{
             [](CHistoryItem& i) { i.m_strTarget += " --other"; },
             [](CHistoryItem& i) { i.m_strKey = "other"; },
             [](CHistoryItem& i) { i.m_strExtra = "other"; },
             [](CHistoryItem& i) { i.m_nKind = ENTRY_CDFILE; }})
    {
        CHistoryItem changed = item;
        change(changed);
        changed.Open(m_host);
        EXPECT_EQ(changed.m_strRefusal, kReasonUntrusted);
    }
    m_table.Clear();
    // Without a table there is nothing to compare with, and the unchanged item must be refused in
    // the same way as a changed one.
    m_host.m_pTable = nullptr;
    item.Open(m_host);
    EXPECT_EQ(item.m_strRefusal, kReasonUntrusted) << "no datafile in use";
    EXPECT_TRUE(m_shell.Calls().empty());
}

TEST_F(OpenItemTest, TheQuestionShowsThePublisherAndTheExactProgramAndArgumentsAndDefaultsToNo)
{
    const std::string strViewer = MakeProgram("bin/viewer");
    // The arguments contain what could distort the display: a line break, doubled quotes that
    // stand for one quote inside a quoted argument, and an escape character. The box must show
    // them as \n, \" and \x1b, with one argument on a line, so that the user sees where each one
    // starts and ends.
    CHistoryItem item =
        MakeItem(ENTRY_PROGRAM, strViewer + " \"line\nbreak\" \"say \"\"hi\"\"\" \x1b[2J");
    FromDatafile(item, true);

    item.Open(m_host); // nobody answers: the default button

    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              "The datafile signed by \"Example Broadcasting\" asks to start this program:\r\n\r\n"
              "\"" +
                  strViewer +
                  "\"\r\nwith the arguments:\r\n\"line\\nbreak\"\r\n"
                  "\"say \\\"hi\\\"\"\r\n\"\\x1b[2J\"\r\n\r\n"
                  "Start it? Yes is remembered for this program with exactly these arguments.");
    // The default button decides what happens if the box is dismissed without a choice. With No as
    // default, no shell call is made.
    EXPECT_EQ(DefaultAnswer(m_messages.Entries()[0].nType), IDNO);
    EXPECT_TRUE(m_shell.Calls().empty());
    EXPECT_FALSE(item.m_bOpened);
    // The bytes E2 80 AE and E2 81 A6 encode U+202E and U+2066, which change the direction of the
    // text after them and could make a path read differently on screen. The literal is split
    // because the letter b would otherwise be taken as a further hex digit of \xAE.
    EXPECT_EQ(QuoteForDisplay("a\xE2\x80\xAE"
                              "b\xE2\x81\xA6"),
              "\"a\\u202eb\\u2066\"");
}

TEST_F(OpenItemTest, AYesIsRememberedPerUserAndExactLaunchAndCollectModeAsksWhenOpened)
{
    const std::string strViewer = MakeProgram("bin/viewer");
    CManualClock clock(1700000000);
    CUserHistory anna("Anna", m_strDir, 30, clock);
    m_host.m_pUser = &anna;
    CHistoryItem item = MakeItem(ENTRY_PROGRAM, strViewer + " --intro");
    FromDatafile(item, true);

    // One answer is scripted for two calls of Open. The second call must start the program from
    // the remembered Yes, which gives one box and two shell calls.
    m_messages.SetNextAnswer(IDYES);
    item.Open(m_host);
    item.Open(m_host);
    EXPECT_EQ(m_messages.Entries().size(), 1u) << "asked once";
    EXPECT_EQ(m_shell.Calls().size(), 2u);
    struct stat st = {};
    ASSERT_EQ(stat((m_strDir + "/Anna.ALW").c_str(), &st), 0);
    // The remembered answers decide what may start without asking, so the file must be readable
    // and writable by its owner alone. The mask keeps the permission bits and drops the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Other arguments, or another user: asked again (and the default No starts nothing).
    CHistoryItem other = MakeItem(ENTRY_PROGRAM, strViewer + " --intro --all");
    FromDatafile(other, true);
    other.Open(m_host);
    EXPECT_EQ(m_messages.Entries().size(), 2u);
    CUserHistory bert("Bert", m_strDir, 30, clock);
    m_host.m_pUser = &bert;
    // The table held the item with the longer arguments since the previous step. Without putting
    // this entry back, the item would be refused as unknown and no question would reach Bert.
    FromDatafile(item, true);
    item.Open(m_host);
    EXPECT_EQ(m_messages.Entries().size(), 3u);
    EXPECT_EQ(m_shell.Calls().size(), 2u);

    // Collect mode files the code and asks nothing; opening it from the list asks.
    m_messages.Clear();
    CRecentList recent(m_host, clock);
    recent.AddItem(item.m_strKey, item.m_strTitle, item.m_strTarget, item.m_strExtra, item.m_nKind,
                   false);
    EXPECT_TRUE(m_messages.Entries().empty());
    // The item is filed in Bert's history although nothing was opened or asked. This separates
    // receiving a code from launching it.
    ASSERT_EQ(bert.m_items.size(), 1u);
    // Bert's earlier default No is not remembered, so the same launch asks him again. This time
    // the answer is Yes, and the shell count rises from 2 to 3.
    m_messages.SetNextAnswer(IDYES);
    recent.m_items[0]->Open(m_host);
    EXPECT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_shell.Calls().size(), 3u);
    EXPECT_TRUE(recent.m_items[0]->m_bOpened);
}

TEST_F(OpenItemTest, ShellItemFailuresShowTheTargetAndTheExtraText)
{
    m_drives.SetDrive('C', DRIVE_FIXED, "/");
    m_drives.SetDrive('Z', DRIVE_CDROM, m_strDir); // Z: is never tried
    const std::string strViewer = MakeProgram("bin/viewer");
    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::string strTarget;
        std::string strExtra;
        bool bShellTakes;
        std::string strText;
    };
    // These are failures after the item has passed the datafile check, so the box carries the
    // item's extra text and not a reason. With an empty extra text the message ends after
    // "launched", without the blank line.
    const SRow rows[] = {
        {"program missing", ENTRY_PROGRAM, m_strDir + "/missing -x", "Install the viewer.", true,
         m_strDir + "/missing -x could not be launched\r\n\r\nInstall the viewer."},
        {"program refused by the system", ENTRY_PROGRAM, strViewer, "", false,
         strViewer + " could not be launched"},
        {"CD-ROM file with no CD-ROM drive", ENTRY_CDFILE, "\\intro.htm", "Insert the disc.", true,
         "\\intro.htm could not be launched\r\n\r\nInsert the disc."},
        {"CD-ROM autorun with no CD-ROM drive", ENTRY_CDAUTORUN, "\\setup", "", true,
         "\\setup could not be launched"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_messages.Clear();
        m_shell.Clear();
        // A false result stands for the system refusing to start an existing program, which is a
        // different case from a program that is not there.
        m_shell.SetNextCreateProcessResult(row.bShellTakes);
        m_messages.SetNextAnswer(IDYES);
        CHistoryItem item = MakeItem(row.nKind, row.strTarget, row.strExtra);
        FromDatafile(item, true);
        item.m_bOpened = true; // a failure keeps the mark as it was
        item.Open(m_host);

        ASSERT_FALSE(Texts().empty());
        // The last box is compared because the question may come before it. Using the first entry
        // would pick up the question instead in such a row.
        EXPECT_EQ(Texts().back(), row.strText);
        EXPECT_EQ(m_messages.Entries().back().nType, MB_OK);
        EXPECT_TRUE(item.m_bOpened);
        // An empty m_strRefusal keeps an ordinary failure apart from a refusal by rule, so code
        // that reads the field can tell them from each other.
        EXPECT_TRUE(item.m_strRefusal.empty());
    }
}

// Web addresses of every item pass the rule of text codes; a file: URL opens only an installed
// offline page, only from a trusted datafile, rebuilt from the path that was checked.
TEST_F(OpenItemTest, EveryAddressPassesOneRule)
{
    const std::string strDemo = m_strDir + "/share/demo";
    std::ofstream(strDemo + "/my page.htm") << "x";
    // This file really exists outside the offline folder, and the link gives a second way to it.
    // The climbing rows reach it by plain dots, encoded dots (%2e%2e) and backslashes, so each
    // must be refused for its location and not for a missing file.
    std::ofstream(m_strDir + "/secret") << "x";
    fs::create_directory_symlink(m_strDir, strDemo + "/link");
    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::int32_t nBrowserKind;
        std::string strTarget;
        std::string strExtra;
        bool bTrusted;
        std::string strOpened; // "": refused
        std::string strRefusal;
    };
    const std::string page = "file://" + strDemo + "/page.htm";
    // clang-format off
    const SRow rows[] = {
        {"http", ENTRY_URL, 7, "http://t/", "", false, "http://t/ (complete)", ""},
        {"bare address", ENTRY_URL, 7, "www.example.com/a", "", false,
         "www.example.com/a (complete)", ""},
        {"javascript", ENTRY_URL, 7, "javascript://x%0Aalert(1)", "", true, "", kReasonScheme},
        {"data", ENTRY_URL, 7, "data:text/html,<script>alert(1)</script>:/", "", true, "",
         kReasonScheme},
        {"mailto", ENTRY_URL, 7, "mailto:a@example.com", "", true, "", kReasonScheme},
        {"file elsewhere, signed", ENTRY_URL, 7, "file:///etc/passwd", "", true, "",
         kReasonNotOffline},
        {"file elsewhere, unsigned", ENTRY_URL, 7, "file:///etc/passwd", "", false, "",
         kReasonUntrusted},
        {"offline page, unsigned", ENTRY_URL, 7, page, "", false, "", kReasonUntrusted},
        {"offline page, signed", ENTRY_URL, 7, page, "", true, page + " (complete)", ""},
        {"offline page by localhost, with a fragment", ENTRY_URL, 7,
         "File://localhost" + strDemo + "/page.htm#top", "", true, page + "#top (complete)", ""},
        {"offline page with a blank", ENTRY_URL, 7, "file:" + strDemo + "/my%20page.htm", "",
         true, "file://" + strDemo + "/my%20page.htm (complete)", ""},
        {"climbing out", ENTRY_URL, 7, "file://" + strDemo + "/../../secret", "", true, "",
         kReasonNotOffline},
        {"climbing out, encoded", ENTRY_URL, 7, "file://" + strDemo + "/%2e%2e/%2E%2E/secret", "",
         true, "", kReasonNotOffline},
        {"climbing out with backslashes", ENTRY_URL, 7, "file://" + strDemo + "/..\\..\\secret",
         "", true, "", kReasonNotOffline},
        {"through a link out", ENTRY_URL, 7, "file://" + strDemo + "/link/secret", "", true, "",
         kReasonNotOffline},
        {"another host", ENTRY_URL, 7, "file://evil" + strDemo + "/page.htm", "", true, "",
         kReasonNotOffline},
        {"a query", ENTRY_URL, 7, page + "?x=1", "", true, "", kReasonNotOffline},
        {"AOL entry's extra, other browser", ENTRY_AOLURL, 7, "keyword", "file:///etc/shadow",
         true, "", kReasonNotOffline},
        {"AOL entry's extra, web", ENTRY_AOLURL, 7, "keyword", "http://x/", false,
         "http://x/ (complete)", ""},
        {"AOL entry's target, America Online", ENTRY_AOLURL, 2, "aol://1234", "http://x/", true,
         "", kReasonScheme},
        {"AOL entry's keyword, America Online", ENTRY_AOLURL, 2, "weather", "", false,
         "weather (as is)", ""},
    };
    // clang-format on
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_host.m_log.clear();
        // The connection stays at the LAN default, so no dialog appears and an empty inner log can
        // only come from the address rule. Kind 2 makes an AOL entry use its target, kind 7 its
        // extra text.
        m_host.m_nBrowserKind = row.nBrowserKind;
        m_messages.Clear();
        CHistoryItem item = MakeItem(row.nKind, row.strTarget, row.strExtra);
        FromDatafile(item, row.bTrusted);

        item.Open(m_host);

        // strOpened already includes the suffix that the host logs, so one string checks both the
        // address and the way it is passed. An empty value expects the browser not to be called.
        EXPECT_EQ(m_host.m_log,
                  Framed(row.strOpened.empty() ? Log{} : Log{"open " + row.strOpened}));
        EXPECT_EQ(item.m_bOpened, !row.strOpened.empty());
        EXPECT_EQ(item.m_strRefusal, row.strRefusal);
        const std::string& strShown =
            row.nKind == ENTRY_AOLURL && row.nBrowserKind != 2 ? row.strExtra : row.strTarget;
        // A refused address gives exactly one box with the reason, and an accepted one gives none.
        // Unlike programs, addresses ask no question.
        EXPECT_EQ(Texts(), row.strRefusal.empty()
                               ? std::vector<std::string>{}
                               : std::vector<std::string>{
                                     strShown + " could not be launched\r\n\r\n" + row.strRefusal});
    }
}
