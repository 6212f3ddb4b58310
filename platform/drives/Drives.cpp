/*
 * Turns the text of a mount table into drive letters and answers questions about type and root
 * path by letter. In the real backend each question runs the whole chain again: Current reads the
 * file, ParseMountTable splits it and AssignDriveLetters hands out letters. The fake backend
 * answers from a map instead. Drives() picks between an installed table and the real one through a
 * single shared pointer, which CScopedDrives swaps and puts back.
 */
#include "Drives.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace zephra::platform
{

namespace
{

std::string Unescape(const std::string& strField)
{
    std::string strOut;
    strOut.reserve(strField.size());
    for (std::size_t i = 0; i < strField.size(); ++i)
    {
        // An escape needs three characters after the backslash; a shorter tail is copied as it
        // stands.
        if (strField[i] == '\\' && i + 3 < strField.size())
        {
            const char a = strField[i + 1];
            const char b = strField[i + 2];
            const char c = strField[i + 3];
            // A first digit of at most 3 keeps the value within one byte (octal 377 is 255).
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7')
            {
                strOut.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        strOut.push_back(strField[i]);
    }
    return strOut;
}

bool IsCdRomType(const std::string& strType)
{
    return strType == "iso9660" || strType == "udf";
}

char Upper(char chLetter)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(chLetter)));
}

// Returns a reference to the pointer itself, so SetDrives can assign through it; null means the
// real backend.
IDrives*& Installed()
{
    static IDrives* s_pDrives = nullptr;
    return s_pDrives;
}

} // namespace

std::vector<SMount> ParseMountTable(const std::string& strText)
{
    std::vector<SMount> mounts;
    std::istringstream lines(strText);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        std::istringstream fields(strLine);
        SMount mount;
        if (!(fields >> mount.strDevice >> mount.strMountPoint >> mount.strType))
            continue;
        // Decoded after the split into fields; decoding first would let an escaped blank in a
        // mount point cut the path in two.
        mount.strDevice = Unescape(mount.strDevice);
        mount.strMountPoint = Unescape(mount.strMountPoint);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::map<char, std::pair<unsigned, std::string>>
AssignDriveLetters(const std::vector<SMount>& mounts)
{
    std::map<char, std::pair<unsigned, std::string>> drives;
    drives['C'] = {DRIVE_FIXED, "/"};
    char chNext = 'D';
    for (const SMount& mount : mounts)
    {
        if (!IsCdRomType(mount.strType) || mount.strMountPoint.empty() ||
            mount.strMountPoint.front() != '/')
            continue;
        // D to Z gives room for 23 discs; further ones get no letter.
        if (chNext > 'Z')
            break;
        std::string strRoot = mount.strMountPoint;
        // "/media/cd/" becomes "/media/cd", while a lone "/" is kept.
        while (strRoot.size() > 1 && strRoot.back() == '/')
            strRoot.pop_back();
        drives[chNext++] = {DRIVE_CDROM, strRoot};
    }
    return drives;
}

CMountTableDrives::CMountTableDrives(std::string strMountsFile)
    : m_strMountsFile(std::move(strMountsFile))
{
}

std::map<char, std::pair<unsigned, std::string>> CMountTableDrives::Current() const
{
    // A file that cannot be opened leaves the text empty, and the result still holds C: for "/".
    std::ifstream file(m_strMountsFile);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    return AssignDriveLetters(ParseMountTable(text.str()));
}

unsigned CMountTableDrives::GetDriveType(char chLetter) const
{
    const auto drives = Current();
    const auto it = drives.find(Upper(chLetter));
    return it == drives.end() ? DRIVE_NO_ROOT_DIR : it->second.first;
}

std::string CMountTableDrives::GetRootPath(char chLetter) const
{
    const auto drives = Current();
    const auto it = drives.find(Upper(chLetter));
    return it == drives.end() ? std::string() : it->second.second;
}

void CFakeDrives::SetDrive(char chLetter, unsigned nType, const std::string& strRoot)
{
    m_drives[Upper(chLetter)] = {nType, strRoot};
}

unsigned CFakeDrives::GetDriveType(char chLetter) const
{
    const auto it = m_drives.find(Upper(chLetter));
    return it == m_drives.end() ? DRIVE_NO_ROOT_DIR : it->second.first;
}

std::string CFakeDrives::GetRootPath(char chLetter) const
{
    const auto it = m_drives.find(Upper(chLetter));
    return it == m_drives.end() ? std::string() : it->second.second;
}

IDrives& Drives()
{
    if (Installed())
        return *Installed();
    static CMountTableDrives s_system;
    return s_system;
}

void SetDrives(IDrives* pDrives)
{
    Installed() = pDrives;
}

// The previous pointer is read in the initialiser, before SetDrives overwrites it. Scopes must end
// in reverse order of their start, or an older pointer is put back too late.
CScopedDrives::CScopedDrives(IDrives* pDrives) : m_pPrevious(Installed())
{
    SetDrives(pDrives);
}

CScopedDrives::~CScopedDrives()
{
    SetDrives(m_pPrevious);
}

} // namespace zephra::platform
