#include "WaveIn.h"

#include "CFileWaveInBackend.h"
#include "CPulseWaveInBackend.h"
#include "CWaveInDevice.h"

#include <cstdlib>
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
    unsigned DeviceCount() override { return 0; }
    unsigned GetCaps(unsigned nDeviceId, SWaveInCaps&) override
    {
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    }
    unsigned Open(unsigned nDeviceId, const SWaveFormat&, IWaveInIngest*,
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
    return it == g_devices.end() ? nullptr : it->second;
}

} // namespace

bool SWaveFormat::IsValidPcm() const
{
    if (wFormatTag != WAVE_FORMAT_PCM || (wBitsPerSample != 8 && wBitsPerSample != 16))
        return false;
    if (nChannels < 1 || nChannels > 2 || nSamplesPerSec < 1000 || nSamplesPerSec > 192000)
        return false;
    return nBlockAlign == nChannels * wBitsPerSample / 8 &&
           nAvgBytesPerSec == nSamplesPerSec * nBlockAlign;
}

bool SWaveFormat::IsEngineFormat() const
{
    return IsValidPcm() && nChannels == 1 && wBitsPerSample == 8 && nSamplesPerSec == 11025;
}

CWaveInMessage::CWaveInMessage(unsigned nMessage, HWAVEIN hWaveIn, SWaveHeader* pHeader)
    : QEvent(EventType()), m_nMessage(nMessage), m_hWaveIn(hWaveIn), m_pHeader(pHeader)
{
}

QEvent::Type CWaveInMessage::EventType()
{
    static const QEvent::Type s_nType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_nType;
}

void SetWaveInBackend(std::shared_ptr<IWaveInBackend> pBackend)
{
    std::lock_guard<std::mutex> lock(g_mutexBackend);
    g_pBackend = std::move(pBackend);
}

std::shared_ptr<IWaveInBackend> WaveInBackend()
{
    std::lock_guard<std::mutex> lock(g_mutexBackend);
    if (!g_pBackend)
    {
        std::string strError;
        g_pBackend = CreateWaveInBackend(WaveInBackendChoice(), strError);
        if (!g_pBackend)
            g_pBackend = std::make_shared<CNoWaveInBackend>();
    }
    return g_pBackend;
}

std::string WaveInBackendChoice(const std::string& strSetting)
{
    const char* pEnv = std::getenv("ZEPHRA_AUDIO");
    if (pEnv && *pEnv)
        return pEnv;
    if (!strSetting.empty())
        return strSetting;
    return "pulse";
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
    return nullptr;
}

unsigned WaveInGetNumDevs()
{
    return WaveInBackend()->DeviceCount();
}

unsigned WaveInGetDevCaps(unsigned nDeviceId, SWaveInCaps& caps)
{
    const unsigned nResult = WaveInBackend()->GetCaps(nDeviceId, caps);
    if (caps.strProductName.size() > 31)
        caps.strProductName.resize(31);
    return nResult;
}

unsigned WaveInOpen(HWAVEIN* phWaveIn, unsigned nDeviceId, const SWaveFormat& format,
                    QObject* pOwner)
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
        if (hWaveIn == 0)
            hWaveIn = ++g_hLastHandle;
    }
    auto pDevice = std::make_shared<CWaveInDevice>(hWaveIn, pOwner, pBackend);
    std::unique_ptr<IWaveInStream> pStream;
    const unsigned nResult = pBackend->Open(nDeviceId, format, pDevice.get(), pStream);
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
    pDevice->Post(MM_WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

unsigned WaveInPrepareHeader(HWAVEIN hWaveIn, SWaveHeader* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Prepare(pHeader) : MMSYSERR_INVALHANDLE;
}

unsigned WaveInUnprepareHeader(HWAVEIN hWaveIn, SWaveHeader* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Unprepare(pHeader) : MMSYSERR_INVALHANDLE;
}

unsigned WaveInAddBuffer(HWAVEIN hWaveIn, SWaveHeader* pHeader)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->AddBuffer(pHeader) : MMSYSERR_INVALHANDLE;
}

unsigned WaveInStart(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Start() : MMSYSERR_INVALHANDLE;
}

unsigned WaveInReset(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    return pDevice ? pDevice->Reset() : MMSYSERR_INVALHANDLE;
}

unsigned WaveInClose(HWAVEIN hWaveIn)
{
    const auto pDevice = FindDevice(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    const unsigned nResult = pDevice->Close();
    if (nResult == MMSYSERR_NOERROR)
    {
        std::lock_guard<std::mutex> lock(g_mutexDevices);
        g_devices.erase(hWaveIn);
    }
    return nResult;
}

} // namespace zephra::platform
