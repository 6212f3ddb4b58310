/*
 * Works out the data directory from the environment and creates it on demand. ProgramDirectoryPath
 * reads the variables anew on each call and touches no file; ProgramDirectory takes its result and
 * makes the folder if needed. An empty string stands for failure in both, and JoinPath turns an
 * empty directory into the bare name.
 */
#include "ProgramDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

std::string EnvValue(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue ? std::string(pszValue) : std::string();
}

std::string WithoutTrailingSlash(std::string strPath)
{
    // The size test keeps "/" from shrinking to an empty text, which would read as no folder.
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

} // namespace

std::string ProgramDirectoryPath()
{
    std::string strHome = EnvValue("ZEPHRA_HOME");
    if (!strHome.empty())
        return WithoutTrailingSlash(strHome);

    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    std::string strData = EnvValue("XDG_DATA_HOME");
    if (strData.empty() || strData.front() != '/')
    {
        const std::string strUserHome = EnvValue("HOME");
        if (strUserHome.empty())
            return std::string();
        strData = WithoutTrailingSlash(strUserHome) + "/.local/share";
    }
    return WithoutTrailingSlash(strData) + "/Zephra";
}

std::string ProgramDirectory()
{
    const std::string strPath = ProgramDirectoryPath();
    if (strPath.empty())
        return strPath;

    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that already exists keeps its permissions; only one made below is narrowed to its
    // owner.
    if (fs::is_directory(strPath, ec))
        return strPath;
    fs::create_directories(strPath, ec);
    if (ec || !fs::is_directory(strPath, ec))
        return std::string();
    fs::permissions(strPath, fs::perms::owner_all, fs::perm_options::replace, ec);
    return strPath;
}

std::string JoinPath(const std::string& strDirectory, const std::string& strName)
{
    if (strDirectory.empty())
        return strName;
    if (strDirectory.back() == '/')
        return strDirectory + strName;
    return strDirectory + "/" + strName;
}
