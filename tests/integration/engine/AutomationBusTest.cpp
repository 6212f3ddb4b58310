/*
 * Exercises the engine's D-Bus automation interface inside one process, with a fake host in place
 * of the engine and a real dbus-daemon between caller and callee. Each test gets a fresh bus with
 * two connections. Calls leave on the client connection, reach the factory or an object it created
 * on the engine connection, and show their effect in the fake host's client list, log and release
 * record. Both ends run on the test thread, so a blocking call must keep the event loop turning.
 * The last test goes the other way, from the engine's connection to a window object on the
 * client's.
 */
#include "AutomationNames.h"
#include "CDBusClientDelivery.h"
#include "CEngineClassFactory.h"
#include "CEngineCmdTarget.h"
#include "CPrivateSessionBus.h"
#include "FakeEngineHost.h"
#include "TestApplication.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

using namespace zephra::engine;

namespace
{

// A client window object: records every code message it is sent.
class CWindowReceiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7R.Window")

public:
    struct SCall
    {
        uint hSender;
        uint dwData;
        QByteArray data;
    };

    // Hands out a copy made under the lock, because CopyData appends on the receiver's own thread
    // while the test reads from another.
    std::vector<SCall> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

public slots:
    // Qt runs this slot for an incoming bus call, on the thread the object was moved to. The
    // returned int travels back as the reply.
    int CopyData(uint hSender, uint dwData, const QByteArray& data)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(SCall{hSender, dwData, data});
        return 1;
    }

private:
    std::mutex m_mutex;
    std::vector<SCall> m_calls;
};

class AutomationBus : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication("test_engine_automation_bus"); }

    // The order matters: the daemon supplies the address both connections need, and clients
    // address the factory by a service name that the engine connection must own first. A failed
    // ASSERT ends the set-up at that step.
    void SetUp() override
    {
        QString strError;
        ASSERT_TRUE(m_bus.Start(strError)) << strError.toStdString();
        // Two names give two separate connections, so a client call really crosses the daemon. Qt
        // would answer a connection's call to itself locally.
        m_engineBus = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("engine"));
        m_clientBus = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("client"));
        ASSERT_TRUE(m_engineBus.isConnected());
        ASSERT_TRUE(m_clientBus.isConnected());
        ASSERT_TRUE(CEngineClassFactory::RegisterServiceName(m_engineBus, strError))
            << strError.toStdString();
        m_pFactory = std::make_unique<CEngineClassFactory>(&m_host, m_engineBus);
        ASSERT_TRUE(m_pFactory->RegisterObject(strError)) << strError.toStdString();
    }

    void TearDown() override
    {
        // The factory goes while the engine connection is still open. Disconnecting gives up only
        // Qt's name for a connection: m_engineBus and m_clientBus still hold handles, so the
        // sockets close when the fixture is destroyed.
        m_pFactory.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("engine"));
    }

    // A call from the client connection; the local event loop lets the engine side answer.
    QDBusMessage Call(const QString& strPath, const QString& strInterface, const QString& strMethod,
                      const QVariantList& args = {}, QDBusConnection* pBus = nullptr)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName),
                                                           strPath, strInterface, strMethod);
        call.setArguments(args);
        // BlockWithGui runs the event loop while it waits. Plain Block would stall this thread,
        // which also has to run the engine's handler, until the 20000 ms are over. A null pBus
        // means the client connection.
        return (pBus ? *pBus : m_clientBus).call(call, QDBus::BlockWithGui, 20000);
    }

    // Returns the new object's path, or an empty string when the reply is an error or does not
    // hold exactly one value. The object counts as created by the connection that sent the call,
    // which matters when that connection leaves the bus.
    QString CreateInstance(QDBusConnection* pBus = nullptr)
    {
        const QDBusMessage reply =
            Call(QString::fromLatin1(kFactoryPath), QString::fromLatin1(kFactoryInterface),
                 QStringLiteral("CreateInstance"), {}, pBus);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return QString();
        return qvariant_cast<QDBusObjectPath>(reply.arguments()[0]).path();
    }

    QDBusMessage CallObject(const QString& strPath, const QString& strMethod,
                            const QVariantList& args = {})
    {
        return Call(strPath, QString::fromLatin1(kObjectInterface), strMethod, args);
    }

    // Members are destroyed in reverse order, so the daemon outlives both connection handles, and
    // the host outlives the factory that holds a pointer to it.
    CPrivateSessionBus m_bus;
    // QDBusConnection has no default constructor, so both members start as placeholders that SetUp
    // replaces.
    QDBusConnection m_engineBus{QString()};
    QDBusConnection m_clientBus{QString()};
    CFakeEngineHost m_host;
    std::unique_ptr<CEngineClassFactory> m_pFactory;
};

TEST_F(AutomationBus, IntrospectionShowsIdentifiersAndSignatures)
{
    const QString strFactory =
        Call(QString::fromLatin1(kFactoryPath),
             QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"))
            .arguments()
            .value(0)
            .toString();
    EXPECT_TRUE(strFactory.contains(QLatin1String(kClassId))) << strFactory.toStdString();
    EXPECT_TRUE(strFactory.contains(QStringLiteral("name=\"CreateInstance\"")));

    const QString strPath = CreateInstance();
    ASSERT_EQ(strPath, QStringLiteral("/QX7REngine/Application/1"));
    const QString strObject = Call(strPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                   QStringLiteral("Introspect"))
                                  .arguments()
                                  .value(0)
                                  .toString();
    EXPECT_TRUE(strObject.contains(QLatin1String(kDispatchInterfaceId)));
    // Nothing but the interface's methods can be called: not QObject's slots, not a factory's
    // own handlers.
    for (const char* pszMethod : {"deleteLater", "OnFinalRelease", "InvokeById"})
    {
        SCOPED_TRACE(pszMethod);
        EXPECT_EQ(CallObject(strPath, QLatin1String(pszMethod)).type(), QDBusMessage::ErrorMessage);
    }
    // The argument is the client's own unique name: if this handler could be called from the bus,
    // a client could have objects released by reporting a connection as gone.
    EXPECT_EQ(Call(QString::fromLatin1(kFactoryPath), QString::fromLatin1(kFactoryInterface),
                   QStringLiteral("OnServiceUnregistered"), {QVariant(m_clientBus.baseService())})
                  .type(),
              QDBusMessage::ErrorMessage);
    // Gives work queued by the refused calls a chance to run before the count and the Lock call
    // show that the object is still there.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pFactory->GetObjectCount(), 1);
    EXPECT_EQ(CallObject(strPath, QStringLiteral("Lock")).type(), QDBusMessage::ReplyMessage);

    // The match includes the closing quote of the name, so "Lock" cannot be satisfied by
    // "LockInputToCD", nor by "UnLock", since the opening quote is matched too.
    for (const char* pszMethod :
         {"RegisterClientApp", "Lock", "UnLock", "SetInputToLine", "SettingsDialog",
          "SetAutoAdjustVolume", "InitEngine", "LockInputToCD", "Invoke", "Release"})
        EXPECT_TRUE(strObject.contains(QStringLiteral("<method name=\"%1\"").arg(pszMethod)))
            << pszMethod;
}

TEST_F(AutomationBus, MethodsByNameAndByIdentifierReachTheEngine)
{
    const QString strPath = CreateInstance();
    ASSERT_FALSE(strPath.isEmpty());

    QDBusMessage reply = CallObject(
        strPath, QStringLiteral("RegisterClientApp"),
        {QVariant(4711), QVariant(QStringLiteral("ZPR")), QVariant(false), QVariant(false)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0), QVariant(true));
    ASSERT_EQ(m_host.m_clients.size(), 1u);
    EXPECT_EQ(m_host.m_clients[0].hWnd, 4711u);
    // The window is delivered to on the connection that registered it.
    EXPECT_EQ(QString::fromStdString(m_host.m_clients[0].strPeer), m_clientBus.baseService());

    // The levels are made as short on purpose: a plain int would travel as a 32-bit value and give
    // the call another signature.
    reply = CallObject(
        strPath, QStringLiteral("SetAutoAdjustVolume"),
        {QVariant(true), QVariant::fromValue<short>(-20), QVariant::fromValue<short>(-6)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    // The same four arguments in the same order as the call by name: window 12, name "second" and
    // two flags, now as a list of variants for Invoke.
    const QVariantList args{QVariant::fromValue(QDBusVariant(QVariant(12))),
                            QVariant::fromValue(QDBusVariant(QVariant(QStringLiteral("second")))),
                            QVariant::fromValue(QDBusVariant(QVariant(false))),
                            QVariant::fromValue(QDBusVariant(QVariant(false)))};
    reply = CallObject(strPath, QStringLiteral("Invoke"),
                       {QVariant(int(DISPID_REGISTERCLIENTAPP)), QVariant(args)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Invoke boxes its result in a D-Bus variant, so the value is unwrapped once more than in the
    // call by name.
    EXPECT_EQ(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant(), QVariant(true));
    ASSERT_EQ(m_host.m_clients.size(), 2u);
    EXPECT_EQ(m_host.m_clients[1].strName, "second");

    reply = CallObject(strPath, QStringLiteral("Invoke"),
                       {QVariant(int(DISPID_LOCK)), QVariant(QVariantList())});
    EXPECT_EQ(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant(), QVariant(true));

    reply = CallObject(strPath, QStringLiteral("Invoke"), {QVariant(42), QVariant(QVariantList())});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("QX7REngine.Error.MemberNotFound"));

    // The whole log in call order. "Initialize" stands in it once although two clients registered,
    // so the second registration found the engine ready.
    EXPECT_EQ(m_host.m_log,
              (std::vector<std::string>{"flags", "Initialize", "SetAutoAdjustVolume 1 -20 -6",
                                        "send 40025"}));
}

TEST_F(AutomationBus, ReleaseAndDisappearanceOfTheCreatorAreFinalReleasesAndTheLastEndsTheEngine)
{
    // No client registers in this test, so the state of a running engine is set by hand.
    m_host.m_bInitialized = m_host.m_bHasFrame = true;
    const QString strFirst = CreateInstance();
    QString strSecond;
    {
        // The connection closes only when its last handle is gone.
        QDBusConnection other =
            QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("other"));
        // Created over the other connection, so this object's life hangs on that connection and
        // not on m_clientBus.
        strSecond = CreateInstance(&other);
    }
    ASSERT_NE(strFirst, strSecond);
    ASSERT_EQ(m_pFactory->GetObjectCount(), 2);

    // The other client's object keeps the engine running.
    QDBusMessage reply = CallObject(strFirst, QStringLiteral("Release"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(m_host.m_log.empty());
    // The record holds the number of objects left after each release: with two objects, the first
    // release notes 1 and the disappearance below notes 0.
    EXPECT_EQ(m_host.m_released, (std::vector<int>{1}));
    reply = CallObject(strFirst, QStringLiteral("Lock"));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage); // the object is gone
    EXPECT_EQ(m_host.m_log.size(), 0u);

    // The block above dropped the local handle, so giving up the name here really closes the
    // connection. The factory hears of it from the bus a little later, hence the wait.
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    ASSERT_TRUE(WaitUntil([&] { return m_host.m_released.size() == 2; }));
    EXPECT_EQ(m_host.m_released[1], 0);
    EXPECT_EQ(m_host.m_log, (std::vector<std::string>{"send 40004"}));
    EXPECT_EQ(m_pFactory->GetObjectCount(), 0);
}

TEST_F(AutomationBus, RegistrationDuringAnInitialisationIsAnsweredWhenItEnds)
{
    const QString strPath = CreateInstance();
    m_host.m_bInitializing = true;
    // Sends without waiting. The fixture's Call would block until the reply, but the reply is held
    // back until FinishInitializing, which this same thread calls further down.
    auto call = [&](const QString& strMethod, const QVariantList& args)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), strPath,
                                           QString::fromLatin1(kObjectInterface), strMethod);
        message.setArguments(args);
        return m_clientBus.asyncCall(message, 20000);
    };
    QDBusPendingCall byName =
        call(QStringLiteral("RegisterClientApp"),
             {QVariant(3), QVariant(QStringLiteral("n")), QVariant(false), QVariant(false)});
    QDBusPendingCall byId = call(QStringLiteral("Invoke"),
                                 {QVariant(int(DISPID_INITENGINE)),
                                  QVariant(QVariantList{QVariant::fromValue(QDBusVariant(false)),
                                                        QVariant::fromValue(QDBusVariant(false)),
                                                        QVariant::fromValue(QDBusVariant(true))})});
    // Both calls, by name and through Invoke, must be parked in the host before the initialisation
    // ends; otherwise the test would not cover a waiting caller.
    ASSERT_TRUE(WaitUntil([&] { return m_host.m_waiting.size() == 2; }));
    EXPECT_FALSE(byName.isFinished());
    m_host.FinishInitializing(true);
    // The answers still have to cross the bus after the host lets the callers go.
    ASSERT_TRUE(WaitUntil([&] { return byName.isFinished() && byId.isFinished(); }));
    EXPECT_EQ(byName.reply().arguments().value(0), QVariant(true));
    EXPECT_EQ(qvariant_cast<QDBusVariant>(byId.reply().arguments().value(0)).variant(),
              QVariant(true));
    EXPECT_TRUE(m_host.m_log.empty()); // no second initialisation
}

TEST_F(AutomationBus, SecondOwnerOfTheServiceNameIsRefused)
{
    QDBusConnection second =
        QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("second"));
    QString strError;
    // SetUp already claimed the name for m_engineBus, so this claim must fail and also give a
    // reason.
    EXPECT_FALSE(CEngineClassFactory::RegisterServiceName(second, strError));
    EXPECT_FALSE(strError.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST_F(AutomationBus, CodeMessageReachesTheRegisteringConnectionsWindowObject)
{
    // The window lives on its own thread, as a client process would answer on its own.
    QThread thread;
    thread.start();
    CWindowReceiver receiver;
    receiver.moveToThread(&thread);
    // The last part of the path is the window number, 77, matching hWnd in the record below. The
    // interface name comes from the receiver's class info.
    ASSERT_TRUE(m_clientBus.registerObject(QStringLiteral("/QX7R/Window/77"), &receiver,
                                           QDBusConnection::ExportAllSlots));

    CDBusClientDelivery delivery(m_engineBus);
    const std::vector<std::uint8_t> data{'H', 'E', 'L', 'L', 'O', 0};
    SClientRecord record{77, "ZPR", m_clientBus.baseService().toStdString()};
    EXPECT_TRUE(delivery.CopyData(record, 123, 0, data));
    // Read without any waiting: a true result has to mean that the window's slot has already run.
    const auto calls = receiver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hSender, 123u);
    EXPECT_EQ(calls[0].dwData, 0u);
    // The length is given because the text ends in a zero byte that counts as data: five letters
    // and the zero make 6. Without it the array would stop before the zero.
    EXPECT_EQ(calls[0].data, QByteArray("HELLO\0", 6));

    // No such window, no such connection, no connection at all: the record is skipped.
    record.hWnd = 78;
    EXPECT_FALSE(delivery.CopyData(record, 123, 0, data));
    record.hWnd = 77;
    record.strPeer = ":1.9999";
    EXPECT_FALSE(delivery.CopyData(record, 123, 0, data));
    record.strPeer.clear();
    EXPECT_FALSE(delivery.CopyData(record, 123, 0, data));
    // Still the one call from the first delivery, so none of the three failed ones reached window
    // 77.
    EXPECT_EQ(receiver.Calls().size(), 1u);

    m_clientBus.unregisterObject(QStringLiteral("/QX7R/Window/77"));
    // The thread must have finished before the locals are destroyed: Qt aborts when a running
    // QThread is destroyed, and the receiver belongs to that thread.
    thread.quit();
    thread.wait();
}

} // namespace

#include "AutomationBusTest.moc"
