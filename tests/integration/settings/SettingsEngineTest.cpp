#include "CEngineTestBed.h"
#include "CPrivateXServer.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <atomic>
#include <climits>
#include <thread>

namespace
{

// A private X server for the engine's windows; the test grabs them from its screen.
CPrivateXServer& XServer()
{
    static CPrivateXServer server;
    return server;
}

// Why the private X server did not start; empty when it runs.
std::string& XServerError()
{
    static std::string strError;
    return strError;
}

// Runs xdotool on the private display; its standard output.
QString XDoTool(const QStringList& args)
{
    return RunXdotool(XServer().Display(), args);
}

// The tallest run of pure green in one column of the image: a lit start-pair marker of the
// spectrum stands the spectrum's full height, the level meter only its own.
int TallestGreenColumn(const QImage& image)
{
    int nBest = 0;
    for (int x = 0; x < image.width(); ++x)
    {
        int nCount = 0;
        for (int y = 0; y < image.height(); ++y)
            nCount += (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
        nBest = std::max(nBest, nCount);
    }
    return nBest;
}

QDBusMessage Call(QDBusConnection& bus, const QString& strPath, const QString& strInterface,
                  const QString& strMethod, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("QX7REngine.Application"),
                                                       strPath, strInterface, strMethod);
    call.setArguments(args);
    return bus.call(call, QDBus::BlockWithGui, INT_MAX);
}

} // namespace

class SettingsOnTheRunningEngine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (CPrivateXServer::IsInstalled() && XServer().Start(XServerError()))
        {
            qputenv("DISPLAY", XServer().Display().toUtf8());
            qputenv("QT_QPA_PLATFORM", "xcb");
            static int argc = 1;
            static char name[] = "test_settings_engine";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        if (!CPrivateXServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        // Installed but not running is a fault of the machine the test must not hide.
        ASSERT_TRUE(QGuiApplication::instance()) << XServerError();
        std::string strError;
        ASSERT_TRUE(m_bed.Start(strError)) << strError;
    }

    void TearDown() override
    {
        if (m_engine.state() != QProcess::NotRunning)
        {
            m_engine.kill();
            m_engine.waitForFinished(10000);
        }
    }

    CEngineTestBed m_bed;
    QProcess m_engine;
};

TEST_F(SettingsOnTheRunningEngine, FrequencyPageShowsTheBroadcast)
{
    // The engine on the private X server instead of offscreen, so that its sheet can be seen.
    m_engine.setProcessEnvironment(m_bed.DesktopEnvironment(XServer().Display()));
    m_engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_engine.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), {QStringLiteral("/q")});
    ASSERT_TRUE(m_engine.waitForStarted(10000));

    QDBusConnection bus =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("sheet"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(WaitUntil([&] { return m_bed.EnginePid(bus) != 0; }, 20000));
    const QDBusMessage created =
        Call(bus, QStringLiteral("/QX7REngine/Application"),
             QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString strObject = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    const QString strInterface = QStringLiteral("QX7REngine.Application");
    const QDBusMessage init = Call(bus, strObject, strInterface, QStringLiteral("InitEngine"),
                                   {QVariant(false), QVariant(false), QVariant(false)});
    ASSERT_EQ(init.arguments().value(0), QVariant(true)) << init.errorMessage().toStdString();

    std::vector<std::uint8_t> bytes;
    std::string strError;
    ASSERT_TRUE(m_bed.MakeBroadcast({"1234567890", "5678", "4242", "31415"}, bytes, strError))
        << strError;
    std::atomic<bool> bPlaying{true};
    std::thread player(
        [&]
        {
            m_bed.Play(bytes);
            bPlaying = false;
        });

    const QDBusMessage opened =
        Call(bus, strObject, strInterface, QStringLiteral("SettingsDialog"));
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    const QString strWindow = XDoTool({QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                       QStringLiteral("^Settings$")})
                                  .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(strWindow.isEmpty());
    const WId nWindow = strWindow.toULongLong();
    QScreen* pScreen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(WaitUntil([&] { return !pScreen->grabWindow(nWindow).isNull(); }, 10000));

    // The Frequency tab, right of the Source tab at the sheet's top left.
    XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), strWindow,
             QStringLiteral("120"), QStringLiteral("24"), QStringLiteral("click"),
             QStringLiteral("1")});

    // While the broadcast plays the start pair lights both markers of the spectrum.
    QImage picture;
    const bool bHeard = WaitUntil(
        [&]
        {
            picture = pScreen->grabWindow(nWindow).toImage();
            return TallestGreenColumn(picture) >= 40;
        },
        30000);
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    EXPECT_TRUE(picture.save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/frequency-page-engine.png")));
    EXPECT_TRUE(bHeard) << "the spectrum never showed the start pair";

    // A second request only brings the open sheet forward.
    Call(bus, strObject, strInterface, QStringLiteral("SettingsDialog"));
    EXPECT_EQ(XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Settings$")})
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                  .size(),
              1);

    player.join();
    Call(bus, strObject, strInterface, QStringLiteral("Release"));
    EXPECT_TRUE(m_engine.waitForFinished(20000));
}
