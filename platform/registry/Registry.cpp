#include "Registry.h"

#include <cctype>

namespace zephra::platform
{

namespace
{
IRegistry* g_pRegistry = nullptr;

std::string Fold(const std::string& strText)
{
    std::string strFolded = strText;
    for (char& c : strFolded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strFolded;
}

// The default value is stored under a name no real value can have.
std::string ValueKey(const char* pszValueName)
{
    return pszValueName ? Fold(pszValueName) : std::string(1, '\0');
}
} // namespace

void CScriptedRegistry::SetString(ERegRoot nRoot, const std::string& strSubKey,
                                  const char* pszValueName, const std::string& strValue)
{
    m_values[{nRoot, Fold(strSubKey), ValueKey(pszValueName)}] = strValue;
}

void CScriptedRegistry::SetDword(ERegRoot nRoot, const std::string& strSubKey,
                                 const char* pszValueName, std::uint32_t nValue)
{
    m_dwords[{nRoot, Fold(strSubKey), ValueKey(pszValueName)}] = nValue;
}

void CScriptedRegistry::SetProfileString(const std::string& strSection, const std::string& strKey,
                                         const std::string& strValue)
{
    m_profile[{Fold(strSection), Fold(strKey)}] = strValue;
}

std::optional<std::string> CScriptedRegistry::QueryString(ERegRoot nRoot,
                                                          const std::string& strSubKey,
                                                          const char* pszValueName)
{
    const auto it = m_values.find({nRoot, Fold(strSubKey), ValueKey(pszValueName)});
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> CScriptedRegistry::QueryDword(ERegRoot nRoot,
                                                           const std::string& strSubKey,
                                                           const char* pszValueName)
{
    const auto it = m_dwords.find({nRoot, Fold(strSubKey), ValueKey(pszValueName)});
    if (it == m_dwords.end())
        return std::nullopt;
    return it->second;
}

std::string CScriptedRegistry::GetProfileString(const std::string& strSection,
                                                const std::string& strKey,
                                                const std::string& strDefault)
{
    const auto it = m_profile.find({Fold(strSection), Fold(strKey)});
    return it == m_profile.end() ? strDefault : it->second;
}

IRegistry& Registry()
{
    static CEmptyRegistry s_empty;
    return g_pRegistry ? *g_pRegistry : s_empty;
}

void SetRegistry(IRegistry* pRegistry)
{
    g_pRegistry = pRegistry;
}

} // namespace zephra::platform
