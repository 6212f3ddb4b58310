#include "CUserHistory.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a history file: the reader stays inside them and keeps only whole items.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CHistoryItemArray items;
    LoadHistoryImage(pData, nSize, items, 30, 1700000000);
    std::vector<std::uint8_t> bytes;
    StoreHistory(items, bytes);
    CHistoryItemArray again;
    if (!LoadHistoryImage(bytes.data(), bytes.size(), again, 30, 1700000000) ||
        again.size() != items.size())
        __builtin_trap();
    return 0;
}
