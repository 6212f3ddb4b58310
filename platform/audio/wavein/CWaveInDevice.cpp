#include "audio/wavein/CWaveInDevice.h"

#include "thread/HandOver.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <utility>

namespace zephra::platform
{

// Carries a device's notifications to its owner. It lives on the owner's thread and watches
// the owner's events; any thread queues a notification, and the first one queued while none
// waits posts one event to the owner, which delivers every notification queued by then, one
// after the other and in order (so the owner's posted events, sendPostedEvents included, carry
// them as before). When a handler runs a nested event loop (a modal dialog), the rest follow
// in that loop: before it waits, another event is posted for them. The relay outlives its
// device until it has delivered the last notification (MM_WIM_CLOSE).
class CWaveInRelay : public QObject
{
public:
    // A child of the owner when made on its thread (it goes with the owner at the latest).
    explicit CWaveInRelay(QObject* pOwner)
        : QObject(pOwner->thread() == QThread::currentThread() ? pOwner : nullptr), m_pOwner(pOwner)
    {
        if (!parent())
            moveToThread(pOwner->thread());
        pOwner->installEventFilter(this);
    }

    ~CWaveInRelay() override
    {
        for (CWaveInMessage* pMessage : m_pending)
            delete pMessage;
    }

    void Queue(CWaveInMessage* pMessage)
    {
        HandOver(pMessage);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(pMessage);
            // Held (on the owner's thread): Deliver hands it over.
            if (m_nHolding > 0 && QThread::currentThread() == thread())
                return;
            if (std::exchange(m_bPosted, true))
                return;
        }
        if (QObject* pOwner = m_pOwner.data())
        {
            auto* pEvent = new CDeliverEvent(this);
            HandOver(pEvent);
            QCoreApplication::postEvent(pOwner, pEvent);
        }
    }

    // The device is gone: the relay deletes itself once it holds nothing more.
    void Release()
    {
        bool bDelete = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bReleased = true;
            // Not while a delivery is under way (the device closed from a handler): its end does
            // it. No deferred deletion: the code of a library that closed its device may be gone
            // when the event loop runs again.
            if ((!m_bPosted || !m_pOwner) && m_nDelivering == 0)
                bDelete = true;
        }
        if (bDelete)
            delete this;
    }

    // On the owner's thread: what is queued from now on waits for Unhold (see
    // IWaveInIngest::HoldNotifications).
    void Hold()
    {
        if (QThread::currentThread() == thread())
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_nHolding;
        }
    }

    // Ends a Hold and delivers what is queued, at once. The caller's last use of the relay
    // (a handler may end the device and so the relay).
    void Unhold()
    {
        if (QThread::currentThread() != thread())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_nHolding == 0 || --m_nHolding > 0 || m_pending.empty())
                return;
        }
        if (!m_pOwner)
        {
            // Nobody to deliver to: as a posted event would, the relay waits for its release.
            return;
        }
        Deliver();
    }

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() != CDeliverEvent::Type() ||
            static_cast<CDeliverEvent*>(pEvent)->m_pRelay != this)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bPosted = false;
        }
        Deliver();
        return true;
    }

private:
    // Hands every queued notification to the owner, in order; may delete the relay (the last
    // thing it does), so the caller returns at once.
    void Deliver()
    {
        WatchNestedLoops();
        ++m_nDelivering;
        for (;;)
        {
            CWaveInMessage* pMessage = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.empty())
                    break;
                pMessage = m_pending.front();
                m_pending.pop_front();
            }
            TakeOver(pMessage);
            const QPointer<CWaveInRelay> pSelf(this); // the owner may go in its handler
            if (m_pOwner)
                QCoreApplication::sendEvent(m_pOwner.data(), pMessage);
            delete pMessage;
            if (!pSelf)
                return;
        }
        --m_nDelivering;
        bool bDelete = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bDelete = m_bReleased && (!m_bPosted || !m_pOwner) && m_nDelivering == 0;
        }
        if (bDelete)
            delete this; // the last thing: the caller returns at once
    }

    // A handler that runs a nested event loop: what is still queued goes with an event of its
    // own before that loop waits.
    void WatchNestedLoops()
    {
        if (m_bWatching)
            return;
        if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance(thread()))
        {
            m_bWatching = true;
            connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this]
                    {
                        if (m_nDelivering == 0)
                            return;
                        bool bPost = false;
                        {
                            std::lock_guard<std::mutex> lock(m_mutex);
                            bPost = !m_pending.empty() && !std::exchange(m_bPosted, true);
                        }
                        if (bPost && m_pOwner)
                        {
                            auto* pDeliver = new CDeliverEvent(this);
                            HandOver(pDeliver);
                            QCoreApplication::postEvent(m_pOwner.data(), pDeliver);
                        }
                    });
        }
    }

    struct CDeliverEvent : public QEvent
    {
        explicit CDeliverEvent(CWaveInRelay* pRelay) : QEvent(Type()), m_pRelay(pRelay) {}
        static QEvent::Type Type()
        {
            static const auto s_nType = static_cast<QEvent::Type>(QEvent::registerEventType());
            return s_nType;
        }
        CWaveInRelay* m_pRelay;
    };

    QPointer<QObject> m_pOwner;
    std::mutex m_mutex;
    std::deque<CWaveInMessage*> m_pending;
    bool m_bPosted = false;
    bool m_bReleased = false;
    int m_nHolding = 0; // Hold without Unhold yet (owner's thread; read in Queue under the mutex)
    int m_nDelivering = 0; // owner's thread only
    bool m_bWatching = false;
};

CWaveInDevice::CWaveInDevice(HWAVEIN hWaveIn, QObject* pOwner,
                             std::shared_ptr<IWaveInBackend> pBackend)
    : m_hWaveIn(hWaveIn), m_pRelay(pOwner ? new CWaveInRelay(pOwner) : nullptr),
      m_pBackend(std::move(pBackend))
{
}

CWaveInDevice::~CWaveInDevice()
{
    if (m_pStream)
        m_pStream->Stop();
    m_pStream.reset();
    if (m_pRelay)
        m_pRelay->Release();
}

void CWaveInDevice::Post(UINT nMessage, WAVEHDR* pHeader, std::size_t nGapBefore)
{
    if (m_pRelay)
        m_pRelay->Queue(new CWaveInMessage(nMessage, m_hWaveIn, pHeader, nGapBefore));
}

MMRESULT CWaveInDevice::Prepare(WAVEHDR* pHeader)
{
    if (!pHeader || !pHeader->lpData || pHeader->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pHeader->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pHeader->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveInDevice::Unprepare(WAVEHDR* pHeader)
{
    if (!pHeader)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pHeader->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pHeader->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveInDevice::AddBuffer(WAVEHDR* pHeader)
{
    if (!pHeader || !pHeader->lpData || pHeader->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(pHeader->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (pHeader->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    pHeader->dwBytesRecorded = 0;
    m_queue.push_back(pHeader);
    m_condRoom.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveInDevice::Start()
{
    return m_pStream ? m_pStream->Start() : MMSYSERR_INVALHANDLE;
}

MMRESULT CWaveInDevice::SetPatient(bool bPatient)
{
    if (!m_pStream)
        return MMSYSERR_INVALHANDLE;
    m_pStream->SetPatient(bPatient);
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveInDevice::Reset()
{
    // The stream must be quiet before the queue is handed back; Stop is called without our lock
    // because the backend's thread may be inside Deliver, waiting for it.
    if (m_pStream)
        m_pStream->Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (WAVEHDR* pHeader : m_queue)
    {
        pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Post(MM_WIM_DATA, pHeader, std::exchange(m_nGapBeforeFront, 0));
    }
    m_queue.clear();
    m_nGapBeforeFront = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveInDevice::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.empty())
            return WAVERR_STILLPLAYING;
    }
    if (m_pStream)
        m_pStream->Stop();
    m_pStream.reset();
    Post(MM_WIM_CLOSE, nullptr);
    return MMSYSERR_NOERROR;
}

std::size_t CWaveInDevice::RoomLocked() const
{
    std::size_t nRoom = 0;
    for (const WAVEHDR* pHeader : m_queue)
        nRoom += pHeader->dwBufferLength - pHeader->dwBytesRecorded;
    return nRoom;
}

void CWaveInDevice::Deliver(const std::uint8_t* pBytes, std::size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (nCount > 0 && !m_queue.empty())
    {
        WAVEHDR* pHeader = m_queue.front();
        const std::size_t nTake =
            std::min<std::size_t>(nCount, pHeader->dwBufferLength - pHeader->dwBytesRecorded);
        std::memcpy(pHeader->lpData + pHeader->dwBytesRecorded, pBytes, nTake);
        pHeader->dwBytesRecorded += static_cast<std::uint32_t>(nTake);
        pBytes += nTake;
        nCount -= nTake;
        if (pHeader->dwBytesRecorded == pHeader->dwBufferLength)
        {
            m_queue.pop_front();
            pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Post(MM_WIM_DATA, pHeader, std::exchange(m_nGapBeforeFront, 0));
        }
    }
    m_nGapBeforeFront += nCount;
}

void CWaveInDevice::Lost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::exchange(m_bLost, true))
        return;
    Post(MM_WIM_LOST, nullptr);
}

void CWaveInDevice::HoldNotifications()
{
    if (m_pRelay)
        m_pRelay->Hold();
}

void CWaveInDevice::DeliverHeldNotifications()
{
    // The handlers may close this device: nothing of it is touched after the relay's call.
    if (CWaveInRelay* pRelay = m_pRelay.data())
        pRelay->Unhold();
}

void CWaveInDevice::Discard(std::size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nGapBeforeFront += nCount;
    if (m_queue.empty())
        return;
    WAVEHDR* pHeader = m_queue.front();
    m_nGapBeforeFront += std::exchange(pHeader->dwBytesRecorded, 0);
}

std::size_t CWaveInDevice::WaitForRoom(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condRoom.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                        [this] { return RoomLocked() > 0; });
    return RoomLocked();
}

} // namespace zephra::platform
