/*
 * Keeps the process-wide registry pointer and implements the scripted registry as three
 * independent maps for strings, DWORDs and profile entries. Setters and lookups build their keys
 * the same way, passing subkeys, value names and profile names through ToLower, so an entry is
 * found whatever case the caller writes. Registry() chooses between the installed object and a
 * shared empty one on each call.
 */
#include "Registry.h"

#include "Text.h"

namespace zephra::platform
{

namespace
{
IRegistry* g_pRegistry = nullptr;

// The default value is stored under a name no real value can have.
std::string ValueKey(const char* pszValueName)
{
    // A C string ends at its first NUL, so no non-null name can produce this one-character key.
    return pszValueName ? ToLower(pszValueName) : std::string(1, '\0');
}
} // namespace

void CScriptedRegistry::SetString(ERegRoot nRoot, const std::string& strSubKey,
                                  const char* pszValueName, const std::string& strValue)
{
    // Setting the same value again overwrites it; a DWORD of the same name lives in m_dwords and
    // stays.
    m_values[{nRoot, ToLower(strSubKey), ValueKey(pszValueName)}] = strValue;
}

void CScriptedRegistry::SetDword(ERegRoot nRoot, const std::string& strSubKey,
                                 const char* pszValueName, std::uint32_t nValue)
{
    m_dwords[{nRoot, ToLower(strSubKey), ValueKey(pszValueName)}] = nValue;
}

void CScriptedRegistry::SetProfileString(const std::string& strSection, const std::string& strKey,
                                         const std::string& strValue)
{
    m_profile[{ToLower(strSection), ToLower(strKey)}] = strValue;
}

std::optional<std::string> CScriptedRegistry::QueryString(ERegRoot nRoot,
                                                          const std::string& strSubKey,
                                                          const char* pszValueName)
{
    const auto it = m_values.find({nRoot, ToLower(strSubKey), ValueKey(pszValueName)});
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> CScriptedRegistry::QueryDword(ERegRoot nRoot,
                                                           const std::string& strSubKey,
                                                           const char* pszValueName)
{
    // Only m_dwords is searched, so a name set with SetString alone gives nullopt.
    const auto it = m_dwords.find({nRoot, ToLower(strSubKey), ValueKey(pszValueName)});
    if (it == m_dwords.end())
        return std::nullopt;
    return it->second;
}

std::string CScriptedRegistry::GetProfileString(const std::string& strSection,
                                                const std::string& strKey,
                                                const std::string& strDefault)
{
    const auto it = m_profile.find({ToLower(strSection), ToLower(strKey)});
    return it == m_profile.end() ? strDefault : it->second;
}

IRegistry& Registry()
{
    static CEmptyRegistry s_empty;
    return g_pRegistry ? *g_pRegistry : s_empty;
}

void SetRegistry(IRegistry* pRegistry)
{
    // Only the pointer is kept: the object must outlive its use here, and null brings back the
    // empty registry.
    g_pRegistry = pRegistry;
}

} // namespace zephra::platform
