/*
 * Reaches automation servers over D-Bus: a programmatic name is checked and looked up on the bus,
 * then its class factory is asked for a new object, which the caller owns through a proxy. The
 * proxy turns each Invoke into one blocking bus call, converting arguments and result between
 * SAutoVariant and QVariant, and its destructor sends Release. A failed step of the creation ends
 * in null. The waits keep the event loop turning, so other handlers of the caller can run before a
 * call returns.
 */
#include "CSessionBusAutomation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

#include <algorithm>

namespace zephra::platform
{

namespace
{
// Connecting again under this name returns the connection already open, so repeated creations on a
// private bus share one, and the destructor can close it by name.
const QString kConnectionName = QStringLiteral("zephra-automation");

// Two or more elements of letters, digits and "_", none starting with a digit.
bool IsValidBusName(const std::string& strName)
{
    if (strName.empty() || strName.size() > 255)
        return false;
    size_t nElements = 0;
    size_t nStart = 0;
    // The bound includes the size itself so that an empty last element is seen: for "a." the
    // second round starts at 2, finds nEnd equal to nStart and refuses the name. "Vendor" passes
    // the loop but counts one element and fails at the end.
    while (nStart <= strName.size())
    {
        size_t nEnd = strName.find('.', nStart);
        if (nEnd == std::string::npos)
            nEnd = strName.size();
        if (nEnd == nStart || (strName[nStart] >= '0' && strName[nStart] <= '9'))
            return false;
        for (size_t i = nStart; i < nEnd; ++i)
        {
            const char c = strName[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_'))
                return false;
        }
        ++nElements;
        nStart = nEnd + 1;
    }
    return nElements >= 2;
}

// An empty value and a null string both travel as an empty string, so the server cannot tell them
// from a VT_BSTR without text.
QVariant ToDBus(const SAutoVariant& value)
{
    switch (value.nType)
    {
    case SAutoVariant::VT_I4:
        return QVariant::fromValue(QDBusVariant(value.nValue));
    case SAutoVariant::VT_BSTR:
        return QVariant::fromValue(QDBusVariant(QString::fromUtf8(value.strValue)));
    case SAutoVariant::VT_BOOL:
        return QVariant::fromValue(QDBusVariant(value.nValue != 0));
    default:
        return QVariant::fromValue(QDBusVariant(QString()));
    }
}

// Numbers are taken only from types whose whole range fits an int, such as 65535 from a UShort;
// unsigned 32-bit and 64-bit integers, doubles and containers come back as VT_EMPTY.
SAutoVariant FromDBus(const QVariant& reply)
{
    const QVariant value =
        reply.canConvert<QDBusVariant>() ? reply.value<QDBusVariant>().variant() : reply;
    switch (value.typeId())
    {
    case QMetaType::Bool:
        return SAutoVariant::Bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return SAutoVariant::Int(value.toInt());
    case QMetaType::QString:
        return SAutoVariant::String(value.toString().toStdString());
    default:
        return SAutoVariant();
    }
}

// Release is bounded even where calls are not: a hung server must not hold the caller's end.
constexpr int kReleaseTimeoutMs = 10000;
// So is the creation: a server that the bus starts and that never takes its name must not hold
// the caller for ever (the bus gives up on it later still).
constexpr int kCreateTimeoutMs = 60000;

class CBusObject : public IAutomationObject
{
public:
    CBusObject(QDBusConnection connection, QString strService, QString strPath,
               QString strInterface, int nTimeoutMs)
        : m_connection(std::move(connection)), m_strService(std::move(strService)),
          m_strPath(std::move(strPath)), m_strInterface(std::move(strInterface)),
          m_nTimeoutMs(nTimeoutMs)
    {
    }

    // Waits for the answer but ignores it: with a call timeout of 30000 the wait ends after 10000
    // ms, with 5000 after 5000.
    ~CBusObject() override
    {
        m_connection.call(QDBusMessage::createMethodCall(m_strService, m_strPath, m_strInterface,
                                                         QStringLiteral("Release")),
                          QDBus::BlockWithGui, std::min(m_nTimeoutMs, kReleaseTimeoutMs));
    }

    bool Invoke(int nDispId, const std::vector<SAutoVariant>& args, SAutoVariant* pResult) override
    {
        QVariantList list;
        for (const SAutoVariant& arg : args)
            list.append(ToDBus(arg));
        QDBusMessage call = QDBusMessage::createMethodCall(m_strService, m_strPath, m_strInterface,
                                                           QStringLiteral("Invoke"));
        call << nDispId << QVariant::fromValue(list);
        const QDBusMessage reply = m_connection.call(call, QDBus::BlockWithGui, m_nTimeoutMs);
        // An error, a timeout and a reply without arguments all give VT_EMPTY, so no old value
        // stays in pResult; the return value alone tells a method without a result (true) from a
        // failed call (false).
        if (pResult)
            *pResult = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                           ? FromDBus(reply.arguments().at(0))
                           : SAutoVariant();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    std::string PeerName() const override
    {
        // Unique names start with a colon; if CreateObject had to fall back to the well-known
        // name, the peer counts as unknown.
        return m_strService.startsWith(QLatin1Char(':')) ? m_strService.toStdString()
                                                         : std::string();
    }

private:
    QDBusConnection m_connection;
    QString m_strService;
    QString m_strPath;
    QString m_strInterface;
    int m_nTimeoutMs;
};
} // namespace

CSessionBusAutomation::CSessionBusAutomation(std::string strBusAddress, int nTimeoutMs)
    : m_strBusAddress(std::move(strBusAddress)), m_nTimeoutMs(nTimeoutMs)
{
}

CSessionBusAutomation::~CSessionBusAutomation()
{
    // The session bus connection is shared by the whole process and stays open. Objects still
    // alive hold a reference to the private one, and Qt closes it when the last reference goes.
    if (!m_strBusAddress.empty())
        QDBusConnection::disconnectFromBus(kConnectionName);
}

std::unique_ptr<IAutomationObject> CSessionBusAutomation::CreateObject(const std::string& strProgId)
{
    if (!IsValidBusName(strProgId))
        return nullptr;
    QDBusConnection connection =
        m_strBusAddress.empty() ? QDBusConnection::sessionBus()
                                : QDBusConnection::connectToBus(
                                      QString::fromStdString(m_strBusAddress), kConnectionName);
    if (!connection.isConnected() || !connection.interface())
        return nullptr;

    const QString strService = QString::fromStdString(strProgId);
    const QDBusReply<bool> registered = connection.interface()->isServiceRegistered(strService);
    if (!registered.isValid() || !registered.value())
    {
        // A name without an owner can still be served if the bus knows how to start it; the
        // CreateInstance call below then makes the bus do so.
        const QDBusReply<QStringList> activatable =
            connection.interface()->call(QStringLiteral("ListActivatableNames"));
        if (!activatable.isValid() || !activatable.value().contains(strService))
            return nullptr;
    }

    // For "Vendor.Tools.Object" the path is "/Vendor/Tools/Object", while the factory interface
    // takes the first element alone: "Vendor.ClassFactory".
    QString strFactoryPath = QStringLiteral("/") + strService;
    strFactoryPath.replace(QLatin1Char('.'), QLatin1Char('/'));
    const QString strVendor = strService.section(QLatin1Char('.'), 0, 0);
    const QDBusMessage reply =
        connection.call(QDBusMessage::createMethodCall(strService, strFactoryPath,
                                                       strVendor + QStringLiteral(".ClassFactory"),
                                                       QStringLiteral("CreateInstance")),
                        QDBus::BlockWithGui, std::min(m_nTimeoutMs, kCreateTimeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    // A first argument that is not an object path gives an empty path here and is refused by the
    // next check.
    const QString strPath = reply.arguments().at(0).value<QDBusObjectPath>().path();
    if (strPath.isEmpty())
        return nullptr;
    // The object lives in the connection that answered; the name may change hands later.
    const QString strPeer = reply.service().isEmpty() ? strService : reply.service();
    return std::make_unique<CBusObject>(connection, strPeer, strPath, strService, m_nTimeoutMs);
}

} // namespace zephra::platform
