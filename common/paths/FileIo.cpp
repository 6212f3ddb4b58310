#include "FileIo.h"

#include <cerrno>
#include <cstdio>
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

} // namespace

bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize)
{
    bytes.clear();
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > nMaxSize)
    {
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
        if (n <= 0)
            break;
        nDone += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(nDone);
    return true;
}

bool WriteFileAtomically(const std::string& strPath, const std::uint8_t* pBytes,
                         std::size_t nLength, unsigned nMode)
{
    // The temporary name does not grow with the target's, so every name that fits fits here.
    const std::size_t nSlash = strPath.rfind('/');
    std::string strTemp =
        (nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1)) +
        ".zephra-XXXXXX";
    const int fd = ::mkstemp(strTemp.data());
    if (fd < 0)
        return false;
    bool bOk = ::fchmod(fd, static_cast<mode_t>(nMode)) == 0 && WriteAll(fd, pBytes, nLength) &&
               ::fsync(fd) == 0;
    bOk = (::close(fd) == 0) && bOk;
    if (bOk)
        bOk = std::rename(strTemp.c_str(), strPath.c_str()) == 0;
    if (!bOk)
        ::unlink(strTemp.c_str());
    return bOk;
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
