// The real programs on a Wayland desktop: ZPR and Engine with Qt's wayland platform under a
// private headless weston, at 100 % and at 200 % (QT_SCALE_FACTOR=2), seen through the
// compositor's own screenshots (saved into test-output/desktops/programs).

#include "CClientTestBed.h"
#include "CPrivateWayland.h"
#include "CSkinBitmap.h"
#include "WaitUntil.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

// Runs the client and engine programs as separate processes on a private compositor and judges
// them by the compositor's screenshots. SetUp starts the compositor and the client bed, then keeps
// a picture of the desktop before any program is on it; the tests start a program with
// Environment() and poll new screenshots until expected pixels appear or enough has changed
// against that first picture. The engine tests are also driven over D-Bus: StartEngine has to come
// first, since it obtains the object path that later calls address. The test parameter is the
// scale, and it sets both the program's environment and the sizes expected on the screen.
QGuiApplication& App()
{
    // QGuiApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int s_argc = 1;
    static char s_szName[] = "test_wayland_process";
    static char* s_argv[] = {s_szName, nullptr};
    static QGuiApplication* s_pApp = []
    {
        // Set before the constructor, which picks the platform plugin; the test process itself
        // needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(s_argc, s_argv);
    }();
    return *s_pApp;
}

QString OutputPath(const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    return QStringLiteral(ZEPHRA_TEST_OUTPUT "/%1.png").arg(strName);
}

// Where `needle` lies in `screen`, pixel for pixel; (-1, -1) if nowhere.
QPoint Find(const QImage& screen, const QImage& needle)
{
    // One format of 4 bytes per pixel for both pictures lets whole rows be compared as memory.
    const QImage hay = screen.convertToFormat(QImage::Format_RGB32);
    const QImage part = needle.convertToFormat(QImage::Format_RGB32);
    const auto nRowBytes = static_cast<std::size_t>(part.width()) * 4;
    // The bounds include the last position that still fits; a needle larger than the screen, or a
    // null screen, gives no match.
    for (int y = 0; y + part.height() <= hay.height(); ++y)
        for (int x = 0; x + part.width() <= hay.width(); ++x)
        {
            bool bSame = true;
            // Stops at the first row that differs, which keeps the search over all positions
            // affordable.
            for (int r = 0; r < part.height() && bSame; ++r)
                bSame = std::memcmp(hay.constScanLine(y + r) + static_cast<std::size_t>(x) * 4,
                                    part.constScanLine(r), nRowBytes) == 0;
            if (bSame)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// Pixels that differ between two pictures of the screen, but for the panel's clock.
int ChangedPixels(const QImage& before, const QImage& after)
{
    int n = 0;
    // The top 40 rows, where the clock is, are left out at both scales; only the area common to
    // both pictures counts, so a null picture yields 0.
    for (int y = 40; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            n += before.pixel(x, y) != after.pixel(x, y);
    return n;
}

// Blocks for up to 60 seconds. A failure comes back as an error message rather than a reply, so
// callers check the type or the first argument.
QDBusMessage Call(QDBusConnection& bus, const QString& strPath, const QString& strInterface,
                  const QString& strMember, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("QX7REngine.Application"),
                                                       strPath, strInterface, strMember);
    call.setArguments(args);
    return bus.call(call, QDBus::Block, 60000);
}

// The parameter is the whole-number scale, 1 or 2. Members are destroyed in reverse order, so the
// client bed goes before the compositor.
class ProgramsOnWayland : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        App();
        if (!CPrivateWayland::IsInstalled())
            GTEST_SKIP() << "weston (with its headless backend and weston-screenshooter) is not "
                            "installed";
        std::string strError;
        ASSERT_TRUE(m_wayland.Start(strError)) << strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        m_before = Screenshot();
        ASSERT_FALSE(m_before.isNull());
    }

    QImage Screenshot()
    {
        std::string strError;
        QImage screen = m_wayland.Screenshot(strError);
        // Does not end the test: a failed shot is recorded and the null picture returned, which
        // the polling callers treat as nothing found.
        EXPECT_FALSE(screen.isNull()) << strError;
        return screen;
    }

    // The clients' environment on the compositor, at the test's scale.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = m_wayland.ClientEnvironment(m_clients.Environment());
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam()));
        return env;
    }

    QString Name(const char* pszWindow) const
    {
        // "engine-settings" at scale 2 becomes "engine-settings-200".
        return QStringLiteral("%1-%2").arg(QLatin1String(pszWindow)).arg(GetParam() * 100);
    }

    CPrivateWayland m_wayland;
    CClientTestBed m_clients{QStringLiteral("wayland-test")};
    QImage m_before;
};

TEST_P(ProgramsOnWayland, ClientMainWindowIsShownInItsShape)
{
    std::string strError;
    ASSERT_TRUE(m_clients.MakeUser(QStringLiteral("Anna"),
                                   {QStringLiteral("--connection"), QStringLiteral("2"),
                                    QStringLiteral("--update"), QStringLiteral("2")},
                                   strError))
        << strError;
    QProcess client;
    client.setProcessEnvironment(Environment());
    client.start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted(10000));
    ASSERT_TRUE(m_clients.WaitForClient(client)) << m_clients.Log(client).toStdString();

    // The face as the compositor shows it: a part of bitmap 145 (the left column, whose up
    // bitmaps equal the face) found pixel for pixel, at 200 % each pixel doubled.
    CSkinBitmap face;
    ASSERT_TRUE(face.LoadBitmapResource(145));
    const int nScale = GetParam();
    const QRect probe(20, 20, 80, 60);
    // FastTransformation repeats pixels without smoothing; blended colours would never match
    // exactly. At scale 2 the 80 x 60 probe becomes 160 x 120.
    const QImage part = face.Image().copy(probe).scaled(
        probe.size() * nScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage screen;
    QPoint at(-1, -1);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            screen = Screenshot();
            at = Find(screen, part);
            return at.x() >= 0;
        },
        20000))
        << m_clients.Log(client).toStdString();
    screen.save(OutputPath(Name("client-main-window")));
    // The match is where the probe lies, not the window: found at (140, 90) at scale 2, the window
    // starts at (140 - 40, 90 - 40) = (100, 50).
    const QPoint origin = at - probe.topLeft() * nScale;
    // The corners outside the rounded shape show the desktop, not the face's black.
    const int nRight = face.Width() * nScale - 1;
    const int nBottom = face.Height() * nScale - 1;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(nRight, 0), QPoint(0, nBottom), QPoint(nRight, nBottom)})
    {
        const QRgb shown = screen.pixel(origin + corner);
        const QRgb desktop = m_before.pixel(origin + corner);
        // Compares with the same spot before the client started, allowing 8 grey levels of
        // difference.
        EXPECT_LE(std::abs(qGray(shown) - qGray(desktop)), 8)
            << "corner " << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(client.state(), QProcess::Running);
    m_clients.StopClient(client);
}

// The engine on the compositor, and an automation object of it.
class EngineOnWayland : public ProgramsOnWayland
{
protected:
    void StartEngine()
    {
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_clients.Bed().BusAddress());
        m_engine.setProcessEnvironment(env);
        m_engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_engine.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), {QStringLiteral("/q")});
        ASSERT_TRUE(m_engine.waitForStarted(10000));
        QDBusConnection& bus = m_clients.Bus();
        // A started process is not yet on the bus; CreateInstance can only be answered once the
        // engine has registered there.
        ASSERT_TRUE(WaitUntil([&] { return m_clients.Bed().EnginePid(bus) != 0; }, 20000));
        const QDBusMessage created =
            Call(bus, QStringLiteral("/QX7REngine/Application"),
                 QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
        ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage)
            << created.errorMessage().toStdString();
        m_strObject = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    }

    // Also runs after a skipped or failed SetUp, when no engine was started. Otherwise the engine
    // is asked to end and is killed only if it has not done so within 10 seconds.
    void TearDown() override
    {
        if (m_engine.state() == QProcess::NotRunning)
            return;
        m_engine.terminate();
        if (!m_engine.waitForFinished(10000))
        {
            m_engine.kill();
            m_engine.waitForFinished(5000);
        }
    }

    // Waits until a window of some 400 x 250 pixels or more has come on the screen; saves it.
    bool WaitForWindow(const QString& strName)
    {
        QImage screen;
        const bool bShown = WaitUntil(
            [&]
            {
                screen = Screenshot();
                // The window grows in both directions, so the bound grows with the square of the
                // scale: 100000 pixels at 1, 400000 at 2.
                return ChangedPixels(m_before, screen) > 100000 * GetParam() * GetParam();
            },
            20000);
        // Saved after a timeout too, so that a failed test leaves its last picture.
        screen.save(OutputPath(strName));
        return bShown;
    }

    QProcess m_engine;
    QString m_strObject;
    const QString m_strInterface = QStringLiteral("QX7REngine.Application");
};

TEST_P(EngineOnWayland, SettingsSheetIsShown)
{
    StartEngine();
    QDBusConnection& bus = m_clients.Bus();
    const QString& strObject = m_strObject;
    const QString& strInterface = m_strInterface;
    const QDBusMessage init = Call(bus, strObject, strInterface, QStringLiteral("InitEngine"),
                                   {QVariant(false), QVariant(false), QVariant(false)});
    ASSERT_EQ(init.arguments().value(0), QVariant(true)) << init.errorMessage().toStdString();

    const QDBusMessage opened =
        Call(bus, strObject, strInterface, QStringLiteral("SettingsDialog"));
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    // The sheet appears on the compositor's screen.
    EXPECT_TRUE(WaitForWindow(Name("engine-settings")));
    EXPECT_EQ(m_engine.state(), QProcess::Running);
}

// A first start: the engine's splash, then the configuration wizard (from libCfgassist), which
// InitEngine runs modally while the call lasts.
TEST_P(EngineOnWayland, ConfigurationWizardIsShown)
{
    // Written before the engine starts, so that it finds the wizard marked as not yet seen;
    // Truncate drops any earlier settings.
    QFile conf(m_clients.Bed().ConfigDir() + QStringLiteral("/config/Zephra Inc/Engine.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("[Settings]\nHasSeenWizard=0\n");
    conf.close();
    StartEngine();
    QDBusMessage init =
        QDBusMessage::createMethodCall(QStringLiteral("QX7REngine.Application"), m_strObject,
                                       m_strInterface, QStringLiteral("InitEngine"));
    init.setArguments({QVariant(true), QVariant(false), QVariant(true)});
    // Sent without blocking, because the reply comes only when the wizard closes; a blocking call
    // would keep the test from taking screenshots meanwhile. The call still being pending is then
    // evidence that the wizard is holding it.
    const QDBusPendingCall pending = m_clients.Bus().asyncCall(init, -1);
    EXPECT_TRUE(WaitForWindow(Name("engine-wizard")));
    EXPECT_FALSE(pending.isFinished()) << "InitEngine ended without the wizard";
    EXPECT_EQ(m_engine.state(), QProcess::Running);
}

// Gives "Percent100" and "Percent200"; GoogleTest allows only letters, digits and underscores
// here, so no "%" sign.
std::string ScaleName(const ::testing::TestParamInfo<int>& info)
{
    return "Percent" + std::to_string(info.param * 100);
}

INSTANTIATE_TEST_SUITE_P(Scale, ProgramsOnWayland, ::testing::Values(1, 2), ScaleName);
// A derived fixture does not inherit the instantiation of its base, so the engine tests need their
// own.
INSTANTIATE_TEST_SUITE_P(Scale, EngineOnWayland, ::testing::Values(1, 2), ScaleName);

} // namespace
