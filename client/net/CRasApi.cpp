#include "CRasApi.h"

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
    m_pApi->RasEnumConnections(1, connections, nCount);
    return nCount != 0;
}
