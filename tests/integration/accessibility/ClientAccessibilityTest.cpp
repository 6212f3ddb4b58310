// The real ZPR on a private X server as a screen reader meets it: every control of the main
// window, the history window and the settings and user information dialogs read by name and
// role through AT-SPI, and the main and history windows driven with the keyboard alone, up to
// a recent and a history item opened in a recording browser.
#include "CAccessibilityBus.h"
#include "CClientTestBed.h"
#include "CClock.h"
#include "CPrivateXServer.h"
#include "CUserHistory.h"
#include "TestApplication.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <ctime>

namespace
{

class ClientAccessibility : public ::testing::Test
{
public:
    void SetUp() override
    {
        TestApplication("test_client_accessibility");
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strWhy;
        if (!CPrivateXServer::IsInstalled() || !QFile::exists(QStringLiteral("/usr/bin/xdotool")))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        if (!CAccessibilityBus::IsInstalled(strWhy))
            GTEST_SKIP() << strWhy;
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        ASSERT_TRUE(m_xserver.Start(strError)) << strError;
        m_clients.SetDisplay(m_xserver.Display());
        ASSERT_TRUE(m_a11y.Start(m_clients.Environment(), strError)) << strError;
    }

    // A LAN user in Collect URL mode who is never asked to update, with the recording browser,
    // and a history of three pages (newest first).
    void MakeUserWithHistory(const QString& strName)
    {
        std::string strError;
        ASSERT_TRUE(m_clients.MakeUser(
            strName,
            {QStringLiteral("--connection"), QStringLiteral("2"), QStringLiteral("--update"),
             QStringLiteral("2"), QStringLiteral("--browser"), QStringLiteral("5"),
             QStringLiteral("--browser-path"), m_clients.MakeRecordingBrowser(),
             QStringLiteral("--collect")},
            strError))
            << strError;
        CUserHistory history(strName.toStdString(), m_clients.Home().toStdString(), 30,
                             SystemClock());
        const std::int64_t nNow = std::time(nullptr);
        for (const char* pszPage : {"three", "two", "one"})
            history.m_items.push_back(std::make_unique<CHistoryItem>(
                std::string("k-") + pszPage, std::string("Page ") + pszPage,
                std::string("https://www.example.com/") + pszPage, "", 0, nNow));
        ASSERT_TRUE(history.SaveHistory());
    }

    QProcess* StartReadableClient()
    {
        QProcessEnvironment env = m_clients.Environment();
        CAccessibilityBus::AddClientEnvironment(env);
        auto* pClient = m_clients.StartClient({}, env);
        return pClient;
    }

    // The controls of window strTitle as the screen reader lists them (ROLE<TAB>NAME); fails
    // the test for each control without a name or a proper role.
    QStringList ReadWindow(qint64 nPid, const QString& strTitle)
    {
        const CAccessibilityBus::SAnswer answer =
            m_a11y.Ask(nPid, {QStringLiteral("check"), strTitle});
        EXPECT_EQ(answer.nExit, 0) << strTitle.toStdString() << ":\n"
                                   << answer.strErr.toStdString() << answer.strOut.toStdString();
        QStringList controls;
        for (const QString& strLine : answer.strOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            controls << strLine.section(QLatin1Char('\t'), 0, 1);
        return controls;
    }

    // Waits until the keyboard focus is on the control, as the screen reader sees it.
    ::testing::AssertionResult FocusIs(qint64 nPid, const char* pszRole, const QString& strName)
    {
        const CAccessibilityBus::SAnswer answer =
            m_a11y.Ask(nPid, {QStringLiteral("focus"), QString::fromLatin1(pszRole), strName});
        if (answer.nExit == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "focus not on " << pszRole << " " << strName.toStdString() << ": "
               << answer.strErr.toStdString() << "windows:\n"
               << m_a11y.Ask(nPid, {QStringLiteral("windows")}).strOut.toStdString();
    }

    // What a window manager does for a window that appears: the keyboard's focus goes to it.
    bool FocusWindow(const QString& strTitle)
    {
        QStringList ids;
        if (!WaitUntil(
                [&]
                {
                    ids = VisibleWindowsNamed(m_xserver.Display(),
                                              QLatin1Char('^') + strTitle + QLatin1Char('$'));
                    return !ids.isEmpty();
                },
                10000))
            return false;
        RunXdotool(m_xserver.Display(), {QStringLiteral("windowfocus"), ids.front()});
        return true;
    }

    void Keys(const QStringList& keys)
    {
        RunXdotool(
            m_xserver.Display(),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} +
                keys);
    }

    // The X server outlives the clients and the accessibility bus, which end first.
    CPrivateXServer m_xserver;
    CClientTestBed m_clients{QStringLiteral("client-a11y-test")};
    CAccessibilityBus m_a11y;
};

} // namespace

TEST_F(ClientAccessibility, EveryWindowReadsByNameAndTheKeyboardOpensRecentAndHistoryItems)
{
    MakeUserWithHistory(QStringLiteral("Anna"));
    QProcess* pClient = StartReadableClient();
    ASSERT_TRUE(m_clients.WaitForClient(*pClient)) << m_clients.Log(*pClient).toStdString();
    const qint64 nPid = pClient->processId();

    // A broadcast code, collected: the shipped datafile's example page in the recent list.
    std::vector<std::uint8_t> broadcast;
    std::string strError;
    ASSERT_TRUE(m_clients.Bed().MakeBroadcast({QStringLiteral("9123454")}, broadcast, strError))
        << strError;
    broadcast.insert(broadcast.end(), 11025, 128);
    ASSERT_TRUE(m_clients.Bed().Play(broadcast));
    ASSERT_TRUE(
        WaitUntil([&] { return m_clients.History(QStringLiteral("Anna")).size() == 4; }, 60000))
        << m_clients.Log(*pClient).toStdString();

    // The main window: its buttons, the recent list with its item and the status line.
    const QStringList main = ReadWindow(nPid, QStringLiteral("Zephra"));
    for (const char* pszControl :
         {"push button\tSettings", "push button\tHistory", "push button\tHelp",
          "push button\tClose", "push button\tHome page", "push button\tMinimize",
          "list\tRecent items", "list item\tExample home page", "status bar\tWelcome Anna..."})
        EXPECT_TRUE(main.contains(QString::fromUtf8(pszControl)))
            << pszControl << " not in\n"
            << main.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(FocusWindow(QStringLiteral("Zephra")));
    ASSERT_TRUE(FocusIs(nPid, "push button", QStringLiteral("Settings")));
    Keys({QStringLiteral("Tab")});
    ASSERT_TRUE(FocusIs(nPid, "push button", QStringLiteral("History")));

    // The settings dialog from the keyboard, and the user information behind "Edit User...".
    Keys({QStringLiteral("shift+Tab"), QStringLiteral("Return")});
    const QStringList settings = ReadWindow(nPid, QStringLiteral("Zephra Settings"));
    EXPECT_TRUE(settings.contains(QStringLiteral("radio button\tCollect URL")))
        << settings.join(QLatin1Char('\n')).toStdString();
    const CAccessibilityBus::SAnswer press =
        m_a11y.Ask(nPid, {QStringLiteral("press"), QStringLiteral("Zephra Settings"),
                          QStringLiteral("Edit User...")});
    ASSERT_EQ(press.nExit, 0) << press.strErr.toStdString();
    const QStringList user = ReadWindow(nPid, QStringLiteral("User information"));
    EXPECT_TRUE(user.contains(QStringLiteral("text\tFirst name:")))
        << user.join(QLatin1Char('\n')).toStdString();
    // Escape closes each; the window behind gets the keyboard back from the window manager.
    Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(FocusWindow(QStringLiteral("Zephra Settings")));
    // (The press came from the screen reader; the keyboard stayed in the browser's path.)
    ASSERT_TRUE(FocusIs(nPid, "text", QStringLiteral("Path")));
    Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(FocusWindow(QStringLiteral("Zephra")));
    ASSERT_TRUE(FocusIs(nPid, "push button", QStringLiteral("Settings")));

    // The recent list from the keyboard: four Tabs down the left column, Enter opens its item.
    Keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("Tab")});
    ASSERT_TRUE(FocusIs(nPid, "list item", QStringLiteral("Example home page")));
    Keys({QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return m_clients.BrowserStarts().size() == 1; }, 20000))
        << m_clients.Log(*pClient).toStdString();
    EXPECT_EQ(m_clients.BrowserStarts().back().mid(1),
              QStringList{QStringLiteral("https://www.example.com/")});

    // The history window from the keyboard: its list takes the focus, Down and Enter open the
    // second line's page in the browser, Escape goes back.
    Keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
          QStringLiteral("space")});
    const QStringList history = ReadWindow(nPid, QStringLiteral("History"));
    for (const char* pszControl :
         {"push button\tDelete", "push button\tHelp", "push button\tBack", "list\tHistory",
          "list item\tPage one", "list item\tPage two", "list item\tPage three"})
        EXPECT_TRUE(history.contains(QString::fromUtf8(pszControl)))
            << pszControl << " not in\n"
            << history.join(QLatin1Char('\n')).toStdString();
    Keys({QStringLiteral("Down")});
    ASSERT_TRUE(FocusIs(nPid, "list item", QStringLiteral("Page three")));
    Keys({QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return m_clients.BrowserStarts().size() == 2; }, 20000))
        << m_clients.Log(*pClient).toStdString();
    EXPECT_EQ(m_clients.BrowserStarts().back().mid(1),
              QStringList{QStringLiteral("https://www.example.com/three")});
    Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(FocusIs(nPid, "push button", QStringLiteral("History")));
    EXPECT_EQ(m_clients.BrowserStarts().size(), 2u);
}
