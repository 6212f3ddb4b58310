#include "CEngineTestBed.h"
#include "CPrivateXServer.h"
#include "CStatusNotifierWatcher.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

// The real Engine with the real wizard library on a private X server: the wizard is opened from
// the tray menu and driven with the keyboard (xdotool), as a user would.
namespace
{

const QString kEngine = QStringLiteral("QX7REngine.Application");

QDBusMessage Call(QDBusConnection& bus, const QString& strService, const QString& strPath,
                  const QString& strInterface, const QString& strMethod,
                  const QVariantList& args = {})
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(strService, strPath, strInterface, strMethod);
    call.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(call, INT_MAX);
    WaitUntil([&] { return pending.isFinished(); }, 60000);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

bool HaveXdotool()
{
    return QFile::exists(QStringLiteral("/usr/bin/xdotool"));
}

CPrivateXServer& XServer()
{
    static CPrivateXServer server;
    return server;
}

// Runs xdotool on the private display; its standard output.
QString Xdotool(const QStringList& args, int nTimeoutMs = 20000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), XServer().Display());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/usr/bin/xdotool"), args);
    if (!process.waitForFinished(nTimeoutMs))
    {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible wizard window, waiting for it up to nTimeoutMs; empty when there is none.
QString WizardWindow(int nTimeoutMs = 20000)
{
    QString strWindow;
    WaitUntil(
        [&]
        {
            strWindow =
                Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("^Zephra Configuration Wizard$")})
                    .section(QLatin1Char('\n'), 0, 0);
            return !strWindow.isEmpty();
        },
        nTimeoutMs);
    return strWindow;
}

// Keys to the wizard's window, one after another, with time for the window to follow.
bool WizardKeys(const QStringList& keys)
{
    const QString strWindow = WizardWindow();
    if (strWindow.isEmpty())
        return false;
    for (const QString& strKey : keys)
    {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), strWindow});
        Xdotool({QStringLiteral("key"), strKey});
        WaitUntil([] { return false; }, 400);
    }
    return true;
}

std::vector<std::uint8_t> Silence(double dSeconds)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(dSeconds * 11025), 128);
}

} // namespace

class EngineWizard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication("test_engine_wizard");
        if (CPrivateXServer::IsInstalled())
            XServer().Start(XServerError());
    }
    static void TearDownTestSuite() { XServer().Stop(); }
    static std::string& XServerError()
    {
        static std::string s_strError;
        return s_strError;
    }

    void SetUp() override
    {
        // Skipped only where Xvfb is missing; an Xvfb that does not start fails the test.
        if (!CPrivateXServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(XServer().Display().isEmpty()) << XServerError();
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_bed.Start(strError)) << strError;
    }

    void TearDown() override
    {
        for (std::thread& feeder : m_feeders)
            feeder.join();
        if (m_engine.state() != QProcess::NotRunning)
        {
            m_engine.kill();
            m_engine.waitForFinished(10000);
        }
    }

    // Every line fed in real time for the scan: a programme into strLine (the broadcast, repeated,
    // over quiet programme sound, as a television's sound carries it), silence into the others.
    void FeedLines(const std::string& strLine, const std::vector<std::uint8_t>& broadcast,
                   double dSeconds)
    {
        for (const zephra::test::SPulseTestLine& line : m_bed.Pulse().Lines())
        {
            std::vector<std::uint8_t> bytes;
            if (line.strName == strLine)
            {
                while (bytes.size() < dSeconds * 11025)
                    bytes.insert(bytes.end(), broadcast.begin(), broadcast.end());
                std::uint32_t nNoise = 12345;
                for (std::uint8_t& b : bytes)
                    if (b == 128)
                    {
                        nNoise = nNoise * 1103515245 + 12345;
                        b = static_cast<std::uint8_t>(126 + (nNoise >> 16) % 5);
                    }
            }
            else
                bytes = Silence(dSeconds);
            m_bed.Pulse().WriteToLine(line.strName, Silence(0.05));
            m_feeders.emplace_back([this, strName = line.strName, bytes]
                                   { m_bed.Pulse().WriteToLine(strName, bytes, true); });
        }
    }

    std::string DefaultSource()
    {
        std::string strOut;
        m_bed.Pulse().Pactl({"get-default-source"}, &strOut);
        return QString::fromStdString(strOut).trimmed().toStdString();
    }

    CEngineTestBed m_bed;
    QProcess m_engine;
    std::vector<std::thread> m_feeders;
};

TEST_F(EngineWizard, TrayCommandRunsTheWizardAndTheChosenLineCarriesTheCodes)
{
    QDBusConnection desktop =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    CStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.Register(desktop));

    m_engine.setProcessEnvironment(m_bed.DesktopEnvironment(XServer().Display()));
    m_engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_engine.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), {QStringLiteral("/q")});
    ASSERT_TRUE(m_engine.waitForStarted(10000));

    // A client window that receives the codes, registered with the engine.
    QDBusConnection client =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    QThread windowThread;
    windowThread.start();
    CTestWindow window;
    window.moveToThread(&windowThread);
    constexpr uint kWindow = 4711;
    client.registerObject(QStringLiteral("/QX7R/Window/%1").arg(kWindow), &window,
                          QDBusConnection::ExportAllSlots);
    auto cleanup = qScopeGuard(
        [&]
        {
            client.unregisterObject(QStringLiteral("/QX7R/Window/%1").arg(kWindow));
            windowThread.quit();
            windowThread.wait();
        });
    ASSERT_TRUE(WaitUntil([&] { return m_bed.EnginePid(client) != 0; }, 20000));
    const QDBusMessage created =
        Call(client, kEngine, QStringLiteral("/QX7REngine/Application"),
             QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString strObject = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    const QDBusMessage registered =
        Call(client, kEngine, strObject, kEngine, QStringLiteral("RegisterClientApp"),
             {QVariant(int(kWindow)), QVariant(QStringLiteral("client")), QVariant(false),
              QVariant(false)});
    ASSERT_EQ(registered.arguments().value(0), QVariant(true))
        << registered.errorMessage().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !watcher.Item().strService.isEmpty(); }, 20000));
    ASSERT_EQ(DefaultSource(), "line_in");

    // The tray's menu (right button), its first item: the wizard.
    const CStatusNotifierWatcher::SItem item = watcher.Item();
    QDBusMessage menu = QDBusMessage::createMethodCall(item.strService, item.strPath,
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("ContextMenu"));
    menu.setArguments({QVariant(10), QVariant(10)});
    desktop.asyncCall(menu, INT_MAX); // answered when the menu and the wizard are over
    WaitUntil([] { return false; }, 1500);
    Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_FALSE(WizardWindow().isEmpty()) << "no wizard window";

    // Television by cable (the defaults), the SCART box, the cable advice, the pre-scan page.
    ASSERT_TRUE(WizardKeys({QStringLiteral("Return"), QStringLiteral("space"),
                            QStringLiteral("Return"), QStringLiteral("Return")}));
    std::vector<std::uint8_t> broadcast;
    std::string strError;
    ASSERT_TRUE(m_bed.MakeBroadcast({QStringLiteral("4242")}, broadcast, strError)) << strError;
    FeedLines("microphone", broadcast, 9);
    ASSERT_TRUE(WizardKeys({QStringLiteral("Return")})); // the scan
    // The sheet comes back with the result when the scan has ended.
    WaitUntil([] { return false; }, 1000);
    ASSERT_FALSE(WizardWindow(20000).isEmpty()) << "the wizard did not come back after the scan";
    EXPECT_EQ(DefaultSource(), "cd");                    // the last line scanned
    ASSERT_TRUE(WizardKeys({QStringLiteral("Return")})); // the single-line page's Next
    EXPECT_EQ(DefaultSource(), "microphone");
    ASSERT_TRUE(WizardKeys({QStringLiteral("Return")})); // Finish
    ASSERT_TRUE(WaitUntil([] { return WizardWindow(200).isEmpty(); }, 20000));
    for (std::thread& feeder : m_feeders)
        feeder.join();
    m_feeders.clear();
    EXPECT_EQ(m_engine.state(), QProcess::Running) << "the engine ended with the wizard";

    // The engine listens again, now to the line the wizard chose.
    const std::size_t nBefore = window.Count();
    std::vector<std::uint8_t> code;
    ASSERT_TRUE(m_bed.MakeBroadcast({QStringLiteral("31415")}, code, strError)) << strError;
    code.insert(code.begin(), 11025, 128);
    ASSERT_TRUE(m_bed.Pulse().WriteToLine("microphone", code, true));
    ASSERT_TRUE(m_bed.Pulse().WriteToLine("microphone", Silence(1), true));
    ASSERT_TRUE(WaitUntil([&] { return window.Count() > nBefore; }, 10000));
    const auto calls = window.Calls();
    EXPECT_EQ(calls.back().data, QByteArray("31415", 6));
}
