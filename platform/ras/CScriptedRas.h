#pragma once

#include "Ras.h"

#include <deque>
#include <map>
#include <utility>

namespace zephra::platform
{

// A scripted dial-up service for tests: entries and foreign connections as set, a dial whose
// notifications the test delivers one by one (DeliverNext), and a record of every hang-up.
class CScriptedRas : public IRasApi
{
public:
    struct SStep
    {
        int nState;
        unsigned nError;
    };

    std::vector<std::string> m_entries;
    // Connections of other programs, reported by RasEnumConnections.
    std::vector<SRasConn> m_foreign;
    // What the next dial answers at once (non-zero: it fails before it starts).
    unsigned m_nDialResult = RAS_SUCCESS;
    // The notifications of the next dial, in order.
    std::deque<SStep> m_script;
    std::map<unsigned, std::string> m_errorTexts;

    // What the dials and hang-ups were.
    std::vector<SRasDialParams> m_dials;
    std::vector<HRASCONN> m_hangUps;
    int m_nEnumEntriesCalls = 0;

    unsigned RasEnumEntries(std::size_t nRoom, std::vector<std::string>& entries,
                            std::size_t& nCount) override;
    unsigned RasEnumConnections(std::size_t nRoom, std::vector<SRasConn>& connections,
                                std::size_t& nCount) override;
    unsigned RasGetErrorString(unsigned nError, std::string& strText,
                               std::size_t nMaxBytes = 512) override;
    unsigned RasDial(const SRasDialParams& params, RasDialFunc fnNotify, HRASCONN& hConn) override;
    unsigned RasHangUp(HRASCONN hConn) override;
    unsigned RasGetConnectStatus(HRASCONN hConn, SRasConnStatus& status) override;
    unsigned RasCreatePhonebookEntry() override { return RAS_SUCCESS; }

    // Delivers the next scripted notification of the dial in progress; false when none is left
    // or no dial is in progress.
    bool DeliverNext();
    // Whether a connection made by RasDial is up (authenticated and not hung up).
    bool IsUp(HRASCONN hConn) const;

private:
    HRASCONN m_hNext = 100;
    HRASCONN m_hDialling = 0;
    RasDialFunc m_fnNotify;
    std::map<HRASCONN, std::pair<std::string, bool>> m_own; // handle -> entry, up
};

} // namespace zephra::platform
