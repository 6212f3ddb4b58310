#include "OpenSteps.h"

#include "FileIo.h"
#include "Text.h"
#include "drives/Drives.h"
#include "shell/Shell.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// GetPrivateProfileString's limit of the autorun value: a 512-byte buffer.
constexpr std::size_t kMaxAutorunValue = 511;

std::string WithSlashes(std::string strPath)
{
    std::replace(strPath.begin(), strPath.end(), '\\', '/');
    return strPath;
}

// The entry of strDirectory whose name equals strName without regard to case (a CD-ROM may show
// AUTORUN.INF); strName itself when none does.
std::string FindEntryNoCase(const std::string& strDirectory, const std::string& strName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // An exact match saves the directory scan. The error code keeps an unreadable disc from
    // throwing; the name then comes back unchanged.
    if (fs::exists(fs::path(strDirectory) / strName, ec))
        return strName;
    for (fs::directory_iterator it(strDirectory, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string strEntry = it->path().filename().string();
        if (EqualNoCase(strEntry, strName))
            return strEntry;
    }
    return strName;
}

} // namespace

bool ContainsNoCase(const std::string& strText, const std::string& strPart)
{
    return FindNoCase(strText, strPart) != std::string::npos;
}

bool FindCdRoot(std::string& strRoot)
{
    auto& drives = zephra::platform::Drives();
    for (char chLetter = 'C'; chLetter <= 'Y'; ++chLetter)
    {
        if (drives.GetDriveType(chLetter) != zephra::platform::DRIVE_CDROM)
            continue;
        strRoot = drives.GetRootPath(chLetter);
        if (strRoot.empty())
            continue;
        if (strRoot.back() == '/')
            strRoot.pop_back();
        return true;
    }
    return false;
}

bool PrefixCdDrive(std::string& strPath)
{
    std::string strRoot;
    if (!FindCdRoot(strRoot))
        return false;
    const std::string strTail = WithSlashes(strPath);
    if (strTail.empty() || strTail.front() != '/')
        strRoot += '/';
    strPath = strRoot + strTail;
    return true;
}

std::string ReadIniValue(const std::string& strText, const std::string& strSection,
                         const std::string& strKey, std::size_t nMaxLength)
{
    std::string strValue = FindIniValue(strText, strSection, strKey).value_or(std::string());
    // The size test keeps a value that is a single quote character from being taken for a pair.
    if (strValue.size() >= 2 && strValue.front() == '"' && strValue.back() == '"')
        strValue = strValue.substr(1, strValue.size() - 2);
    // Cut after the quotes are gone, so they do not count towards the limit.
    if (strValue.size() > nMaxLength)
        strValue.resize(nMaxLength);
    return strValue;
}

bool ReadAutorunValue(const std::string& strPath, std::string& strDirectory, std::string& strValue)
{
    strDirectory = WithSlashes(strPath);
    std::string strFile;
    const std::size_t nAt = FindNoCase(strDirectory, kAutorunFileName);
    if (nAt != std::string::npos)
    {
        // The path names the file itself: its folder is the directory.
        strFile = strDirectory;
        while (strFile.size() > 1 && strFile.back() == '/')
            strFile.pop_back();
        const auto nSlash = strFile.rfind('/');
        strDirectory = nSlash == std::string::npos ? std::string() : strFile.substr(0, nSlash + 1);
    }
    else
    {
        if (strDirectory.empty() || strDirectory.back() != '/')
            strDirectory += '/';
        strFile = strDirectory + FindEntryNoCase(strDirectory, kAutorunFileName);
    }

    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strFile, bytes, 1024 * 1024))
        return false;
    strValue =
        ReadIniValue(std::string(bytes.begin(), bytes.end()), "autorun", "OPEN", kMaxAutorunValue);
    return !strValue.empty();
}

bool ShellOpen(const SLaunch& launch)
{
    auto& shell = zephra::platform::Shell();
    if (!launch.bProgram)
        return shell.ShellExecute("open", launch.strFile, std::string(), launch.strDirectory,
                                  zephra::platform::SW_SHOWNORMAL) > 32;
    std::vector<std::string> argv{launch.strFile};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    return shell.CreateProcess(launch.strFile, argv, launch.strDirectory);
}
