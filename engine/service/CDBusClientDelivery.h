#pragma once

#include "IClientDelivery.h"

#include <QDBusConnection>

// The code message on the session bus: CopyData(u senderWindow, u dwData, ay data) on the
// object /QX7R/Window/<handle>, interface QX7R.Window, of the connection that registered the
// window. Synchronous; a client that does not answer within the time limit counts as gone.
class CDBusClientDelivery : public IClientDelivery, public IClientWindowControl
{
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit CDBusClientDelivery(const QDBusConnection& connection,
                                 int nTimeoutMs = kDefaultTimeoutMs)
        : m_connection(connection), m_nTimeoutMs(nTimeoutMs)
    {
    }

    bool CopyData(const SClientRecord& target, std::uint32_t hSenderWindow, std::uint32_t dwData,
                  const std::vector<std::uint8_t>& data) override;
    // Show(i showCmd) and SetForeground() on the window object.
    bool ShowWindow(const SClientRecord& target, int nShowCmd) override;
    bool SetForegroundWindow(const SClientRecord& target) override;

private:
    QDBusConnection m_connection;
    int m_nTimeoutMs;
};
