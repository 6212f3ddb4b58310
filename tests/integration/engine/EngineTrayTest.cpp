#include "CEngineTestBed.h"
#include "CPrivateXServer.h"
#include "CStatusNotifierWatcher.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <atomic>
#include <climits>
#include <thread>

namespace
{

const QString kEngine = QStringLiteral("QX7REngine.Application");
const QString kIdle = QStringLiteral("Zephra Engine");
const QString kBusy = QStringLiteral("Zephra Engine - Busy ...");
const QString kLocked = QStringLiteral("Zephra Engine - Locked!");

// What the notification area shows of the engine's icon at one moment.
struct SLook
{
    QString strTip;
    QString strStatus;
    QByteArray icon; // the icon's name and pixmaps: equal bytes, equal picture
    bool operator==(const SLook&) const = default;
};

// All properties in one call: the engine answers it in one turn of its event loop, so icon
// and tooltip are of the same moment.
QVariantMap ItemProperties(QDBusConnection& bus, const CStatusNotifierWatcher::SItem& item)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        item.strService, item.strPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

// a(iiay): every pixmap's size and ARGB bytes, one after another.
QByteArray Pixmaps(const QDBusArgument& argument)
{
    QByteArray bytes;
    argument.beginArray();
    while (!argument.atEnd())
    {
        int nWidth = 0;
        int nHeight = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> nWidth >> nHeight >> data;
        argument.endStructure();
        bytes += QByteArray::number(nWidth) + 'x' + QByteArray::number(nHeight) + ':' + data;
    }
    argument.endArray();
    return bytes;
}

SLook Look(QDBusConnection& bus, const CStatusNotifierWatcher::SItem& item)
{
    const QVariantMap properties = ItemProperties(bus, item);
    SLook look;
    look.strStatus = properties.value(QStringLiteral("Status")).toString();
    look.icon =
        properties.value(QStringLiteral("IconName")).toString().toUtf8() + '|' +
        Pixmaps(qvariant_cast<QDBusArgument>(properties.value(QStringLiteral("IconPixmap"))));
    // ToolTip is (icon name, pixmaps, title, text); the engine's tip is the title.
    const QVariant tip = properties.value(QStringLiteral("ToolTip"));
    if (tip.canConvert<QDBusArgument>())
    {
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(tip);
        QString strIcon, strTitle, strText;
        argument.beginStructure();
        argument >> strIcon;
        Pixmaps(argument);
        argument >> strTitle >> strText;
        argument.endStructure();
        look.strTip = strTitle.isEmpty() ? strText : strTitle;
    }
    return look;
}

QDBusMessage Method(const QString& strPath, const QString& strInterface, const QString& strMethod,
                    const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kEngine, strPath, strInterface, strMethod);
    call.setArguments(args);
    return call;
}

// Calls without blocking the event loop: the watcher lives on this thread and must answer the
// engine while it starts.
QDBusMessage Call(QDBusConnection& bus, const QDBusMessage& call)
{
    QDBusPendingCall pending = bus.asyncCall(call, INT_MAX);
    WaitUntil([&] { return pending.isFinished(); }, 60000);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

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

} // namespace

class EngineTray : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication("test_engine_tray");
        if (CPrivateXServer::IsInstalled())
            XServer().Start(XServerError());
    }
    static void TearDownTestSuite() { XServer().Stop(); }

    void SetUp() override
    {
        if (!CPrivateXServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        // Installed but not running is a fault of the machine the test must not hide.
        ASSERT_FALSE(XServer().Display().isEmpty()) << XServerError();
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

TEST_F(EngineTray, FollowsIdleBusyAndLockedInTheRunningEngine)
{
    // The notification area is on the bus before the engine starts, as a desktop's panel is.
    QDBusConnection desktop =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    CStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.Register(desktop));

    m_engine.setProcessEnvironment(m_bed.DesktopEnvironment(XServer().Display()));
    m_engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_engine.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), {QStringLiteral("/q")});
    ASSERT_TRUE(m_engine.waitForStarted(10000));

    QDBusConnection bus =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("client"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(WaitUntil([&] { return m_bed.EnginePid(bus) != 0; }, 20000));
    const QDBusMessage created = Call(bus, Method(QStringLiteral("/QX7REngine/Application"),
                                                  QStringLiteral("QX7REngine.ClassFactory"),
                                                  QStringLiteral("CreateInstance")));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString strObject = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    const QString strInterface = QStringLiteral("QX7REngine.Application");
    const QDBusMessage init =
        Call(bus, Method(strObject, strInterface, QStringLiteral("InitEngine"),
                         {QVariant(false), QVariant(false), QVariant(false)}));
    ASSERT_EQ(init.arguments().value(0), QVariant(true)) << init.errorMessage().toStdString();

    // The engine's own icon: registered by the engine's process.
    ASSERT_TRUE(WaitUntil([&] { return !watcher.Item().strService.isEmpty(); }, 20000))
        << "the engine put up no StatusNotifierItem";
    const CStatusNotifierWatcher::SItem item = watcher.Item();
    EXPECT_EQ(bus.interface()->servicePid(item.strService).value(), m_bed.EnginePid(bus));

    SLook idle;
    ASSERT_TRUE(WaitUntil([&] { return (idle = Look(bus, item)).strTip == kIdle; }, 20000))
        << idle.strTip.toStdString();
    EXPECT_EQ(idle.strStatus, QStringLiteral("Active"));
    EXPECT_FALSE(idle.icon.isEmpty());

    // A broadcast: busy from its start pair to its end, then idle again with the idle icon.
    std::vector<std::uint8_t> bytes;
    std::string strError;
    ASSERT_TRUE(m_bed.MakeBroadcast({"1234567890123"}, bytes, strError)) << strError;
    std::atomic<bool> bPlaying{true};
    std::thread player(
        [&]
        {
            m_bed.Play(bytes);
            bPlaying = false;
        });
    std::vector<SLook> seen{idle};
    WaitUntil(
        [&]
        {
            const SLook look = Look(bus, item);
            if (!(look == seen.back()))
                seen.push_back(look);
            return !bPlaying && look.strTip == kIdle;
        },
        60000);
    player.join();
    std::vector<std::string> tips;
    for (const SLook& look : seen)
        tips.push_back(look.strTip.toStdString());
    ASSERT_EQ(tips, (std::vector<std::string>{kIdle.toStdString(), kBusy.toStdString(),
                                              kIdle.toStdString()}));
    EXPECT_NE(seen[1].icon, idle.icon);
    EXPECT_EQ(seen[2].icon, idle.icon);

    // Locked after Lock, with an icon of its own; idle again after UnLock.
    const QDBusMessage locked = Call(bus, Method(strObject, strInterface, QStringLiteral("Lock")));
    EXPECT_EQ(locked.arguments().value(0), QVariant(true));
    SLook look;
    EXPECT_TRUE(WaitUntil([&] { return (look = Look(bus, item)).strTip == kLocked; }, 20000))
        << look.strTip.toStdString();
    EXPECT_NE(look.icon, idle.icon);
    EXPECT_NE(look.icon, seen[1].icon);
    Call(bus, Method(strObject, strInterface, QStringLiteral("UnLock")));
    EXPECT_TRUE(WaitUntil([&] { return (look = Look(bus, item)) == idle; }, 20000))
        << look.strTip.toStdString();

    Call(bus, Method(strObject, strInterface, QStringLiteral("Release")));
    EXPECT_TRUE(m_engine.waitForFinished(20000));
}
