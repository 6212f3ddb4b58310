// The whole road of a code: a broadcast written into a line of a private PulseAudio daemon,
// decoded by the real Engine (started by the private bus for the client), delivered to the real
// ZPR, looked up in its datafile and opened in a browser: a recording browser program for the
// exact argument vector, and headless Chromium for a real page load.
#include "CClientTestBed.h"
#include "CClock.h"
#include "CDatafileWriter.h"
#include "CEngineTestBed.h"
#include "CPrivateXServer.h"
#include "CUserHistory.h"
#include "FileIo.h"
#include "TestApplication.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace
{

QCoreApplication& App()
{
    return TestApplication("test_client_process");
}

const QString kWindowName = QStringLiteral("QX7R.Window.Zephra");

class ClientProcess : public ::testing::Test
{
public:
    void SetUp() override
    {
        App();
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        // The client's windows on a private X server where one is installed; a server that is
        // installed and does not start fails the test.
        if (CPrivateXServer::IsInstalled())
        {
            std::string strXError;
            ASSERT_TRUE(m_xserver.Start(strXError)) << strXError;
            m_clients.SetDisplay(m_xserver.Display());
        }
        QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
        m_strConfigDir = m_clients.Bed().ConfigDir();

        // The recording browser: every start leaves its arguments, one per line.
        m_strBrowser = m_clients.MakeRecordingBrowser();
        ASSERT_FALSE(m_strBrowser.isEmpty());
    }

    // A user made as the dialogs would make it: no password, on a LAN, never asked to
    // update, with the recording browser as "Other browser".
    void MakeUser(const QString& strName, const QStringList& extra = {})
    {
        std::string strError;
        ASSERT_TRUE(
            m_clients.MakeUser(strName,
                               QStringList{QStringLiteral("--connection"), QStringLiteral("2"),
                                           QStringLiteral("--update"), QStringLiteral("2"),
                                           QStringLiteral("--browser"), QStringLiteral("5"),
                                           QStringLiteral("--browser-path"), m_strBrowser} +
                                   extra,
                               strError))
            << strError;
    }

    QProcess* StartClient(const QStringList& args = {}) { return m_clients.StartClient(args); }
    bool WaitForClient(QProcess& client) { return m_clients.WaitForClient(client); }
    QString Log(QProcess& client) { return m_clients.Log(client); }
    std::vector<std::unique_ptr<CHistoryItem>> History(const QString& strName)
    {
        return m_clients.History(strName);
    }
    QString WindowPath() { return m_clients.WindowPath(); }

    void Play(const QStringList& codes)
    {
        std::vector<std::uint8_t> bytes;
        std::string strError;
        ASSERT_TRUE(m_clients.Bed().MakeBroadcast(codes, bytes, strError)) << strError;
        // Quiet after the broadcast, so that the last buffers are filled.
        bytes.insert(bytes.end(), 11025, 128);
        ASSERT_TRUE(m_clients.Bed().Play(bytes));
    }

    // The argument vectors the recording browser was started with, oldest first.
    std::vector<QStringList> BrowserStarts() const { return m_clients.BrowserStarts(); }

    void WriteDatafile(const std::vector<CUrlEntry>& entries)
    {
        std::vector<std::uint8_t> file;
        std::string strError;
        ASSERT_TRUE(CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), 0x00020001, file,
                                             strError));
        ASSERT_TRUE(
            WriteFileAtomically((m_clients.Home() + QStringLiteral("/URLDAT10.ZPR")).toStdString(),
                                file.data(), file.size(), 0644));
        // An unsigned datafile: the seeded one's signature would refuse it.
        QFile::remove(m_clients.Home() + QStringLiteral("/URLDAT10.ZPR.minisig"));
    }

    // The X server outlives the clients, which the bed stops first.
    CPrivateXServer m_xserver;
    CClientTestBed m_clients{QStringLiteral("client-test")};
    QString m_strBrowser;
    QString m_strConfigDir;
};

CUrlEntry Entry(const char* pszCode, const char* pszTarget, const char* pszTitle)
{
    CUrlEntry entry;
    entry.m_strCode = pszCode;
    entry.m_strTarget = pszTarget;
    entry.m_strTitle = pszTitle;
    return entry;
}

} // namespace

TEST_F(ClientProcess, FollowModeOpensTheCodesPageInTheBrowser)
{
    MakeUser(QStringLiteral("Anna"));
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();

    // 9123454 is the shipped datafile's example page; HELLO a text code.
    Play({QStringLiteral("9123454"), QStringLiteral("546072069076076079")});
    ASSERT_TRUE(WaitUntil([&] { return BrowserStarts().size() >= 2; }, 60000))
        << Log(*pClient).toStdString();
    const auto starts = BrowserStarts();
    EXPECT_EQ(starts[0], (QStringList{m_strBrowser, QStringLiteral("https://www.example.com/")}));
    EXPECT_EQ(starts[1], (QStringList{m_strBrowser, QStringLiteral("http://HELLO")}));

    const auto history = History(QStringLiteral("Anna"));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->m_strTitle, "HELLO");
    EXPECT_EQ(history[1]->m_strTitle, "Example home page");
    // The opened mark belongs to the recent list's item; the saved history item keeps its own.
    EXPECT_FALSE(history[1]->m_bOpened);

    // Closing the client releases the engine, which then ends.
    const uint nEngine = m_clients.Bed().EnginePid(m_clients.Bus());
    ASSERT_NE(nEngine, 0u);
    pClient->terminate();
    ASSERT_TRUE(pClient->waitForFinished(15000));
    EXPECT_EQ(pClient->exitCode(), 0);
    EXPECT_TRUE(m_clients.Bed().WaitForEngineEnd(nEngine, 20000));
}

TEST_F(ClientProcess, CollectModeFilesCodesAndAReloadResolvesTheUnknown)
{
    MakeUser(QStringLiteral("Bert"), {QStringLiteral("--collect")});
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();

    // A known code and one that the shipped datafile does not know (key 77772).
    Play({QStringLiteral("9123454"), QStringLiteral("9777729")});
    ASSERT_TRUE(WaitUntil([&] { return History(QStringLiteral("Bert")).size() >= 2; }, 60000))
        << Log(*pClient).toStdString();
    auto history = History(QStringLiteral("Bert"));
    EXPECT_EQ(history[0]->m_strTitle, "! - Unresolved");
    EXPECT_EQ(history[0]->m_strTarget, "9777729");
    EXPECT_EQ(history[1]->m_strTitle, "Example home page");
    EXPECT_TRUE(BrowserStarts().empty());

    // A datafile that knows it, and the updater's message: the item is resolved and kept.
    WriteDatafile({Entry("12345", "https://www.example.com/", "Example home page"),
                   Entry("77772", "https://www.example.com/new", "The new page")});
    QDBusMessage reload =
        QDBusMessage::createMethodCall(kWindowName, WindowPath(), QStringLiteral("QX7R.Window"),
                                       QStringLiteral("SendRegisteredMessage"));
    reload << QStringLiteral("ZPRV 1.0") << 0u << 0;
    const QDBusMessage reply = m_clients.Bus().call(reload);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    history = History(QStringLiteral("Bert"));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->m_strTitle, "The new page");
    EXPECT_EQ(history[0]->m_strKey, "77772");
    EXPECT_TRUE(BrowserStarts().empty());
}

TEST_F(ClientProcess, OnlyTheEngineCanDeliverCodes)
{
    MakeUser(QStringLiteral("Anna"));
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();

    QDBusMessage inject = QDBusMessage::createMethodCall(
        kWindowName, WindowPath(), QStringLiteral("QX7R.Window"), QStringLiteral("CopyData"));
    inject << 1u << 0u << QByteArray("9123454", 8);
    const QDBusMessage reply = m_clients.Bus().call(inject);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(History(QStringLiteral("Anna")).empty());
    EXPECT_TRUE(BrowserStarts().empty());
}

TEST_F(ClientProcess, ASecondStartBringsTheFirstForwardAndEnds)
{
    // Checking at start-up: the first client runs without a visible window.
    MakeUser(QStringLiteral("Anna"), {QStringLiteral("--update"), QStringLiteral("0")});
    QProcess* pFirst = StartClient();
    ASSERT_TRUE(WaitForClient(*pFirst)) << Log(*pFirst).toStdString();
    EXPECT_FALSE(Log(*pFirst).contains("main window shown"));

    QProcess* pSecond = StartClient();
    ASSERT_TRUE(pSecond->waitForFinished(20000));
    EXPECT_EQ(pSecond->exitCode(), 0);
    EXPECT_FALSE(Log(*pSecond).contains("registered with the engine"));
    ASSERT_TRUE(WaitUntil([&] { return Log(*pFirst).contains("main window shown"); }, 10000))
        << Log(*pFirst).toStdString();
    EXPECT_TRUE(Log(*pFirst).contains("main window in front"));
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

TEST_F(ClientProcess, ChromiumLoadsTheOfflineDemoPage)
{
    const QString strChromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (strChromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    // The browser of the demo: headless Chromium, which saves what it loads as a picture.
    const QString strShot =
        QStringLiteral(ZEPHRA_TEST_OUTPUT) + QStringLiteral("/offline-page.png");
    QFile::remove(strShot);
    m_strBrowser = m_strConfigDir + QStringLiteral("/chromium-shot.sh");
    QFile script(m_strBrowser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' --headless --no-sandbox --disable-gpu "
                                "--user-data-dir=\"$(dirname \"$0\")/chromium-profile\" "
                                "--screenshot='%2' --window-size=800,600 \"$1\" "
                                ">/dev/null 2>&1\n")
                     .arg(strChromium, strShot)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    MakeUser(QStringLiteral("Demo"));

    QProcess* pClient = StartClient({QStringLiteral("/offline")});
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();
    EXPECT_TRUE(Log(*pClient).contains("Starting Zephra in offline demo mode!"));
    // 910011: the demo's welcome page.
    Play({QStringLiteral("910011")});
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(strShot).size() > 1000; }, 90000))
        << Log(*pClient).toStdString();
    const auto history = History(QStringLiteral("Demo"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->m_strTitle, "Welcome to Zephra");
}

namespace
{

// The window that xprop names as the one strWindow is transient for, in decimal; empty for none.
QString TransientFor(const QString& strDisplay, const QString& strWindow)
{
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
                {QStringLiteral("-display"), strDisplay, QStringLiteral("-id"), strWindow,
                 QStringLiteral("WM_TRANSIENT_FOR")});
    if (!xprop.waitForFinished(10000))
        return QString();
    const QString strOut = QString::fromUtf8(xprop.readAllStandardOutput());
    const qsizetype nHash = strOut.indexOf(QLatin1String("# "));
    bool bOk = false;
    const qulonglong nId = strOut.mid(nHash + 2).trimmed().toULongLong(&bOk, 16);
    return nHash < 0 || !bOk ? QString() : QString::number(nId);
}

} // namespace

// A new user's first page asks how to connect: the code after it waits behind that question
// (no page opens in front of it), and once it is answered both pages open in the order the
// codes came.
TEST_F(ClientProcess, CodesBehindTheConnectionQuestionOpenInOrderAfterIt)
{
    if (!CPrivateXServer::IsInstalled() || !QFile::exists(QStringLiteral("/usr/bin/xdotool")) ||
        !QFile::exists(QStringLiteral("/usr/bin/xprop")))
        GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    const QString strDisplay = m_xserver.Display();
    MakeUser(QStringLiteral("Zoë"), {QStringLiteral("--connection"), QStringLiteral("0")});
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] { return !VisibleWindowsNamed(strDisplay, QStringLiteral("^Zephra$")).isEmpty(); }));
    const QString strMain = VisibleWindowsNamed(strDisplay, QStringLiteral("^Zephra$")).value(0);

    Play({QStringLiteral("9123454"), QStringLiteral("546072069076076079")});
    QString strDialog;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            strDialog = VisibleWindowsNamed(strDisplay, QStringLiteral("^Connection$")).value(0);
            return !strDialog.isEmpty();
        },
        60000))
        << Log(*pClient).toStdString();
    // The second code has reached the client while the question is open.
    ASSERT_TRUE(
        WaitUntil([&] { return Log(*pClient).count(QLatin1String("code received")) >= 2; }, 60000))
        << Log(*pClient).toStdString();
    QThread::msleep(1000);
    EXPECT_TRUE(BrowserStarts().empty()) << "a page opened in front of the question\n"
                                         << Log(*pClient).toStdString();
    // It belongs to the main window and has the keyboard.
    EXPECT_EQ(TransientFor(strDisplay, strDialog), strMain);
    EXPECT_EQ(RunXdotool(strDisplay, {QStringLiteral("getwindowfocus")}), strDialog);

    RunXdotool(strDisplay, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), strDialog});
    RunXdotool(strDisplay, {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return BrowserStarts().size() >= 2; }, 20000))
        << Log(*pClient).toStdString();
    // The two browsers start a moment apart and may finish in either order; that the client
    // opened one code after the other shows in its status line: the first was done ("Ready")
    // before the second was taken up.
    std::vector<QStringList> starts = BrowserStarts();
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<QStringList>{
                          {m_strBrowser, QStringLiteral("http://HELLO")},
                          {m_strBrowser, QStringLiteral("https://www.example.com/")}}));
    QStringList statuses;
    for (const QString& strLine : Log(*pClient).split(QLatin1Char('\n')))
        if (const qsizetype nAt = strLine.indexOf(QLatin1String("status line: ")); nAt >= 0)
            statuses << strLine.mid(nAt + 13);
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Launching..."), QStringLiteral("Ready"),
                                     QStringLiteral("Launching..."), QStringLiteral("Ready")}));
    const auto history = History(QStringLiteral("Zoë"));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->m_strTitle, "HELLO");
    m_clients.StopClient(*pClient);
}

// Another client of the same engine ends (Ctrl+C, or killed): the engine stays for ZPR, which
// goes on getting its codes.
TEST_F(ClientProcess, AnotherClientsEndLeavesTheEngineToTheClient)
{
    MakeUser(QStringLiteral("Anna"));
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();
    const uint nEngine = m_clients.Bed().EnginePid(m_clients.Bus());
    ASSERT_NE(nEngine, 0u);

    for (const int nSignal : {SIGINT, SIGKILL})
    {
        SCOPED_TRACE(nSignal);
        QProcess listen;
        QProcessEnvironment env = m_clients.Environment();
        listen.setProcessEnvironment(env);
        listen.start(QStringLiteral(ZEPHRA_LISTEN_PROGRAM), QStringList());
        ASSERT_TRUE(listen.waitForStarted(10000));
        QByteArray err;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                err += listen.readAllStandardError();
                return err.contains("registered");
            }))
            << err.toStdString();
        kill(static_cast<pid_t>(listen.processId()), nSignal);
        ASSERT_TRUE(listen.waitForFinished(10000));

        QThread::msleep(1000);
        EXPECT_EQ(m_clients.Bed().EnginePid(m_clients.Bus()), nEngine);
        const std::size_t nBefore = BrowserStarts().size();
        Play({QStringLiteral("9123454")});
        ASSERT_TRUE(WaitUntil([&] { return BrowserStarts().size() > nBefore; }, 60000))
            << Log(*pClient).toStdString();
    }
    EXPECT_EQ(m_clients.Bed().EnginePid(m_clients.Bus()), nEngine);
    m_clients.StopClient(*pClient);
    EXPECT_TRUE(m_clients.Bed().WaitForEngineEnd(nEngine, 20000));
}

// The engine is killed: the client notices, has the bus start it again, registers with the new
// one and says both in its status line; codes open pages again, and the client's end ends the
// new engine without starting another.
TEST_F(ClientProcess, AKilledEngineIsReplacedAndTheStatusLineSaysSo)
{
    MakeUser(QStringLiteral("Anna"));
    QProcess* pClient = StartClient();
    ASSERT_TRUE(WaitForClient(*pClient)) << Log(*pClient).toStdString();
    const uint nEngine = m_clients.Bed().EnginePid(m_clients.Bus());
    ASSERT_NE(nEngine, 0u);

    kill(static_cast<pid_t>(nEngine), SIGKILL);
    ASSERT_TRUE(m_clients.Bed().WaitForEngineEnd(nEngine));
    uint nNew = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            nNew = m_clients.Bed().EnginePid(m_clients.Bus());
            return nNew != 0 && nNew != nEngine &&
                   Log(*pClient).contains(
                       QLatin1String("status line: Reconnected to Zephra engine"));
        },
        30000))
        << Log(*pClient).toStdString();
    const QString strLog = Log(*pClient);
    const qsizetype nLost =
        strLog.indexOf(QLatin1String("status line: Engine lost - reconnecting..."));
    EXPECT_GE(nLost, 0) << strLog.toStdString();
    EXPECT_LT(nLost, strLog.indexOf(QLatin1String("status line: Reconnected to Zephra engine")));

    Play({QStringLiteral("9123454")});
    ASSERT_TRUE(WaitUntil([&] { return !BrowserStarts().empty(); }, 60000))
        << Log(*pClient).toStdString();
    EXPECT_EQ(BrowserStarts()[0],
              (QStringList{m_strBrowser, QStringLiteral("https://www.example.com/")}));

    m_clients.StopClient(*pClient);
    EXPECT_EQ(pClient->exitCode(), 0);
    EXPECT_TRUE(m_clients.Bed().WaitForEngineEnd(nNew, 20000));
    QThread::msleep(1000);
    EXPECT_EQ(m_clients.Bed().EnginePid(m_clients.Bus()), 0u) << "an engine was started again";
}
