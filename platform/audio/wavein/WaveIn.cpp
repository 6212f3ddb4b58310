/*
 * Turns the waveIn calls into work on device objects. An open takes the current backend, has it
 * make a stream, and enters the device in a table under a new number. The later calls find the
 * device by that number and run on it with the table's mutex already released. Backend and table
 * are guarded by a mutex each.
 */
#include "audio/wavein/WaveIn.h"

#include "audio/AudioError.h"
#include "audio/wavein/CFileWaveInBackend.h"
#include "audio/wavein/CPulseWaveInBackend.h"
#include "audio/wavein/CWaveInDevice.h"

#include <map>
#include <mutex>

namespace zephra::platform
{

namespace
{

// A backend that offers nothing: what a program without sound gets.
class CNoWaveInBackend : public IWaveInBackend
{
public:
    std::string Name() const override { return "none"; }
    UINT DeviceCount() override { return 0; }
    MMRESULT GetCaps(UINT nDeviceId, WAVEINCAPS&) override
    {
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    }
    MMRESULT Open(UINT nDeviceId, const WAVEFORMATEX&, IWaveInIngest*,
                  std::unique_ptr<IWaveInStream>&) override
    {
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    }
};

std::mutex g_mutexBackend;
std::shared_ptr<IWaveInBackend> g_pBackend;

// Open devices by handle. Handles are never reused, so a stale handle answers
// MMSYSERR_INVALHANDLE instead of reaching another device.
std::mutex g_mutexDevices;
std::map<HWAVEIN, std::shared_ptr<CWaveInDevice>> g_devices;
HWAVEIN g_hLastHandle = 0;

std::shared_ptr<CWaveInDevice> FindDevice(HWAVEIN hWaveIn)
{
    std::lock_guard<std::mutex> lock(g_mutexDevices);
    const auto it = g_devices.find(hWaveIn);
    // The copied pointer keeps the device alive through the caller's operation, even if its table
    // entry is erased meanwhile.
    return it == g_devices.end() ? nullptr : it->second;
}

} // namespace

bool WAVEFORMATEX::IsValidPcm() const
{
    if (wFormatTag != WAVE_FORMAT_PCM || (wBitsPerSample != 8 && wBitsPerSample != 16))
        return false;
    if (nChannels < 1 || nChannels > 2 || nSamplesPerSec < 1000 || nSamplesPerSec > 192000)
        return false;
    // 16-bit stereo at 44100 Hz needs a block of 2 * 16 / 8 = 4 bytes and 176400 bytes a second.
    // The ranges checked above keep the product at 768000 or less, so it cannot overflow.
    return nBlockAlign == nChannels * wBitsPerSample / 8 &&
           nAvgBytesPerSec == nSamplesPerSec * nBlockAlign;
}

bool WAVEFORMATEX::IsEngineFormat() const
{
    return IsValidPcm() && nChannels == 1 && wBitsPerSample == 8 && nSamplesPerSec == 11025;
}

CWaveInMessage::CWaveInMessage(UINT nMessage, HWAVEIN hWaveIn, WAVEHDR* pHeader,
                               std::size_t nGapBefore)
    : QEvent(EventType()), m_nMessage(nMessage), m_hWaveIn(hWaveIn), m_pHeader(pHeader),
      m_nGapBefore(nGapBefore)
{
}

QEvent::Type CWaveInMessage::EventType()
{
    static const QEvent::Type s_nType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_nType;
}

void SetWaveInBackend(std::shared_ptr<IWaveInBackend> pBackend)
{
    // Null is allowed: the next WaveInBackend call then chooses again.
    std::lock_guard<std::mutex> lock(g_mutexBackend);
    g_pBackend = std::move(pBackend);
}

std::shared_ptr<IWaveInBackend> WaveInBackend()
{
    // Held through the creation, so that two first callers get the same backend.
    std::lock_guard<std::mutex> lock(g_mutexBackend);
    if (!g_pBackend)
    {
        std::string strError;
        g_pBackend = CreateWaveInBackend(AudioBackendChoice(EAudioLayer::WaveIn), strError);
        // An unusable choice becomes a backend without devices, so the result is never null.
        // strError is dropped here; the reason stays as the last host error.
        if (!g_pBackend)
            g_pBackend = std::make_shared<CNoWaveInBackend>();
    }
    return g_pBackend;
}

std::shared_ptr<IWaveInBackend> CreateWaveInBackend(const std::string& strChoice,
                                                    std::string& strError)
{
    if (strChoice == "pulse")
        return std::make_shared<CPulseWaveInBackend>();
    if (strChoice == "none")
        return std::make_shared<CNoWaveInBackend>();
    SFileSourceOptions options;
    if (ParseFileSourceChoice(strChoice, options, strError))
        return std::make_shared<CFileWaveInBackend>(options);
    if (strError.empty())
        strError =
            "unknown audio backend \"" + strChoice + "\" (use pulse, none, file:PATH or raw:PATH)";
    SetLastHostError(EAudioLayer::WaveIn, 0, strError);
    return nullptr;
}

UINT waveInGetNumDevs()
{
    return WaveInBackend()->DeviceCount();
}

MMRESULT waveInGetDevCapsA(UINT nDeviceId, WAVEINCAPS& caps)
{
    caps = WAVEINCAPS();
    return WaveInBackend()->GetCaps(nDeviceId, caps);
}

MMRESULT waveInOpen(HWAVEIN* phWaveIn, UINT nDeviceId, const WAVEFORMATEX& format, QObject* pOwner)
{
    if (!phWaveIn)
        return MMSYSERR_INVALPARAM;
    *phWaveIn = 0;
    if (!format.IsValidPcm())
        return WAVERR_BADFORMAT;
    std::shared_ptr<IWaveInBackend> pBackend = WaveInBackend();
    HWAVEIN hWaveIn = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutexDevices);
        hWaveIn = ++g_hLastHandle;
        // The counter wraps from 0xFFFFFFFF to 0, which means no device, so 0 is passed over and 1
        // comes next.
        if (hWaveIn == 0)
            hWaveIn = ++g_hLastHandle;
    }
    auto pDevice = std::make_shared<CWaveInDevice>(hWaveIn, pOwner, pBackend);
    // Declared after pDevice, so a return on failure destroys the stream before the ingest it
    // pushes to.
    std::unique_ptr<IWaveInStream> pStream;
    const MMRESULT nResult = pBackend->Open(nDeviceId, format, pDevice.get(), pStream);
    // A failed open leaves no table entry and sends no notification; its number stays used, so
    // after a failure with 5 the next open gets 6.
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (!pStream)
        return MMSYSERR_ERROR;
    pDevice->SetStream(std::move(pStream));
    {
        std::lock_guard<std::mutex> lock(g_mutexDevices);
        g_devices[hWaveIn] = pDevice;
    }
    *phWaveIn = hWaveIn;
    // Last, so that the owner's handler finds the handle both in the table and in *phWaveIn.
    pDevice->Post(MM_WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hWaveIn, WAVEHDR* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Prepare(pHeader) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInUnprepareHeader(HWAVEIN hWaveIn, WAVEHDR* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Unprepare(pHeader) : MMSYSERR_INVALHANDLE;
}

// A returned header keeps WHDR_PREPARED, so it can be queued again without another
// waveInPrepareHeader.
MMRESULT waveInAddBuffer(HWAVEIN hWaveIn, WAVEHDR* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->AddBuffer(pHeader) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInStart(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Start() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInSetPatient(HWAVEIN hWaveIn, bool bPatient)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->SetPatient(bPatient) : MMSYSERR_INVALHANDLE;
}

// Buffers come back in queue order: with 1000 of 4096 bytes filled, the first returns with
// dwBytesRecorded 1000 and those behind it with 0. The stream stays stopped until waveInStart.
MMRESULT waveInReset(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveInClose(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    const MMRESULT nResult = pDevice->Close();
    // A refused close keeps the entry, so the owner can still reset through the handle and close
    // again.
    if (nResult == MMSYSERR_NOERROR)
    {
        std::lock_guard<std::mutex> lock(g_mutexDevices);
        // The erase does not destroy the device: pDevice holds it until the return, when the mutex
        // is free again.
        g_devices.erase(hWaveIn);
    }
    return nResult;
}

} // namespace zephra::platform
