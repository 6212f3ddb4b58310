#include "CDesktopDefaultBrowser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// Any Exec value: an accepted line always runs, and the URL only ever stands as one whole
// argument of its own, at most once, never inside another.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strExec(reinterpret_cast<const char*>(pData), nSize);
    const std::optional<std::vector<std::string>> args = CDesktopDefaultBrowser::ParseExec(strExec);
    if (!args)
        return 0;
    SDesktopBrowser browser;
    browser.strPath = "/usr/bin/browser";
    browser.execArgs = *args;
    browser.strName = "Name";
    browser.strIcon = "icon";
    browser.strFile = "/apps/browser.desktop";
    const std::string strUrl = "\x01URL;$(x)\x02";
    const std::vector<std::string> argv = CDesktopDefaultBrowser::ExpandExec(browser, strUrl);
    if (argv.size() < 2 || argv[0] != browser.strPath)
        __builtin_trap();
    // Unless the line itself holds the URL's first byte, nothing else can look like it.
    const bool bInInput = strExec.find('\x01') != std::string::npos;
    if (!bInInput && std::count(argv.begin(), argv.end(), strUrl) != 1)
        __builtin_trap();
    for (const std::string& strArg : argv)
        if (strArg != strUrl && !bInInput && strArg.find(strUrl) != std::string::npos)
            __builtin_trap();
    return 0;
}
