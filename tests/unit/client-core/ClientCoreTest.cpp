// The client's logic without a screen: start-up, the engine connection, the handling of
// received codes in both modes, reloads and the start-up update choice. The windows are
// recorded; the engine is a recorded automation object; the browser list is the real one over
// a recording shell.
#include "BrowserFixture.h"
#include "CClientApp.h"
#include "CClock.h"
#include "CDatafileWriter.h"
#include "CDialUpLogic.h"
#include "CMainFrame.h"
#include "CRasApi.h"
#include "CUserProfile.h"
#include "FileIo.h"
#include "IClientUi.h"
#include "ILoginDialog.h"
#include "IMainFrameView.h"
#include "OpenRules.h"
#include "TestApplication.h"
#include "TestConfigHome.h"
#include "ras/CScriptedRas.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

using namespace zephra::platform;
namespace fs = std::filesystem;

namespace
{

// SetUp calls this first, because posted events are only delivered once a Qt application object
// exists.
QCoreApplication& App()
{
    return TestApplication("test_client_core");
}

// A file that cannot be opened reads as an empty string, so a test that compares contents fails on
// the comparison and not with an exception.
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the codes queued by Deliver their turn. Events already posted go out first; processEvents
// then runs the event loop once for what is still waiting, such as events that a handler posted
// meanwhile.
void ProcessPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Stands in for the main window: requests are counted or stored and nothing is drawn. The frame
// under test drives it, and the tests read the counters through CRecordingUi::m_pView. Only the
// visibility and the history flag feed back into the frame.
class CRecordingView : public IMainFrameView
{
public:
    void Invalidate() override { ++m_nInvalidates; }
    void UpdateWindow() override { ++m_nUpdates; }
    void ShowWindow(int nShowCmd) override
    {
        m_shows.push_back(nShowCmd);
        // A minimized window counts as hidden, like one under SW_HIDE; every other show command
        // makes the window visible.
        m_bVisible = nShowCmd != SW_HIDE && nShowCmd != SW_MINIMIZE;
    }
    void SetForegroundWindow() override { ++m_nForeground; }
    bool IsWindowVisible() const override { return m_bVisible; }
    void PostClose() override { ++m_nCloses; }
    void CreateRecentList() override { ++m_nRecentLists; }
    void RecentListChanged() override { ++m_nRecentChanges; }
    bool IsHistoryInFront() const override { return m_bHistoryInFront; }
    // Nothing here clears the flag again, not even DestroyHistoryWindow. After one ID_HISTORY
    // command the rest of a test runs with the history window in front.
    void ShowHistoryWindow() override { m_bHistoryInFront = true; }
    void RefreshHistoryWindow() override { ++m_nHistoryRefreshes; }
    void BringHistoryToFront() override { ++m_nHistoryBrought; }
    void DestroyHistoryWindow() override { ++m_nHistoryDestroyed; }
    void ShowDatafileNotice(const std::string& strText) override { m_notices.push_back(strText); }

    int m_nInvalidates = 0, m_nUpdates = 0, m_nForeground = 0, m_nCloses = 0;
    int m_nRecentLists = 0, m_nRecentChanges = 0, m_nHistoryRefreshes = 0;
    int m_nHistoryBrought = 0, m_nHistoryDestroyed = 0;
    bool m_bVisible = false;
    bool m_bHistoryInFront = false;
    std::vector<int> m_shows;
    std::vector<std::string> m_notices;
};

// A login that is always cancelled. It leaves the output strings untouched, so a test that needs a
// logged-in user has to get by without this dialog, which is why WriteUser saves users without a
// password.
class CNoLogin : public ILoginDialog
{
public:
    bool Run(const std::vector<std::unique_ptr<CUserHistory>>&, const std::string&, std::string&,
             std::string&) override
    {
        ++m_nRuns;
        return false;
    }
    int m_nRuns = 0;
};

// Answers every dialog without a screen. A test sets the answers in the public fields before it
// starts the client or delivers a code, and reads the counters afterwards to see which dialogs
// ran.
class CRecordingUi : public IClientUi
{
public:
    ILoginDialog& LoginDialog() override { return m_login; }
    bool RunNewUserDialog(CUserProfile& profile) override
    {
        ++m_nNewUser;
        // An empty name plays the user who cancels. With a name set, the dialog fills in the
        // profile and saves it itself, which is what puts Bob.USR into the program folder in the
        // first-start test.
        if (m_strNewUser.empty())
            return false;
        profile.m_strFirstName = m_strNewUser;
        profile.m_nConnectionType = 2;
        return profile.Save();
    }
    std::unique_ptr<IMainFrameView> CreateMainWindow(IMainFrameLogic&) override
    {
        if (!m_bCanCreate)
            return nullptr;
        auto pView = std::make_unique<CRecordingView>();
        // The caller gets the ownership, so this pointer is good only as long as the client keeps
        // its window. When a test starts several clients, it refers to the view of the latest one.
        m_pView = pView.get();
        return pView;
    }
    void RunSettingsDialog(CUserProfile&, IClientActions&) override { ++m_nSettings; }
    int RunUnknownSignalDialog() override
    {
        ++m_nUnknownSignal;
        return m_nUnknownAnswer;
    }
    void RunConnectionDialog(CUserProfile& profile, IClientActions&, bool) override
    {
        ++m_nConnection;
        // What happens while the user looks at it (once): the dialog's own event loop runs.
        if (const std::function<void()> fnMeanwhile = std::exchange(m_fnInConnectionDialog, {}))
            fnMeanwhile();
        // The type is set only after the callback has run, so a code that arrives during the
        // dialog still meets a profile without a decided connection. Type 2 then keeps the next
        // page from asking again.
        profile.m_nConnectionType = 2;
    }
    // The dial-up dialog's logic with a user who presses "Connect" and a dialler that connects.
    bool RunDialUpDialog(CUserProfile& profile, CRasApi& ras, std::uintptr_t& hRasConn) override
    {
        ++m_nDialUp;
        class CNoView : public IDialUpView
        {
            void Show(const SDialUpControls&) override {}
            void RequestClose() override {}
            void Wait(int) override {}
        } view;
        // The logic holds on to the view, so the view is declared first and destroyed last. The
        // connection handle is passed on by reference and reaches the client that way.
        CDialUpLogic logic(profile, ras, hRasConn, view);
        logic.Open();
        // The cast holds because the loader in MakeApp creates no other kind of dial-up service.
        auto& scripted = static_cast<zephra::platform::CScriptedRas&>(ras.Api());
        // The script has to be in place before Ok() starts to dial. Its single step reports an
        // authenticated connection with error 0, and DeliverNext() hands that step to the logic,
        // which then counts as connected.
        scripted.m_script = {{zephra::platform::RASCS_Authenticated, 0}};
        logic.Ok();
        scripted.DeliverNext();
        return logic.m_bConnected;
    }
    void SetWaitCursor(bool) override {}

    CNoLogin m_login;
    std::string m_strNewUser;
    bool m_bCanCreate = true;
    CRecordingView* m_pView = nullptr;
    int m_nNewUser = 0, m_nSettings = 0, m_nUnknownSignal = 0, m_nConnection = 0;
    int m_nDialUp = 0;
    // Unless a test sets IDOK, the user declines the update that is offered for an unknown code.
    int m_nUnknownAnswer = IDCANCEL;
    std::function<void()> m_fnInConnectionDialog;
};

// A browser choice for writing user files: the default system browser.
class CDefaultBrowserChoice : public IBrowserAccess
{
public:
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = BROWSER_DEFAULT;
        strPath.clear();
        return true;
    }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return BROWSER_OTHER; }
    bool OpenUrl(const std::string&, bool) override { return true; }
};

// Makes one datafile entry. A gender of 2 is the default and is used for the entry titled
// "Anyone", while 1 marks the one titled "Women". The kind stays as CUrlEntry sets it, so a test
// that needs a program entry changes it afterwards.
CUrlEntry Entry(const std::string& strCode, const std::string& strTarget,
                const std::string& strTitle, std::int32_t nGender = 2)
{
    CUrlEntry entry;
    entry.m_strCode = strCode;
    entry.m_strTarget = strTarget;
    entry.m_strTitle = strTitle;
    entry.m_nGender = nGender;
    return entry;
}

// Runs a whole client inside a temporary folder. SetUp prepares an engine that accepts the
// registration and a small datafile; a test then saves a user, calls MakeApp and InitInstance,
// hands in codes with Deliver and lets ProcessPosted handle them. What the client did is read from
// the recorders. The user must be written before the start, or the client asks for a new one.
class ClientCore : public BrowserFixture
{
public:
    void SetUp() override
    {
        App();
        ConfigHome();
        BrowserFixture::SetUp();
        // The single-instance lock lives in the runtime folder: one of its own per test.
        m_savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        fs::create_directories(m_dir / "runtime");
        // This replaces the mode the folder was created with, so group and others lose their
        // access. The XDG rules ask for a runtime folder that only its owner can use.
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        m_strHome = (m_dir / "home").string();
        fs::create_directories(m_strHome);
        // The engine can be found and answers the registration with true, so a test gets past the
        // start without further work. EngineFailuresEndTheStart replaces both halves of this.
        m_automation.Offer(kEngineProgId);
        m_automation.SetResult(SAutoVariant::Bool(true));
        // QSettings keeps its values in a file that outlives a test. An FtpServer left behind by
        // an earlier one would change the text of the update question.
        QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra")).clear();
        // Two entries share the key 2001 and differ in their gender, so the table has three
        // entries but only two keys. TheUserGenderChoosesTheEntry depends on this pair.
        WriteDatafile(kDatafileName, {Entry("12345", "https://www.example.com/", "Example"),
                                      Entry("2001", "https://www.example.com/w", "Women", 1),
                                      Entry("2001", "https://www.example.com/a", "Anyone")});
    }

    void TearDown() override
    {
        // A variable that was not set was saved as an empty string. It has to be removed here,
        // since leaving it would point later tests at this test's folder.
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        BrowserFixture::TearDown();
    }

    // Composes a datafile in memory and puts it in place in one step, replacing one of the same
    // name; tests use that to change what SetUp wrote. No signature is written next to it. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void WriteDatafile(const char* pszName, const std::vector<CUrlEntry>& entries)
    {
        std::vector<std::uint8_t> file;
        std::string strError;
        ASSERT_TRUE(CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), 0x00020001, file,
                                             strError))
            << strError;
        ASSERT_TRUE(WriteFileAtomically(m_strHome + "/" + pszName, file.data(), file.size(), 0644));
    }

    // A user without a password, remembered as the last one, on a LAN.
    void WriteUser(const std::string& strName, bool bFollow, std::int32_t nUpdateWhen = 2,
                   std::int32_t nGender = 2, std::int32_t nConnectionType = 2)
    {
        // The profile keeps the address of this object, so it is declared first and outlives the
        // profile.
        CDefaultBrowserChoice browser;
        CUserProfile profile(m_strHome, &browser, nullptr, &m_clock);
        // The name also names the user's file. Writing the same name again replaces the choices of
        // that user, as the blocks of StartupUpdateChoices do.
        profile.m_strFirstName = strName;
        profile.m_bFollowUrl = bFollow;
        profile.m_nUpdateWhen = nUpdateWhen;
        profile.m_nGender = nGender;
        profile.m_nConnectionType = nConnectionType;
        ASSERT_TRUE(profile.Save());
    }

    // Wires a client to the recorders of this fixture. The services refer to the fixture and its
    // members, so the client must be gone before the fixture is. Nothing is started here; that is
    // left to InitInstance.
    std::unique_ptr<CClientApp> MakeApp()
    {
        CClientApp::SServices services;
        services.pUi = &m_ui;
        services.pEngineBroker = &m_automation;
        services.strProgramDirectory = m_strHome;
        services.pClock = &m_clock;
        services.browserEnvironment = m_env;
        // No updater runs. Each request adds one element, which is true when the update was to
        // show its window, so the length of the list is the number of updates started.
        services.fnStartUpdate = [this](bool bShow) { m_updates.push_back(bShow); };
        services.fnQuit = [this] { ++m_nQuits; };
        services.fnLoadRasApi = [this]() -> std::unique_ptr<zephra::platform::IRasApi>
        {
            // A null service stands for a system without dial-up. The flag is read when the client
            // loads the service, so a test sets it before the start.
            if (!m_bDialUpService)
                return nullptr;
            auto pRas = std::make_unique<zephra::platform::CScriptedRas>();
            pRas->m_entries = {"Modem", "DSL"};
            // The client owns the service. The plain pointer lets a test look at the hang-ups
            // while the client is still alive.
            m_pRas = pRas.get();
            return pRas;
        };
        return std::make_unique<CClientApp>(std::move(services));
    }

    // The URLs the browser list handed to the shell.
    std::vector<std::string> OpenedUrls() const
    {
        std::vector<std::string> urls;
        for (const auto& call : m_shell.Calls())
        {
            // A shell call carries the address as its file, whereas a started browser gets it as
            // its last argument. Calls with neither are left out. The result keeps the order of
            // the calls, and tests clear the shell first when the start itself should not count.
            if (call.nCall == CRecordingShell::CALL_SHELLEXECUTE)
                urls.push_back(call.strFile);
            else if (!call.argv.empty())
                urls.push_back(call.argv.back());
        }
        return urls;
    }

    // Hands a code to the frame in the way the engine does, as copied data that ends in a NUL; an
    // empty code is therefore one byte long. The frame only queues it, so a test has to call
    // ProcessPosted before it looks for an effect.
    static void Deliver(CMainFrame& frame, const std::string& strText)
    {
        QByteArray data = QByteArray::fromStdString(strText);
        data.append('\0');
        EXPECT_EQ(frame.OnCopyData(1234, 0, data), 0);
    }

    std::string m_strHome;
    std::string m_savedRuntime;
    // Time stands still at a fixed moment and pauses are only noted, so history dates do not
    // depend on the day of the run and no test really waits.
    CManualClock m_clock{1700000000};
    CRecordingUi m_ui;
    bool m_bDialUpService = false;
    zephra::platform::CScriptedRas* m_pRas = nullptr;
    std::vector<bool> m_updates;
    int m_nQuits = 0;
};

} // namespace

TEST_F(ClientCore, StartRegistersTheMainWindowWithTheEngineAndLoadsTheDatafile)
{
    WriteUser("Anna", true);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();

    ASSERT_EQ(m_automation.Requested(), std::vector<std::string>{"QX7REngine.Application"});
    // One call in all: the client registers once and asks the engine for nothing else during the
    // start.
    ASSERT_EQ(m_automation.Calls().size(), 1u);
    const auto& call = m_automation.Calls()[0];
    EXPECT_EQ(call.nDispId, 1);
    // The engine gets the window handle as a plain integer, because that is how it later addresses
    // the window. The trailing blank in the name is part of the expected text.
    EXPECT_EQ(call.args,
              (std::vector<SAutoVariant>{SAutoVariant::Int(static_cast<int>(frame.WindowHandle())),
                                         SAutoVariant::String("Zephra V1.00 "),
                                         SAutoVariant::Bool(true), SAutoVariant::Bool(false)}));
    EXPECT_EQ(frame.StatusText(), "Welcome Anna...");
    EXPECT_EQ(frame.m_strDatafile, "URLDAT10.ZPR");
    // The two entries with the key 2001 are counted separately.
    EXPECT_EQ(frame.UrlTable().GetCount(), 3u);
    EXPECT_EQ(m_ui.m_pView->m_nRecentLists, 1);
    EXPECT_TRUE(m_ui.m_pView->m_bVisible);
    EXPECT_TRUE(m_messages.Entries().empty());

    // Closing the window releases the engine object and ends the program.
    frame.OnClose();
    // The engine object is released by OnClose itself; the client still exists at this point.
    EXPECT_EQ(m_automation.LiveObjects(), 0);
    EXPECT_EQ(m_ui.m_pView->m_nHistoryDestroyed, 1);
    EXPECT_EQ(m_nQuits, 1);
}

TEST_F(ClientCore, EngineFailuresEndTheStart)
{
    WriteUser("Anna", true);
    {
        // A refused registration: no message.
        m_automation.SetResult(SAutoVariant::Bool(false));
        // The block destroys this client before the next one starts in the same runtime folder,
        // where the single-instance lock lives.
        auto pApp = MakeApp();
        EXPECT_FALSE(pApp->InitInstance({}));
        EXPECT_TRUE(m_messages.Entries().empty());
        EXPECT_EQ(m_automation.LiveObjects(), 0);
    }
    {
        // No engine to be had.
        CRecordingAutomation none;
        // MakeApp would connect the fixture's automation object, which always offers the engine,
        // so the services are put together by hand with one that offers nothing.
        CClientApp::SServices services;
        services.pUi = &m_ui;
        services.pEngineBroker = &none;
        services.strProgramDirectory = m_strHome;
        services.browserEnvironment = m_env;
        CClientApp app(std::move(services));
        EXPECT_FALSE(app.InitInstance({}));
        // The refused registration above left the list empty, so this entry comes from the missing
        // engine alone.
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText,
                  "Unable to connect to Zephra engine, please reinstall.");
    }
}

TEST_F(ClientCore, FirstStartAsksForANewUserAndEndsWhenCancelled)
{
    {
        auto pApp = MakeApp();
        // No user was written and the recorded dialog has no name to give, so the start ends as if
        // the user had cancelled.
        EXPECT_FALSE(pApp->InitInstance({}));
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        // Only the first 48 characters are compared, which leaves the rest of the wording free to
        // change.
        EXPECT_EQ(m_messages.Entries()[0].strText.substr(0, 48),
                  "Before you start using Zephra, please provide so");
        EXPECT_EQ(m_ui.m_nNewUser, 1);
        // The user is settled before the engine is looked for, so a cancelled first start never
        // touches it.
        EXPECT_TRUE(m_automation.Requested().empty());
    }
    m_ui.m_strNewUser = "Bob";
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    EXPECT_EQ(pApp->MainFrame()->StatusText(), "Welcome Bob...");
    EXPECT_TRUE(fs::exists(m_strHome + "/Bob.USR"));
}

TEST_F(ClientCore, SwitchesAreFoundAnywhereInTheArguments)
{
    WriteUser("Anna", true);
    WriteDatafile(kOfflineDatafileName, {Entry("1001", "file:///demo/welcome.html", "Welcome")});
    auto pApp = MakeApp();
    // Both switches sit inside one argument with letters around them, and the unknown "-x" is
    // passed over. A comparison of whole arguments would find neither.
    ASSERT_TRUE(pApp->InitInstance({"-x", "a/offlineb/showfailc"}));
    CMainFrame& frame = *pApp->MainFrame();
    EXPECT_EQ(frame.m_strDatafile, "OFFLINE.ZPR");
    EXPECT_TRUE(frame.m_bShowFail);
    // One entry instead of the three from SetUp shows that the offline datafile was loaded in
    // place of the normal one, not in addition to it.
    EXPECT_EQ(frame.UrlTable().GetCount(), 1u);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText, "Starting Zephra in offline demo mode!");
}

TEST_F(ClientCore, FollowModeOpensKnownCodesAndFilesThem)
{
    WriteUser("Anna", true);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    // The code carries the key 12345 between a leading 9 and a last digit. In the digit codes that
    // these tests expect to be accepted, the last digit is that of the sum of the others:
    // 9+1+2+3+4+5 is 24, hence 4.
    Deliver(frame, "9123454");
    // Nothing happens until the event loop reaches the posted message.
    EXPECT_EQ(frame.m_recent.m_items.size(), 0u);
    EXPECT_EQ(frame.PendingCodes(), 1u);
    // The start repaints as well, so the count is taken here and only the difference is checked.
    const int nInvalidates = m_ui.m_pView->m_nInvalidates;
    ProcessPosted();

    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://www.example.com/"});
    ASSERT_EQ(frame.m_recent.m_items.size(), 1u);
    const CHistoryItem& item = *frame.m_recent.m_items[0];
    EXPECT_EQ(item.m_strKey, "12345");
    EXPECT_EQ(item.m_strTitle, "Example");
    EXPECT_TRUE(item.m_bOpened);
    EXPECT_EQ(frame.StatusText(), "Ready");
    // "Launching..." and "Ready", each with a repaint.
    EXPECT_EQ(m_ui.m_pView->m_nInvalidates, nInvalidates + 2);
    EXPECT_GE(m_ui.m_pView->m_nRecentChanges, 1);

    // The user's history holds it, and so does its file.
    CUserHistory* pUser = frame.CurrentUserHistory();
    ASSERT_NE(pUser, nullptr);
    ASSERT_EQ(pUser->m_items.size(), 1u);
    // A second history object for the same user reads the file from disk, so this fails if the
    // item was only kept in memory.
    CUserHistory reread("Anna", m_strHome, 30, m_clock);
    ASSERT_EQ(reread.m_items.size(), 1u);
    EXPECT_EQ(reread.m_items[0]->m_strTitle, "Example");

    // The same code again: still one item in each list.
    Deliver(frame, "9123454");
    // A repeated code opens the page again but must not add a second line, neither to the recent
    // list nor to the user's history.
    ProcessPosted();
    EXPECT_EQ(frame.m_recent.m_items.size(), 1u);
    EXPECT_EQ(pUser->m_items.size(), 1u);
}

TEST_F(ClientCore, DialUpComesFromTheDialUpServiceAndIsOfferedForHangUpAtTheEnd)
{
    WriteUser("Anna", true);
    {
        // No dial-up service: no entries, and a dial-up profile is asked for its type.
        auto pApp = MakeApp();
        ASSERT_TRUE(pApp->InitInstance({}));
        EXPECT_TRUE(pApp->DialUpEntries().empty());
        // The connection is changed on the running profile, after the start, so that the first
        // page to open has to deal with it.
        pApp->m_pUserProfile->m_nConnectionType = 3;
        pApp->m_pUserProfile->m_strDialEntry = "Modem";
        m_shell.Clear();
        Deliver(*pApp->MainFrame(), "9123454");
        ProcessPosted();
        // A dial-up entry is chosen but there is nothing to dial with, so the client falls back to
        // the question for the connection type and never opens the dial-up dialog.
        EXPECT_EQ(m_ui.m_nConnection, 1);
        EXPECT_EQ(m_ui.m_nDialUp, 0);
        EXPECT_EQ(pApp->ExitInstance(), 0);
    }

    m_bDialUpService = true;
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    EXPECT_EQ(pApp->DialUpEntries(), (std::vector<std::string>{"Modem", "DSL"}));
    pApp->m_pUserProfile->m_nConnectionType = 3;
    pApp->m_pUserProfile->m_strDialEntry = "Modem";
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    // The first web address dials, the next finds the connection up.
    Deliver(frame, "9123454");
    ProcessPosted();
    EXPECT_EQ(m_ui.m_nDialUp, 1);
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://www.example.com/"});
    // ExitInstance sets the member back to 0, so the handle is kept here to compare it with the
    // one that is hung up.
    const std::uintptr_t hDialled = pApp->m_hRasConn;
    ASSERT_NE(hDialled, 0u);
    Deliver(frame, "9123454");
    ProcessPosted();
    // The count stays at 1 while a second page opens: a handle other than 0 makes the client reuse
    // the connection.
    EXPECT_EQ(m_ui.m_nDialUp, 1);
    EXPECT_EQ(OpenedUrls().size(), 2u);

    // The end offers to hang up the connection that the client made.
    m_messages.Clear();
    // The answer has to be waiting before ExitInstance asks. The messages are cleared first so
    // that the question is the only entry.
    m_messages.SetNextAnswer(IDYES);
    EXPECT_EQ(pApp->ExitInstance(), 0);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              "Do you wish to disconnect your dial-up connection to the internet?");
    EXPECT_EQ(m_messages.Entries()[0].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_pRas->m_hangUps, std::vector<std::uintptr_t>{hDialled});
    EXPECT_EQ(pApp->m_hRasConn, 0u);
    // The client pauses after the hang-up. The manual clock records that pause as its last one
    // without spending the time.
    EXPECT_EQ(m_clock.Sleeps().back(), 3500);
}

TEST_F(ClientCore, CollectModeOnlyFilesTheCodes)
{
    WriteUser("Anna", false);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    Deliver(frame, "9123454");
    ProcessPosted();
    EXPECT_TRUE(OpenedUrls().empty());
    // Without a launch there is no "Launching..." or "Ready", so the greeting from the start
    // stays.
    EXPECT_EQ(frame.StatusText(), "Welcome Anna...");
    ASSERT_EQ(frame.m_recent.m_items.size(), 1u);
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strTitle, "Example");
    EXPECT_FALSE(frame.m_recent.m_items[0]->m_bOpened);

    // An unknown code shows its status and waits as an unresolved item; no dialog.
    Deliver(frame, "9777729");
    ProcessPosted();
    EXPECT_EQ(frame.StatusText(), "Unknown signal received! - 9777729");
    // New items go to the front of the list: the unresolved one is at index 0 and "Example" has
    // moved to 1.
    ASSERT_EQ(frame.m_recent.m_items.size(), 2u);
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strTitle, "! - Unresolved");
    EXPECT_EQ(frame.m_recent.m_items[0]->m_nKind, ENTRY_UNRESOLVED);
    EXPECT_EQ(m_ui.m_nUnknownSignal, 0);

    // A datafile that knows it, announced by the updater: the item is resolved and saved.
    WriteDatafile(kDatafileName, {Entry("12345", "https://www.example.com/", "Example"),
                                  Entry("77772", "https://www.example.com/new", "New page")});
    // The notification reloads the datafile. The waiting item 9777729 is then looked up again and
    // takes the key 77772, the title and the kind of its entry, at its old place in the list.
    EXPECT_EQ(frame.OnUpdaterNotify(), 0);
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strTitle, "New page");
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strKey, "77772");
    EXPECT_EQ(frame.m_recent.m_items[0]->m_nKind, ENTRY_URL);
    CUserHistory reread("Anna", m_strHome, 30, m_clock);
    ASSERT_EQ(reread.m_items.size(), 2u);
    EXPECT_EQ(reread.m_items[0]->m_strTitle, "New page");
    // Resolving an item later must not open its page, since the user chose only to collect.
    EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(ClientCore, UnknownCodeInFollowModeOffersTheUpdate)
{
    WriteUser("Anna", true);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    // The user accepts the offer, so exactly one update starts, and true means that it shows its
    // window. The code is filed as unresolved all the same and can be filled in by a later reload.
    m_ui.m_nUnknownAnswer = IDOK;

    Deliver(frame, "9777729");
    ProcessPosted();
    EXPECT_EQ(frame.StatusText(), "Unknown signal received! - 9777729");
    EXPECT_EQ(m_ui.m_nUnknownSignal, 1);
    EXPECT_EQ(m_updates, std::vector<bool>{true});
    ASSERT_EQ(frame.m_recent.m_items.size(), 1u);
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strTitle, "! - Unresolved");
    EXPECT_FALSE(frame.m_recent.m_items[0]->m_bOpened);
}

TEST_F(ClientCore, InvalidCodesAreDroppedOrShownUnderShowFail)
{
    WriteUser("Anna", true);
    for (const bool bShowFail : {false, true})
    {
        auto pApp = MakeApp();
        ASSERT_TRUE(pApp->InitInstance(bShowFail ? std::vector<std::string>{"/showfail"}
                                                 : std::vector<std::string>{}));
        CMainFrame& frame = *pApp->MainFrame();
        // Taken for each client anew, because every pass of the loop has its own view with its own
        // counter.
        const int nInvalidates = m_ui.m_pView->m_nInvalidates;
        // The first code ends in 5 although its other digits add up to 24; those of the second add
        // up to 22 and it ends in 7. The third is empty.
        for (const char* pszCode : {"9123455", "7123457", ""})
        {
            Deliver(frame, pszCode);
            ProcessPosted();
            EXPECT_EQ(frame.StatusText(), bShowFail
                                              ? std::string("Signal is not valid - ") + pszCode
                                              : std::string("Welcome Anna..."));
        }
        // Under the switch each of the three codes changes the status line and repaints once.
        // Without it, an invalid code leaves no trace at all.
        EXPECT_EQ(m_ui.m_pView->m_nInvalidates, nInvalidates + (bShowFail ? 3 : 0));
        EXPECT_TRUE(frame.m_recent.m_items.empty());
    }
}

TEST_F(ClientCore, TextCodesAreWebAddressesOnly)
{
    WriteUser("Anna", true);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    Deliver(frame, "HELLO");
    Deliver(frame, "?123");
    ProcessPosted();
    // The scheme is added only for opening. The item keeps the text as it was received, as its
    // key, title and target below show.
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{"http://HELLO", "http://?123"}));
    ASSERT_EQ(frame.m_recent.m_items.size(), 2u);
    EXPECT_EQ(frame.m_recent.m_items[1]->m_strKey, "HELLO");
    EXPECT_EQ(frame.m_recent.m_items[1]->m_strTitle, "HELLO");
    EXPECT_EQ(frame.m_recent.m_items[1]->m_strTarget, "HELLO");
    EXPECT_EQ(frame.m_recent.m_items[1]->m_nKind, ENTRY_URL);

    // Broadcast text never opens a local file, a script or another kind of address.
    m_shell.Clear();
    Deliver(frame, "file:///etc/passwd");
    ProcessPosted();
    EXPECT_TRUE(OpenedUrls().empty());
    // A rejected address is reported even without /showfail, unlike an invalid digit code, and
    // nothing is filed for it: the list still has the two items from before.
    EXPECT_EQ(frame.StatusText(), "Signal is not valid - file:///etc/passwd");
    EXPECT_EQ(frame.m_recent.m_items.size(), 2u);
}

TEST(ClientCoreText, WebAddressTexts)
{
    // The close cases are those with a colon. In "localhost:8080/page" and "example.com:80" a port
    // follows it, so they are web addresses, while "javascript:alert(1)" names a scheme.
    // "http:example.com" is turned down because the two slashes are missing, and paths, shares and
    // drive letters are turned down as local files.
    const struct
    {
        const char* pszText;
        bool bWeb;
    } cases[] = {
        {"HELLO", true},
        {"?123", true},
        {"www.example.com/page", true},
        {"http://www.example.com/", true},
        {"HTTPS://www.example.com/", true},
        {"ftp://ftp.example.com/pub", true},
        {"localhost:8080/page", true},
        {"example.com:80", true},
        {"file:///etc/passwd", false},
        {"FILE:/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"aol://1234", false},
        {"http:example.com", false},
        {"/etc/passwd", false},
        {"~/notes.txt", false},
        {"./run.sh", false},
        {"\\\\server\\share", false},
        {"c:\\autoexec.bat", false},
        {"a b:/c", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddressText(c.pszText), c.bWeb) << c.pszText;
}

TEST_F(ClientCore, CodesThatArriveTogetherAreEachHandled)
{
    // Collecting keeps browser and dialogs out of the test, so only the queue matters.
    WriteUser("Anna", false);
    WriteDatafile(kDatafileName, {Entry("12345", "https://www.example.com/", "Example"),
                                  Entry("77772", "https://www.example.com/new", "New page")});
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();

    // Both arrive before the event loop handles either: neither is lost.
    Deliver(frame, "9123454");
    Deliver(frame, "9777729");
    ProcessPosted();
    ASSERT_EQ(frame.m_recent.m_items.size(), 2u);
    // Codes are handled in the order of arrival, and each new item goes to the front, so the later
    // code comes first in the list.
    EXPECT_EQ(frame.m_recent.m_items[0]->m_strTitle, "New page");
    EXPECT_EQ(frame.m_recent.m_items[1]->m_strTitle, "Example");
    EXPECT_EQ(frame.PendingCodes(), 0u);
}

TEST_F(ClientCore, ACodeWaitsWhileAnEarlierOneWaitsForTheUser)
{
    // A new user: the first page to open asks how to connect to the internet.
    WriteUser("Anna", true, 2, 2, 0);
    WriteDatafile(kDatafileName, {Entry("12345", "https://www.example.com/", "Example"),
                                  Entry("77772", "https://www.example.com/new", "New page")});
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    std::vector<std::string> openedMeanwhile;
    std::size_t nWaitingMeanwhile = 0;
    // The callback runs inside the first ProcessPosted below, while the dialog is open, so the
    // local variables it refers to are still there. It plays a code that arrives while the user is
    // thinking.
    m_ui.m_fnInConnectionDialog = [&]
    {
        Deliver(frame, "9777729");
        // The nested event loop does reach the posted message of the second code. The frame has to
        // leave that code in its queue, or its page would open before the user has answered for
        // the first.
        ProcessPosted();
        openedMeanwhile = OpenedUrls();
        nWaitingMeanwhile = frame.PendingCodes();
    };
    Deliver(frame, "9123454");
    ProcessPosted();
    // The first round handles the first code together with its dialog; this one gives the code
    // that was held back its turn.
    ProcessPosted();

    // The second page did not ask again, because the dialog's answer was kept in the profile.
    EXPECT_EQ(m_ui.m_nConnection, 1);
    EXPECT_TRUE(openedMeanwhile.empty());
    EXPECT_EQ(nWaitingMeanwhile, 1u);
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{"https://www.example.com/",
                                                      "https://www.example.com/new"}));
    EXPECT_EQ(frame.PendingCodes(), 0u);
}

TEST_F(ClientCore, TheUserGenderChoosesTheEntry)
{
    WriteUser("Anna", false, 2, 1);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    // The code holds the key 2001, and 9+2+0+0+1 is 12, which gives the last digit 2. Two entries
    // have that key, and the user's gender of 1 picks the one for women.
    Deliver(*pApp->MainFrame(), "920012");
    ProcessPosted();
    ASSERT_EQ(pApp->MainFrame()->m_recent.m_items.size(), 1u);
    EXPECT_EQ(pApp->MainFrame()->m_recent.m_items[0]->m_strTitle, "Women");
}

TEST_F(ClientCore, StartupUpdateChoices)
{
    {
        // 0: the update runs silently and the window is never shown.
        WriteUser("Anna", true, 0);
        auto pApp = MakeApp();
        ASSERT_TRUE(pApp->InitInstance({}));
        EXPECT_EQ(m_updates, std::vector<bool>{false});
        // The single element shows that the window was not even shown briefly before it was
        // hidden.
        EXPECT_EQ(m_ui.m_pView->m_shows, std::vector<int>{SW_HIDE});
        pApp->MainFrame()->OnPaint();
        // The silent update belongs to the start; a later paint must not start a second one.
        EXPECT_EQ(m_updates.size(), 1u);
        EXPECT_TRUE(m_messages.Entries().empty());
    }
    {
        // 1: asked once, at the first paint; Yes starts the update with its window.
        m_updates.clear();
        WriteUser("Anna", true, 1);
        m_messages.SetNextAnswer(IDYES);
        auto pApp = MakeApp();
        ASSERT_TRUE(pApp->InitInstance({}));
        CMainFrame& frame = *pApp->MainFrame();
        // The question waits for the first paint, so the window is already on screen behind it.
        // The second paint finds it answered and asks nothing.
        frame.OnPaint(); // the paint that UpdateWindow causes on screen
        frame.OnPaint();
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        // No server is configured: the question names the placeholder and where to change it,
        // the settings file the program uses (QSettings keeps the folder of its first use).
        const std::string strSettingsFile =
            QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"))
                .fileName()
                .toStdString();
        EXPECT_TRUE(strSettingsFile.ends_with("/Zephra Inc/Zephra.conf")) << strSettingsFile;
        EXPECT_EQ(m_messages.Entries()[0].strText,
                  "Do you wish to check if a new data-file is available from the Zephra "
                  "FTP-server?\n\nThe update server set up is ftp.zephra-inc.example, a "
                  "placeholder that no update reaches. Set your provider's server as FtpServer "
                  "in the [Settings] section of " +
                      strSettingsFile + ", or choose \"Never / Manually\" in the Settings.");
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL);
        EXPECT_EQ(m_updates, std::vector<bool>{true});
        EXPECT_TRUE(m_ui.m_pView->m_bVisible);
    }
    {
        // 1 with a real server (any case of the placeholder, any port, still counts as it).
        for (const auto& [pszServer, bPlaceholder] :
             {std::pair{"ftp.example-provider.net", false},
              std::pair{"FTP.Zephra-Inc.example:2121", true}})
        {
            // Both passes use the same message list, so it is emptied to make entry 0 the question
            // of this pass.
            m_messages.Clear();
            // The server is stored before the client starts, so the question is built from it.
            QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"))
                .setValue(QStringLiteral("Settings/FtpServer"), QString::fromLatin1(pszServer));
            WriteUser("Anna", true, 1);
            m_messages.SetNextAnswer(IDNO);
            auto pApp = MakeApp();
            ASSERT_TRUE(pApp->InitInstance({}));
            pApp->MainFrame()->OnPaint();
            ASSERT_EQ(m_messages.Entries().size(), 1u);
            const std::string& strText = m_messages.Entries()[0].strText;
            // The server is named, just as it was typed, only if it counts as the placeholder.
            // "FTP.Zephra-Inc.example:2121" does despite its capitals and port; a real server gets
            // the plain question without the extra text.
            EXPECT_EQ(strText.find(pszServer) != std::string::npos, bPlaceholder) << strText;
            EXPECT_EQ(strText.rfind("Do you wish to check if a new data-file is available", 0), 0u);
        }
        // The next block should start from empty settings again, without the server of the last
        // pass.
        QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra")).clear();
    }
    {
        // 2: nothing is asked and nothing starts.
        m_updates.clear();
        m_messages.Clear();
        WriteUser("Anna", true, 2);
        auto pApp = MakeApp();
        ASSERT_TRUE(pApp->InitInstance({}));
        pApp->MainFrame()->OnPaint();
        EXPECT_TRUE(m_updates.empty());
        EXPECT_TRUE(m_messages.Entries().empty());
        EXPECT_TRUE(m_ui.m_pView->m_bVisible);
    }
}

TEST_F(ClientCore, CommandsAndNotices)
{
    WriteUser("Anna", true);
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();

    frame.OnCommand(ID_HOMEPAGE);
    frame.OnCommand(ID_HELP_PAGE);
    // Help opens the start page of the user guide of the build tree.
    ASSERT_EQ(OpenedUrls().size(), 2u);
    EXPECT_EQ(OpenedUrls()[0], "http://www.zephra-inc.example");
    // Help is opened as a file address. Parsing it turns escaped characters back into the real
    // path, which a plain text comparison with the build folder would miss.
    const QUrl help(QString::fromStdString(OpenedUrls()[1]));
    EXPECT_TRUE(help.isLocalFile()) << OpenedUrls()[1];
    EXPECT_EQ(help.toLocalFile().toStdString(),
              std::string(ZEPHRA_GUIDE_BUILD_DIR) + "/default.htm");
    // The guide must have been built before this test runs, since the page has to exist on disk.
    EXPECT_TRUE(fs::is_regular_file(help.toLocalFile().toStdString()));
    // The other windows' Help pages are pages of the same guide.
    for (const char* pszPage : {"history.htm", "settings.htm", "firewall.htm"})
    {
        m_shell.Clear();
        pApp->OpenHelpPage(pszPage);
        ASSERT_EQ(OpenedUrls().size(), 1u) << pszPage;
        const QUrl page(QString::fromStdString(OpenedUrls()[0]));
        EXPECT_TRUE(fs::is_regular_file(page.toLocalFile().toStdString())) << OpenedUrls()[0];
    }
    m_shell.Clear();
    frame.OnCommand(ID_SETTINGS);
    EXPECT_EQ(m_ui.m_nSettings, 1);
    frame.OnCommand(ID_MINIMIZE);
    // The start has already added show commands of its own, so only the last two are compared.
    // Their order matters: the window is minimized first and then hidden.
    EXPECT_EQ(std::vector<int>(m_ui.m_pView->m_shows.end() - 2, m_ui.m_pView->m_shows.end()),
              (std::vector<int>{SW_MINIMIZE, SW_HIDE}));
    frame.OnCommand(ID_HISTORY);
    EXPECT_TRUE(m_ui.m_pView->m_bHistoryInFront);
    // Activating the main window passes the front place on to the history window, but only because
    // ID_HISTORY has just opened it.
    frame.OnActivate();
    EXPECT_EQ(m_ui.m_pView->m_nHistoryBrought, 1);
    frame.OnCommand(ID_CLOSE);
    // The view merely counts the request, so the frame stays alive and the test can go on with it.
    EXPECT_EQ(m_ui.m_pView->m_nCloses, 1);

    frame.PostMessage(WM_DATAFILE_UPDATED);
    // The notice travels through the event queue and is not shown inside PostMessage.
    ProcessPosted();
    EXPECT_EQ(m_ui.m_pView->m_notices,
              std::vector<std::string>{"The Zephra datafile was succesfully updated"});

    // A reload while the history window is in front refreshes it.
    frame.ReloadDatafile();
    // The total of one also shows that the update notice above did not refresh the history by
    // itself, although that window was in front then too.
    EXPECT_EQ(m_ui.m_pView->m_nHistoryRefreshes, 1);
}

TEST_F(ClientCore, HelpPagesFollowTheLanguage)
{
    // The folder is given without a slash at its end; exactly one is put between it and the page.
    EXPECT_EQ(CMainFrame::HelpPageUrl("http://x.example/help", "history.htm"),
              "http://x.example/help/history.htm");
}

TEST_F(ClientCore, ProgramDirectoryIsSeededWithTheInstalledDatafiles)
{
    WriteUser("Anna", true);
    // Only a datafile that is missing is filled in, so the one from SetUp has to go first.
    fs::remove(m_strHome + "/URLDAT10.ZPR");
    const std::string strSeed = (m_dir / "share").string();
    fs::create_directories(strSeed);
    std::ofstream(strSeed + "/URLDAT10.ZPR") << "seed";
    std::ofstream(strSeed + "/URLDAT10.ZPR.minisig") << "signature";
    std::ofstream(strSeed + "/OFFLINE.ZPR") << "offline";
    std::ofstream(strSeed + "/OFFLINE.ZPR.minisig") << "offline signature";
    // This one is in the way on purpose: its content differs from the seed, so overwriting it
    // would show.
    std::ofstream(m_strHome + "/OFFLINE.ZPR") << "mine";

    // MakeApp sets no seed directories, so the services are put together here.
    CClientApp::SServices services;
    services.pUi = &m_ui;
    services.pEngineBroker = &m_automation;
    services.strProgramDirectory = m_strHome;
    // The first folder does not exist. It has to be passed over without ending the start, and the
    // second one then supplies the files.
    services.seedDirectories = {(m_dir / "missing").string(), strSeed};
    services.browserEnvironment = m_env;
    CClientApp app(std::move(services));
    // The start has to succeed even though the copied datafile is just the word "seed" and not a
    // composed one.
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(ReadFile(m_strHome + "/URLDAT10.ZPR"), "seed");
    EXPECT_EQ(ReadFile(m_strHome + "/URLDAT10.ZPR.minisig"), "signature");
    // A datafile that is there already stays as it is, and gets no signature.
    EXPECT_EQ(ReadFile(m_strHome + "/OFFLINE.ZPR"), "mine");
    // The installed signature belongs to the installed content and would not match the user's own
    // file.
    EXPECT_FALSE(fs::exists(m_strHome + "/OFFLINE.ZPR.minisig"));
}

TEST_F(ClientCore, ARefusedEntryIsFiledAndTheStatusLineSaysWhy)
{
    WriteUser("Anna", true);
    CUrlEntry program = Entry("12345", "/bin/sh -c \"touch /tmp/x\"", "Program");
    // Only the kind makes this entry a program to run; the target alone is plain text.
    program.m_nKind = ENTRY_PROGRAM;
    WriteDatafile(kDatafileName, {program, Entry("77772", "https://www.example.com/", "Page")});
    auto pApp = MakeApp();
    ASSERT_TRUE(pApp->InitInstance({}));
    CMainFrame& frame = *pApp->MainFrame();
    m_shell.Clear();
    m_messages.Clear();

    Deliver(frame, "9123454");
    ProcessPosted();
    // The refusal comes before anything reaches the shell, so not even a failed attempt is
    // recorded.
    EXPECT_TRUE(m_shell.Calls().empty());
    // The same reason appears in the status line and in the message box, so it can still be read
    // after the box is closed.
    EXPECT_EQ(frame.StatusText(), std::string(kStatusRefused) + kReasonUntrusted);
    ASSERT_EQ(frame.m_recent.m_items.size(), 1u);
    EXPECT_FALSE(frame.m_recent.m_items[0]->m_bOpened);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText,
              std::string("/bin/sh -c \"touch /tmp/x\" could not be launched\r\n\r\n") +
                  kReasonUntrusted);

    // A refusal affects only its own entry. The web page from the same datafile still opens, and
    // its "Ready" replaces the reason in the status line.
    Deliver(frame, "9777729");
    ProcessPosted();
    EXPECT_EQ(frame.StatusText(), "Ready");
}
