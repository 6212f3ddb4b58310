#pragma once

#include "IBrowserAccess.h"

#include <cstdint>
#include <string>

// The display name of a kind (the settings dialog's "Type" list); empty for any other value.
const char* GetBrowserKindName(std::int32_t nKind);

// One browser the client knows: its kind, its program (empty for "None", "Default system
// browser" and an "Other browser" without a path) and the display name of its kind.
class CBrowserEntry
{
public:
    CBrowserEntry(std::int32_t nKind, std::string strPath)
        : m_nKind(nKind), m_strPath(std::move(strPath)), m_strName(GetBrowserKindName(nKind))
    {
    }

    std::int32_t m_nKind;
    std::string m_strPath;
    std::string m_strName;
};
