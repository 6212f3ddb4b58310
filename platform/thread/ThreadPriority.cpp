#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zephra::platform
{

void RaiseCurrentThreadPriority()
{
    // On Linux the nice value is per thread when addressed by thread id. Two steps above the
    // current value, never below the strongest value the resource limit grants.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return;
    int wanted = current - 2;
    if (wanted < -20)
        wanted = -20;
    if (::setpriority(PRIO_PROCESS, tid, wanted) == 0)
        return;
    // Unprivileged: go as far as RLIMIT_NICE permits (its value v allows nice 20 - v).
    rlimit lim{};
    if (::getrlimit(RLIMIT_NICE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return;
    const int floorNice = 20 - static_cast<int>(lim.rlim_cur);
    if (floorNice < current)
        ::setpriority(PRIO_PROCESS, tid, floorNice > wanted ? floorNice : wanted);
}

} // namespace zephra::platform
