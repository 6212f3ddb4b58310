#pragma once

#include "IClientDelivery.h"

#include <QDBusConnection>
#include <QObject>

// The code message on the session bus: CopyData(u senderWindow, u dwData, ay data) on the
// object /QX7R/Window/<handle>, interface QX7R.Window, of the connection that registered the
// window. A client that does not answer within the time limit counts as not reached. The
// asynchronous form answers from the event loop; a delivery destroyed first reports nothing.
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
    void CopyDataAsync(const SClientRecord& target, std::uint32_t hSenderWindow,
                       std::uint32_t dwData, const std::vector<std::uint8_t>& data,
                       FnDone fnDone) override;
    // Show(i showCmd) and SetForeground() on the window object.
    bool ShowWindow(const SClientRecord& target, int nShowCmd) override;
    bool SetForegroundWindow(const SClientRecord& target) override;

private:
    QDBusConnection m_connection;
    int m_nTimeoutMs;
    // The parent of the calls in flight.
    QObject m_context;
};
