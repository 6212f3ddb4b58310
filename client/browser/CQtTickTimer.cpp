#include "CQtTickTimer.h"

#include <QTimer>

CQtTickTimer& CQtTickTimer::Instance()
{
    static CQtTickTimer s_timer;
    return s_timer;
}

CQtTickTimer::~CQtTickTimer() = default;

unsigned CQtTickTimer::Start(unsigned nIntervalMs, std::function<void()> onTick)
{
    const unsigned nId = m_nNextId++;
    auto pTimer = std::make_unique<QTimer>();
    pTimer->setInterval(static_cast<int>(nIntervalMs));
    QObject::connect(pTimer.get(), &QTimer::timeout, [onTick = std::move(onTick)] { onTick(); });
    pTimer->start();
    m_timers[nId] = std::move(pTimer);
    return nId;
}

void CQtTickTimer::Stop(unsigned nTimerId)
{
    // The timer may be stopped from its own tick; it is deleted once control is back in the loop.
    const auto it = m_timers.find(nTimerId);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second.release()->deleteLater();
    m_timers.erase(it);
}
