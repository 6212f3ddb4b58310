/*
 * Reads program locations from registry strings and trims a stored command line down to the bare
 * program path.
 */
#include "BrowserRegistry.h"

#include "Text.h"

#include <optional>

using namespace zephra::platform;

namespace
{
constexpr std::size_t kValueBufferSize = 512;
} // namespace

std::string NormalizeExePath(const std::string& strText)
{
    if (strText.empty())
        return strText;
    std::string strPath = strText;
    // `"C:\NS\ns.EXE" -h` becomes `C:\NS\ns.EXE`: the cut drops the closing quote together with
    // the arguments.
    const size_t nExe = ToLower(strPath).find(".exe");
    if (nExe != std::string::npos)
        strPath.resize(nExe + 4);
    if (!strPath.empty() && strPath[0] == '"')
        strPath.erase(0, 1);
    return strPath;
}

bool ReadRegString(IRegistry& registry, ERegRoot nRoot, const std::string& strSubKey,
                   const char* pszValueName, std::string& strOut)
{
    const std::optional<std::string> value = registry.QueryString(nRoot, strSubKey, pszValueName);
    // The longest accepted value has 511 characters; on failure strOut keeps its old content.
    if (!value || value->size() >= kValueBufferSize)
        return false;
    strOut = *value;
    return true;
}
