#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace zephra::platform
{

// The roots of the Windows registry that the browser detection reads.
enum ERegRoot
{
    HKEY_CLASSES_ROOT,
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE,
};

// Read access to the Windows registry and the Windows profile (win.ini), where other programs
// publish where they are installed. Neither exists on Linux: the real backend finds nothing,
// which is "not installed", never an error. Key and value names compare without regard to case.
class IRegistry
{
public:
    virtual ~IRegistry() = default;

    // The string value of a key; no value name means the key's default value. Empty when the
    // key or the value does not exist.
    virtual std::optional<std::string> QueryString(ERegRoot nRoot, const std::string& strSubKey,
                                                   const char* pszValueName) = 0;

    // The DWORD value of a key; empty when the key or the value does not exist or the value has
    // another type (a string value is no DWORD).
    virtual std::optional<std::uint32_t> QueryDword(ERegRoot nRoot, const std::string& strSubKey,
                                                    const char* pszValueName)
    {
        (void)nRoot;
        (void)strSubKey;
        (void)pszValueName;
        return std::nullopt;
    }

    // An entry of the Windows profile; strDefault when there is none.
    virtual std::string GetProfileString(const std::string& strSection, const std::string& strKey,
                                         const std::string& strDefault) = 0;
};

// The Linux backend: an empty registry and an empty profile.
class CEmptyRegistry : public IRegistry
{
public:
    std::optional<std::string> QueryString(ERegRoot, const std::string&, const char*) override
    {
        return std::nullopt;
    }
    std::string GetProfileString(const std::string&, const std::string&,
                                 const std::string& strDefault) override
    {
        return strDefault;
    }
};

// A registry and profile filled by a test.
class CScriptedRegistry : public IRegistry
{
public:
    // No value name sets the key's default value.
    void SetString(ERegRoot nRoot, const std::string& strSubKey, const char* pszValueName,
                   const std::string& strValue);
    void SetDword(ERegRoot nRoot, const std::string& strSubKey, const char* pszValueName,
                  std::uint32_t nValue);
    void SetProfileString(const std::string& strSection, const std::string& strKey,
                          const std::string& strValue);

    std::optional<std::string> QueryString(ERegRoot nRoot, const std::string& strSubKey,
                                           const char* pszValueName) override;
    std::optional<std::uint32_t> QueryDword(ERegRoot nRoot, const std::string& strSubKey,
                                            const char* pszValueName) override;
    std::string GetProfileString(const std::string& strSection, const std::string& strKey,
                                 const std::string& strDefault) override;

private:
    std::map<std::tuple<int, std::string, std::string>, std::string> m_values;
    std::map<std::tuple<int, std::string, std::string>, std::uint32_t> m_dwords;
    std::map<std::pair<std::string, std::string>, std::string> m_profile;
};

// The registry in force for this program; never null (the empty one until one is set).
IRegistry& Registry();
void SetRegistry(IRegistry* pRegistry);

} // namespace zephra::platform
