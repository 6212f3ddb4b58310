/*
 * Reads whole files into memory, replaces files in one step by way of a temporary file beside the
 * target, and clears away temporary files whose writer is gone. A write runs from
 * CreateTemporaryBeside through WriteAll and fsync to a rename over the target. The name pattern
 * and the flock tie writing to cleaning up: the cleanup recognises a leftover by its name, and
 * takes a lock it cannot get as the sign of a live writer. Smaller helpers keep a second name for
 * a file and check file names.
 */
#include "FileIo.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The longest stem that still leaves room for ".USR" or ".HST" within NAME_MAX (255).
constexpr std::size_t kMaxStem = kMaxFileName - 4;

// Creation and cleanup share this prefix and the length of the random part, so files made under an
// earlier prefix are no longer recognised once it changes.
constexpr char kTempPrefix[] = ".zephra-";
constexpr std::size_t kTempPrefixSize = sizeof(kTempPrefix) - 1;
constexpr std::size_t kTempRandomSize = 6; // mkstemp's XXXXXX

// Loops because write may take fewer bytes than it was given, and repeats a call that a signal
// interrupted. A length of 0 succeeds without any call, so an empty piece may have a null pointer.
bool WriteAll(int fd, const std::uint8_t* pBytes, std::size_t nLength)
{
    while (nLength > 0)
    {
        const ssize_t n = ::write(fd, pBytes, nLength);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        pBytes += n;
        nLength -= static_cast<std::size_t>(n);
    }
    return true;
}

// Takes the reason from errno at the time of the call, so the caller must keep errno intact until
// then, or set it, as ReadWholeFile does for a path that is not a regular file.
std::string ErrnoText(const char* pszWhat, const std::string& strPath)
{
    return std::string(pszWhat) + " " + strPath + ": " + std::strerror(errno);
}

// A new temporary file in the folder of strPath, locked for as long as it is open; -1 on failure.
// The temporary name does not grow with the target's, so every name that fits fits here.
int CreateTemporaryBeside(const std::string& strPath, std::string& strTemp)
{
    const std::size_t nSlash = strPath.rfind('/');
    // The same folder means the same file system, which rename and link need. "a/b.dat" gives
    // "a/.zephra-XXXXXX", and a path without "/" gives a name in the working directory. mkstemp
    // then overwrites the X's in strTemp, so the caller gets the real name back.
    strTemp = (nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1)) +
              kTempPrefix + std::string(kTempRandomSize, 'X');
    const int fd = ::mkstemp(strTemp.data());
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
    return fd;
}

// The full length is checked along with the prefix, so the loop sees exactly six characters:
// ".zephra-a1B2c3" passes, ".zephra-a1B2c3.bak" does not.
bool IsTemporaryName(const char* pszName)
{
    if (std::strncmp(pszName, kTempPrefix, kTempPrefixSize) != 0 ||
        std::strlen(pszName) != kTempPrefixSize + kTempRandomSize)
        return false;
    for (const char* p = pszName + kTempPrefixSize; *p; ++p)
    {
        const char ch = *p;
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
            return false;
    }
    return true;
}

// Drops what is below a millisecond: 2 s and 345678901 ns give 2345.
std::int64_t MsOf(const struct timespec& ts)
{
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Removes one temporary file when it is ours, older than nBeforeMs and held by no writer. The
// lock is taken on the file that was opened, and the name removed only while it still names
// that file.
bool RemoveIfStale(int dirFd, const char* pszName, std::int64_t nBeforeMs, std::uint64_t& nSize)
{
    // O_NOFOLLOW refuses a symbolic link under this name, and O_NONBLOCK keeps the open from
    // waiting on a pipe; what is then open must still pass the S_ISREG test.
    const int fd = ::openat(dirFd, pszName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    struct stat named
    {
    };
    bool bRemoved = false;
    // LOCK_NB makes a file that is still being written a plain "no" instead of a wait. The name is
    // looked up again after the lock because its writer may have renamed the file in the meantime.
    // Inode numbers are unique only within one device, so both are compared.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        MsOf(st.st_mtim) < nBeforeMs && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, pszName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev)
    {
        bRemoved = ::unlinkat(dirFd, pszName, 0) == 0;
        nSize = static_cast<std::uint64_t>(st.st_size);
    }
    ::close(fd);
    return bRemoved;
}

} // namespace

bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize)
{
    std::string strError;
    return ReadWholeFile(strPath, bytes, nMaxSize, strError);
}

bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize, std::string& strError)
{
    // Cleared before anything can fail, so the early returns leave no old content behind.
    bytes.clear();
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        strError = ErrnoText("cannot open", strPath);
        return false;
    }
    struct stat st
    {
    };
    // Type and size are asked of the open descriptor, not of the path, so they belong to the very
    // file that is read below even if the name is given to another one.
    bool bOk = ::fstat(fd, &st) == 0;
    if (!bOk || !S_ISREG(st.st_mode))
    {
        // fstat succeeded here and left no error, so one is set for the message: a folder reports
        // EISDIR, anything else EINVAL.
        if (bOk)
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        strError = ErrnoText("cannot read", strPath);
        ::close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > nMaxSize)
    {
        strError =
            strPath + ": file too large (more than " + std::to_string(nMaxSize >> 20) + " MiB)";
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t nDone = 0;
    while (nDone < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + nDone, bytes.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            strError = ErrnoText("cannot read", strPath);
            bOk = false;
        }
        // Ends the loop both on an error and at an early end of the file; only the error has
        // cleared bOk.
        if (n <= 0)
            break;
        nDone += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(bOk ? nDone : 0);
    return bOk;
}

bool WriteFileAtomically(const std::string& strPath, const std::uint8_t* pBytes,
                         std::size_t nLength, unsigned nMode)
{
    std::string strError;
    return WriteFileAtomically(strPath, {std::span<const std::uint8_t>(pBytes, nLength)}, nMode,
                               strError);
}

// bOk carries the first failure through the steps: later writes and the flush are skipped, while
// the close still runs and the temporary file is removed at the end. The target's name is touched
// by the rename alone, so a reader finds either the old content or the complete new one.
bool WriteFileAtomically(const std::string& strPath,
                         std::initializer_list<std::span<const std::uint8_t>> pieces,
                         unsigned nMode, std::string& strError)
{
    std::string strTemp;
    const int fd = CreateTemporaryBeside(strPath, strTemp);
    if (fd < 0)
    {
        strError = ErrnoText("cannot create a temporary file for", strPath);
        return false;
    }
    // mkstemp creates the file with mode 0600. fchmod is not subject to the umask, so the file
    // gets exactly nMode, and gets it before any content is written.
    bool bOk = ::fchmod(fd, static_cast<mode_t>(nMode)) == 0;
    for (const std::span<const std::uint8_t>& piece : pieces)
        bOk = bOk && WriteAll(fd, piece.data(), piece.size());
    // The content must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    bOk = bOk && ::fsync(fd) == 0;
    // close stands on the left so that it runs after a failed write too, and its own failure
    // counts as a failed write.
    bOk = (::close(fd) == 0) && bOk;
    if (!bOk)
        strError = ErrnoText("cannot write", strPath);
    else if (std::rename(strTemp.c_str(), strPath.c_str()) != 0)
    {
        strError = ErrnoText("cannot replace", strPath);
        bOk = false;
    }
    if (!bOk)
        ::unlink(strTemp.c_str());
    return bOk;
}

EKeepCopy KeepFileCopy(const std::string& strPath, const std::string& strCopyPath)
{
    // link never replaces an existing name. Both names then share one file, so the second keeps
    // the old content only if the first is later replaced by a rename, as WriteFileAtomically
    // does; writing into the file in place would change both.
    if (::link(strPath.c_str(), strCopyPath.c_str()) == 0)
        return EKeepCopy::kKept;
    if (errno == EEXIST)
        return EKeepCopy::kNameTaken;
    struct stat st
    {
    };
    if (::lstat(strPath.c_str(), &st) != 0)
        return errno == ENOENT ? EKeepCopy::kNoSource : EKeepCopy::kFailed;

    // No hard links on this file system: a copy, complete before it takes the name.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes, static_cast<std::size_t>(st.st_size)))
        return EKeepCopy::kFailed;
    std::string strTemp;
    const int fd = CreateTemporaryBeside(strCopyPath, strTemp);
    if (fd < 0)
        return EKeepCopy::kFailed;
    bool bOk = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    bOk = (::close(fd) == 0) && bOk;
    EKeepCopy eResult = EKeepCopy::kFailed;
    if (bOk && ::link(strTemp.c_str(), strCopyPath.c_str()) == 0)
        eResult = EKeepCopy::kKept;
    else if (bOk && errno == EEXIST)
        eResult = EKeepCopy::kNameTaken;
    ::unlink(strTemp.c_str());
    return eResult;
}

std::vector<SRemovedFile> RemoveStaleTemporaryFiles(const std::string& strDirectory,
                                                    std::int64_t nBeforeMs)
{
    std::vector<SRemovedFile> removed;
    // An empty text means the working directory, and a folder that cannot be opened gives an empty
    // list.
    DIR* pDir = ::opendir(strDirectory.empty() ? "." : strDirectory.c_str());
    if (!pDir)
        return removed;
    // This descriptor belongs to pDir and is closed by closedir, so it must not be closed on its
    // own. Names are resolved against it, which keeps the work in this folder even if the folder
    // is renamed.
    const int dirFd = ::dirfd(pDir);
    while (const struct dirent* pEntry = ::readdir(pDir))
    {
        std::uint64_t nSize = 0;
        if (IsTemporaryName(pEntry->d_name) &&
            RemoveIfStale(dirFd, pEntry->d_name, nBeforeMs, nSize))
            removed.push_back({pEntry->d_name, nSize});
    }
    ::closedir(pDir);
    return removed;
}

std::int64_t ProcessStartTimeMs()
{
    const std::int64_t nNowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    // Field 22 of /proc/self/stat is the start in clock ticks after boot; the boot time is
    // "btime" in /proc/stat. The command name (field 2) may hold blanks and ")", so the fields
    // are counted from its last ")".
    std::vector<std::uint8_t> stat;
    std::vector<std::uint8_t> system;
    if (!ReadWholeFile("/proc/self/stat", stat, 64 * 1024) ||
        !ReadWholeFile("/proc/stat", system, 4 * 1024 * 1024))
        return nNowMs;
    const std::string strStat(stat.begin(), stat.end());
    const std::string strSystem(system.begin(), system.end());
    const std::size_t nParen = strStat.rfind(')');
    const std::size_t nBoot = strSystem.find("\nbtime ");
    if (nParen == std::string::npos || nBoot == std::string::npos)
        return nNowMs;
    unsigned long long nTicks = 0;
    if (std::sscanf(strStat.c_str() + nParen + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d "
                    "%llu",
                    &nTicks) != 1)
        return nNowMs;
    const long long nBootSeconds = std::atoll(strSystem.c_str() + nBoot + 7);
    const long nTicksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (nBootSeconds <= 0 || nTicksPerSecond <= 0)
        return nNowMs;
    const std::int64_t nStartMs =
        nBootSeconds * 1000 + static_cast<std::int64_t>(nTicks * 1000 / nTicksPerSecond);
    return nStartMs < nNowMs ? nStartMs : nNowMs;
}

unsigned PublicFileMode()
{
    // The umask can be read only by setting it, so it becomes 0 for a moment and is put straight
    // back. It belongs to the whole process, so nothing should come between the two calls. A umask
    // of 022 gives 0644.
    const mode_t nMask = ::umask(0);
    ::umask(nMask);
    return 0666u & ~static_cast<unsigned>(nMask);
}

bool IsSafeFileName(const std::string& strName)
{
    if (strName.empty() || strName.size() > kMaxFileName || strName == "." || strName == "..")
        return false;
    // The explicit length 3 makes the NUL part of the set; built from the literal alone, the
    // string would end before it.
    return strName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsSafeFileStem(const std::string& strName)
{
    // A stem of 251 bytes and an extension of four make the 255 that a file name may have.
    return strName.size() <= kMaxStem && IsSafeFileName(strName);
}
