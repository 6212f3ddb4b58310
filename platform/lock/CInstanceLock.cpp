/*
 * Holds a non-blocking flock on a per-user file so that one holder at a time owns a given name.
 */
#include "CInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    Release();
}

std::string CInstanceLock::Path() const
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (pszRuntime && pszRuntime[0] == '/')
        return std::string(pszRuntime) + "/" + m_strName + ".lock";
    return "/tmp/" + m_strName + "." + std::to_string(getuid()) + ".lock";
}

CInstanceLock::EResult CInstanceLock::Acquire()
{
    // A second call on the holder succeeds without opening the file again.
    if (m_nFd >= 0)
        return kAcquired;
    const std::string strPath = Path();
    const int nFd = open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (nFd < 0)
        return kUnavailable;
    if (flock(nFd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved first, since close may overwrite errno.
        const int nError = errno;
        close(nFd);
        return nError == EWOULDBLOCK ? kHeldElsewhere : kUnavailable;
    }
    m_nFd = nFd;
    return kAcquired;
}

void CInstanceLock::Release()
{
    if (m_nFd >= 0)
    {
        // Closing the descriptor drops the lock; the file itself stays for the next holder.
        close(m_nFd);
        m_nFd = -1;
    }
}
