// Strangers on the bus against the real Engine and ZPR: huge calls, floods of objects and windows
// that never answer, and another program taking the engine's name. After each, a broadcast code
// still reaches the browser, and both programs end on SIGTERM.
#include "CClientTestBed.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace
{

const QString kEngineName = QStringLiteral("QX7REngine.Application");
const QString kLimitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
constexpr int kHugeBytes = 70 * 1024 * 1024;

// A window whose code messages are never answered.
class CMuteWindow : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7R.Window")

public slots:
    int CopyData(uint, uint, const QByteArray&)
    {
        setDelayedReply(true);
        return 0;
    }
};

// The class factory of a program that is not the engine: counts who asks it for objects.
class CFakeFactory : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7REngine.ClassFactory")

public:
    int m_nCreations = 0;

public slots:
    QDBusObjectPath CreateInstance()
    {
        ++m_nCreations;
        return QDBusObjectPath(QStringLiteral("/QX7REngine/Application/1"));
    }
};

class ClientBus : public ::testing::Test
{
public:
    void SetUp() override
    {
        TestApplication("test_client_bus");
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;

        // The recording browser: every start leaves its arguments, one per line.
        m_strDir = m_clients.Bed().ConfigDir();
        m_strBrowser = m_strDir + QStringLiteral("/browser.sh");
        QFile script(m_strBrowser);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/browser-$$\"\n"
                     "printf '%s\\n' \"$@\" >\"$out.tmp\" && mv \"$out.tmp\" \"$out.args\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        ASSERT_TRUE(m_clients.MakeUser(QStringLiteral("Anna"),
                                       {QStringLiteral("--connection"), QStringLiteral("2"),
                                        QStringLiteral("--update"), QStringLiteral("2"),
                                        QStringLiteral("--browser"), QStringLiteral("5"),
                                        QStringLiteral("--browser-path"), m_strBrowser},
                                       strError))
            << strError;

        m_pClient = m_clients.StartClient();
        ASSERT_TRUE(m_clients.WaitForClient(*m_pClient)) << Log();
        m_nEngine = m_clients.Bed().EnginePid(m_clients.Bus());
        ASSERT_NE(m_nEngine, 0u);
        m_stranger =
            QDBusConnection::connectToBus(m_clients.Bed().BusAddress(), QStringLiteral("stranger"));
        ASSERT_TRUE(m_stranger.isConnected());
    }

    void TearDown() override
    {
        m_stranger = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    }

    // The resident size of a process in KiB, 0 when unknown.
    static long ResidentKiB(uint nPid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return 0;
    }

    std::string Log() { return m_pClient ? m_clients.Log(*m_pClient).toStdString() : ""; }

    // The first argument of every browser start (the address).
    QStringList Opened() const
    {
        QStringList addresses;
        for (const QFileInfo& info :
             QDir(m_strDir).entryInfoList({QStringLiteral("browser-*.args")}, QDir::Files))
        {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                addresses.append(QString::fromUtf8(file.readLine()).trimmed());
        }
        return addresses;
    }

    // A broadcast of the shipped datafile's example page reaches the browser.
    void ExpectACodeReachesTheBrowser()
    {
        const qsizetype nBefore = Opened().size();
        std::vector<std::uint8_t> bytes;
        std::string strError;
        ASSERT_TRUE(m_clients.Bed().MakeBroadcast({QStringLiteral("9123454")}, bytes, strError))
            << strError;
        bytes.insert(bytes.end(), 11025, 128);
        ASSERT_TRUE(m_clients.Bed().Play(bytes));
        ASSERT_TRUE(WaitUntil([&] { return Opened().size() > nBefore; }, 30000)) << Log();
        EXPECT_EQ(Opened().last(), QStringLiteral("https://www.example.com/"));
    }

    QDBusMessage StrangerCall(const QString& strService, const QString& strPath,
                              const QString& strInterface, const QString& strMethod,
                              const QVariantList& args = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(strService, strPath, strInterface, strMethod);
        call.setArguments(args);
        // Generous: a call of 70 MiB is copied through the bus daemon and read whole before it is
        // refused, which takes a loaded machine well over the bus's usual time-out.
        return m_stranger.call(call, QDBus::Block, 120000);
    }

    QString StrangerObject()
    {
        const QDBusMessage reply = StrangerCall(
            kEngineName, QStringLiteral("/QX7REngine/Application"),
            QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    }

    // Each program answers a small call at once.
    void ExpectBothAnswer()
    {
        for (const QString& strService : {kEngineName, CClientTestBed::WindowName()})
        {
            const QDBusMessage reply =
                StrangerCall(strService, QStringLiteral("/"),
                             QStringLiteral("org.freedesktop.DBus.Introspectable"),
                             QStringLiteral("Introspect"));
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << strService.toStdString() << ": " << reply.errorMessage().toStdString();
        }
    }

    // SIGTERM ends the client (and so its registration), then the engine.
    void ExpectBothEndOnSigterm()
    {
        m_pClient->terminate();
        ASSERT_TRUE(m_pClient->waitForFinished(15000)) << Log();
        EXPECT_EQ(m_pClient->exitCode(), 0);
        const uint nEngine = m_clients.Bed().EnginePid(m_clients.Bus());
        if (nEngine != 0)
            kill(static_cast<pid_t>(nEngine), SIGTERM);
        EXPECT_TRUE(m_clients.Bed().WaitForEngineEnd(nEngine, 15000));
    }

    // Sends the calls all at once and waits for every answer; the number of answers that are
    // not errors, and the error names of the others.
    int AnsweredOf(const std::vector<QDBusMessage>& calls, QStringList& errors)
    {
        std::vector<QDBusPendingCall> pending;
        pending.reserve(calls.size());
        for (const QDBusMessage& call : calls)
            pending.push_back(m_stranger.asyncCall(call, 60000));
        std::size_t nNext = 0;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                while (nNext < pending.size() && pending[nNext].isFinished())
                    ++nNext;
                return nNext == pending.size();
            },
            90000));
        int nAnswered = 0;
        for (const QDBusPendingCall& call : pending)
        {
            if (!call.isFinished())
                continue;
            if (call.isError())
                errors.append(call.error().name());
            else
                ++nAnswered;
        }
        errors.removeDuplicates();
        return nAnswered;
    }

    CClientTestBed m_clients{QStringLiteral("client-bus-test")};
    QDBusConnection m_stranger{QString()};
    QProcess* m_pClient = nullptr;
    uint m_nEngine = 0;
    QString m_strDir;
    QString m_strBrowser;
};

} // namespace

TEST_F(ClientBus, HugeCallsFromAStrangerAreRefusedAndBothKeepListening)
{
    const QString strHuge = QString(kHugeBytes, QLatin1Char('x'));
    const QString strWindow = m_clients.WindowPath();

    // To the client: an unknown method, and a code message that is too large.
    QDBusMessage reply =
        StrangerCall(CClientTestBed::WindowName(), strWindow, QStringLiteral("QX7R.Window"),
                     QStringLiteral("NoSuchMethod"), {strHuge});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    reply = StrangerCall(CClientTestBed::WindowName(), strWindow, QStringLiteral("QX7R.Window"),
                         QStringLiteral("SendRegisteredMessage"),
                         {strHuge, QVariant::fromValue(0u), QVariant(0)});
    EXPECT_EQ(reply.errorName().toStdString(), kLimitsExceeded.toStdString());

    // To the engine: a registration with a huge name, directly and by dispatch identifier (an
    // array, and so the variants' one, may carry 64 MiB at most: a megabyte there).
    const QString strObject = StrangerObject();
    reply = StrangerCall(kEngineName, strObject, QStringLiteral("QX7REngine.Application"),
                         QStringLiteral("RegisterClientApp"),
                         {QVariant(77), strHuge, QVariant(false), QVariant(false)});
    EXPECT_EQ(reply.errorName().toStdString(), kLimitsExceeded.toStdString());
    reply = StrangerCall(
        kEngineName, strObject, QStringLiteral("QX7REngine.Application"), QStringLiteral("Invoke"),
        {QVariant(1),
         QVariant::fromValue(QVariantList{
             QVariant::fromValue(QDBusVariant(78)),
             QVariant::fromValue(QDBusVariant(QString(1 << 20, QLatin1Char('x')))),
             QVariant::fromValue(QDBusVariant(false)), QVariant::fromValue(QDBusVariant(false))})});
    EXPECT_EQ(reply.errorName().toStdString(), kLimitsExceeded.toStdString());
    // A dictionary in a variant arrives as a compound the engine walks.
    reply = StrangerCall(
        kEngineName, strObject, QStringLiteral("QX7REngine.Application"), QStringLiteral("Invoke"),
        {QVariant(7),
         QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(
             QVariantMap{{QStringLiteral("k"), QVariant(QString(1 << 20, QLatin1Char('x')))}}))})});
    EXPECT_EQ(reply.errorName().toStdString(), kLimitsExceeded.toStdString());

    ExpectBothAnswer();
    ExpectACodeReachesTheBrowser();
    ExpectBothEndOnSigterm();
}

TEST_F(ClientBus, AStrangersObjectsAndSilentWindowsAreBoundedAndCodesStillArrive)
{
    constexpr int kFlood = 20000;
    constexpr int kBound = 16;
    const long nEngineBefore = ResidentKiB(m_nEngine);
    std::vector<QDBusMessage> calls(
        kFlood, QDBusMessage::createMethodCall(
                    kEngineName, QStringLiteral("/QX7REngine/Application"),
                    QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance")));
    QStringList errors;
    EXPECT_EQ(AnsweredOf(calls, errors), kBound);
    EXPECT_EQ(errors.join(QLatin1Char(' ')).toStdString(), kLimitsExceeded.toStdString());

    // Windows that never answer a code message, registered on the stranger's first object (the
    // client's is the first of all).
    CMuteWindow mute;
    for (int i = 0; i < kBound; ++i)
        m_stranger.registerObject(QStringLiteral("/QX7R/Window/%1").arg(1000 + i), &mute,
                                  QDBusConnection::ExportAllSlots);
    calls.clear();
    for (int i = 0; i < kFlood; ++i)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kEngineName, QStringLiteral("/QX7REngine/Application/2"),
            QStringLiteral("QX7REngine.Application"), QStringLiteral("RegisterClientApp"));
        call << 1000 + i << QStringLiteral("silent") << false << false;
        calls.push_back(call);
    }
    errors.clear();
    EXPECT_EQ(AnsweredOf(calls, errors), kBound);
    EXPECT_EQ(errors.join(QLatin1Char(' ')).toStdString(), kLimitsExceeded.toStdString());

    // Without the bounds 20 000 objects alone took the engine from 32 to 192 MB.
    const long nEngineAfter = ResidentKiB(m_nEngine);
    std::printf("engine resident: %ld KiB before the flood, %ld KiB after\n", nEngineBefore,
                nEngineAfter);
    EXPECT_LT(nEngineAfter - nEngineBefore, 16 * 1024);

    ExpectBothAnswer();
    // Codes to the silent windows wait for their answers; the client's come at once.
    ExpectACodeReachesTheBrowser();
    ExpectACodeReachesTheBrowser();
    ExpectBothEndOnSigterm();
}

TEST_F(ClientBus, ANewOwnerOfTheEngineNameIsRegisteredWithOnlyWhenItIsTheEngine)
{
    // Another program waits in the queue for the engine's name and gets it when the engine dies.
    CFakeFactory factory;
    m_stranger.registerObject(QStringLiteral("/QX7REngine/Application"), &factory,
                              QDBusConnection::ExportAllSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> queued =
        m_stranger.interface()->registerService(kEngineName, QDBusConnectionInterface::QueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
    ASSERT_EQ(queued.value(), QDBusConnectionInterface::ServiceQueued);
    kill(static_cast<pid_t>(m_nEngine), SIGKILL);
    ASSERT_TRUE(m_clients.Bed().WaitForEngineEnd(m_nEngine));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return m_clients.Bus().interface()->serviceOwner(kEngineName).value() ==
                   m_stranger.baseService();
        }));

    // Its code messages are refused, and the client does not register with it.
    QDBusMessage inject =
        QDBusMessage::createMethodCall(CClientTestBed::WindowName(), m_clients.WindowPath(),
                                       QStringLiteral("QX7R.Window"), QStringLiteral("CopyData"));
    inject << 1u << 0u << QByteArray("9123454", 8);
    const QDBusMessage reply = m_stranger.call(inject, QDBus::Block, 10000);
    EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
    WaitUntil([&] { return !Opened().isEmpty(); }, 1500);
    EXPECT_TRUE(Opened().isEmpty());
    EXPECT_EQ(factory.m_nCreations, 0);

    // Once it lets the name go, the client has the bus start the engine again and registers
    // with it.
    m_stranger.interface()->unregisterService(kEngineName);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const uint nPid = m_clients.Bed().EnginePid(m_clients.Bus());
            return nPid != 0 && nPid != m_nEngine;
        }))
        << Log();
    ASSERT_TRUE(WaitUntil([&] { return m_clients.Log(*m_pClient).contains("registered again"); }))
        << Log();
    EXPECT_EQ(factory.m_nCreations, 0);
    ExpectACodeReachesTheBrowser();
    ExpectBothEndOnSigterm();
}

#include "ClientBusTest.moc"
