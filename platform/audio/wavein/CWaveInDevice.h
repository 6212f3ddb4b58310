#pragma once

#include "audio/wavein/WaveIn.h"

#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace zephra::platform
{

class CWaveInRelay;

// One open wave-in device: the queue of the owner's buffers, the ingest point that fills them
// from the backend's thread, and the notifications to the owner.
class CWaveInDevice : public IWaveInIngest
{
public:
    CWaveInDevice(HWAVEIN hWaveIn, QObject* pOwner, std::shared_ptr<IWaveInBackend> pBackend);
    ~CWaveInDevice() override;

    void SetStream(std::unique_ptr<IWaveInStream> pStream) { m_pStream = std::move(pStream); }

    MMRESULT Prepare(WAVEHDR* pHeader);
    MMRESULT Unprepare(WAVEHDR* pHeader);
    MMRESULT AddBuffer(WAVEHDR* pHeader);
    MMRESULT Start();
    MMRESULT SetPatient(bool bPatient);
    MMRESULT Reset();
    // Stops and drops the stream; WAVERR_STILLPLAYING while buffers are queued.
    MMRESULT Close();

    // Hands a notification to the owner: in order with the others, on the owner's thread,
    // when its event loop runs. The notifications that arrive while the owner has not yet seen
    // the first of them travel with it in one posted event (one wake-up of the owner's thread
    // for the several buffers a piece of sound fills); those queued while the backend holds
    // them (HoldNotifications) go at DeliverHeldNotifications, without a posted event.
    void Post(UINT nMessage, WAVEHDR* pHeader, std::size_t nGapBefore = 0);

    void Deliver(const std::uint8_t* pBytes, std::size_t nCount) override;
    std::size_t WaitForRoom(int nTimeoutMs) override;
    void Lost() override;
    void Discard(std::size_t nCount) override;
    void HoldNotifications() override;
    void DeliverHeldNotifications() override;

private:
    std::size_t RoomLocked() const;

    const HWAVEIN m_hWaveIn;
    QPointer<CWaveInRelay> m_pRelay; // null without an owner; deletes itself when released
    std::shared_ptr<IWaveInBackend> m_pBackend;
    std::unique_ptr<IWaveInStream> m_pStream;

    std::mutex m_mutex;
    std::condition_variable m_condRoom;
    std::deque<WAVEHDR*> m_queue;
    // Bytes dropped (no buffer queued) since the buffer that the front will be began.
    std::size_t m_nGapBeforeFront = 0;
    bool m_bLost = false;
};

} // namespace zephra::platform
