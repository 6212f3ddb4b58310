#include "CEngineTestBed.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QThread>

#include <climits>
#include <csignal>

namespace
{

QByteArray Bytes(const char* pszText)
{
    return QByteArray(pszText, static_cast<qsizetype>(std::strlen(pszText)) + 1);
}

// One test's client: a connection with a window object on its own thread, and the engine
// object it created.
class CClient
{
public:
    CClient(const QString& strAddress, const QString& strName, uint hWindow)
        : m_strName(strName), m_hWindow(hWindow)
    {
        m_bus = QDBusConnection::connectToBus(strAddress, strName);
        m_thread.start();
        m_window.moveToThread(&m_thread);
        m_bus.registerObject(QStringLiteral("/QX7R/Window/%1").arg(hWindow), &m_window,
                             QDBusConnection::ExportAllSlots);
    }
    ~CClient()
    {
        m_bus.unregisterObject(QStringLiteral("/QX7R/Window/%1").arg(m_hWindow));
        m_thread.quit();
        m_thread.wait();
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_strName);
    }

    QDBusMessage Call(const QString& strPath, const QString& strInterface, const QString& strMethod,
                      const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("QX7REngine.Application"),
                                                           strPath, strInterface, strMethod);
        call.setArguments(args);
        // No time limit: the engine may start and initialise inside the call.
        return m_bus.call(call, QDBus::BlockWithGui, INT_MAX);
    }
    bool Create()
    {
        const QDBusMessage reply =
            Call(QStringLiteral("/QX7REngine/Application"),
                 QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
        if (reply.type() != QDBusMessage::ReplyMessage)
        {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return false;
        }
        m_strObject = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
        return !m_strObject.isEmpty();
    }
    QVariant Method(const char* pszMethod, const QVariantList& args = {})
    {
        const QDBusMessage reply = Call(m_strObject, QStringLiteral("QX7REngine.Application"),
                                        QLatin1String(pszMethod), args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << pszMethod << ": " << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }
    QVariant Register(bool bStartLocked = false)
    {
        return Method("RegisterClientApp", {QVariant(int(m_hWindow)), QVariant(m_strName),
                                            QVariant(false), QVariant(bStartLocked)});
    }

    QDBusConnection m_bus{QString()};
    QString m_strName;
    uint m_hWindow;
    QThread m_thread;
    CTestWindow m_window;
    QString m_strObject;
};

class EngineProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication("test_engine_process"); }

    void SetUp() override
    {
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_bed.Start(strError)) << strError;
        // Self-registration: the activation file, and nothing else.
        ASSERT_EQ(m_bed.RunEngine({QStringLiteral("/regserver")}), 0);
        ASSERT_TRUE(
            QFile::exists(m_bed.DataHome() + "/dbus-1/services/QX7REngine.Application.service"));
    }

    void TearDown() override
    {
        // An engine that the bus started outlives the bus: end it here if a test did not.
        if (m_nEnginePid && !m_bed.WaitForEngineEnd(m_nEnginePid, 0))
        {
            kill(static_cast<pid_t>(m_nEnginePid), SIGKILL);
            m_bed.WaitForEngineEnd(m_nEnginePid, 10000);
        }
    }

    // zephra-listen with these arguments on the test's bus, once it has registered with the
    // engine (which the bus starts for it).
    void StartListening(QProcess& listen, const QStringList& args)
    {
        QProcessEnvironment env = m_bed.Environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bed.BusAddress());
        listen.setProcessEnvironment(env);
        listen.start(QStringLiteral(ZEPHRA_LISTEN_PROGRAM), args);
        ASSERT_TRUE(listen.waitForStarted(10000));
        QByteArray err;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                err += listen.readAllStandardError();
                return err.contains("registered");
            }))
            << err.toStdString();
    }

    void Broadcast(const QStringList& codes, double dSpeed = 1)
    {
        std::vector<std::uint8_t> bytes;
        std::string strError;
        ASSERT_TRUE(m_bed.MakeBroadcast(codes, bytes, strError, dSpeed)) << strError;
        ASSERT_TRUE(m_bed.Play(bytes));
    }

    CEngineTestBed m_bed;
    uint m_nEnginePid = 0;
};

TEST_F(EngineProcess, ActivationDeliveryByRegistrationAndReleaseEndTheEngine)
{
    CClient client(m_bed.BusAddress(), QStringLiteral("client"), 4711);
    ASSERT_TRUE(client.Create()); // starts the engine through the bus
    m_nEnginePid = m_bed.EnginePid(client.m_bus);
    ASSERT_NE(m_nEnginePid, 0u);
    EXPECT_EQ(client.Register(), QVariant(true)); // initialises it
    // A second registration of the same window by the same connection replaces the first.
    EXPECT_EQ(client.Register(), QVariant(true));

    Broadcast({"1234567890", "546072069076076079", "15901234", "4242"});
    // The engine stays listening for the trailing codes although the test-signal dialog is open.
    ASSERT_TRUE(WaitUntil([&] { return client.m_window.Count() >= 3; }));
    QThread::msleep(300);
    const auto calls = client.m_window.Calls();
    ASSERT_EQ(calls.size(), 3u);
    const char* expected[] = {"1234567890", "HELLO", "4242"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].data, Bytes(expected[i]));
        EXPECT_EQ(calls[i].dwData, 0u);
        EXPECT_EQ(calls[i].hSender, m_nEnginePid); // the engine frame's handle
    }

    // Lock twice: listening again, codes still arrive.
    EXPECT_EQ(client.Method("Lock"), QVariant(true));
    EXPECT_EQ(client.Method("Lock"), QVariant(true));
    Broadcast({"31415"});
    ASSERT_TRUE(WaitUntil([&] { return client.m_window.Count() >= 4; }));
    EXPECT_EQ(client.m_window.Calls()[3].data, Bytes("31415"));

    client.Method("Release");
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

TEST_F(EngineProcess, QuietLockedStartDeliversNothingUntilUnlocked)
{
    ASSERT_TRUE(m_bed.StartEngine({QStringLiteral("/q"), QStringLiteral("/lock")}));
    CClient client(m_bed.BusAddress(), QStringLiteral("client"), 99);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return client.m_bus.interface()
                ->isServiceRegistered(QStringLiteral("QX7REngine.Application"))
                .value();
        }));
    ASSERT_TRUE(client.Create());
    m_nEnginePid = m_bed.EnginePid(client.m_bus);
    EXPECT_EQ(client.Register(), QVariant(true)); // initialised already: only added

    // Locked: the engine records nothing at all (no recording stream on the server).
    auto recordingStreams = [&]
    {
        std::string strOut;
        EXPECT_EQ(m_bed.Pulse().Pactl({"list", "short", "source-outputs"}, &strOut), 0);
        return strOut;
    };
    EXPECT_EQ(recordingStreams(), "");

    EXPECT_EQ(client.Method("UnLock"), QVariant(true));
    ASSERT_TRUE(WaitUntil([&] { return !recordingStreams().empty(); }));
    Broadcast({"2222"});
    ASSERT_TRUE(WaitUntil([&] { return client.m_window.Count() >= 1; }));
    EXPECT_EQ(client.m_window.Calls()[0].data, Bytes("2222"));

    // A second start while this one runs ends at once and silently.
    EXPECT_EQ(m_bed.RunEngine({QStringLiteral("/q")}), 0);
    EXPECT_EQ(m_bed.EnginePid(client.m_bus), m_nEnginePid);

    client.Method("Release");
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

TEST_F(EngineProcess, ASoundServerThatRestartsIsRecordedFromAgainWithoutAnyClientAction)
{
    CClient client(m_bed.BusAddress(), QStringLiteral("client"), 77);
    ASSERT_TRUE(client.Create());
    m_nEnginePid = m_bed.EnginePid(client.m_bus);
    EXPECT_EQ(client.Register(), QVariant(true));
    Broadcast({"1111"});
    ASSERT_TRUE(WaitUntil([&] { return client.m_window.Count() >= 1; }));

    auto recordingStreams = [&]
    {
        std::string strOut;
        m_bed.Pulse().Pactl({"list", "short", "source-outputs"}, &strOut);
        return strOut;
    };
    for (int nRestart = 0; nRestart < 2; ++nRestart)
    {
        SCOPED_TRACE(nRestart);
        std::string strError;
        ASSERT_TRUE(m_bed.Pulse().Restart(strError)) << strError;
        // The engine finds the new server by itself and records from it.
        ASSERT_TRUE(WaitUntil([&] { return !recordingStreams().empty(); }, 30000));
        const std::size_t nBefore = client.m_window.Count();
        Broadcast({QStringLiteral("%1").arg(2222 + 1111 * nRestart)});
        ASSERT_TRUE(WaitUntil([&] { return client.m_window.Count() > nBefore; }));
        EXPECT_EQ(client.m_window.Calls().back().data,
                  Bytes(QByteArray::number(2222 + 1111 * nRestart).constData()));
    }

    client.Method("Release");
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

// Distinct codes, for broadcasts whose every code must arrive once and in order.
QStringList DistinctCodes(int nCount)
{
    QStringList codes;
    for (int i = 0; i < nCount; ++i)
        codes << QString::number(200000 + 7919 * i);
    return codes;
}

QStringList Texts(const std::vector<CTestWindow::SCall>& calls)
{
    QStringList texts;
    for (const CTestWindow::SCall& call : calls)
        texts << QString::fromLatin1(call.data.constData());
    return texts;
}

// A slow window is the first registered; the quick one after it gets every code, in order and
// nothing else, while the slow one is still busy with its first; other callers are answered
// meanwhile.
TEST_F(EngineProcess, AClientThatTakesItsTimeCostsNoOtherClientItsCodes)
{
    const struct
    {
        const char* pszName;
        int nAnswerMs; // the slow window's time per code
        int nCodes;
        const char* pszPause; // between codes, ms
    } cases[] = {
        {"ten seconds per code", 10000, 8, "300"},
        {"a burst while a client takes three seconds per code", 3000, 24, "300"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        CClient slow(m_bed.BusAddress(), QStringLiteral("slow"), 10);
        slow.m_window.SetAnswerDelay(row.nAnswerMs);
        ASSERT_TRUE(slow.Create());
        m_nEnginePid = m_bed.EnginePid(slow.m_bus);
        EXPECT_EQ(slow.Register(), QVariant(true));
        CClient quick(m_bed.BusAddress(), QStringLiteral("quick"), 20);
        quick.m_strObject = slow.m_strObject; // its own registration, on the same object
        EXPECT_EQ(quick.Register(), QVariant(true));

        const QStringList codes = DistinctCodes(row.nCodes);
        Broadcast(QStringList{QStringLiteral("--pause"), QLatin1String(row.pszPause)} + codes);
        ASSERT_TRUE(WaitUntil(
            [&] { return quick.m_window.Count() >= static_cast<std::size_t>(codes.size()); },
            60000))
            << Texts(quick.m_window.Calls()).join(' ').toStdString();
        QThread::msleep(500);
        EXPECT_EQ(Texts(quick.m_window.Calls()), codes);

        // A third connection is answered while the slow window holds a code.
        QDBusConnection third =
            QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("third"));
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            QStringLiteral("QX7REngine.Application"), QStringLiteral("/QX7REngine/Application"),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        Broadcast({QStringLiteral("13579")});
        ASSERT_TRUE(WaitUntil(
            [&] { return quick.m_window.Count() > static_cast<std::size_t>(codes.size()); },
            30000));
        EXPECT_EQ(third.call(introspect, QDBus::Block, 2000).type(), QDBusMessage::ReplyMessage);
        third = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("third"));

        slow.m_window.SetAnswerDelay(0);
        quick.Method("Release");
        EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
    }
}

// The code messages the engine sends, as a bus monitor sees them: one line per call,
// "DESTINATION PATH".
class CCopyDataMonitor
{
public:
    explicit CCopyDataMonitor(const QString& strAddress)
    {
        m_process.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), strAddress, QStringLiteral("--monitor"),
                         QStringLiteral("type='method_call',member='CopyData'")});
    }
    ~CCopyDataMonitor()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Started() { return m_process.waitForStarted(10000); }
    QStringList Calls()
    {
        // Whatever the monitor has printed until it is quiet for a moment.
        while (m_process.waitForReadyRead(300))
            m_output += m_process.readAllStandardOutput();
        m_output += m_process.readAllStandardOutput();
        QStringList calls;
        for (const QByteArray& line : m_output.split('\n'))
        {
            if (!line.startsWith("method call") || !line.contains("member=CopyData"))
                continue;
            const QString strLine = QString::fromLatin1(line);
            const auto field = [&](const QString& strKey)
            {
                const qsizetype nAt = strLine.indexOf(strKey);
                return nAt < 0 ? QString()
                               : strLine.mid(nAt + strKey.size())
                                     .section(QLatin1Char(' '), 0, 0)
                                     .remove(QLatin1Char(';'));
            };
            calls << field(QStringLiteral("destination=")) + QLatin1Char(' ') +
                         field(QStringLiteral("path="));
        }
        return calls;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST_F(EngineProcess, AClientThatLeavesTheBusLeavesNoRegistrationBehind)
{
    CClient stays(m_bed.BusAddress(), QStringLiteral("stays"), 4711);
    ASSERT_TRUE(stays.Create());
    m_nEnginePid = m_bed.EnginePid(stays.m_bus);
    EXPECT_EQ(stays.Register(), QVariant(true));
    QString strLeaver;
    {
        // Windows of another connection (as many as one may register), registered on the same
        // object; the connection then goes, as a killed client's does.
        CClient leaves(m_bed.BusAddress(), QStringLiteral("leaves"), 30);
        leaves.m_strObject = stays.m_strObject;
        strLeaver = leaves.m_bus.baseService();
        for (int i = 0; i < 16; ++i)
            leaves.Method("RegisterClientApp", {QVariant(30 + i), QVariant(QStringLiteral("gone")),
                                                QVariant(false), QVariant(false)});
    }
    CCopyDataMonitor monitor(m_bed.BusAddress());
    ASSERT_TRUE(monitor.Started());
    // The monitor is in place once it sees a call of our own (from another connection: Qt
    // answers a connection's calls to itself without the bus).
    QDBusConnection prober =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("prober"));
    QDBusMessage probe =
        QDBusMessage::createMethodCall(stays.m_bus.baseService(), QStringLiteral("/QX7R/Window/1"),
                                       QStringLiteral("QX7R.Window"), QStringLiteral("CopyData"));
    probe << uint(0) << uint(0) << QByteArray("probe", 6);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            if (!monitor.Calls().isEmpty())
                return true;
            prober.call(probe, QDBus::Block, 2000);
            return false;
        }));
    prober = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("prober"));

    Broadcast({"8080"});
    ASSERT_TRUE(WaitUntil([&] { return Texts(stays.m_window.Calls()).contains("8080"); }));
    QThread::msleep(500);
    const QStringList calls = monitor.Calls();
    for (const QString& strCall : calls)
        EXPECT_FALSE(strCall.startsWith(strLeaver + QLatin1Char(' '))) << strCall.toStdString();
    EXPECT_TRUE(calls.contains(stays.m_bus.baseService() + QStringLiteral(" /QX7R/Window/4711")))
        << calls.join(QLatin1Char('|')).toStdString();

    stays.Method("Release");
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

TEST_F(EngineProcess, OneClientsReleaseLeavesTheEngineToTheOther)
{
    CClient first(m_bed.BusAddress(), QStringLiteral("first"), 11);
    CClient second(m_bed.BusAddress(), QStringLiteral("second"), 22);
    ASSERT_TRUE(first.Create());
    m_nEnginePid = m_bed.EnginePid(first.m_bus);
    ASSERT_TRUE(second.Create());
    EXPECT_EQ(first.Register(), QVariant(true));
    EXPECT_EQ(second.Register(), QVariant(true));

    first.Method("Release");
    Broadcast({"2718"});
    ASSERT_TRUE(WaitUntil([&] { return Texts(second.m_window.Calls()).contains("2718"); }));
    EXPECT_FALSE(m_bed.WaitForEngineEnd(m_nEnginePid, 0));

    // The last object's release ends it.
    second.Method("Release");
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

TEST_F(EngineProcess, ClientLeavingTheBusEndsTheEngine)
{
    uint nPid = 0;
    {
        CClient client(m_bed.BusAddress(), QStringLiteral("leaving"), 5);
        ASSERT_TRUE(client.Create());
        nPid = m_nEnginePid = m_bed.EnginePid(client.m_bus);
        EXPECT_EQ(client.Method("InitEngine", {QVariant(false), QVariant(true), QVariant(false)}),
                  QVariant(true));
    }
    EXPECT_TRUE(m_bed.WaitForEngineEnd(nPid));
}

// A call that the bus starts the engine for and that registers no client (here the release of
// an object it never made, as a client that outlived its engine sends at its end): the engine
// ends by itself, 20 s after its start.
TEST_F(EngineProcess, AnEngineStartedForNoClientEndsByItself)
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("lone"));
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("QX7REngine.Application"),
                                                QStringLiteral("/QX7REngine/Application/1"),
                                                QStringLiteral("QX7REngine.Application"),
                                                QStringLiteral("Release")),
                 QDBus::Block, 30000);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    m_nEnginePid = m_bed.EnginePid(bus);
    ASSERT_NE(m_nEnginePid, 0u) << reply.errorMessage().toStdString();
    // The caller stays on the bus meanwhile: its presence keeps nothing alive.
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid, 35000));
    QDBusConnection::disconnectFromBus(QStringLiteral("lone"));
}

TEST_F(EngineProcess, AnEngineWhoseBusIsGoneEnds)
{
    CClient client(m_bed.BusAddress(), QStringLiteral("stranded"), 6);
    ASSERT_TRUE(client.Create());
    m_nEnginePid = m_bed.EnginePid(client.m_bus);
    ASSERT_NE(m_nEnginePid, 0u);
    EXPECT_EQ(client.Method("InitEngine", {QVariant(false), QVariant(true), QVariant(false)}),
              QVariant(true));

    // No client can reach it any more, nor it a client: it must not stay behind.
    m_bed.StopBus();
    EXPECT_TRUE(m_bed.WaitForEngineEnd(m_nEnginePid));
}

TEST_F(EngineProcess, ZephraListenPrintsCodesAndStartsProgramsWithoutAShell)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcess listen;
    listen.setWorkingDirectory(work.path());
    ASSERT_NO_FATAL_FAILURE(StartListening(
        listen, {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--exec"),
                 QStringLiteral("mkdir"), QStringLiteral("-p")}));

    // "$(touch x)" as a text code: 36 40 116 111 117 99 104 32 120 41.
    Broadcast({"8675309", "546036040116111117099104032120041"});
    ASSERT_TRUE(listen.waitForFinished(60000));
    EXPECT_EQ(listen.exitCode(), 0);
    EXPECT_EQ(listen.readAllStandardOutput(), QByteArray("8675309\n$(touch x)\n"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return QFile::exists(work.path() + "/8675309") &&
                   QFile::exists(work.path() + "/$(touch x)");
        }));
    EXPECT_FALSE(QFile::exists(work.path() + "/x"));
}

TEST_F(EngineProcess, TheAdvancedSettingsRobustReceiverHearsABroadcastPlayedFaster)
{
    // 3 % fast, which the standard decoder's exact bins lose, through the sound server into the
    // engine the bus starts, and on to a client.
    QFile conf(m_bed.ConfigDir() + QStringLiteral("/config/Zephra Inc/Engine.conf"));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    ASSERT_GT(conf.write("[Advanced]\nRobustReceiver=1\n"), 0);
    conf.close();
    QProcess listen;
    ASSERT_NO_FATAL_FAILURE(
        StartListening(listen, {QStringLiteral("--count"), QStringLiteral("2")}));
    Broadcast({"8675309", "546072069076076079"}, 1.03);
    ASSERT_TRUE(listen.waitForFinished(60000));
    EXPECT_EQ(listen.exitCode(), 0);
    EXPECT_EQ(listen.readAllStandardOutput(), QByteArray("8675309\nHELLO\n"));
}

} // namespace

// Another program owns the engine's bus name: the engine ends, and says why on the diagnostics
// channel.
TEST_F(EngineProcess, RefusedBusNameIsSaidOnTheDiagnosticsChannel)
{
    QDBusConnection squatter =
        QDBusConnection::connectToBus(m_bed.BusAddress(), QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.isConnected());
    ASSERT_EQ(
        squatter.interface()->registerService(QStringLiteral("QX7REngine.Application")).value(),
        QDBusConnectionInterface::ServiceRegistered);

    QProcess engine;
    QProcessEnvironment env = m_bed.Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bed.BusAddress());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zephra.bus=true"));
    engine.setProcessEnvironment(env);
    engine.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), QStringList());
    ASSERT_TRUE(engine.waitForFinished(30000));
    const std::string strErr = engine.readAllStandardError().toStdString();
    EXPECT_NE(strErr.find("zephra.bus: the bus name was refused: QX7REngine.Application is owned "
                          "by another program"),
              std::string::npos)
        << strErr;

    squatter = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("squatter"));
}
