/*
 * Calls methods on a client's window object over the bus, either blocking for the reply or
 * reporting from the event loop. WindowCall addresses the message and CopyDataCall adds the
 * arguments, so both forms of CopyData send the same thing. A target without a peer name, or a
 * closed connection, counts as not reached and no call is made.
 */
#include "CDBusClientDelivery.h"

#include "AutomationNames.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

using namespace zephra::engine;

namespace
{
// The peer is the bus destination and the handle ends the path in decimal: 42 gives
// /QX7R/Window/42.
QDBusMessage WindowCall(const SClientRecord& target, const char* pszMethod)
{
    return QDBusMessage::createMethodCall(
        QString::fromStdString(target.strPeer),
        QString::fromLatin1(kWindowPathPrefix) + QString::number(target.hWnd),
        QString::fromLatin1(kWindowInterface), QLatin1String(pszMethod));
}
} // namespace

bool CDBusClientDelivery::ShowWindow(const SClientRecord& target, int nShowCmd)
{
    if (target.strPeer.empty() || !m_connection.isConnected())
        return false;
    QDBusMessage call = WindowCall(target, "Show");
    call << nShowCmd;
    // A timeout or an error reply comes back as an error message, so only a real reply counts as
    // success.
    return m_connection.call(call, QDBus::Block, m_nTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool CDBusClientDelivery::SetForegroundWindow(const SClientRecord& target)
{
    if (target.strPeer.empty() || !m_connection.isConnected())
        return false;
    return m_connection.call(WindowCall(target, "SetForeground"), QDBus::Block, m_nTimeoutMs)
               .type() == QDBusMessage::ReplyMessage;
}

namespace
{
QDBusMessage CopyDataCall(const SClientRecord& target, std::uint32_t hSenderWindow,
                          std::uint32_t dwData, const std::vector<std::uint8_t>& data)
{
    QDBusMessage call = WindowCall(target, "CopyData");
    // The casts fix the argument types as u, and QByteArray travels as ay. It copies the bytes, so
    // the caller's vector need not outlive an asynchronous call.
    call << static_cast<uint>(hSenderWindow) << static_cast<uint>(dwData)
         << QByteArray(reinterpret_cast<const char*>(data.data()),
                       static_cast<qsizetype>(data.size()));
    return call;
}
} // namespace

void CDBusClientDelivery::CopyDataAsync(const SClientRecord& target, std::uint32_t hSenderWindow,
                                        std::uint32_t dwData, const std::vector<std::uint8_t>& data,
                                        FnDone fnDone)
{
    if (target.strPeer.empty() || !m_connection.isConnected())
    {
        // Still from the event loop, as every other outcome.
        QTimer::singleShot(0, &m_context, [fnDone = std::move(fnDone)] { fnDone(false); });
        return;
    }
    // As a child of m_context the watcher is deleted with the delivery, and fnDone is then not
    // called.
    auto* pWatcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(CopyDataCall(target, hSenderWindow, dwData, data), m_nTimeoutMs),
        &m_context);
    QObject::connect(pWatcher, &QDBusPendingCallWatcher::finished, pWatcher,
                     [fnDone = std::move(fnDone)](QDBusPendingCallWatcher* pCall)
                     {
                         // The watcher is still emitting this signal, so its deletion is left to
                         // the event loop.
                         pCall->deleteLater();
                         fnDone(!pCall->isError());
                     });
}

bool CDBusClientDelivery::CopyData(const SClientRecord& target, std::uint32_t hSenderWindow,
                                   std::uint32_t dwData, const std::vector<std::uint8_t>& data)
{
    if (target.strPeer.empty() || !m_connection.isConnected())
        return false;
    // Holds up the calling thread until the reply or the time limit; the client registry uses the
    // asynchronous form instead.
    const QDBusMessage reply = m_connection.call(CopyDataCall(target, hSenderWindow, dwData, data),
                                                 QDBus::Block, m_nTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
