/*
 * Checks that a browser choice survives saving and loading and then decides how a page is opened.
 * For each row one profile saves the choice, a second profile with a new browser list loads it,
 * and a history item is opened through a host that joins the two. A recording shell shows which
 * call was made, so no browser starts.
 */
#include "CBrowserList.h"
#include "CClock.h"
#include "CProfileHistoryHost.h"
#include "CUrlEntry.h"
#include "CUserProfile.h"
#include "TestConfigHome.h"
#include "messages/MessageService.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using zephra::platform::CRecordingShell;

namespace
{

// Answers every dial-up question with no and gives the dialogs no effect, so the opened item
// depends on the stored profile and the browser list alone.
class CLanHost : public CProfileHistoryHost
{
public:
    using CProfileHistoryHost::CProfileHistoryHost;
    bool IsDialUpAvailable() const override { return false; }
    bool HasActiveDialUpConnection() const override { return false; }
    void SetWaitCursor(bool) override {}
    void BringMainWindowToForeground() override {}
    void RunConnectionDialog() override {}
    bool RunDialUpDialog() override { return false; }
    int RunUnknownSignalDialog() override { return zephra::platform::IDCANCEL; }
    void StartDatafileUpdate() override {}
};

// A machine without browsers in the registry and without a desktop default: the list holds
// "None", "Default system browser" and "Other browser".
SBrowserEnvironment BareMachine(CRecordingShell& shell)
{
    SBrowserEnvironment env;
    // The list gets a plain pointer, so the recorder has to outlive it; the test declares the
    // recorder first.
    env.pShell = &shell;
    env.fileExists = [](const std::string&) { return false; };
    env.queryDefaultBrowserId = [] { return std::string(); };
    return env;
}

} // namespace

// The user's browser choice travels through the user file into the real browser list, and
// opening an item then starts that browser.
TEST(ProfileBrowserListTest, StoredChoiceComesBackAndOpensPagesInIt)
{
    std::string strTemplate = (fs::temp_directory_path() / "zephra-choice-XXXXXX").string();
    const std::string strDir = mkdtemp(strTemplate.data());
    // Called for its side effect: saving a profile also writes the last user's name to the
    // settings, which must land in the temporary folder.
    ConfigHome();
    CManualClock clock;
    CRecordingShell shell;
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);

    struct SRow
    {
        const char* pszName;
        std::int32_t nKind;
        std::string strPath;
        CRecordingShell::ECall nCall;
    };
    const SRow rows[] = {
        {"other browser", BROWSER_OTHER, "/opt/mybrowser/run", CRecordingShell::CALL_CREATEPROCESS},
        {"default system browser", BROWSER_DEFAULT, "", CRecordingShell::CALL_SHELLEXECUTE},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        {
            // The inner block destroys the first list and profile before the second pair is made,
            // so the choice can pass between them through the files alone.
            CBrowserList browsers(BareMachine(shell));
            browsers.SelectBrowser(row.strPath, row.nKind);
            CUserProfile profile(strDir, &browsers, nullptr, &clock);
            // The first name becomes the name of the user file, and Save refuses an empty one.
            profile.m_strFirstName = "Ann";
            // A new profile has type 0, for which opening would call the connection dialog, and
            // this host's dialog chooses nothing.
            profile.m_nConnectionType = 2;
            ASSERT_TRUE(profile.Save());
        }

        // Drops the calls of the previous row and of the saving half, so the count of one below
        // covers item.Open alone.
        shell.Clear();
        CBrowserList browsers(BareMachine(shell));
        CUserProfile profile(strDir, &browsers, nullptr, &clock);
        // Finds the user through the last-user setting that Save wrote above.
        profile.LoadAtStartup();
        ASSERT_NE(browsers.m_pCurrent, nullptr);
        EXPECT_EQ(browsers.m_pCurrent->m_nKind, row.nKind);
        EXPECT_EQ(browsers.m_pCurrent->m_strPath, row.strPath);

        CLanHost host(profile, browsers);
        CHistoryItem item("1", "Page", "www.example.org/page", "", ENTRY_URL, clock.Now());
        item.Open(host);
        EXPECT_TRUE(item.m_bOpened);
        ASSERT_EQ(shell.Calls().size(), 1u);
        const auto& call = shell.Calls()[0];
        EXPECT_EQ(call.nCall, row.nCall);
        // A browser with its own path is started as a process with the address as its one
        // argument. The system default gets the address as the file of a ShellExecute call.
        if (row.nCall == CRecordingShell::CALL_CREATEPROCESS)
            EXPECT_EQ(call.argv,
                      (std::vector<std::string>{row.strPath, "http://www.example.org/page"}));
        else
            EXPECT_EQ(call.strFile, "http://www.example.org/page");
    }
    // Neither saving, loading nor opening may have raised a message in any row.
    EXPECT_TRUE(messages.Entries().empty());
    fs::remove_all(strDir);
}
