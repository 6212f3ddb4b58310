#pragma once

#include "ras/Ras.h"

#include <memory>
#include <string>
#include <vector>

class IClock;

// The client's view of the system's dial-up service: whether it is available, the names of the
// phone-book entries and whether any dial-up connection is up. Without a service (null) nothing
// is available and no dialling is ever offered. User-interface thread only.
class CRasApi
{
public:
    explicit CRasApi(std::unique_ptr<zephra::platform::IRasApi> pApi);
    CRasApi(const CRasApi&) = delete;
    CRasApi& operator=(const CRasApi&) = delete;

    bool IsAvailable() const { return m_pApi != nullptr; }
    // False when not available; otherwise refills the entry names in the service's order.
    bool EnumEntries();
    // Any dial-up connection, of this program or another.
    bool HasActiveConnection();

    const std::vector<std::string>& Entries() const { return m_entries; }
    // The service itself; only when available.
    zephra::platform::IRasApi& Api() { return *m_pApi; }

private:
    static constexpr std::size_t kEntryRoom = 10;

    std::unique_ptr<zephra::platform::IRasApi> m_pApi;
    std::vector<std::string> m_entries;
};

// The hang-up offer at the program's end: when the client dialled a connection (hRasConn) and
// a dial-up connection is up, the question (Yes/No); Yes hangs up that connection only and
// waits 3500 ms through the clock.
void OfferHangUpAtExit(CRasApi& ras, zephra::platform::HRASCONN& hRasConn,
                       const std::string& strQuestion, IClock& clock);
