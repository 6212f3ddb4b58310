/*
 * Checks the automation broker over a real but private session bus, with a fake browser service at
 * the other end. CreateObject asks the service's class factory for an object, Invoke goes to the
 * path that came back, and destroying the object sends Release to that path. The fake writes down
 * each of these, and the tests compare its records with what was asked for. The service has to be
 * registered on the bus before a broker looks for it, which SetUp sees to.
 */
#include "CPrivateSessionBus.h"
#include "TestApplication.h"

#include "automation/CSessionBusAutomation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

using namespace zephra::platform;

namespace
{

// A browser's automation service: a class factory that makes numbered objects, each
// recording what is invoked on it and its release.
class CFakeBrowserService : public QDBusVirtualObject
{
public:
    // One Invoke as it arrived, with the arguments already unwrapped to plain values.
    struct SInvoke
    {
        QString strPath;
        int nDispId;
        QVariantList args;
    };

    // No description is offered; the calls are told apart by interface and member name alone.
    QString introspect(const QString&) const override { return {}; }

    // Answers for the whole tree of paths, factory and objects alike. Returning true means that a
    // reply has been sent here; on false QtDBus answers the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("CreateInstance") &&
            message.interface() == QLatin1String("Zephra.ClassFactory"))
        {
            // Counts before use, so the first object is /Zephra/TestBrowser/1.
            const QString strPath = QStringLiteral("/Zephra/TestBrowser/%1").arg(++m_nObjects);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(strPath))));
            return true;
        }
        if (message.interface() != QLatin1String("Zephra.TestBrowser"))
            return false;
        if (message.member() == QLatin1String("Invoke"))
        {
            QVariantList args;
            // Argument 0 is the dispatch number and argument 1 a list whose elements each come
            // wrapped in a QDBusVariant. Unwrapping them lets a test compare with ordinary strings
            // and numbers.
            for (const QVariant& value : qdbus_cast<QVariantList>(message.arguments().value(1)))
                args.append(qvariant_cast<QDBusVariant>(value).variant());
            m_invokes.push_back({message.path(), message.arguments().value(0).toInt(), args});
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
            return true;
        }
        if (message.member() == QLatin1String("Release"))
        {
            m_released.append(message.path());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    int m_nObjects = 0;
    std::vector<SInvoke> m_invokes;
    QStringList m_released;
};

// Gives each test its own bus and its own fake, so object numbers start at 1 and no service of the
// user's session can answer.
class AutomationBus : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication("test_platform_automation"); }

    void SetUp() override
    {
        QString strError;
        ASSERT_TRUE(m_bus.Start(strError)) << strError.toStdString();
        // A connection of its own, under its own name, so the service is a separate client of the
        // bus from the broker.
        m_service = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("browser"));
        ASSERT_TRUE(m_service.isConnected());
        ASSERT_TRUE(m_service.registerVirtualObject(QStringLiteral("/Zephra/TestBrowser"), &m_fake,
                                                    QDBusConnection::SubPath));
        // The name is taken after the object is in place, so whoever finds the name also finds
        // something that answers.
        ASSERT_TRUE(m_service.registerService(QStringLiteral("Zephra.TestBrowser")));
    }

    void TearDown() override
    {
        m_service.unregisterObject(QStringLiteral("/Zephra/TestBrowser"),
                                   QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("browser"));
    }

    CPrivateSessionBus m_bus;
    // QDBusConnection has no default constructor, so the member starts unconnected and SetUp
    // assigns the real connection.
    QDBusConnection m_service{QString()};
    CFakeBrowserService m_fake;
};

} // namespace

TEST_F(AutomationBus, AbsentOrMalformedNamesCreateNothing)
{
    CSessionBusAutomation broker(m_bus.Address().toStdString());
    // The first two are well formed but nobody owns them. The others break the form: no dot, an
    // empty element, a leading digit, a slash, a trailing dot, a space.
    for (const char* pszName : {"InternetExplorer.Application", "Zephra.Missing", "", "NoDots",
                                "a..b", "1a.b", "a.b/c", "Zephra.TestBrowser.", "a.b c"})
    {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(broker.CreateObject(pszName), nullptr);
    }
    // Not even the name that differs from the real service by a trailing dot reached the factory.
    EXPECT_EQ(m_fake.m_nObjects, 0);
}

TEST_F(AutomationBus, ObjectIsMadeByTheClassFactoryInvokedAndReleased)
{
    CSessionBusAutomation broker(m_bus.Address().toStdString());
    {
        // Lives in an inner block because its destructor sends the Release that is checked below.
        std::unique_ptr<IAutomationObject> pObject = broker.CreateObject("Zephra.TestBrowser");
        ASSERT_NE(pObject, nullptr);
        EXPECT_TRUE(pObject->Invoke(104, {SAutoVariant::String("http://www.zephra.example/"),
                                          SAutoVariant::Int(1), SAutoVariant::NullString(),
                                          SAutoVariant::NullString(), SAutoVariant::NullString()}));
    }
    ASSERT_EQ(m_fake.m_invokes.size(), 1u);
    EXPECT_EQ(m_fake.m_invokes[0].strPath, QStringLiteral("/Zephra/TestBrowser/1"));
    EXPECT_EQ(m_fake.m_invokes[0].nDispId, 104);
    // The null strings arrive as empty strings, and the argument order is kept.
    const QVariantList expected{QStringLiteral("http://www.zephra.example/"), 1, QString(),
                                QString(), QString()};
    EXPECT_EQ(m_fake.m_invokes[0].args, expected);
    EXPECT_EQ(m_fake.m_released, QStringList{QStringLiteral("/Zephra/TestBrowser/1")});
}

TEST(AutomationNoBus, CreationFailsWithoutABus)
{
    // A broker whose bus cannot be reached may still be made; only the creation fails, with a null
    // result.
    CSessionBusAutomation broker("unix:path=/nonexistent/zephra-bus-socket");
    EXPECT_EQ(broker.CreateObject("InternetExplorer.Application"), nullptr);
}
