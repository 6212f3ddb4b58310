#include "CDBusClientDelivery.h"

#include "AutomationNames.h"

#include <QByteArray>
#include <QDBusMessage>

using namespace zephra::engine;

bool CDBusClientDelivery::CopyData(const SClientRecord& target, std::uint32_t hSenderWindow,
                                   std::uint32_t dwData, const std::vector<std::uint8_t>& data)
{
    if (target.strPeer.empty() || !m_connection.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromStdString(target.strPeer),
        QString::fromLatin1(kWindowPathPrefix) + QString::number(target.hWnd),
        QString::fromLatin1(kWindowInterface), QStringLiteral("CopyData"));
    call << static_cast<uint>(hSenderWindow) << static_cast<uint>(dwData)
         << QByteArray(reinterpret_cast<const char*>(data.data()),
                       static_cast<qsizetype>(data.size()));
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, m_nTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
