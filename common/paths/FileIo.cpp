/*
 * Reads regular files whole into memory under a size limit, and replaces files by writing a
 * temporary file and renaming it over the target. The short overloads forward to the ones that
 * report a reason and drop that text. A write goes through create, mode, the pieces in order,
 * flush, close and rename; once a step fails the later writes are skipped and the temporary file
 * is removed. Reasons come from errno, so they have to be taken before another call can change it.
 */
#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The longest stem that still leaves room for ".USR" or ".HST" within NAME_MAX (255).
constexpr std::size_t kMaxStem = 251;

bool WriteAll(int fd, const std::uint8_t* pBytes, std::size_t nLength)
{
    while (nLength > 0)
    {
        // write may take fewer bytes than asked: if it takes 4 of 10, the pointer moves on by 4
        // and the loop comes back for the other 6.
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

std::string ErrnoText(const char* pszWhat, const std::string& strPath)
{
    return std::string(pszWhat) + " " + strPath + ": " + std::strerror(errno);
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
    bool bOk = ::fstat(fd, &st) == 0;
    if (!bOk || !S_ISREG(st.st_mode))
    {
        // fstat succeeded here and left no reason in errno, so one is set for the text below.
        if (bOk)
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        // The text is built before close, which may change errno.
        strError = ErrnoText("cannot read", strPath);
        ::close(fd);
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly nMaxSize bytes still passes.
    if (static_cast<unsigned long long>(st.st_size) > nMaxSize)
    {
        strError =
            strPath + ": file too large (more than " + std::to_string(nMaxSize >> 20) + " MiB)";
        ::close(fd);
        return false;
    }
    // The size seen by fstat is also the upper bound: bytes added to the file later are not read.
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
        // Zero means the file ended early, which leaves bOk true; only a real read error empties
        // the buffer.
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

bool WriteFileAtomically(const std::string& strPath,
                         std::initializer_list<std::span<const std::uint8_t>> pieces,
                         unsigned nMode, std::string& strError)
{
    // The temporary name does not grow with the target's, so every name that fits fits here.
    const std::size_t nSlash = strPath.rfind('/');
    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems. "dir/a" gives "dir/.zephra-XXXXXX", and mkstemp overwrites the six X in place.
    std::string strTemp =
        (nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1)) +
        ".zephra-XXXXXX";
    const int fd = ::mkstemp(strTemp.data());
    if (fd < 0)
    {
        strError = ErrnoText("cannot create a temporary file for", strPath);
        return false;
    }
    // fchmod is not subject to the umask, so the file gets nMode exactly.
    bool bOk = ::fchmod(fd, static_cast<mode_t>(nMode)) == 0;
    for (const std::span<const std::uint8_t>& piece : pieces)
        bOk = bOk && WriteAll(fd, piece.data(), piece.size());
    // Flushed before the rename, so that the target's name does not come to stand for data that
    // has not reached the disk.
    bOk = bOk && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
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

unsigned PublicFileMode()
{
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0644.
    const mode_t nMask = ::umask(0);
    ::umask(nMask);
    return 0666u & ~static_cast<unsigned>(nMask);
}

bool IsSafeFileStem(const std::string& strName)
{
    if (strName.empty() || strName.size() > kMaxStem || strName == "." || strName == "..")
        return false;
    for (const char ch : strName)
    {
        if (ch == '/' || ch == '\\' || ch == '\0')
            return false;
    }
    return true;
}
