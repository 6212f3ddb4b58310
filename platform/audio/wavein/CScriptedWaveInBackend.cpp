/*
 * Plays the part of a sound source under a test's control, passing bytes, gaps and loss to an
 * IWaveInIngest without any hardware. Open gives the caller a stream and keeps a raw pointer to it
 * in m_streams; Deliver, Discard and Lose then act on the last entry of that list. The stream's
 * destructor takes the pointer out again, so the backend must outlive its streams. One mutex
 * guards the list, the started flags and the scripted results.
 */
#include "audio/wavein/CScriptedWaveInBackend.h"

#include "audio/AudioError.h"

#include <algorithm>

namespace zephra::platform
{

class CScriptedWaveInBackend::CStream : public IWaveInStream
{
public:
    CStream(CScriptedWaveInBackend* pBackend, IWaveInIngest* pIngest)
        : m_pBackend(pBackend), m_pIngest(pIngest)
    {
    }

    ~CStream() override
    {
        std::lock_guard<std::mutex> lock(m_pBackend->m_mutex);
        auto& streams = m_pBackend->m_streams;
        // Streams may be destroyed in any order; when the newest goes, the one opened before it
        // becomes the target of Deliver, Discard and Lose.
        streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
    }

    MMRESULT Start() override
    {
        std::lock_guard<std::mutex> lock(m_pBackend->m_mutex);
        m_bStarted = true;
        return MMSYSERR_NOERROR;
    }

    // Deliver holds the backend's lock while it pushes, so once Stop has it no push is running.
    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_pBackend->m_mutex);
        m_bStarted = false;
    }

    CScriptedWaveInBackend* m_pBackend;
    IWaveInIngest* m_pIngest;
    bool m_bStarted = false;
};

CScriptedWaveInBackend::CScriptedWaveInBackend(std::vector<std::string> deviceNames)
    : m_deviceNames(std::move(deviceNames))
{
}

UINT CScriptedWaveInBackend::DeviceCount()
{
    return static_cast<UINT>(m_deviceNames.size());
}

MMRESULT CScriptedWaveInBackend::GetCaps(UINT nDeviceId, WAVEINCAPS& caps)
{
    if (m_deviceNames.empty())
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    if (nDeviceId == WAVE_MAPPER)
        nDeviceId = 0;
    // WAVE_MAPPER has become 0 by now. With two names, 0 and 1 pass and 2 is refused.
    if (nDeviceId >= m_deviceNames.size())
        return MMSYSERR_BADDEVICEID;
    CopyName(caps.szPname, sizeof caps.szPname, m_deviceNames[nDeviceId]);
    caps.wChannels = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT CScriptedWaveInBackend::Open(UINT nDeviceId, const WAVEFORMATEX& format,
                                      IWaveInIngest* pIngest,
                                      std::unique_ptr<IWaveInStream>& pStream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_nextResults.empty())
    {
        // Copied because pop_front destroys the entry. A scripted MMSYSERR_NOERROR uses up its
        // turn and falls through to the usual checks, so queueing success and then a failure makes
        // the second open fail.
        const SOpenResult next = m_nextResults.front();
        m_nextResults.pop_front();
        if (!next.strHostError.empty())
            SetLastHostError(EAudioLayer::WaveIn, 0, next.strHostError);
        if (next.nResult != MMSYSERR_NOERROR)
            return next.nResult;
    }
    if (m_deviceNames.empty())
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    if (nDeviceId != WAVE_MAPPER && nDeviceId >= m_deviceNames.size())
        return MMSYSERR_BADDEVICEID;
    if (!m_bAcceptAnyFormat && !format.IsEngineFormat())
        return WAVERR_BADFORMAT;
    auto pNew = std::make_unique<CStream>(this, pIngest);
    m_streams.push_back(pNew.get());
    ++m_nOpenCount;
    // The caller owns the stream. pStream must not already hold one of this backend's streams,
    // since its destructor would lock m_mutex, which is held here.
    pStream = std::move(pNew);
    return MMSYSERR_NOERROR;
}

void CScriptedWaveInBackend::SetNextOpenResult(MMRESULT nResult, std::string strHostError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextResults.push_back({nResult, std::move(strHostError)});
}

void CScriptedWaveInBackend::SetAcceptAnyFormat(bool bAccept)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAcceptAnyFormat = bAccept;
}

bool CScriptedWaveInBackend::Deliver(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_streams.empty() || !m_streams.back()->m_bStarted)
        return false;
    // Runs under m_mutex, so the ingest must not call back into this backend or its stream.
    // CWaveInDevice takes its own lock inside this one, which is why its Reset calls Stop before
    // locking.
    m_streams.back()->m_pIngest->Deliver(bytes.data(), bytes.size());
    return true;
}

bool CScriptedWaveInBackend::Discard(std::size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_streams.empty() || !m_streams.back()->m_bStarted)
        return false;
    m_streams.back()->m_pIngest->Discard(nCount);
    return true;
}

bool CScriptedWaveInBackend::Lose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_streams.empty())
        return false;
    // The stream stays in m_streams and counts in LiveStreams until destroyed, but Deliver returns
    // false unless Start is called again.
    m_streams.back()->m_bStarted = false;
    m_streams.back()->m_pIngest->Lost();
    return true;
}

int CScriptedWaveInBackend::OpenCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nOpenCount;
}

int CScriptedWaveInBackend::LiveStreams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_streams.size());
}

bool CScriptedWaveInBackend::IsStarted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_streams.empty() && m_streams.back()->m_bStarted;
}

} // namespace zephra::platform
