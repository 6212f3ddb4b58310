#pragma once

#include <cstdint>
#include <string>

// Browser kinds, and the argument of SelectBrowser that asks for an automatic choice.
enum : std::int32_t
{
    BROWSER_IE = 0,
    BROWSER_NETSCAPE = 1,
    BROWSER_AOL = 2,
    BROWSER_MOSAIC = 3,
    BROWSER_OPERA = 4,
    BROWSER_OTHER = 5,
    BROWSER_NONE = 6,
    BROWSER_DEFAULT = 7,
    BROWSER_AUTO = 8,
};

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
