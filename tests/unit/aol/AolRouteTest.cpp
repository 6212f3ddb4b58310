/*
 * Tests the route that hands an address to a running AOL program by operating its windows.
 * OpenKeyword brings the main window to the front, sends Ctrl+K and starts a 300 ms timer. Ticks
 * then look for the keyword window and after that for its edit field, into which the address is
 * typed and entered. The fixture replaces registry, shell, desktop, timer and clock with scripted
 * ones, so nothing moves until a test adds a window, changes m_nNow or ticks.
 */
#include "BrowserStrings.h"
#include "CAolRoute.h"
#include "CManualTickTimer.h"

#include "desktop/Desktop.h"
#include "messages/MessageService.h"
#include "registry/Registry.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace zephra::platform;
using Event = CScriptedDesktop::SEvent;

namespace
{

class AolFixture : public ::testing::Test
{
public:
    // The environment holds pointers to the fixture's members, and its functions read m_nNow and
    // m_existing at the time of the call. Tests can therefore change these or assign a fresh
    // registry or desktop later, and a route sees the new state.
    void SetUp() override
    {
        SetMessageService(&m_messages);
        m_env.pRegistry = &m_registry;
        m_env.pShell = &m_shell;
        m_env.pDesktop = &m_desktop;
        m_env.pTimer = &m_timer;
        m_env.tickCount = [this] { return m_nNow; };
        m_env.fileExists = [this](const std::string& strPath)
        { return m_existing.count(strPath) > 0; };
    }
    // The message service is a member of the fixture, so the global pointer to it must be cleared
    // before the fixture goes.
    void TearDown() override { SetMessageService(nullptr); }

    // Lets time pass in ticks of 300 ms until nMs have gone by.
    void Advance(std::uint32_t nMs)
    {
        // The time is rounded up to whole ticks: 900 ms make 3 ticks, while 1000 ms would make 4
        // and move the clock by 1200. The clock moves before the tick, so the route sees the new
        // time.
        for (std::uint32_t n = 0; n < nMs; n += CAolRoute::kTickIntervalMs)
        {
            m_nNow += CAolRoute::kTickIntervalMs;
            m_timer.Tick();
        }
    }

    CScriptedRegistry m_registry;
    CRecordingShell m_shell;
    CScriptedDesktop m_desktop;
    CManualTickTimer m_timer;
    CRecordingMessageService m_messages;
    std::set<std::string> m_existing;
    // The value lies 4096 ms below the wrap at 2^32. After 10000 ms the clock reads 5904, and only
    // an unsigned subtraction still gives 10000 elapsed; comparing against the plain start value
    // would fail.
    std::uint32_t m_nNow = 0xFFFFF000; // close to the tick count's wrap
    SBrowserEnvironment m_env;
};

} // namespace

TEST_F(AolFixture, DetectionTakesTheFirstWayThatSucceeds)
{
    // The rows follow the order in which the ways are tried. A row sets up its own way, and in
    // places a later or lesser one too, to show which of them wins.
    struct SRow
    {
        const char* pszName;
        std::function<void(AolFixture&)> setup;
        bool bInstalled;
        std::string strProgram;
    };
    // Longer than the 255 characters that are read from the win.ini entry, so the cut shows.
    const std::string strLong(300, 'x');
    const SRow rows[] = {
        {"nothing", [](AolFixture&) {}, false, ""},
        {"the aol: protocol's command",
         [](AolFixture& f)
         {
             // The program is the quoted part of the command, blanks included, without the
             // arguments. The AppPath set as well points elsewhere and must lose.
             f.m_registry.SetString(HKEY_CLASSES_ROOT, "aol\\shell\\open\\command", nullptr,
                                    "\"C:\\America Online 5.0\\aol.exe\" -u \"%1\"");
             f.m_registry.SetString(HKEY_CURRENT_USER,
                                    "Software\\America Online\\AOL\\CurrentVersion", "AppPath",
                                    "C:\\Other");
         },
         true, "C:\\America Online 5.0\\aol.exe"},
        {"the user's AppPath",
         [](AolFixture& f)
         {
             // AppPath names a directory, to which AOL.EXE is added. No file exists in this row,
             // so this way does not depend on the program being found, unlike the win.ini rows.
             f.m_registry.SetString(HKEY_CURRENT_USER,
                                    "Software\\America Online\\AOL\\CurrentVersion", "AppPath",
                                    "C:\\AOL40");
         },
         true, "C:\\AOL40\\AOL.EXE"},
        {"win.ini with WAOL.EXE",
         [](AolFixture& f)
         {
             // Both programs exist here, and WAOL.EXE is preferred.
             f.m_registry.SetProfileString("WAOL", "AppPath", "C:\\AOL30");
             f.m_existing = {"C:\\AOL30\\WAOL.EXE", "C:\\AOL30\\AOL.EXE"};
         },
         true, "C:\\AOL30\\WAOL.EXE"},
        {"win.ini with AOL.EXE only",
         [](AolFixture& f)
         {
             f.m_registry.SetProfileString("WAOL", "AppPath", "C:\\AOL30");
             f.m_existing = {"C:\\AOL30\\AOL.EXE"};
         },
         true, "C:\\AOL30\\AOL.EXE"},
        {"win.ini with neither program: installed, no program",
         [](AolFixture& f) { f.m_registry.SetProfileString("WAOL", "AppPath", "C:\\AOL30"); }, true,
         ""},
        {"win.ini entry read to 255 characters",
         [&](AolFixture& f)
         {
             // The first 255 of the 300 characters remain and "\AOL.EXE" adds 8, so the program's
             // path has 263. The file exists under that shortened path alone.
             f.m_registry.SetProfileString("WAOL", "AppPath", strLong);
             f.m_existing = {strLong.substr(0, 255) + "\\AOL.EXE"};
         },
         true, strLong.substr(0, 255) + "\\AOL.EXE"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_registry = CScriptedRegistry();
        m_existing.clear();
        row.setup(*this);
        // Detection runs in the constructor, so the route must be made after the row's setup and
        // anew for each row.
        CAolRoute route(m_env);
        EXPECT_EQ(route.m_bInstalled, row.bInstalled);
        EXPECT_EQ(route.m_strProgram, row.strProgram);
    }
}

TEST_F(AolFixture, AddressIsTypedIntoTheKeywordWindowAndEntered)
{
    const std::string strAddress = "http://www.zephra.example/shows/01234567"; // 40 characters
    ASSERT_EQ(strAddress.size(), 40u);
    // The title has two blanks between the words, a different title from the one with a single
    // blank.
    const HWND hMain = m_desktop.AddWindow(0, "America  Online", "AOL Frame25");
    const HWND hOther = m_desktop.AddWindow(hMain, "Welcome", "AOL Child");
    m_desktop.AddWindow(hOther, "", "_AOL_Edit"); // an edit field elsewhere is not the one

    CAolRoute route(m_env);
    EXPECT_TRUE(route.OpenKeyword(strAddress, "C:\\AOL\\AOL.EXE"));
    EXPECT_EQ(m_timer.LastInterval(), 300u);
    // A reference, so the size checks further down see events that are added later.
    const std::vector<Event>& events = m_desktop.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].nType, Event::FOREGROUND);
    EXPECT_EQ(events[0].hWnd, hMain);
    // Control goes down before K and comes up after it; otherwise the window would receive a plain
    // K. The loop reads from events[1], since events[0] is the change of foreground window.
    const std::tuple<Event::EType, unsigned, unsigned> keys[] = {
        {Event::KEY_DOWN, VK_CONTROL, SCAN_CONTROL},
        {Event::KEY_DOWN, VK_K, SCAN_K},
        {Event::KEY_UP, VK_K, SCAN_K},
        {Event::KEY_UP, VK_CONTROL, SCAN_CONTROL},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i + 1].nType, std::get<0>(keys[i]));
        EXPECT_EQ(events[i + 1].nValue, std::get<1>(keys[i]));
        EXPECT_EQ(events[i + 1].nScan, std::get<2>(keys[i]));
    }

    // The keyword window appears a little later, its edit field later still.
    Advance(900);
    // Three ticks without a keyword window add nothing: the keys are not sent again while waiting.
    EXPECT_EQ(events.size(), 5u);
    // The window is a child of "Welcome" and not of the main window itself, so the search has to
    // go deeper than one level. Its title is in capitals here and "Keyword" in the time-out test,
    // and both are accepted.
    const HWND hKeyword = m_desktop.AddWindow(hOther, "KEYWORD", "AOL Child");
    Advance(300);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[5].nType, Event::FOREGROUND);
    EXPECT_EQ(events[5].hWnd, hKeyword);
    Advance(600);
    // The edit field sits inside another child of the keyword window, and its class differs in
    // case from the "_AOL_Edit" above. Neither may keep it from being found.
    const HWND hEdit =
        m_desktop.AddWindow(m_desktop.AddWindow(hKeyword, "", "AOL View"), "", "_aol_edit");
    Advance(300);

    EXPECT_FALSE(route.IsRunning());
    EXPECT_EQ(m_timer.Running(), 0u);
    EXPECT_EQ(m_desktop.CharsSentTo(hEdit), strAddress);
    // 50 events in all: 6 so far, the keyword window to the front at 6, the 40 characters at 7 to
    // 46, the edit field to the front at 47, and Return down and up at 48 and 49.
    ASSERT_EQ(events.size(), 6u + 1 + 40 + 1 + 2);
    EXPECT_EQ(events[6].nType, Event::FOREGROUND);
    EXPECT_EQ(events[6].hWnd, hKeyword);
    for (size_t i = 7; i < 47; ++i)
        EXPECT_EQ(events[i].nType, Event::CHAR);
    EXPECT_EQ(events[47].nType, Event::FOREGROUND);
    EXPECT_EQ(events[47].hWnd, hEdit);
    EXPECT_EQ(events[48].nType, Event::KEY_DOWN);
    EXPECT_EQ(events[48].nValue, VK_RETURN);
    EXPECT_EQ(events[48].nScan, SCAN_RETURN);
    EXPECT_EQ(events[49].nType, Event::KEY_UP);
    EXPECT_EQ(events[49].nValue, VK_RETURN);
    EXPECT_TRUE(m_messages.Entries().empty());
    // The main window was found, so the program path passed to OpenKeyword is not used.
    EXPECT_TRUE(m_shell.Calls().empty());

    // The route is free for the next address.
    EXPECT_TRUE(route.OpenKeyword("aol://4344:1", ""));
    EXPECT_TRUE(route.IsRunning());
}

TEST_F(AolFixture, MainWindowTitlesAreTriedInOrder)
{
    // The windows are added in the order listed. The first two rows hold the same titles in both
    // orders and expect "AOL" each time, so the order of titles decides and not the order of
    // windows.
    const std::vector<std::vector<std::string>> cases = {
        {"AOL", "America Online"},
        {"America Online", "AOL"},
        {"America Online"},
        {"America  Online", "AOL"},
    };
    for (const std::vector<std::string>& titles : cases)
    {
        SCOPED_TRACE(titles[0]);
        m_desktop = CScriptedDesktop();
        // Added first, so a comparison that ignored case would pick this window in place of the
        // expected one.
        m_desktop.AddWindow(0, "aol", "lower case is not the title");
        std::vector<HWND> windows;
        for (const std::string& strTitle : titles)
            windows.push_back(m_desktop.AddWindow(0, strTitle, "AOL Frame25"));
        // The expected window: first "America  Online", else "AOL", else "America Online".
        HWND hExpected = 0;
        // For the second row no window has two blanks; "AOL" then matches titles[1], so windows[1]
        // is expected.
        for (const char* pszTitle : {"America  Online", "AOL", "America Online"})
        {
            for (size_t i = 0; i < titles.size() && !hExpected; ++i)
                if (titles[i] == pszTitle)
                    hExpected = windows[i];
            if (hExpected)
                break;
        }
        CAolRoute route(m_env);
        EXPECT_TRUE(route.OpenKeyword("x", ""));
        ASSERT_FALSE(m_desktop.Events().empty());
        EXPECT_EQ(m_desktop.Events()[0].hWnd, hExpected);
    }
}

TEST_F(AolFixture, ASecondRequestIsRefusedWhileTheFirstRuns)
{
    m_desktop.AddWindow(0, "AOL", "AOL Frame25");
    CAolRoute route(m_env);
    EXPECT_TRUE(route.OpenKeyword("first", ""));
    const size_t nEvents = m_desktop.Events().size();
    // A refusal returns false and leaves the running request alone: no keys are sent and no second
    // timer is started.
    EXPECT_FALSE(route.OpenKeyword("second", ""));
    EXPECT_EQ(m_desktop.Events().size(), nEvents);
    EXPECT_EQ(m_timer.Running(), 1u);
}

TEST_F(AolFixture, TimeOutsStopTheRequestWithTheirMessages)
{
    {
        SCOPED_TRACE("no keyword window");
        m_desktop.AddWindow(0, "AOL", "AOL Frame25");
        CAolRoute route(m_env);
        ASSERT_TRUE(route.OpenKeyword("x", ""));
        // The limit itself still counts as waiting: at 10000 ms the request runs on, and at 10001
        // ms it ends with its message. This step also takes the clock past its wrap.
        m_nNow += 10000;
        m_timer.Tick();
        EXPECT_TRUE(route.IsRunning());
        EXPECT_TRUE(m_messages.Entries().empty());
        m_nNow += 1;
        m_timer.Tick();
        EXPECT_FALSE(route.IsRunning());
        EXPECT_EQ(m_timer.Running(), 0u);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText,
                  "The AOL keyword window was not found, make sure you are logged into AOL.");
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
    }
    // Without this the message of the first block would still be counted in the second.
    m_messages.Clear();
    {
        SCOPED_TRACE("no edit field");
        m_desktop = CScriptedDesktop();
        const HWND hMain = m_desktop.AddWindow(0, "America Online", "AOL Frame25");
        // The keyword window is there from the start, so the first tick finds it and the wait
        // moves on to the edit field.
        m_desktop.AddWindow(hMain, "Keyword", "AOL Child");
        CAolRoute route(m_env);
        ASSERT_TRUE(route.OpenKeyword("x", ""));
        m_nNow += 9000; // the keyword window's phase was long; the edit field's starts now
        m_timer.Tick();
        // The second limit is 5000 ms from finding the keyword window. The request is still alive
        // 14000 ms after it began and ends 1 ms later.
        m_nNow += 5000;
        m_timer.Tick();
        EXPECT_TRUE(route.IsRunning());
        m_nNow += 1;
        m_timer.Tick();
        EXPECT_FALSE(route.IsRunning());
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText, "AOL keyword edit window not found!");
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
        // A time-out leaves the route ready for another request.
        EXPECT_TRUE(route.OpenKeyword("y", ""));
    }
}

TEST_F(AolFixture, WithoutItsWindowAmericaOnlineIsStartedForTheUserToLogIn)
{
    struct SRow
    {
        const char* pszName;
        bool bRegistry;
        std::string strPath;
        std::vector<std::string> started; // empty: nothing started
    };
    // In the first row both paths are known and the entry's own one wins. In the last there is
    // none, yet the user gets the same message.
    const SRow rows[] = {
        {"the current entry's path first", true, "C:\\AOL\\WAOL.EXE", {"C:\\AOL\\WAOL.EXE"}},
        {"else the detected program", true, "", {"C:\\America Online\\AOL.EXE"}},
        {"neither: nothing is started", false, "", {}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_registry = CScriptedRegistry();
        m_shell.Clear();
        m_messages.Clear();
        if (row.bRegistry)
            m_registry.SetString(HKEY_CLASSES_ROOT, "aol\\shell\\open\\command", nullptr,
                                 "C:\\America Online\\AOL.EXE %1");
        CAolRoute route(m_env);
        // The desktop has no windows here, so the result is true although no request is left
        // running: the message has already dealt with the address.
        EXPECT_TRUE(route.OpenKeyword("www.zephra.example", row.strPath));
        EXPECT_FALSE(route.IsRunning());
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText,
                  "Could not find AOL, please log in to AOL, and then launch the url again.");
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
        if (row.started.empty())
            EXPECT_TRUE(m_shell.Calls().empty());
        else
        {
            ASSERT_EQ(m_shell.Calls().size(), 1u);
            EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_WINEXEC);
            // The path arrives as one argument, although it contains a blank.
            EXPECT_EQ(m_shell.Calls()[0].argv, row.started);
        }
    }
}

TEST_F(AolFixture, DestructionStopsARunningRequest)
{
    m_desktop.AddWindow(0, "AOL", "AOL Frame25");
    {
        CAolRoute route(m_env);
        ASSERT_TRUE(route.OpenKeyword("x", ""));
        EXPECT_EQ(m_timer.Running(), 1u);
    }
    // A timer left running would later call into a route that no longer exists.
    EXPECT_EQ(m_timer.Running(), 0u);
}
