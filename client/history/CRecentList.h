#pragma once

#include "HistoryList.h"

#include <cstdint>
#include <string>

class CUrlTable;
class IClock;
class IHistoryHost;

// The codes handled since the client started, newest first; never stored. The main window
// owns it; its window (a later part) draws m_items from m_nScrollPos on.
class CRecentList
{
public:
    CRecentList(IHistoryHost& host, IClock& clock);
    virtual ~CRecentList() = default;

    // Files a handled code in this list and in the current user's history, saves that history,
    // and opens this list's item when bOpen is set (Follow URL mode). Returns this list's item.
    CHistoryItem* AddItem(const std::string& strKey, const std::string& strTitle,
                          const std::string& strTarget, const std::string& strExtra,
                          std::int32_t nKind, bool bOpen);

    // After a datafile reload: resolves what the table now knows in this list, then in the
    // current user's history, and saves that history.
    void ResolveAfterReload(const CUrlTable& table);

    CHistoryItemArray m_items;
    int m_nScrollPos = 0;
    int m_nScrollRange = 0;

protected:
    // The list changed its length; the window resets its scroll position and range.
    virtual void ResetScroll();

private:
    IHistoryHost& m_host;
    IClock& m_clock;
};
