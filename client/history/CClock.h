#pragma once

#include <cstdint>
#include <vector>

// The time source of the history (the age of items) and of the login loop (its delay).
// Injected, so that tests can set the time and see every wait without waiting.
class IClock
{
public:
    virtual ~IClock() = default;
    // Seconds since 1 January 1970, UTC.
    virtual std::int64_t Now() const = 0;
    // Blocks the calling thread for nMilliseconds.
    virtual void Sleep(int nMilliseconds) = 0;
};

class CSystemClock : public IClock
{
public:
    std::int64_t Now() const override;
    void Sleep(int nMilliseconds) override;
};

// A clock that stands still until told, and records every wait (advancing by it) instead of
// waiting.
class CManualClock : public IClock
{
public:
    explicit CManualClock(std::int64_t nNow = 1700000000) : m_nNowMs(nNow * 1000) {}

    std::int64_t Now() const override { return m_nNowMs / 1000; }
    void Sleep(int nMilliseconds) override;

    void Set(std::int64_t nNow) { m_nNowMs = nNow * 1000; }
    void Advance(std::int64_t nSeconds) { m_nNowMs += nSeconds * 1000; }
    const std::vector<int>& Sleeps() const { return m_sleeps; }

private:
    std::int64_t m_nNowMs;
    std::vector<int> m_sleeps;
};

// The clock in force when none is injected: the system clock.
IClock& SystemClock();
