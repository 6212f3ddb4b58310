#pragma once

#include "IClientDelivery.h"

#include <cstdint>
#include <string>
#include <vector>

// The engine's list of client windows and the delivery of a code text to all of them.
// Records are appended and never removed; the same window may be registered more than once and
// then receives every code once per registration.
class CClientRegistry
{
public:
    // pDelivery is not owned and may be null (codes are then dropped).
    explicit CClientRegistry(IClientDelivery* pDelivery = nullptr) : m_pDelivery(pDelivery) {}

    // The handle sent as the sender of every code message (the engine frame's window).
    void SetSenderWindow(std::uint32_t hWnd) { m_hSenderWindow = hWnd; }

    void AddClient(std::uint32_t hWnd, const std::string& strName,
                   const std::string& strPeer = std::string());
    int GetClientCount() const { return static_cast<int>(m_clients.size()); }
    // 0 when nIndex is not a valid record.
    std::uint32_t GetClientWindow(int nIndex) const;
    const SClientRecord* GetClient(int nIndex) const;

    // Sends the text up to its first 0 byte, followed by one 0 byte, to every record in
    // registration order; a window that cannot be reached is skipped. Returns the number of
    // records that took the message.
    int SendCodeToClients(const std::string& strText);

private:
    IClientDelivery* m_pDelivery;
    std::uint32_t m_hSenderWindow = 0;
    std::vector<SClientRecord> m_clients;
};
