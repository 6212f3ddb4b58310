/*
 * Keeps callbacks in a map by timer id and runs them when Tick is called; the interval is only
 * recorded.
 */
#pragma once

#include "BrowserEnvironment.h"

#include <map>

// Timers that tick only when a test says so.
class CManualTickTimer : public ITickTimer
{
public:
    unsigned Start(unsigned nIntervalMs, std::function<void()> onTick) override
    {
        m_nLastInterval = nIntervalMs;
        m_timers[m_nNextId] = std::move(onTick);
        return m_nNextId++;
    }
    void Stop(unsigned nTimerId) override { m_timers.erase(nTimerId); }

    // One tick of every running timer.
    void Tick()
    {
        // A callback may start or stop timers, so the loop walks a copy. The count check skips a
        // timer stopped earlier in the same tick.
        std::map<unsigned, std::function<void()>> running = m_timers;
        for (auto& [nId, onTick] : running)
            if (m_timers.count(nId))
                onTick();
    }
    size_t Running() const { return m_timers.size(); }
    unsigned LastInterval() const { return m_nLastInterval; }

private:
    std::map<unsigned, std::function<void()>> m_timers;
    unsigned m_nNextId = 1;
    unsigned m_nLastInterval = 0;
};
