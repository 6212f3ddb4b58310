/*
 * Makes a window callable over the session bus and calls such windows in other programs. Export
 * registers the object and then the bus name made from the title; calls arrive in the slots, where
 * CopyData and SendRegisteredMessage first bound the size, and end in the handlers. On the calling
 * side FindBusWindow turns a title into a connection and object path, and the BusWindow calls send
 * to that address through CallWindow, waiting for the answer or the timeout.
 */
#include "CBusWindow.h"

#include "BusLimits.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QXmlStreamReader>

namespace zephra::platform
{

namespace
{
const QString kInterface = QStringLiteral("QX7R.Window");
const QString kWindowRoot = QStringLiteral("/QX7R/Window");
} // namespace

// Works on bytes, so a character of two UTF-8 bytes becomes two underscores: "Zoë 2" gives
// "QX7R.Window.Zo___2". Different titles can share a name, as "A B" and "A-B" do.
QString BusWindowName(const std::string& strTitle)
{
    QString strName = QStringLiteral("QX7R.Window.");
    for (const char c : strTitle)
    {
        const bool bKept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        strName.append(QLatin1Char(bKept ? c : '_'));
    }
    return strName;
}

QString BusWindowPath(std::uint32_t hWindow)
{
    return kWindowRoot + QLatin1Char('/') + QString::number(hWindow);
}

CBusWindow::CBusWindow(const QDBusConnection& connection, std::uint32_t hWindow, SHandlers handlers,
                       QObject* pParent)
    : QObject(pParent), m_connection(connection), m_hWindow(hWindow),
      m_handlers(std::move(handlers))
{
}

CBusWindow::~CBusWindow()
{
    // The bus name belongs to the connection, not to this object, and would outlive the window.
    Unexport();
}

bool CBusWindow::Export(const std::string& strTitle, std::string& strError)
{
    Unexport();
    if (!m_connection.isConnected())
    {
        strError = "no session bus: " + m_connection.lastError().message().toStdString();
        return false;
    }
    const QString strPath = BusWindowPath(m_hWindow);
    if (!m_connection.registerObject(strPath, this, QDBusConnection::ExportAllSlots))
    {
        strError = "the window object " + strPath.toStdString() + " cannot be exported";
        return false;
    }
    // Set only after success: Unexport drops whatever path stands here, and a path that was
    // refused may be another object's.
    m_strPath = strPath;
    if (strTitle.empty())
        return true;

    // The name follows the object, so whoever finds the name can already find the window.
    const QString strName = BusWindowName(strTitle);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_connection.interface()->registerService(strName,
                                                  QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
    {
        strError = "the bus name " + strName.toStdString() + " is taken" +
                   (reply.isValid() ? std::string() : ": " + reply.error().message().toStdString());
        // m_strName is still empty, so this withdraws the object and leaves the name to its
        // present owner.
        Unexport();
        return false;
    }
    m_strName = strName;
    return true;
}

// Can be called repeatedly: an empty string marks what is not registered. The name goes first, so
// that it does not lead to an object already gone.
void CBusWindow::Unexport()
{
    if (!m_strName.isEmpty() && m_connection.isConnected())
        m_connection.interface()->unregisterService(m_strName);
    m_strName.clear();
    if (!m_strPath.isEmpty())
        m_connection.unregisterObject(m_strPath);
    m_strPath.clear();
}

// True means the error reply is sent and the slot must return at once; QtDBus then drops the
// slot's return value. Direct calls from within the program carry no message and pass. A call
// counted at 65536 bytes passes, one at 65537 is refused.
bool CBusWindow::RefuseOversizedCall()
{
    if (!calledFromDBus() || BusCallBytes(message()) <= kMaxBusCallBytes)
        return false;
    sendErrorReply(QString::fromLatin1(kBusLimitsExceeded),
                   QStringLiteral("calls of more than %1 bytes are refused").arg(kMaxBusCallBytes));
    return true;
}

int CBusWindow::CopyData(uint hSenderWindow, uint dwData, const QByteArray& data)
{
    if (RefuseOversizedCall())
        return 0;
    if (calledFromDBus())
    {
        QString strOwner;
        // The bus does not hand a unique name to another connection, so it is compared as it
        // stands. A well-known name can change owner and is looked up at each call.
        if (m_strCopyDataSender.startsWith(QLatin1Char(':')))
            strOwner = m_strCopyDataSender;
        else if (!m_strCopyDataSender.isEmpty())
        {
            const QDBusReply<QString> owner =
                connection().interface()->serviceOwner(m_strCopyDataSender);
            if (owner.isValid())
                strOwner = owner.value();
        }
        // The message carries the sender's unique name, hence the comparison with the owner. No
        // sender set, or a name without an owner, leaves strOwner empty and refuses the call.
        if (strOwner.isEmpty() || message().service() != strOwner)
        {
            sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("code messages are taken only from ") +
                               (m_strCopyDataSender.isEmpty() ? QStringLiteral("the engine")
                                                              : m_strCopyDataSender));
            return 0;
        }
    }
    return m_handlers.fnCopyData ? m_handlers.fnCopyData(hSenderWindow, dwData, data) : 0;
}

int CBusWindow::SendRegisteredMessage(const QString& strName, uint wParam, int lParam)
{
    if (RefuseOversizedCall())
        return 0;
    return m_handlers.fnRegisteredMessage
               ? m_handlers.fnRegisteredMessage(strName.toStdString(), wParam, lParam)
               : 0;
}

void CBusWindow::Show(int nShowCmd)
{
    if (m_handlers.fnShow)
        m_handlers.fnShow(nShowCmd);
}

void CBusWindow::SetForeground()
{
    if (m_handlers.fnSetForeground)
        m_handlers.fnSetForeground();
}

bool FindBusWindow(const QDBusConnection& connection, const std::string& strTitle,
                   SBusWindowAddress& address, int nTimeoutMs)
{
    address = SBusWindowAddress();
    if (!connection.isConnected())
        return false;
    // The unique name found here goes into the address, so later calls reach this same connection
    // even if the title's name changes hands.
    const QDBusReply<QString> owner = connection.interface()->serviceOwner(BusWindowName(strTitle));
    if (!owner.isValid() || owner.value().isEmpty())
        return false;

    // The window objects are the children of /QX7R/Window on the owner's connection.
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        owner.value(), kWindowRoot, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    const QDBusReply<QString> xml = connection.call(introspect, QDBus::Block, nTimeoutMs);
    if (!xml.isValid())
        return false;
    QXmlStreamReader reader(xml.value());
    // Counts open elements, to tell child objects from deeper ones. The root node is 1, an
    // interface 2, its methods 3; back at 1, a child node "42" is 2 and gives the path
    // "/QX7R/Window/42".
    int nDepth = 0;
    while (!reader.atEnd())
    {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
        {
            ++nDepth;
            if (nDepth == 2 && reader.name() == QLatin1String("node"))
            {
                bool bNumber = false;
                const QString strChild =
                    reader.attributes().value(QLatin1String("name")).toString();
                strChild.toUInt(&bNumber);
                if (bNumber)
                {
                    address.strService = owner.value();
                    address.strPath = kWindowRoot + QLatin1Char('/') + strChild;
                    return true;
                }
            }
        }
        else if (token == QXmlStreamReader::EndElement)
            --nDepth;
    }
    // Malformed XML ends here too, since a parse error makes atEnd() true.
    return false;
}

namespace
{
// A timeout or a lost connection also comes back as an error message, so the type alone tells
// success and *pReply is filled either way.
bool CallWindow(const QDBusConnection& connection, const SBusWindowAddress& address,
                const QString& strMember, const QVariantList& args, int nTimeoutMs,
                QDBusMessage* pReply = nullptr)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(address.strService, address.strPath, kInterface, strMember);
    call.setArguments(args);
    const QDBusMessage reply = connection.call(call, QDBus::Block, nTimeoutMs);
    if (pReply)
        *pReply = reply;
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

bool BusWindowShow(const QDBusConnection& connection, const SBusWindowAddress& address,
                   int nShowCmd, int nTimeoutMs)
{
    return CallWindow(connection, address, QStringLiteral("Show"), {nShowCmd}, nTimeoutMs);
}

bool BusWindowSetForeground(const QDBusConnection& connection, const SBusWindowAddress& address,
                            int nTimeoutMs)
{
    return CallWindow(connection, address, QStringLiteral("SetForeground"), {}, nTimeoutMs);
}

bool BusWindowSendRegisteredMessage(const QDBusConnection& connection,
                                    const SBusWindowAddress& address, const std::string& strName,
                                    std::uint32_t wParam, std::int32_t lParam, int* pnResult,
                                    int nTimeoutMs)
{
    QDBusMessage reply;
    // QtDBus chooses the slot by its argument types, so these must stay string, uint and int as in
    // CBusWindow::SendRegisteredMessage.
    const bool bAnswered = CallWindow(
        connection, address, QStringLiteral("SendRegisteredMessage"),
        {QString::fromStdString(strName), QVariant::fromValue(static_cast<uint>(wParam)), lParam},
        nTimeoutMs, &reply);
    // A 0 here can be the window's answer or a failed call; only the return value tells them
    // apart.
    if (pnResult)
        *pnResult = bAnswered && !reply.arguments().isEmpty() ? reply.arguments().at(0).toInt() : 0;
    return bAnswered;
}

} // namespace zephra::platform
