/*
 * Finds and decodes a version block of marker, keys and values inside a program's bytes. Read
 * supplies the bytes, from a file or from the block compiled in below; ReadBytes searches them and
 * fills the fields; GetVersionText formats the result. MakeBlock writes the layout that ReadBytes
 * expects, so the two must change together.
 */
#include "CModuleVersionInfo.h"

#include "FileIo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef ZEPHRA_ENGINE_VERSION
#define ZEPHRA_ENGINE_VERSION "1.0.0.0"
#endif

namespace
{

// The marker, stored scrambled so that the reader's own copy is never taken for a block.
const std::uint8_t kScrambledMarker[] = {0x5B, 0x00, 0x0A, 0x08, 0x0C, 0x1F, 0x08, 0x09,
                                         0x13, 0x15, 0x14, 0x13, 0x14, 0x1C, 0x15, 0x5B};
// XOR with the same key restores the marker, so a new key means a new table. The result must equal
// ZEPHRA_VERSION_MARKER, or Read will not find kOwnBlock.
constexpr std::uint8_t kScrambleKey = 0x5A;

std::string Marker()
{
    std::string strMarker;
    for (std::uint8_t b : kScrambledMarker)
        strMarker.push_back(static_cast<char>(b ^ kScrambleKey));
    return strMarker;
}

// The running program's own block: marker, then NUL-terminated key and value pairs, then an
// empty key.
#define ZEPHRA_VERSION_MARKER "\x01ZPRVERSIONINFO\x01"
extern const char kOwnBlock[];
// The version is a literal of its own, so its first digit is not taken into the octal escape
// before it. The final empty key is the NUL the compiler appends, which sizeof counts in Read.
[[gnu::used]] const char kOwnBlock[] =
    ZEPHRA_VERSION_MARKER "ProductName\0Zephra Engine\0"
                          "ProductVersion\0" ZEPHRA_ENGINE_VERSION "\0Comments\0\0";

// Parts that are missing stay 0, as sscanf stops at the first mismatch: "2.5" gives 2, 5, 0, 0.
// Larger values keep their low 16 bits.
void ParseVersion(const std::string& strVersion, std::uint16_t (&parts)[4])
{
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
        strBlock += field.first;
        strBlock.push_back('\0');
        strBlock += *field.second;
        strBlock.push_back('\0');
    }
    // The empty key that ends the loop in ReadBytes.
    strBlock.push_back('\0');
    return std::vector<std::uint8_t>(strBlock.begin(), strBlock.end());
}

// Uses the first marker found. Returns true even if no pair follows it; a pair cut off by the end
// of the data is dropped and the earlier ones are kept.
bool CModuleVersionInfo::ReadBytes(const std::vector<std::uint8_t>& bytes)
{
    *this = CModuleVersionInfo();
    const std::string strMarker = Marker();
    const char* pBegin = reinterpret_cast<const char*>(bytes.data());
    const char* pEnd = pBegin + bytes.size();
    const char* pFound = std::search(pBegin, pEnd, strMarker.begin(), strMarker.end());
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
        p = pNul + 1;
        return true;
    };
    std::string strKey, strValue;
    while (p < pEnd && next(strKey) && !strKey.empty() && next(strValue))
    {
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
    if (strPath.empty())
    {
        // Our own block, without reading the program file.
        return ReadBytes(std::vector<std::uint8_t>(kOwnBlock, kOwnBlock + sizeof(kOwnBlock)));
    }
    std::vector<std::uint8_t> bytes;
    // A failed read clears the fields too, so no values of an earlier file remain.
    if (!ReadWholeFile(strPath, bytes, 256u * 1024u * 1024u))
    {
        *this = CModuleVersionInfo();
        return false;
    }
    return ReadBytes(bytes);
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
