/*
 * Files a handled code in the session's list and, when a user is loaded, in that user's history,
 * which is saved at once; the session list itself stays in memory.
 */
#include "CRecentList.h"

#include "CClock.h"
#include "CUserHistory.h"
#include "IHistoryHost.h"

CRecentList::CRecentList(IHistoryHost& host, IClock& clock) : m_host(host), m_clock(clock) {}

CHistoryItem* CRecentList::AddItem(const std::string& strKey, const std::string& strTitle,
                                   const std::string& strTarget, const std::string& strExtra,
                                   std::int32_t nKind, bool bOpen)
{
    // One clock reading serves both lists, so a code new to both gets the same time in each.
    const std::int64_t nNow = m_clock.Now();
    CHistoryItem* pItem = AddOrUpdate(m_items, strKey, strTitle, strTarget, strExtra, nKind, nNow);
    if (CUserHistory* pUser = m_host.GetCurrentUser())
    {
        AddOrUpdate(pUser->m_items, strKey, strTitle, strTarget, strExtra, nKind, nNow);
        pUser->SaveHistory();
    }
    ResetScroll();
    // Opening comes last, so both lists hold the code before Open can show a dialog.
    if (bOpen)
        pItem->Open(m_host);
    return pItem;
}

void CRecentList::ResolveAfterReload(const CUrlTable& table)
{
    const std::int32_t nGender = m_host.GetGender();
    ResolvePending(m_items, table, nGender);
    if (CUserHistory* pUser = m_host.GetCurrentUser())
    {
        ResolvePending(pUser->m_items, table, nGender);
        pUser->SaveHistory();
    }
}

void CRecentList::ResetScroll()
{
    m_nScrollPos = 0;
    m_nScrollRange = static_cast<int>(m_items.size());
}
