#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zephra::platform
{

// Drive types, with the numbers of the platform the programs were written for.
enum : unsigned
{
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

// Drive letters over the mounted file systems. C: is the root file system; the CD-ROM file
// systems (iso9660, udf) take the letters from D: on, in mount order; every other letter has
// no root (DRIVE_NO_ROOT_DIR). A root path is a mount point without a trailing "/" ("/" for
// the root file system). Called on the user-interface thread; answers reflect the mounts at the
// moment of the call.
class IDrives
{
public:
    virtual ~IDrives() = default;
    // chLetter is 'A'..'Z' (lower case accepted).
    virtual unsigned GetDriveType(char chLetter) const = 0;
    // Empty when the letter has no root.
    virtual std::string GetRootPath(char chLetter) const = 0;
};

struct SMount
{
    std::string strDevice;
    std::string strMountPoint;
    std::string strType;
};

// Parses the kernel's mount table text (/proc/self/mounts): one mount a line, fields separated
// by blanks, "\040", "\011", "\012" and "\134" standing for blank, tab, newline and backslash.
// Lines with fewer than three fields are skipped.
std::vector<SMount> ParseMountTable(const std::string& strText);

// The letters that ParseMountTable's mounts get, as above: letter -> (type, root).
std::map<char, std::pair<unsigned, std::string>>
AssignDriveLetters(const std::vector<SMount>& mounts);

// The real backend: reads the mount table file at every call.
class CMountTableDrives : public IDrives
{
public:
    explicit CMountTableDrives(std::string strMountsFile = "/proc/self/mounts");
    unsigned GetDriveType(char chLetter) const override;
    std::string GetRootPath(char chLetter) const override;

private:
    std::map<char, std::pair<unsigned, std::string>> Current() const;
    std::string m_strMountsFile;
};

// A drive table set by the test: each letter its type and root.
class CFakeDrives : public IDrives
{
public:
    void SetDrive(char chLetter, unsigned nType, const std::string& strRoot);
    unsigned GetDriveType(char chLetter) const override;
    std::string GetRootPath(char chLetter) const override;

private:
    std::map<char, std::pair<unsigned, std::string>> m_drives;
};

// The drives in force for this program; never null (CMountTableDrives until one is set).
IDrives& Drives();
// Installs a drive table (not owned); null restores the real one.
void SetDrives(IDrives* pDrives);

class CScopedDrives
{
public:
    explicit CScopedDrives(IDrives* pDrives);
    ~CScopedDrives();
    CScopedDrives(const CScopedDrives&) = delete;
    CScopedDrives& operator=(const CScopedDrives&) = delete;

private:
    IDrives* m_pPrevious;
};

} // namespace zephra::platform
