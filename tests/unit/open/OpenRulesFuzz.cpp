#include "CAllowedTargets.h"
#include "OpenRules.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as a datafile address and as an allowed-launches file: an offline page is always a
// rebuilt URL below the offline folder, and the file reader keeps what it read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strUrl(reinterpret_cast<const char*>(pData), nSize);
    static const std::string s_strFolder = "/usr/share/zephra-fuzz/demo";
    std::string strOpen, strReason;
    switch (CheckItemAddress(strUrl, true, {s_strFolder}, strOpen, strReason))
    {
    case EAddress::Web:
        if (!IsWebAddressText(strUrl) || strOpen != strUrl)
            __builtin_trap();
        break;
    case EAddress::OfflinePage:
        if (strOpen.compare(0, 7 + s_strFolder.size() + 1, "file://" + s_strFolder + "/") != 0 ||
            strOpen.find("/../") != std::string::npos || strOpen.find('\\') != std::string::npos)
            __builtin_trap();
        break;
    case EAddress::Refused:
        if (strReason.empty())
            __builtin_trap();
        break;
    }

    std::vector<std::vector<std::string>> records;
    CAllowedTargets::Load(pData, nSize, records);
    const auto bytes = CAllowedTargets::Store(records);
    std::vector<std::vector<std::string>> again;
    if (!CAllowedTargets::Load(bytes.data(), bytes.size(), again) || again != records)
        __builtin_trap();
    return 0;
}
