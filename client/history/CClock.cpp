/*
 * Answers time and wait requests either from the system or from a stored millisecond count that
 * tests move by hand.
 */
#include "CClock.h"

#include <chrono>
#include <thread>

std::int64_t CSystemClock::Now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CSystemClock::Sleep(int nMilliseconds)
{
    if (nMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

void CManualClock::Sleep(int nMilliseconds)
{
    // Recorded as asked, so zero waits show up too.
    m_sleeps.push_back(nMilliseconds);
    m_nNowMs += nMilliseconds;
}

IClock& SystemClock()
{
    static CSystemClock s_clock;
    return s_clock;
}
