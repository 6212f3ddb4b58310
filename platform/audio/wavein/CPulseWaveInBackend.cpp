#include "audio/wavein/CPulseWaveInBackend.h"

#include "audio/AudioError.h"
#include "audio/pulse/CPulseConnection.h"

#include <algorithm>
#include <vector>

namespace zephra::platform
{

namespace
{

struct SSource
{
    std::string strName;
    std::string strDescription;
};

void OnSourceInfo(pa_context*, const pa_source_info* pInfo, int nEol, void* pUser)
{
    if (nEol || !pInfo)
        return;
    static_cast<std::vector<SSource>*>(pUser)->push_back(
        {pInfo->name ? pInfo->name : "", pInfo->description ? pInfo->description : ""});
}

void OnServerInfo(pa_context*, const pa_server_info* pInfo, void* pUser)
{
    if (pInfo && pInfo->default_source_name)
        *static_cast<std::string*>(pUser) = pInfo->default_source_name;
}

bool ListSources(CPulseConnection& connection, std::vector<SSource>& sources)
{
    return connection.Run(
        [&](pa_context* pContext)
        { return pa_context_get_source_info_list(pContext, &OnSourceInfo, &sources); });
}

// A connection that failed: its reason becomes the last host error; the result is "not
// available" for the default device and "no such device" for a numbered one.
MMRESULT NoServer(const CPulseConnection& connection, UINT nDeviceId = WAVE_MAPPER)
{
    SetLastHostError(EAudioLayer::WaveIn, connection.LastError(),
                     "no PulseAudio server: " + connection.LastErrorText());
    return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
}

MMRESULT NotListed(const CPulseConnection& connection)
{
    SetLastHostError(EAudioLayer::WaveIn, connection.LastError(),
                     "PulseAudio did not list its sources: " + connection.LastErrorText());
    return MMSYSERR_NODRIVER;
}

// A record stream on its own connection. Its read callback runs where the connection's libpulse
// callbacks run (the owner's thread, or the connection's mainloop thread under its lock) and
// hands the bytes to the ingest while m_bDelivering is set.
class CPulseWaveInStream : public IWaveInStream
{
public:
    CPulseWaveInStream(std::unique_ptr<CPulseConnection> pConnection, IWaveInIngest* pIngest,
                       std::uint8_t nSilence)
        : m_pConnection(std::move(pConnection)), m_pIngest(pIngest), m_nSilence(nSilence)
    {
    }

    ~CPulseWaveInStream() override
    {
        {
            CPulseConnection::CLock lock(*m_pConnection);
            m_bDelivering = false;
            if (m_pStream)
            {
                pa_stream_set_read_callback(m_pStream, nullptr, nullptr);
                pa_stream_set_state_callback(m_pStream, nullptr, nullptr);
                pa_stream_set_moved_callback(m_pStream, nullptr, nullptr);
                pa_stream_disconnect(m_pStream);
                pa_stream_unref(m_pStream);
                m_pStream = nullptr;
            }
        }
        m_pConnection->Disconnect();
    }

    MMRESULT Connect(const char* pSource, const pa_sample_spec& sampleFormat)
    {
        CPulseConnection::CLock lock(*m_pConnection);
        m_pStream =
            pa_stream_new(m_pConnection->Context(), "Zephra recording", &sampleFormat, nullptr);
        if (!m_pStream)
            return CPulseWaveInBackend::ResultFromPulseError(
                pa_context_errno(m_pConnection->Context()), "PulseAudio refused the recording");
        pa_stream_set_state_callback(m_pStream, &CPulseWaveInStream::OnState, this);
        pa_stream_set_read_callback(m_pStream, &CPulseWaveInStream::OnRead, this);
        pa_stream_set_moved_callback(m_pStream, &CPulseWaveInStream::OnMoved, this);
        // On the owner's loop the buffers that a piece fills go to the owner as soon as
        // libpulse has dispatched it, without a posted event and another turn of the loop.
        if (m_pConnection->Mode() == CPulseConnection::EMode::OwnerThread)
            m_pConnection->SetDispatchHooks(&CPulseWaveInStream::BeforeDispatch,
                                            &CPulseWaveInStream::AfterDispatch, this);

        m_sampleFormat = sampleFormat;
        const pa_buffer_attr attr = BufferAttr(CPulseWaveInBackend::kFragmentBytes);
        const auto nFlags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_pStream, pSource, &attr, nFlags) < 0)
            return CPulseWaveInBackend::ResultFromPulseError(
                pa_context_errno(m_pConnection->Context()), "PulseAudio refused the recording");
        const bool bSettled = m_pConnection->WaitUntil(
            [this]
            {
                const pa_stream_state_t nState = pa_stream_get_state(m_pStream);
                return nState == PA_STREAM_READY || !PA_STREAM_IS_GOOD(nState);
            },
            CPulseWaveInBackend::kConnectTimeoutMs);
        if (bSettled && pa_stream_get_state(m_pStream) == PA_STREAM_READY)
        {
            m_bConnected = true;
            return MMSYSERR_NOERROR;
        }
        return bSettled ? CPulseWaveInBackend::ResultFromPulseError(
                              pa_context_errno(m_pConnection->Context()),
                              "PulseAudio refused the recording")
                        : CPulseWaveInBackend::ResultFromPulseError(
                              PA_ERR_TIMEOUT, "PulseAudio did not start the recording");
    }

    MMRESULT Start() override
    {
        RunOnStream([this](pa_stream_success_cb_t fnDone, void* pUser)
                    { return pa_stream_flush(m_pStream, fnDone, pUser); });
        {
            CPulseConnection::CLock lock(*m_pConnection);
            m_bDelivering = true;
        }
        if (RunOnStream([this](pa_stream_success_cb_t fnDone, void* pUser)
                        { return pa_stream_cork(m_pStream, 0, fnDone, pUser); }))
            return MMSYSERR_NOERROR;
        CPulseConnection::CLock lock(*m_pConnection);
        m_bDelivering = false;
        return MMSYSERR_NODRIVER;
    }

    void Stop() override
    {
        {
            CPulseConnection::CLock lock(*m_pConnection);
            m_bDelivering = false;
        }
        RunOnStream([this](pa_stream_success_cb_t fnDone, void* pUser)
                    { return pa_stream_cork(m_pStream, 1, fnDone, pUser); });
    }

    // Asks the server for the other fragment and returns at once. The server keeps what it has
    // queued and sends it on in pieces of the new size, so nothing is lost, doubled or reordered;
    // only the pieces' size (and the source's latency, ADJUST_LATENCY) changes.
    void SetPatient(bool bPatient) override
    {
        CPulseConnection::CLock lock(*m_pConnection);
        if (!m_pStream || !m_bConnected || bPatient == m_bPatient ||
            pa_stream_get_state(m_pStream) != PA_STREAM_READY)
            return;
        m_bPatient = bPatient;
        const pa_buffer_attr attr = BufferAttr(bPatient ? CPulseWaveInBackend::kPatientFragmentBytes
                                                        : CPulseWaveInBackend::kFragmentBytes);
        if (pa_operation* pChange = pa_stream_set_buffer_attr(m_pStream, &attr, nullptr, nullptr))
            pa_operation_unref(pChange);
    }

private:
    // Buffer attributes with a fragment of nEngineBytes' time in the engine's format (u8 mono
    // 11025 Hz), in whole frames of the stream's format; the rest as the server likes.
    pa_buffer_attr BufferAttr(std::uint32_t nEngineBytes) const
    {
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        const std::size_t nFrame = pa_frame_size(&m_sampleFormat);
        const std::size_t nFragment =
            std::size_t{nEngineBytes} * pa_bytes_per_second(&m_sampleFormat) / 11025;
        attr.fragsize =
            static_cast<std::uint32_t>(std::max(nFragment / nFrame, std::size_t{1}) * nFrame);
        return attr;
    }

    struct SStreamResult
    {
        bool bDone = false;
        bool bSuccess = false;
    };

    static void OnStreamSuccess(pa_stream*, int nSuccess, void* pUser)
    {
        auto* pResult = static_cast<SStreamResult*>(pUser);
        pResult->bDone = true;
        pResult->bSuccess = nSuccess != 0;
    }

    // Runs one stream operation synchronously; true when the server reported success.
    template <typename Start> bool RunOnStream(Start fnStart)
    {
        SStreamResult result;
        const bool bDone =
            m_pConnection->Run([&](pa_context*) { return fnStart(&OnStreamSuccess, &result); });
        return bDone && result.bDone && result.bSuccess;
    }

    static void OnState(pa_stream* pStream, void* pUser)
    {
        auto* pThis = static_cast<CPulseWaveInStream*>(pUser);
        pThis->m_pConnection->Signal();
        const pa_stream_state_t nState = pa_stream_get_state(pStream);
        if (pThis->m_bConnected && (nState == PA_STREAM_FAILED || nState == PA_STREAM_TERMINATED))
        {
            pThis->m_bDelivering = false;
            CPulseWaveInBackend::ResultFromPulseError(
                pa_context_errno(pThis->m_pConnection->Context()), "the recording stream ended");
            pThis->m_pIngest->Lost();
        }
    }

    // The stream now records another source (the default source changed): what it still
    // carries from before, in the buffer being filled and on its way from the server, is the
    // old source's and is dropped (counted as lost), so no buffer mixes two sources. The flush
    // empties the server's queue; everything that arrives before its answer was queued earlier.
    static void OnMoved(pa_stream* pStream, void* pUser)
    {
        auto* pThis = static_cast<CPulseWaveInStream*>(pUser);
        pThis->m_pIngest->Discard(0);
        if (pa_operation* pFlush =
                pa_stream_flush(pStream, &CPulseWaveInStream::OnMoveFlushed, pThis))
        {
            ++pThis->m_nDiscarding;
            pa_operation_unref(pFlush);
        }
    }

    static void OnMoveFlushed(pa_stream*, int, void* pUser)
    {
        auto* pThis = static_cast<CPulseWaveInStream*>(pUser);
        if (pThis->m_nDiscarding > 0)
            --pThis->m_nDiscarding;
    }

    static void BeforeDispatch(void* pUser)
    {
        static_cast<CPulseWaveInStream*>(pUser)->m_pIngest->HoldNotifications();
    }

    // Outside libpulse's callbacks; the owner's handlers may end this stream meanwhile.
    static void AfterDispatch(void* pUser)
    {
        static_cast<CPulseWaveInStream*>(pUser)->m_pIngest->DeliverHeldNotifications();
    }

    // nReadable is all the stream holds: that much is taken without asking again (every
    // libpulse call checks for a fork with a system call of its own). Whatever arrives later
    // calls this again.
    static void OnRead(pa_stream* pStream, std::size_t nReadable, void* pUser)
    {
        auto* pThis = static_cast<CPulseWaveInStream*>(pUser);
        const void* pData = nullptr;
        std::size_t nBytes = 0;
        while (nReadable > 0)
        {
            if (pa_stream_peek(pStream, &pData, &nBytes) < 0 || nBytes == 0)
                break;
            nReadable -= std::min(nReadable, nBytes);
            if (pThis->m_bDelivering && pThis->m_nDiscarding > 0)
                pThis->m_pIngest->Discard(nBytes);
            else if (pThis->m_bDelivering)
            {
                if (pData)
                    pThis->m_pIngest->Deliver(static_cast<const std::uint8_t*>(pData), nBytes);
                else
                    pThis->DeliverSilence(nBytes);
            }
            pa_stream_drop(pStream);
        }
    }

    // A hole in the recording becomes silence, so the timing of what follows is kept.
    void DeliverSilence(std::size_t nBytes)
    {
        std::uint8_t silence[256];
        std::fill(std::begin(silence), std::end(silence), m_nSilence);
        while (nBytes > 0)
        {
            const std::size_t nPiece = std::min(nBytes, sizeof silence);
            m_pIngest->Deliver(silence, nPiece);
            nBytes -= nPiece;
        }
    }

    std::unique_ptr<CPulseConnection> m_pConnection;
    IWaveInIngest* m_pIngest;
    std::uint8_t m_nSilence;
    pa_stream* m_pStream = nullptr;
    pa_sample_spec m_sampleFormat{};
    bool m_bPatient = false;
    bool m_bDelivering = false;
    bool m_bConnected = false; // from here on a failure is a loss, reported to the ingest
    int m_nDiscarding = 0;     // flushes after a move not yet answered
};

} // namespace

MMRESULT CPulseWaveInBackend::ResultFromPulseError(int nError, const std::string& strWhat)
{
    SetLastHostError(EAudioLayer::WaveIn, nError, strWhat + ": " + pa_strerror(nError));
    return ResultFromPulseError(nError);
}

MMRESULT CPulseWaveInBackend::ResultFromPulseError(int nError)
{
    switch (nError)
    {
    case PA_ERR_NOENTITY:
        return MMSYSERR_BADDEVICEID;
    case PA_ERR_BUSY:
    case PA_ERR_ACCESS:
    case PA_ERR_EXIST:
        return MMSYSERR_ALLOCATED;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return WAVERR_BADFORMAT;
    case PA_ERR_NODATA:
    case PA_ERR_TOOLARGE:
        return MMSYSERR_NOMEM;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_TIMEOUT:
    case PA_ERR_KILLED:
    case PA_ERR_BADSTATE:
        return MMSYSERR_NODRIVER;
    default:
        return MMSYSERR_ERROR;
    }
}

UINT CPulseWaveInBackend::DeviceCount()
{
    CPulseConnection connection;
    if (!connection.Connect("Zephra", kConnectTimeoutMs))
    {
        NoServer(connection);
        return 0;
    }
    std::vector<SSource> sources;
    return ListSources(connection, sources) ? static_cast<UINT>(sources.size()) : 0;
}

MMRESULT CPulseWaveInBackend::GetCaps(UINT nDeviceId, WAVEINCAPS& caps)
{
    CPulseConnection connection;
    if (!connection.Connect("Zephra", kConnectTimeoutMs))
        return NoServer(connection, nDeviceId);
    std::vector<SSource> sources;
    if (!ListSources(connection, sources))
        return NotListed(connection);
    std::string strName;
    if (nDeviceId == WAVE_MAPPER)
    {
        if (sources.empty())
            return MMSYSERR_NODRIVER;
        connection.Run([&](pa_context* pContext)
                       { return pa_context_get_server_info(pContext, &OnServerInfo, &strName); });
        CopyName(caps.szPname, sizeof caps.szPname, sources.front().strDescription);
        for (const SSource& source : sources)
            if (source.strName == strName)
                CopyName(caps.szPname, sizeof caps.szPname, source.strDescription);
    }
    else if (nDeviceId < sources.size())
        CopyName(caps.szPname, sizeof caps.szPname, sources[nDeviceId].strDescription);
    else
        return MMSYSERR_BADDEVICEID;
    caps.wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT CPulseWaveInBackend::Open(UINT nDeviceId, const WAVEFORMATEX& format,
                                   IWaveInIngest* pIngest, std::unique_ptr<IWaveInStream>& pStream)
{
    if (!format.IsValidPcm())
        return WAVERR_BADFORMAT;
    pa_sample_spec sampleFormat;
    sampleFormat.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleFormat.channels = static_cast<std::uint8_t>(format.nChannels);
    sampleFormat.rate = format.nSamplesPerSec;
    if (!pa_sample_spec_valid(&sampleFormat))
        return WAVERR_BADFORMAT;

    // The stream's connection runs on the owner's event loop where it can (the notifications
    // need that loop anyway), so no second thread wakes for the sound.
    auto pConnection = std::make_unique<CPulseConnection>(CPulseConnection::EMode::OwnerThread);
    if (!pConnection->Connect("Zephra", kConnectTimeoutMs))
        return NoServer(*pConnection, nDeviceId);
    std::string strSource;
    if (nDeviceId != WAVE_MAPPER)
    {
        std::vector<SSource> sources;
        if (!ListSources(*pConnection, sources))
            return NotListed(*pConnection);
        if (nDeviceId >= sources.size())
            return MMSYSERR_BADDEVICEID;
        strSource = sources[nDeviceId].strName;
    }
    auto pPulseStream = std::make_unique<CPulseWaveInStream>(std::move(pConnection), pIngest,
                                                             format.wBitsPerSample == 8 ? 128 : 0);
    const MMRESULT nResult =
        pPulseStream->Connect(strSource.empty() ? nullptr : strSource.c_str(), sampleFormat);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    pStream = std::move(pPulseStream);
    return MMSYSERR_NOERROR;
}

} // namespace zephra::platform
