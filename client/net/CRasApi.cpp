/*
 * Wraps the optional dial-up service: a null service makes the queries answer false, and callers
 * must check IsAvailable() before using Api(). OfferHangUpAtExit() combines the client's own
 * handle with the system-wide connection check.
 */
#include "CRasApi.h"

#include "CClock.h"

#include "messages/MessageService.h"

using namespace zephra::platform;

CRasApi::CRasApi(std::unique_ptr<IRasApi> pApi) : m_pApi(std::move(pApi))
{
    m_entries.reserve(kEntryRoom);
}

bool CRasApi::EnumEntries()
{
    if (!m_pApi)
        return false;
    m_entries.clear();
    std::vector<std::string> names;
    std::size_t nCount = 0;
    unsigned nResult = m_pApi->RasEnumEntries(kEntryRoom, names, nCount);
    // The first call's count sizes the second: with 14 entries, room for 10 is too small and the
    // retry asks for 14. If that fails too, the list stays empty but the result is still true.
    if (nResult == RAS_ERROR_BUFFER_TOO_SMALL)
        nResult = m_pApi->RasEnumEntries(nCount, names, nCount);
    if (nResult == RAS_SUCCESS)
        m_entries = std::move(names);
    return true;
}

bool CRasApi::HasActiveConnection()
{
    if (!m_pApi)
        return false;
    std::vector<SRasConn> connections;
    std::size_t nCount = 0;
    // Only the count matters, so room for one connection is enough and the result code is not
    // needed.
    m_pApi->RasEnumConnections(1, connections, nCount);
    return nCount != 0;
}

void OfferHangUpAtExit(CRasApi& ras, HRASCONN& hRasConn, const std::string& strQuestion,
                       IClock& clock)
{
    if (hRasConn == 0 || !ras.HasActiveConnection())
        return;
    if (AfxMessageBox(strQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ras.Api().RasHangUp(hRasConn);
    // With the handle cleared, a second call returns without asking again.
    hRasConn = 0;
    clock.Sleep(3500);
}
