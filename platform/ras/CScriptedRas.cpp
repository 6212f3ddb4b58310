/*
 * Plays back a dial-up session from data set beforehand. RasDial hands out a handle and keeps the
 * callback but reports nothing itself; each DeliverNext then pops one step of m_script and passes
 * it to that callback. An error-free RASCS_Authenticated step marks the connection as up, which
 * the enumeration and status calls then show. RasHangUp forgets the connection and, if it is the
 * one dialling, stops delivery.
 */
#include "CScriptedRas.h"

namespace zephra::platform
{

unsigned CScriptedRas::RasEnumEntries(std::size_t nRoom, std::vector<std::string>& entries,
                                      std::size_t& nCount)
{
    ++m_nEnumEntriesCalls;
    nCount = m_entries.size();
    entries.clear();
    // nCount is already set, so a caller can size its room and retry: 3 entries with room for 2
    // give an empty list and a count of 3.
    if (m_entries.size() > nRoom)
        return RAS_ERROR_BUFFER_TOO_SMALL;
    entries = m_entries;
    return RAS_SUCCESS;
}

unsigned CScriptedRas::RasEnumConnections(std::size_t nRoom, std::vector<SRasConn>& connections,
                                          std::size_t& nCount)
{
    std::vector<SRasConn> all = m_foreign;
    for (const auto& [hConn, own] : m_own)
        if (own.second)
            all.push_back({hConn, own.first, "gsm"});
    nCount = all.size();
    connections.clear();
    if (all.size() > nRoom)
        return RAS_ERROR_BUFFER_TOO_SMALL;
    connections = all;
    return RAS_SUCCESS;
}

unsigned CScriptedRas::RasGetErrorString(unsigned nError, std::string& strText,
                                         std::size_t nMaxBytes)
{
    const auto it = m_errorTexts.find(nError);
    if (it == m_errorTexts.end())
        return RAS_ERROR_INVALID_HANDLE;
    strText = it->second.substr(0, nMaxBytes);
    return RAS_SUCCESS;
}

unsigned CScriptedRas::RasDial(const SRasDialParams& params, RasDialFunc fnNotify, HRASCONN& hConn)
{
    // Recorded before the result is checked, so refused dials count too.
    m_dials.push_back(params);
    if (m_nDialResult != RAS_SUCCESS)
    {
        hConn = 0;
        return m_nDialResult;
    }
    hConn = m_hNext++;
    m_hDialling = hConn;
    m_fnNotify = std::move(fnNotify);
    m_own[hConn] = {params.strEntryName, false};
    return RAS_SUCCESS;
}

bool CScriptedRas::DeliverNext()
{
    if (m_hDialling == 0 || m_script.empty())
        return false;
    const SStep step = m_script.front();
    m_script.pop_front();
    // Marked before the callback runs, so a status query made inside it already sees
    // RASCS_Connected.
    if (step.nState == RASCS_Authenticated && step.nError == 0)
        m_own[m_hDialling].second = true;
    // The callback may hang up (and so end the dial) before it returns.
    RasDialFunc fnNotify = m_fnNotify;
    fnNotify(step.nState, step.nError);
    return true;
}

unsigned CScriptedRas::RasHangUp(HRASCONN hConn)
{
    m_hangUps.push_back(hConn);
    if (m_own.erase(hConn) == 0)
        return RAS_ERROR_INVALID_HANDLE;
    if (hConn == m_hDialling)
    {
        // Steps left in m_script are not dropped; the next dial would receive them.
        m_hDialling = 0;
        m_fnNotify = nullptr;
    }
    return RAS_SUCCESS;
}

unsigned CScriptedRas::RasGetConnectStatus(HRASCONN hConn, SRasConnStatus& status)
{
    const auto it = m_own.find(hConn);
    if (it == m_own.end())
        return RAS_ERROR_INVALID_HANDLE;
    status.rasconnstate = it->second.second ? RASCS_Connected : RASCS_ConnectDevice;
    status.dwError = 0;
    return RAS_SUCCESS;
}

bool CScriptedRas::IsUp(HRASCONN hConn) const
{
    const auto it = m_own.find(hConn);
    return it != m_own.end() && it->second.second;
}

} // namespace zephra::platform
