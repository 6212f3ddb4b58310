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

// What the profile and the opening of items need of the application's browser list: its
// current browser, the choice of one, the classification of a program path and showing a URL.
// The application binds it to its CBrowserList; tests script it.
class IBrowserAccess
{
public:
    virtual ~IBrowserAccess() = default;

    // The current browser's kind and executable path; false when none is current.
    virtual bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const = 0;
    // Makes a browser current by kind (BROWSER_IE .. BROWSER_DEFAULT) and path, or chooses
    // one when nKind is BROWSER_AUTO.
    virtual void SelectBrowser(const std::string& strPath, std::int32_t nKind) = 0;
    // The browser kind that an executable path stands for.
    virtual std::int32_t ClassifyBrowserPath(const std::string& strPath) const = 0;
    // Shows strUrl in the current browser, completing a bare address with "http://" when
    // bComplete is set. True when the browser took it.
    virtual bool OpenUrl(const std::string& strUrl, bool bComplete) = 0;
};
