#include "UserGuide.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef ZEPHRA_GUIDE_FROM_BIN
#define ZEPHRA_GUIDE_FROM_BIN "../share/doc/zephra/guide"
#endif

namespace
{

constexpr const char* kStartPage = "default.htm";

bool HoldsGuide(const std::filesystem::path& directory)
{
    // With an error_code, a missing or unreadable folder gives false instead of an exception.
    std::error_code ec;
    return !directory.empty() && std::filesystem::is_regular_file(directory / kStartPage, ec);
}

bool IsInsideBuildTree([[maybe_unused]] const std::filesystem::path& program)
{
#ifdef ZEPHRA_BUILD_DIR
    std::error_code ec;
    // The added "/" keeps a sibling folder from matching: /src/build2/bin/x does not begin with
    // /src/build/.
    const std::string strBuild =
        std::filesystem::weakly_canonical(ZEPHRA_BUILD_DIR, ec).string() + "/";
    const std::string strProgram = std::filesystem::weakly_canonical(program, ec).string();
    return !ec && strProgram.compare(0, strBuild.size(), strBuild) == 0;
#else
    return false;
#endif
}

// Every byte outside the unreserved set and "/" as %XX, so that any folder name makes a URL.
std::string PercentEncodedPath(const std::string& strPath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    // The bytes are taken as unsigned because a negative char would index kHex out of range below.
    // A blank (0x20) becomes %20.
    for (const unsigned char c : strPath)
    {
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '/';
        if (bPlain)
        {
            strOut += static_cast<char>(c);
            continue;
        }
        strOut += '%';
        strOut += kHex[c >> 4];
        strOut += kHex[c & 0x0F];
    }
    return strOut;
}

} // namespace

std::string UserGuideDirectoryFor(const std::string& strProgram)
{
    const std::filesystem::path program(strProgram);
    std::vector<std::filesystem::path> candidates;
#ifdef ZEPHRA_GUIDE_BUILD_DIR
    if (IsInsideBuildTree(program))
        candidates.emplace_back(ZEPHRA_GUIDE_BUILD_DIR);
#endif
    // Without a program path the relative step would start at the working directory, so this
    // candidate is left out. With the default step, /opt/z/bin/x leads to
    // /opt/z/share/doc/zephra/guide.
    if (!strProgram.empty())
        candidates.push_back((program.parent_path() / ZEPHRA_GUIDE_FROM_BIN).lexically_normal());
#ifdef ZEPHRA_GUIDE_INSTALL_DIR
    candidates.emplace_back(ZEPHRA_GUIDE_INSTALL_DIR);
#endif
    for (const std::filesystem::path& directory : candidates)
    {
        if (HoldsGuide(directory))
            return directory.string();
    }
    return std::string();
}

std::string UserGuideDirectory()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return UserGuideDirectoryFor(ec ? std::string() : program.string());
}

std::string UserGuidePage(const std::string& strPage)
{
    const std::string strDirectory = UserGuideDirectory();
    if (strDirectory.empty() || strPage.empty())
        return std::string();
    const std::filesystem::path page = std::filesystem::path(strDirectory) / strPage;
    std::error_code ec;
    return std::filesystem::is_regular_file(page, ec) ? page.string() : std::string();
}

std::string UserGuideUrl()
{
    const std::string strDirectory = UserGuideDirectory();
    return strDirectory.empty() ? std::string() : "file://" + PercentEncodedPath(strDirectory);
}
