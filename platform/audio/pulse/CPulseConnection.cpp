#include "audio/pulse/CPulseConnection.h"

#include <pulse/rtclock.h>

namespace zephra::platform
{

namespace
{

struct STimeout
{
    pa_threaded_mainloop* pMainloop = nullptr;
    bool bExpired = false;
};

void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* pUser)
{
    auto* pTimeout = static_cast<STimeout*>(pUser);
    pTimeout->bExpired = true;
    pa_threaded_mainloop_signal(pTimeout->pMainloop, 0);
}

void OnOperationState(pa_operation*, void* pUser)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(pUser), 0);
}

struct SSuccess
{
    bool bDone = false;
    bool bSuccess = false;
};

void OnSuccess(pa_context*, int nSuccess, void* pUser)
{
    auto* pResult = static_cast<SSuccess*>(pUser);
    pResult->bDone = true;
    pResult->bSuccess = nSuccess != 0;
}

bool IsGood(pa_context* pContext)
{
    return pContext && PA_CONTEXT_IS_GOOD(pa_context_get_state(pContext));
}

} // namespace

CPulseConnection::CPulseConnection() = default;

CPulseConnection::~CPulseConnection()
{
    Disconnect();
}

CPulseConnection::CLock::CLock(const CPulseConnection& connection)
    : m_pMainloop(connection.m_pMainloop)
{
    if (m_pMainloop)
        pa_threaded_mainloop_lock(m_pMainloop);
}

CPulseConnection::CLock::~CLock()
{
    if (m_pMainloop)
        pa_threaded_mainloop_unlock(m_pMainloop);
}

bool CPulseConnection::Connect(const std::string& strApplicationName, int nTimeoutMs,
                               const std::string& strServer)
{
    Disconnect();
    SetError(0, std::string());

    m_pMainloop = pa_threaded_mainloop_new();
    if (!m_pMainloop)
    {
        SetError(PA_ERR_INTERNAL, "cannot create the PulseAudio mainloop");
        return false;
    }
    m_pContext =
        pa_context_new(pa_threaded_mainloop_get_api(m_pMainloop), strApplicationName.c_str());
    if (!m_pContext)
    {
        SetError(PA_ERR_INTERNAL, "cannot create the PulseAudio context");
        pa_threaded_mainloop_free(m_pMainloop);
        m_pMainloop = nullptr;
        return false;
    }
    pa_context_set_state_callback(m_pContext, &CPulseConnection::OnContextState, this);

    if (pa_context_connect(m_pContext, strServer.empty() ? nullptr : strServer.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        const int nError = pa_context_errno(m_pContext);
        SetError(nError, pa_strerror(nError));
        pa_context_unref(m_pContext);
        m_pContext = nullptr;
        pa_threaded_mainloop_free(m_pMainloop);
        m_pMainloop = nullptr;
        return false;
    }
    if (pa_threaded_mainloop_start(m_pMainloop) < 0)
    {
        SetError(PA_ERR_INTERNAL, "cannot start the PulseAudio mainloop thread");
        pa_context_disconnect(m_pContext);
        pa_context_unref(m_pContext);
        m_pContext = nullptr;
        pa_threaded_mainloop_free(m_pMainloop);
        m_pMainloop = nullptr;
        return false;
    }

    bool bReady = false;
    {
        CLock lock(*this);
        const bool bFinished = WaitLocked(
            [this]
            {
                const pa_context_state_t nState = pa_context_get_state(m_pContext);
                return nState == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(nState);
            },
            nTimeoutMs);
        bReady = pa_context_get_state(m_pContext) == PA_CONTEXT_READY;
        if (bReady)
            m_bWasReady = true;
        else if (!bFinished)
            SetError(PA_ERR_TIMEOUT, "the PulseAudio server did not answer in time");
        else
        {
            const int nError = pa_context_errno(m_pContext);
            SetError(nError ? nError : PA_ERR_CONNECTIONREFUSED,
                     pa_strerror(nError ? nError : PA_ERR_CONNECTIONREFUSED));
        }
    }
    if (!bReady)
    {
        const int nError = LastError();
        const std::string strText = LastErrorText();
        Disconnect();
        SetError(nError, strText);
    }
    return bReady;
}

void CPulseConnection::Disconnect()
{
    if (!m_pMainloop)
        return;
    pa_threaded_mainloop_lock(m_pMainloop);
    if (m_pContext)
    {
        pa_context_set_state_callback(m_pContext, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_pContext, nullptr, nullptr);
        pa_context_disconnect(m_pContext);
    }
    pa_threaded_mainloop_unlock(m_pMainloop);
    pa_threaded_mainloop_stop(m_pMainloop);
    if (m_pContext)
        pa_context_unref(m_pContext);
    pa_threaded_mainloop_free(m_pMainloop);
    m_pContext = nullptr;
    m_pMainloop = nullptr;
    m_bWasReady = false;
    m_fnSubscribe = nullptr;
}

bool CPulseConnection::IsReady() const
{
    if (!m_pMainloop)
        return false;
    CLock lock(*this);
    return m_pContext && pa_context_get_state(m_pContext) == PA_CONTEXT_READY;
}

int CPulseConnection::LastError() const
{
    std::lock_guard<std::mutex> guard(m_mutexError);
    return m_nLastError;
}

std::string CPulseConnection::LastErrorText() const
{
    std::lock_guard<std::mutex> guard(m_mutexError);
    return m_strLastError;
}

void CPulseConnection::SetError(int nError, const std::string& strText)
{
    std::lock_guard<std::mutex> guard(m_mutexError);
    m_nLastError = nError;
    m_strLastError = strText;
}

bool CPulseConnection::WaitLocked(const std::function<bool()>& fnDone, int nTimeoutMs)
{
    if (fnDone())
        return true;
    STimeout timeout;
    timeout.pMainloop = m_pMainloop;
    pa_time_event* pEvent = pa_context_rttime_new(
        m_pContext, pa_rtclock_now() + static_cast<pa_usec_t>(nTimeoutMs) * PA_USEC_PER_MSEC,
        &OnTimeout, &timeout);
    while (!fnDone() && !timeout.bExpired)
        pa_threaded_mainloop_wait(m_pMainloop);
    if (pEvent)
    {
        pa_mainloop_api* pApi = pa_threaded_mainloop_get_api(m_pMainloop);
        pApi->time_free(pEvent);
    }
    return fnDone();
}

bool CPulseConnection::Run(const std::function<pa_operation*(pa_context*)>& fnStart, int nTimeoutMs)
{
    if (!m_pMainloop || pa_threaded_mainloop_in_thread(m_pMainloop))
        return false;
    CLock lock(*this);
    if (!IsGood(m_pContext) || pa_context_get_state(m_pContext) != PA_CONTEXT_READY)
    {
        SetError(PA_ERR_BADSTATE, "not connected to a PulseAudio server");
        return false;
    }
    pa_operation* pOperation = fnStart(m_pContext);
    if (!pOperation)
    {
        const int nError = pa_context_errno(m_pContext);
        SetError(nError, pa_strerror(nError));
        return false;
    }
    pa_operation_set_state_callback(pOperation, &OnOperationState, m_pMainloop);
    WaitLocked(
        [&] {
            return pa_operation_get_state(pOperation) != PA_OPERATION_RUNNING ||
                   !IsGood(m_pContext);
        },
        nTimeoutMs);
    const pa_operation_state_t nState = pa_operation_get_state(pOperation);
    if (nState == PA_OPERATION_RUNNING)
    {
        pa_operation_cancel(pOperation);
        SetError(PA_ERR_TIMEOUT, "the PulseAudio server did not answer in time");
    }
    pa_operation_set_state_callback(pOperation, nullptr, nullptr);
    pa_operation_unref(pOperation);
    return nState == PA_OPERATION_DONE;
}

bool CPulseConnection::RunSuccess(
    const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& fnStart,
    int nTimeoutMs)
{
    SSuccess result;
    const bool bDone = Run(
        [&](pa_context* pContext) { return fnStart(pContext, &OnSuccess, &result); }, nTimeoutMs);
    if (bDone && result.bDone && !result.bSuccess)
    {
        CLock lock(*this);
        const int nError = m_pContext ? pa_context_errno(m_pContext) : PA_ERR_BADSTATE;
        SetError(nError, pa_strerror(nError));
    }
    return bDone && result.bDone && result.bSuccess;
}

bool CPulseConnection::Subscribe(unsigned nMask, SubscribeHandler fnHandler, int nTimeoutMs)
{
    if (!m_pMainloop)
        return false;
    {
        CLock lock(*this);
        m_fnSubscribe = std::move(fnHandler);
        if (m_pContext)
            pa_context_set_subscribe_callback(m_pContext, &CPulseConnection::OnSubscribeEvent,
                                              this);
    }
    return RunSuccess(
        [nMask](pa_context* pContext, pa_context_success_cb_t fnCallback, void* pUser)
        {
            return pa_context_subscribe(pContext, static_cast<pa_subscription_mask_t>(nMask),
                                        fnCallback, pUser);
        },
        nTimeoutMs);
}

void CPulseConnection::SetDisconnectHandler(std::function<void()> fnHandler)
{
    if (m_pMainloop)
    {
        CLock lock(*this);
        m_fnDisconnect = std::move(fnHandler);
    }
    else
        m_fnDisconnect = std::move(fnHandler);
}

bool CPulseConnection::WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs)
{
    if (!m_pMainloop || !m_pContext || pa_threaded_mainloop_in_thread(m_pMainloop))
        return false;
    WaitLocked([&] { return fnDone() || !IsGood(m_pContext); }, nTimeoutMs);
    return fnDone();
}

void CPulseConnection::Signal()
{
    if (m_pMainloop)
        pa_threaded_mainloop_signal(m_pMainloop, 0);
}

void CPulseConnection::OnContextState(pa_context* pContext, void* pUser)
{
    auto* pThis = static_cast<CPulseConnection*>(pUser);
    const pa_context_state_t nState = pa_context_get_state(pContext);
    if (nState == PA_CONTEXT_READY)
        pThis->m_bWasReady = true;
    else if (!PA_CONTEXT_IS_GOOD(nState) && pThis->m_bWasReady)
    {
        pThis->m_bWasReady = false;
        const int nError = pa_context_errno(pContext);
        pThis->SetError(nError ? nError : PA_ERR_CONNECTIONTERMINATED,
                        pa_strerror(nError ? nError : PA_ERR_CONNECTIONTERMINATED));
        if (pThis->m_fnDisconnect)
            pThis->m_fnDisconnect();
    }
    pa_threaded_mainloop_signal(pThis->m_pMainloop, 0);
}

void CPulseConnection::OnSubscribeEvent(pa_context*, pa_subscription_event_type_t nType,
                                        std::uint32_t nIndex, void* pUser)
{
    auto* pThis = static_cast<CPulseConnection*>(pUser);
    if (pThis->m_fnSubscribe)
        pThis->m_fnSubscribe(nType, nIndex);
}

} // namespace zephra::platform
