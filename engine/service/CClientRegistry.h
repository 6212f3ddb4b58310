#pragma once

#include "IClientDelivery.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The engine's list of client windows and the delivery of code texts to them.
//
// Delivery never waits: each code is queued for every record in registration order, and each
// record has at most one message in flight, so a window gets its codes in the order decoded
// while a slow window holds up nobody else. A message that fails (no answer in time, window
// gone) skips that code for that window; a record that fails kMaxFailures times in a row is
// removed. A record is removed too when its connection leaves the bus (RemovePeer).
class CClientRegistry
{
public:
    // Consecutive failed messages after which a record is dropped.
    static constexpr int kMaxFailures = 3;
    // Codes waiting for one window; further codes skip it until it catches up.
    static constexpr std::size_t kMaxPendingCodes = 32;
    // Bytes of a registration's name that are kept.
    static constexpr std::size_t kMaxNameLength = 255;
    // Windows that one connection may register; its earliest are kept.
    static constexpr int kMaxWindowsPerPeer = 16;

    // pDelivery is not owned and may be null (codes are then dropped).
    explicit CClientRegistry(IClientDelivery* pDelivery = nullptr);
    ~CClientRegistry();
    CClientRegistry(const CClientRegistry&) = delete;
    CClientRegistry& operator=(const CClientRegistry&) = delete;

    // The handle sent as the sender of every code message (the engine frame's window).
    void SetSenderWindow(std::uint32_t hWnd) { m_hSenderWindow = hWnd; }

    // A new record at the end; the same window from the same connection (strPeer not empty)
    // replaces its earlier record in place. The name is cut to kMaxNameLength bytes. False (and
    // nothing added) for a new window of a connection that has kMaxWindowsPerPeer already.
    bool AddClient(std::uint32_t hWnd, const std::string& strName,
                   const std::string& strPeer = std::string());
    // Removes every record of the connection; returns how many.
    int RemovePeer(const std::string& strPeer);
    int GetClientCount() const { return static_cast<int>(m_clients.size()); }
    // 0 when nIndex is not a valid record.
    std::uint32_t GetClientWindow(int nIndex) const;
    const SClientRecord* GetClient(int nIndex) const;
    // Codes queued or in flight, over all records.
    std::size_t GetPendingCount() const;

    // Queues the text up to its first 0 byte, followed by one 0 byte, for every record in
    // registration order. Returns the number of records it was queued for.
    int SendCodeToClients(const std::string& strText);

private:
    using Data = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct SEntry
    {
        SClientRecord record;
        std::uint64_t nId = 0;
        std::deque<Data> pending; // the front is in flight when bInFlight
        bool bInFlight = false;
        int nFailures = 0;
    };

    SEntry* Find(std::uint64_t nId);
    void StartNext(std::uint64_t nId);
    void OnDone(std::uint64_t nId, bool bDelivered);

    IClientDelivery* m_pDelivery;
    std::uint32_t m_hSenderWindow = 0;
    std::uint64_t m_nNextId = 1;
    std::vector<SEntry> m_clients;
    // Completions that arrive after the registry is gone find this empty.
    std::shared_ptr<CClientRegistry*> m_pSelf;
};
