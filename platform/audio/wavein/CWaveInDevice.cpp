#include "audio/wavein/CWaveInDevice.h"

#include "thread/HandOver.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace zephra::platform
{

CWaveInDevice::CWaveInDevice(HWAVEIN hWaveIn, QObject* pOwner,
                             std::shared_ptr<IWaveInBackend> pBackend)
    : m_hWaveIn(hWaveIn), m_pOwner(pOwner), m_pBackend(std::move(pBackend))
{
}

CWaveInDevice::~CWaveInDevice()
{
    if (m_pStream)
        m_pStream->Stop();
    m_pStream.reset();
}

void CWaveInDevice::Post(UINT nMessage, WAVEHDR* pHeader, std::size_t nGapBefore)
{
    if (!m_pOwner)
        return;
    auto* pMessage = new CWaveInMessage(nMessage, m_hWaveIn, pHeader, nGapBefore);
    HandOver(pMessage);
    QCoreApplication::postEvent(m_pOwner.data(), pMessage);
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

std::size_t CWaveInDevice::WaitForRoom(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condRoom.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                        [this] { return RoomLocked() > 0; });
    return RoomLocked();
}

} // namespace zephra::platform
