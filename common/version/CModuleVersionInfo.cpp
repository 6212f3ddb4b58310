/*
 * Builds, finds and prints the version block carried inside a program file. Read maps the file and
 * hands the bytes to ReadBytes, which looks for the marker and fills the fields from the key and
 * value pairs after it; the two text methods format those fields. MakeBlock writes the layout that
 * ReadBytes expects, so a change to one needs the same change in the other.
 */
#include "CModuleVersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The marker, stored scrambled so that the reader's own copy is never taken for a block.
const std::uint8_t kScrambledMarker[] = {0x5B, 0x00, 0x0A, 0x08, 0x0C, 0x1F, 0x08, 0x09,
                                         0x13, 0x15, 0x14, 0x13, 0x14, 0x1C, 0x15, 0x5B};
constexpr std::uint8_t kScrambleKey = 0x5A;

std::string Marker()
{
    std::string strMarker;
    for (std::uint8_t b : kScrambledMarker)
        strMarker.push_back(static_cast<char>(b ^ kScrambleKey));
    return strMarker;
}

void ParseVersion(const std::string& strVersion, std::uint16_t (&parts)[4])
{
    // sscanf leaves the parts it does not reach untouched, so "1.2" gives 1, 2, 0, 0. Each part is
    // then cut to 16 bits.
    unsigned a[4] = {0, 0, 0, 0};
    std::sscanf(strVersion.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    for (int i = 0; i < 4; ++i)
        parts[i] = static_cast<std::uint16_t>(a[i]);
}

} // namespace

std::vector<std::uint8_t> CModuleVersionInfo::MakeBlock(const std::string& strProductName,
                                                        const std::string& strVersion,
                                                        const std::string& strComments)
{
    std::string strBlock = Marker();
    const std::pair<const char*, const std::string*> fields[] = {{"ProductName", &strProductName},
                                                                 {"ProductVersion", &strVersion},
                                                                 {"Comments", &strComments}};
    for (const auto& field : fields)
    {
        // Appending a C string stops before its NUL, so each terminator is pushed separately.
        strBlock += field.first;
        strBlock.push_back('\0');
        strBlock += *field.second;
        strBlock.push_back('\0');
    }
    // This empty key ends the list. An empty value does not, so comments may be empty.
    strBlock.push_back('\0');
    return std::vector<std::uint8_t>(strBlock.begin(), strBlock.end());
}

bool CModuleVersionInfo::ReadBytes(const std::vector<std::uint8_t>& bytes)
{
    return ReadBytes(bytes.data(), bytes.size());
}

bool CModuleVersionInfo::ReadBytes(const std::uint8_t* pBytes, std::size_t nLength)
{
    *this = CModuleVersionInfo();
    const std::string strMarker = Marker();
    const char* pBegin = reinterpret_cast<const char*>(pBytes);
    const char* pEnd = pBegin + nLength;
    const char* pFound = std::search(pBegin, pEnd, strMarker.begin(), strMarker.end());
    // std::search returns the end when it finds nothing. Only the first marker in the data is
    // looked at.
    if (pFound == pEnd)
        return false;
    const char* p = pFound + strMarker.size();
    // Pairs of NUL-terminated texts, never read past the end of the file.
    auto next = [&](std::string& strOut)
    {
        const char* pNul =
            static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(pEnd - p)));
        if (!pNul)
            return false;
        strOut.assign(p, pNul);
        // p moves only after a complete text and may then equal pEnd, where the loop below stops.
        p = pNul + 1;
        return true;
    };
    std::string strKey, strValue;
    // The order matters: a key must be complete and not empty before its value is read. A pair cut
    // off by the end of the data is dropped, and the fields read before it remain.
    while (p < pEnd && next(strKey) && !strKey.empty() && next(strValue))
    {
        // A key that matches none of these is passed over together with its value.
        if (strKey == "ProductName")
            m_strProductName = strValue;
        else if (strKey == "Comments")
            m_strComments = strValue;
        else if (strKey == "ProductVersion")
        {
            std::uint16_t parts[4];
            ParseVersion(strValue, parts);
            m_wMajor = parts[0];
            m_wMinor = parts[1];
            m_wThird = parts[2];
            m_wFourth = parts[3];
        }
    }
    return true;
}

bool CModuleVersionInfo::Read(const std::string& strPath)
{
    *this = CModuleVersionInfo();
    // The running program's file when no path is given. The block sits among the program's
    // constant data, so the file is mapped rather than read whole.
    const std::string strFile = strPath.empty() ? std::string("/proc/self/exe") : strPath;
    const int nFd = open(strFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return false;
    struct stat st;
    // An empty file is turned away here because mmap refuses a length of 0.
    if (fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    {
        close(nFd);
        return false;
    }
    const std::size_t nSize = static_cast<std::size_t>(st.st_size);
    void* pMap = mmap(nullptr, nSize, PROT_READ, MAP_PRIVATE, nFd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(nFd);
    if (pMap == MAP_FAILED)
        return false;
    // The fields are strings of their own, copied out of the mapping, so it can be released right
    // after.
    const bool bFound = ReadBytes(static_cast<const std::uint8_t*>(pMap), nSize);
    munmap(pMap, nSize);
    return bFound;
}

std::string CModuleVersionInfo::GetVersionText() const
{
    char szBeta[64] = "";
    if (m_wThird != 0)
        std::snprintf(szBeta, sizeof(szBeta), " build: BETA %d.%d ", m_wThird, m_wFourth);
    char szText[512];
    std::snprintf(szText, sizeof(szText), "%s V%d.%02d %s%s", m_strProductName.c_str(), m_wMajor,
                  m_wMinor, m_strComments.c_str(), szBeta);
    return szText;
}

std::string CModuleVersionInfo::GetClientVersionText() const
{
    // Stays empty when the third part is 0, whatever the fourth is; parts 3 and 12 give " build:
    // 3.12".
    char szBuild[64] = "";
    if (m_wThird != 0)
        std::snprintf(szBuild, sizeof(szBuild), " build: %d.%d", m_wThird, m_wFourth);
    char szText[512];
    std::snprintf(szText, sizeof(szText), "%s V%d.%02d %s%s", m_strProductName.c_str(), m_wMajor,
                  m_wMinor, m_strComments.c_str(), szBuild);
    return szText;
}
