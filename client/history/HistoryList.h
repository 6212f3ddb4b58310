#pragma once

#include "CHistoryItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUrlTable;

// The items of a list, newest first, owned by the list.
using CHistoryItemArray = std::vector<std::unique_ptr<CHistoryItem>>;

// Puts the item filed under strKey first, updating its texts and kind (its time and opened mark
// stay), or makes a new item there. Returns the item that now stands first.
CHistoryItem* AddOrUpdate(CHistoryItemArray& items, const std::string& strKey,
                          const std::string& strTitle, const std::string& strTarget,
                          const std::string& strExtra, std::int32_t nKind, std::int64_t nNow);

// Every unresolved item whose received code the table now knows takes the entry's code as key
// and its target, title, extra text and kind; its place, time and opened mark stay.
void ResolvePending(CHistoryItemArray& items, const CUrlTable& table, std::int32_t nGender);
