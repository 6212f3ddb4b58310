#pragma once

#include <string>

// A named single-instance lock: an flock on a file in $XDG_RUNTIME_DIR (else the temporary
// folder, with the user's id in the name). Held until the object is destroyed or the process
// ends, also when it is killed.
class CInstanceLock
{
public:
    enum EResult
    {
        kAcquired,
        kHeldElsewhere,
        kUnavailable, // no lock file could be made; the caller goes on without one
    };

    explicit CInstanceLock(std::string strName) : m_strName(std::move(strName)) {}
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    EResult Acquire();
    void Release();
    std::string Path() const;

private:
    std::string m_strName;
    int m_nFd = -1;
};
