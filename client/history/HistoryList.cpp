/*
 * Files handled codes at the front of a list and fills in unresolved items where they stand. The
 * search goes by key, so a code that arrives again moves up instead of being added a second time.
 */
#include "HistoryList.h"

#include "CUrlEntry.h"
#include "CUrlTable.h"

#include <algorithm>

CHistoryItem* AddOrUpdate(CHistoryItemArray& items, const std::string& strKey,
                          const std::string& strTitle, const std::string& strTarget,
                          const std::string& strExtra, std::int32_t nKind, std::int64_t nNow)
{
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const auto& pItem) { return pItem->m_strKey == strKey; });
    if (it == items.end())
    {
        items.insert(items.begin(), std::make_unique<CHistoryItem>(strKey, strTitle, strTarget,
                                                                   strExtra, nKind, nNow));
        return items.front().get();
    }

    CHistoryItem& item = **it;
    item.m_strKey = strKey;
    item.m_strTitle = strTitle;
    item.m_strTarget = strTarget;
    item.m_strExtra = strExtra;
    item.m_nKind = nKind;
    // Moves the found item to the front and shifts those before it down by one: A B C with C found
    // becomes C A B. Only the owning pointers move, so item addresses stay valid.
    std::rotate(items.begin(), it, it + 1);
    return items.front().get();
}

void ResolvePending(CHistoryItemArray& items, const CUrlTable& table, std::int32_t nGender)
{
    for (const auto& pItem : items)
    {
        if (pItem->m_nKind != ENTRY_UNRESOLVED)
            continue;
        // Until it is resolved, an item's target holds the received code, so the lookup must come
        // before the target is overwritten.
        const CUrlEntry* pEntry = table.Lookup(pItem->m_strTarget.c_str(), kNoBound, nGender);
        if (!pEntry)
            continue;
        pItem->m_strKey = pEntry->m_strCode;
        pItem->m_strTarget = pEntry->m_strTarget;
        pItem->m_strTitle = pEntry->m_strTitle;
        pItem->m_strExtra = pEntry->m_strExtra;
        pItem->m_nKind = pEntry->m_nKind;
    }
}
