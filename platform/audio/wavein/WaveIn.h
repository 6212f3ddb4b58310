#pragma once

// The wave-in (recording) layer: the device operations the engine and the wizard use, with the
// result numbers they branch on, over one installed backend.
//
// Contract
// - Calls: waveInOpen ... waveInClose are made from the owner's thread (the thread of the QObject
//   given to waveInOpen; one thread per device). They never block for long: an open waits for
//   the backend to connect (bounded by its timeout), reset and close wait only for the backend's
//   thread to stop delivering.
// - Notifications: MM_WIM_OPEN after a successful open, MM_WIM_DATA for every buffer that the
//   device returns (filled, or cut short by a reset), MM_WIM_CLOSE after a successful close. They
//   are CWaveInMessage events delivered to the owner (its customEvent) on its thread, in this
//   order, when its event loop runs, as posted events are; an owner of null gets none. Those that
//   arrive together (the buffers one piece of sound fills) come with one posted event, one after
//   the other (from a backend on the owner's own loop: at the end of its dispatch, without a
//   posted event, see IWaveInIngest::HoldNotifications); a handler that runs a nested event loop
//   holds the later ones back until it returns. The owner closes its device before it is destroyed.
// - Buffers: a header and its bytes belong to the device from waveInAddBuffer until the device
//   marks it WHDR_DONE and posts its MM_WIM_DATA; meanwhile the owner neither changes nor frees
//   them. A queued buffer is returned only when it is full (dwBytesRecorded == dwBufferLength),
//   or by waveInReset with what it holds. After that the device never touches it again, and after
//   waveInClose no buffer at all; a handle that was closed answers MMSYSERR_INVALHANDLE.
// - Close: WAVERR_STILLPLAYING while buffers are queued (reset first, as winmm requires).
// - Sound that arrives while no buffer is queued is dropped, as a sound card drops it, but never
//   silently: the MM_WIM_DATA of the next buffer filled says how many bytes were lost just
//   before its first byte (CWaveInMessage::GapBefore), so the owner does not take the sound on
//   either side of the drop for one stream.
// - Backends (IWaveInBackend) are thin: they connect to their source, push the bytes they get to
//   the one ingest point of the device (IWaveInIngest), from their own thread or from the
//   owner's thread while its event loop runs (the pulse backend), and never touch
//   settings, windows or program state. "Not available": a backend with no source to offer
//   (no server, no file) reports no devices, and opening answers MMSYSERR_NODRIVER; that is a
//   state, not an error of the program. A stream that fails after it opened (its server went
//   away) reports it once through IWaveInIngest::Lost, which posts MM_WIM_LOST.

#include "audio/AudioError.h"
#include "audio/MmResults.h"

#include <QEvent>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QObject;

namespace zephra::platform
{

// Result numbers of wave-in, as winmm gives them (MMSYSERR_* in audio/MmResults.h).
enum : MMRESULT
{
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33,
    WAVERR_UNPREPARED = 34,
};

// Notification messages.
enum : UINT
{
    MM_WIM_OPEN = 0x3BE,
    MM_WIM_CLOSE = 0x3BF,
    MM_WIM_DATA = 0x3C0,
    // This layer's own: the device's source is gone for good (the sound server went away, the
    // stream failed). The device stays open and delivers nothing more; the owner resets and
    // closes it. The reason is the layer's last host error.
    MM_WIM_LOST = 0x3C1,
};

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// Header flags.
enum : std::uint32_t
{
    WHDR_DONE = 0x01,
    WHDR_PREPARED = 0x02,
    WHDR_INQUEUE = 0x10,
};

// The recording format (WAVEFORMATEX).
struct WAVEFORMATEX
{
    std::uint16_t wFormatTag = WAVE_FORMAT_PCM;
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 11025;
    std::uint32_t nAvgBytesPerSec = 11025;
    std::uint16_t nBlockAlign = 1;
    std::uint16_t wBitsPerSample = 8;
    std::uint16_t cbSize = 0;

    // PCM, 8 or 16 bits, 1 or 2 channels, 1000 ... 192000 Hz, with consistent block alignment
    // and byte rate.
    bool IsValidPcm() const;
    // 8-bit mono 11025 Hz, the format of the engine and the wizard.
    bool IsEngineFormat() const;
};

// One buffer (WAVEHDR). The owner allocates the bytes and the header and keeps both alive.
struct WAVEHDR
{
    std::uint8_t* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
};

// Capabilities: the product name, at most 31 characters and its 0, as winmm keeps it.
struct WAVEINCAPS
{
    char szPname[MAXPNAMELEN] = {};
    WORD wChannels = 1;
};

using HWAVEIN = std::uint32_t; // 0 is no device

// A notification, posted to the owner.
class CWaveInMessage : public QEvent
{
public:
    CWaveInMessage(UINT nMessage, HWAVEIN hWaveIn, WAVEHDR* pHeader, std::size_t nGapBefore = 0);
    static QEvent::Type EventType();

    UINT Message() const { return m_nMessage; }
    HWAVEIN WaveIn() const { return m_hWaveIn; }
    // The returned buffer for MM_WIM_DATA, else null.
    WAVEHDR* Header() const { return m_pHeader; }
    // MM_WIM_DATA: the bytes dropped just before this buffer's first byte (0: none).
    std::size_t GapBefore() const { return m_nGapBefore; }

private:
    UINT m_nMessage;
    HWAVEIN m_hWaveIn;
    WAVEHDR* m_pHeader;
    std::size_t m_nGapBefore;
};

// The device operations (winmm's waveIn functions).
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT nDeviceId, WAVEINCAPS& caps);
MMRESULT waveInOpen(HWAVEIN* phWaveIn, UINT nDeviceId, const WAVEFORMATEX& format, QObject* pOwner);
MMRESULT waveInPrepareHeader(HWAVEIN hWaveIn, WAVEHDR* pHeader);
MMRESULT waveInUnprepareHeader(HWAVEIN hWaveIn, WAVEHDR* pHeader);
MMRESULT waveInAddBuffer(HWAVEIN hWaveIn, WAVEHDR* pHeader);
MMRESULT waveInStart(HWAVEIN hWaveIn);
MMRESULT waveInReset(HWAVEIN hWaveIn);
MMRESULT waveInClose(HWAVEIN hWaveIn);
// This layer's own: while bPatient is set the owner waits for nothing in particular (the engine
// hears no code), and the device may hand sound over in larger pieces, later but with fewer
// wake-ups of the owner's thread (the pulse backend: kPatientFragmentBytes). Cleared, the
// normal pieces come again as soon as the server has taken the change. Sound is neither lost
// nor reordered by either change. Off after every open; a backend without pieces ignores it.
MMRESULT waveInSetPatient(HWAVEIN hWaveIn, bool bPatient);

// ---- Backends ----

// The device's one ingest point; called from the backend's thread (or the owner's, from its
// event loop) while the stream delivers.
class IWaveInIngest
{
public:
    virtual ~IWaveInIngest() = default;
    // Copies the bytes into the queued buffers in order; a buffer that becomes full is returned
    // to the owner. Bytes without a queued buffer to take them are dropped.
    virtual void Deliver(const std::uint8_t* pBytes, std::size_t nCount) = 0;
    // Bytes the queued buffers can take now; waits up to nTimeoutMs while that is 0. For sources
    // that go as fast as the consumer takes buffers.
    virtual std::size_t WaitForRoom(int nTimeoutMs) = 0;
    // The stream has failed and will deliver nothing more; the owner gets one MM_WIM_LOST.
    virtual void Lost() {}
    // The source skips: nCount bytes of it are not delivered, and what the buffer being filled
    // holds is dropped too (the stream changed sources). Both count as lost before the next
    // buffer, so no buffer mixes sound from either side.
    virtual void Discard(std::size_t nCount) = 0;
    // For a backend that runs on the owner's own event loop: the notifications queued from
    // HoldNotifications on wait for DeliverHeldNotifications, which hands them to the owner at
    // once, on its thread, in order, with no posted event (so no further turn of the owner's
    // loop and no wake-up write for them). Both on the owner's thread, around one dispatch of
    // the backend's events; DeliverHeldNotifications outside the backend's own callbacks, as
    // the owner's handlers may close the device and so end the stream (the caller touches
    // nothing of the stream after it). Without these calls every notification is posted.
    virtual void HoldNotifications() {}
    virtual void DeliverHeldNotifications() {}
};

// One open recording stream of a backend.
class IWaveInStream
{
public:
    virtual ~IWaveInStream() = default;
    // Begins (or resumes) pushing sound to the ingest; MMSYSERR_* on failure.
    virtual MMRESULT Start() = 0;
    // Stops pushing; when it returns, the ingest is not called again until the next Start.
    virtual void Stop() = 0;
    // See waveInSetPatient; returns at once (the change may take effect a little later).
    virtual void SetPatient(bool) {}
};

class IWaveInBackend
{
public:
    virtual ~IWaveInBackend() = default;
    // Short name for logs and documentation ("pulse", "file", "scripted", "none").
    virtual std::string Name() const = 0;
    // 0 when the backend is not available.
    virtual UINT DeviceCount() = 0;
    virtual MMRESULT GetCaps(UINT nDeviceId, WAVEINCAPS& caps) = 0;
    // Opens device nDeviceId (or WAVE_MAPPER, the default source) for format, stopped; the
    // stream pushes to pIngest, which outlives it. MMSYSERR_* or WAVERR_BADFORMAT on failure.
    virtual MMRESULT Open(UINT nDeviceId, const WAVEFORMATEX& format, IWaveInIngest* pIngest,
                          std::unique_ptr<IWaveInStream>& pStream) = 0;
};

// The backend the device operations use; until one is installed, the choice from the
// environment (ZEPHRA_AUDIO, else "pulse"). Installing does not affect devices already open.
void SetWaveInBackend(std::shared_ptr<IWaveInBackend> pBackend);
std::shared_ptr<IWaveInBackend> WaveInBackend();

// Makes the backend a choice names: "pulse", "none", "file[,OPTIONS]:PATH" or
// "raw[,OPTIONS]:PATH" (see CFileWaveInBackend). Returns null and a reason for a choice it
// does not know (also its last host error). The choice in force is
// AudioBackendChoice(EAudioLayer::WaveIn, setting "AudioBackend" of section "Advanced").
std::shared_ptr<IWaveInBackend> CreateWaveInBackend(const std::string& strChoice,
                                                    std::string& strError);

} // namespace zephra::platform
