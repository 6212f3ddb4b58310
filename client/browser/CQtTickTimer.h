#pragma once

#include "BrowserEnvironment.h"

#include <map>
#include <memory>

class QTimer;

// Repeating timers of the Qt event loop of the calling thread.
class CQtTickTimer : public ITickTimer
{
public:
    static CQtTickTimer& Instance();
    ~CQtTickTimer() override;

    unsigned Start(unsigned nIntervalMs, std::function<void()> onTick) override;
    void Stop(unsigned nTimerId) override;

private:
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
    unsigned m_nNextId = 1;
};
