/*
 * Runs one client connection to a PulseAudio server and turns libpulse's asynchronous calls into
 * calls that wait. Connect builds either a threaded mainloop or a private GLib context, and which
 * pointer is set then tells the mode. Connect, Run and WaitUntil share WaitLocked, which sleeps
 * until a predicate holds or a timer event expires. In the owner-thread mode the OnOuter functions
 * pass prepare, check and dispatch from the owner's GLib loop on to the private context.
 * Disconnect ends the context before the loop it runs on.
 */
#include "audio/pulse/CPulseConnection.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <glib.h>
#include <pulse/glib-mainloop.h>
#include <pulse/rtclock.h>

#include <algorithm>

namespace zephra::platform
{

namespace
{

// Lives on the stack of WaitLocked, which frees the time event before it returns, so OnTimeout
// never writes to a dead one.
struct STimeout
{
    pa_threaded_mainloop* pMainloop = nullptr; // null in the owner-thread mode
    bool bExpired = false;
};

void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* pUser)
{
    auto* pTimeout = static_cast<STimeout*>(pUser);
    pTimeout->bExpired = true;
    if (pTimeout->pMainloop)
        pa_threaded_mainloop_signal(pTimeout->pMainloop, 0);
}

void OnOperationState(pa_operation*, void* pUser)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(pUser), 0);
}

// The source on the owner's context that drives the private one.
struct SOuterSource
{
    // Must stay the first member: GLib allocates the block as a GSource, and the OnOuter functions
    // cast that pointer back to SOuterSource.
    GSource source;
    zephra::platform::CPulseConnection* pConnection;
};

// bDone tells a server that answered no from one that did not answer; RunSuccess sets an error of
// its own only in the first case.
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

CPulseConnection::CPulseConnection(EMode nMode) : m_nMode(nMode) {}

// instance() gives the calling thread's dispatcher, or null when it has none. The test by class
// name needs no private Qt header and also accepts derived classes.
bool CPulseConnection::OwnerThreadPossible()
{
    const QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    return pDispatcher && pDispatcher->inherits("QEventDispatcherGlib");
}

// In the threaded mode everything on the mainloop thread counts; otherwise the counter that
// OnOuterDispatch raises around its dispatch decides. Run and WaitUntil refuse to start then,
// because they would wait for the very loop they are standing in.
bool CPulseConnection::InCallback() const
{
    if (m_pMainloop)
        return pa_threaded_mainloop_in_thread(m_pMainloop) != 0;
    return m_nDispatching > 0;
}

// Asks the private context whether it is ready, which descriptors it needs and how long it may
// sleep, and mirrors the answers into the outer source. A timeout of -1 means no limit.
int CPulseConnection::OnOuterPrepare(GSource* pSource, int* pnTimeoutMs)
{
    CPulseConnection* pThis = reinterpret_cast<SOuterSource*>(pSource)->pConnection;
    const bool bReady = g_main_context_prepare(pThis->m_pInner, &pThis->m_nInnerPriority);
    int nTimeoutMs = -1;
    std::vector<GPollFD>& queried = pThis->m_queried;
    queried.resize(std::max<std::size_t>(queried.size(), 4));
    // The query returns the number of descriptors needed even when the array is too small. With
    // room for 4 and 6 needed, the array grows to 6 and the second query fills it.
    int nFds = g_main_context_query(pThis->m_pInner, pThis->m_nInnerPriority, &nTimeoutMs,
                                    queried.data(), static_cast<int>(queried.size()));
    if (nFds > static_cast<int>(queried.size()))
    {
        queried.resize(static_cast<std::size_t>(nFds));
        nFds = g_main_context_query(pThis->m_pInner, pThis->m_nInnerPriority, &nTimeoutMs,
                                    queried.data(), nFds);
    }
    queried.resize(static_cast<std::size_t>(nFds));
    // The owner's context polls the same descriptors but the private context's own wake-up:
    // only this thread uses that context, and GLib signals it at every dispatch. The
    // descriptors change only when libpulse's do; a change of the events alone is made in
    // place (GLib reads them at each poll).
    std::vector<GPollFD>& wanted = pThis->m_wanted;
    wanted.clear();
    for (const GPollFD& poll : queried)
        if (poll.fd != pThis->m_nInnerWakeUpFd)
            wanted.push_back(poll);
    std::vector<GPollFD>& polled = pThis->m_polled;
    const bool bSameFds =
        std::equal(wanted.begin(), wanted.end(), polled.begin(), polled.end(),
                   [](const GPollFD& x, const GPollFD& y) { return x.fd == y.fd; });
    if (bSameFds)
        for (std::size_t i = 0; i < polled.size(); ++i)
            polled[i].events = wanted[i].events;
    else
    {
        // GLib keeps pointers to the GPollFD entries, so the old ones are removed before the
        // assignment, which may move the vector's storage, and the new ones are added only when it
        // has its final contents.
        for (GPollFD& poll : polled)
            g_source_remove_poll(pSource, &poll);
        polled = wanted;
        for (GPollFD& poll : polled)
            g_source_add_poll(pSource, &poll);
    }
    // GLib skips the check of a source whose prepare returned true; OnOuterDispatch sees from this
    // flag that it must make up for it.
    pThis->m_bInnerChecked = false;
    *pnTimeoutMs = bReady ? 0 : nTimeoutMs;
    return bReady;
}

// Hands the owner's poll results to the private context. m_polled is m_queried without the wake-up
// descriptor, in the same order, so one running index pairs them: for 7, 9, 12 with wake-up 7,
// entry 7 gets 0, 9 takes polled[0] and 12 takes polled[1].
int CPulseConnection::OnOuterCheck(GSource* pSource)
{
    CPulseConnection* pThis = reinterpret_cast<SOuterSource*>(pSource)->pConnection;
    std::vector<GPollFD>& queried = pThis->m_queried;
    std::size_t nPolled = 0;
    for (GPollFD& poll : queried)
    {
        const bool bPolled = poll.fd != pThis->m_nInnerWakeUpFd && nPolled < pThis->m_polled.size();
        poll.revents = bPolled ? pThis->m_polled[nPolled++].revents : 0;
    }
    pThis->m_bInnerChecked = true;
    return g_main_context_check(pThis->m_pInner, pThis->m_nInnerPriority, queried.data(),
                                static_cast<int>(queried.size()));
}

int CPulseConnection::OnOuterDispatch(GSource* pSource, int (*)(void*), void*)
{
    CPulseConnection* pThis = reinterpret_cast<SOuterSource*>(pSource)->pConnection;
    if (!pThis->m_bInnerChecked)
    {
        // Ready from the prepare alone: nothing was polled.
        for (GPollFD& poll : pThis->m_queried)
            poll.revents = 0;
        // The check is what gathers the ready sources, so without this call the dispatch below
        // would find none.
        g_main_context_check(pThis->m_pInner, pThis->m_nInnerPriority, pThis->m_queried.data(),
                             static_cast<int>(pThis->m_queried.size()));
    }
    pThis->m_bInnerChecked = false;
    // Copied before anything runs, so a callback that sets other hooks changes only later
    // dispatches.
    void* const pHookUser = pThis->m_pHookUser;
    const DispatchHook pfnAfter = pThis->m_pfnAfterDispatch;
    if (pThis->m_pfnBeforeDispatch)
        pThis->m_pfnBeforeDispatch(pHookUser);
    ++pThis->m_nDispatching;
    g_main_context_dispatch(pThis->m_pInner);
    --pThis->m_nDispatching;
    // The last use of pThis: the hook may end the connection (the source is destroyed then,
    // which GLib allows while it dispatches).
    if (pfnAfter)
        pfnAfter(pHookUser);
    return G_SOURCE_CONTINUE;
}

void CPulseConnection::SetDispatchHooks(DispatchHook pfnBefore, DispatchHook pfnAfter, void* pUser)
{
    m_pfnBeforeDispatch = pfnBefore;
    m_pfnAfterDispatch = pfnAfter;
    m_pHookUser = pUser;
}

bool CPulseConnection::OpenOwnerLoop()
{
    m_pInner = g_main_context_new();
    // GLib lets only the thread that owns a context prepare, query, check and dispatch it, so it
    // is held until CloseOwnerLoop.
    g_main_context_acquire(m_pInner);
    // A new context polls only its own wake-up descriptor.
    {
        int nPriority = 0, nTimeoutMs = 0;
        GPollFD wakeUp = {-1, 0, 0};
        g_main_context_prepare(m_pInner, &nPriority);
        // Must come before pa_glib_mainloop_new, while the wake-up is the only descriptor. If the
        // count is not 1, m_nInnerWakeUpFd stays -1.
        if (g_main_context_query(m_pInner, nPriority, &nTimeoutMs, &wakeUp, 1) == 1)
            m_nInnerWakeUpFd = wakeUp.fd;
        g_main_context_check(m_pInner, nPriority, &wakeUp, 0);
    }
    m_pGlib = pa_glib_mainloop_new(m_pInner);
    if (!m_pGlib)
    {
        CloseOwnerLoop();
        return false;
    }
    static GSourceFuncs s_funcs = {&CPulseConnection::OnOuterPrepare,
                                   &CPulseConnection::OnOuterCheck,
                                   &CPulseConnection::OnOuterDispatch,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    m_pOuter = g_source_new(&s_funcs, sizeof(SOuterSource));
    reinterpret_cast<SOuterSource*>(m_pOuter)->pConnection = this;
    g_source_set_name(m_pOuter, "zephra-pulse");
    // Not blocked while it dispatches: blocking takes its descriptors out of the owner's
    // context and puts them back, two wake-ups of that context each time. Nothing it calls
    // iterates the owner's context.
    g_source_set_can_recurse(m_pOuter, TRUE);
    GMainContext* pOwner = g_main_context_ref_thread_default();
    g_source_attach(m_pOuter, pOwner);
    g_main_context_unref(pOwner);
    return true;
}

// Also accepts a partly built loop, as OpenOwnerLoop leaves it on failure. The outer source goes
// first so that nothing drives the private context while it is taken apart, and libpulse's loop
// goes before the context it is attached to.
void CPulseConnection::CloseOwnerLoop()
{
    if (m_pOuter)
    {
        g_source_destroy(m_pOuter);
        g_source_unref(m_pOuter);
        m_pOuter = nullptr;
    }
    m_polled.clear();
    m_queried.clear();
    if (m_pGlib)
        pa_glib_mainloop_free(m_pGlib);
    m_pGlib = nullptr;
    if (m_pInner)
    {
        g_main_context_release(m_pInner);
        g_main_context_unref(m_pInner);
    }
    m_pInner = nullptr;
    m_nInnerWakeUpFd = -1;
}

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

    const bool bOwnerThread = m_nMode == EMode::OwnerThread && OwnerThreadPossible();
    if (bOwnerThread ? !OpenOwnerLoop() : !(m_pMainloop = pa_threaded_mainloop_new()))
    {
        SetError(PA_ERR_INTERNAL, "cannot create the PulseAudio mainloop");
        return false;
    }
    m_pContext = pa_context_new(bOwnerThread ? pa_glib_mainloop_get_api(m_pGlib)
                                             : pa_threaded_mainloop_get_api(m_pMainloop),
                                strApplicationName.c_str());
    if (!m_pContext)
    {
        SetError(PA_ERR_INTERNAL, "cannot create the PulseAudio context");
        FreeMainloop();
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
        FreeMainloop();
        return false;
    }
    if (m_pMainloop && pa_threaded_mainloop_start(m_pMainloop) < 0)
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
        // The predicate also holds for a failed context, so bFinished only rules out a timeout and
        // the state is read again for success. A refused connection gives bFinished true and
        // bReady false; a silent server gives false for both.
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
    // Runs after the lock's scope has ended, because Disconnect waits for the mainloop thread,
    // which needs the lock to finish.
    if (!bReady)
    {
        const int nError = LastError();
        const std::string strText = LastErrorText();
        Disconnect();
        SetError(nError, strText);
    }
    return bReady;
}

void CPulseConnection::FreeMainloop()
{
    if (m_pMainloop)
        pa_threaded_mainloop_free(m_pMainloop);
    m_pMainloop = nullptr;
    CloseOwnerLoop();
}

// Does nothing when no loop exists. m_fnDisconnect is kept and serves the next Connect, while the
// subscription handler and the dispatch hooks end with this connection.
void CPulseConnection::Disconnect()
{
    if (!IsOpen())
        return;
    if (m_pMainloop)
        pa_threaded_mainloop_lock(m_pMainloop);
    if (m_pContext)
    {
        // Cleared before the disconnect, which changes the state itself: otherwise OnContextState
        // would report a wanted close as a lost connection.
        pa_context_set_state_callback(m_pContext, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_pContext, nullptr, nullptr);
        pa_context_disconnect(m_pContext);
    }
    if (m_pMainloop)
    {
        // The stop waits for the mainloop thread, so the lock must be free. Afterwards that thread
        // is gone and the unref needs no lock.
        pa_threaded_mainloop_unlock(m_pMainloop);
        pa_threaded_mainloop_stop(m_pMainloop);
    }
    if (m_pContext)
        pa_context_unref(m_pContext);
    FreeMainloop();
    m_pContext = nullptr;
    m_bWasReady = false;
    m_fnSubscribe = nullptr;
    SetDispatchHooks(nullptr, nullptr, nullptr);
}

bool CPulseConnection::IsReady() const
{
    if (!IsOpen())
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

// The error has its own mutex, so other threads can read it without the mainloop lock while
// OnContextState sets it.
void CPulseConnection::SetError(int nError, const std::string& strText)
{
    std::lock_guard<std::mutex> guard(m_mutexError);
    m_nLastError = nError;
    m_strLastError = strText;
}

// The timer is an event on the same loop, so its expiry ends the sleep like any other event; 5000
// ms become 5,000,000 µs from now.
bool CPulseConnection::WaitLocked(const std::function<bool()>& fnDone, int nTimeoutMs)
{
    if (fnDone())
        return true;
    STimeout timeout;
    timeout.pMainloop = m_pMainloop;
    pa_time_event* pEvent = pa_context_rttime_new(
        m_pContext, pa_rtclock_now() + static_cast<pa_usec_t>(nTimeoutMs) * PA_USEC_PER_MSEC,
        &OnTimeout, &timeout);
    // Tested in a loop because an unrelated event can end the sleep. pa_threaded_mainloop_wait
    // releases the lock while it sleeps, which lets callbacks run, and holds it again on return.
    while (!fnDone() && !timeout.bExpired)
    {
        if (m_pMainloop)
            pa_threaded_mainloop_wait(m_pMainloop);
        else
            g_main_context_iteration(m_pInner, TRUE); // libpulse's events only
    }
    // The event points at the local timeout, so it must not outlive this call.
    if (pEvent)
    {
        pa_mainloop_api* pApi = m_pMainloop ? pa_threaded_mainloop_get_api(m_pMainloop)
                                            : pa_glib_mainloop_get_api(m_pGlib);
        pApi->time_free(pEvent);
    }
    // Asked once more instead of looking at bExpired, so a result that arrives together with the
    // timeout still counts.
    return fnDone();
}

bool CPulseConnection::Run(const std::function<pa_operation*(pa_context*)>& fnStart, int nTimeoutMs)
{
    if (!IsOpen() || InCallback())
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
    // The owner-thread mode needs no signal, as WaitLocked tests its predicate after each
    // iteration.
    if (m_pMainloop)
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
        // The operation's callbacks write into the caller's data, such as the SSuccess on
        // RunSuccess's stack, so they must not run after this call returns.
        pa_operation_cancel(pOperation);
        SetError(PA_ERR_TIMEOUT, "the PulseAudio server did not answer in time");
    }
    if (m_pMainloop)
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
    // An error set by Run stays as it is; only an explicit no from the server is recorded here.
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
    if (!IsOpen())
        return false;
    {
        // The handler is in place before the request goes out, so no early event is missed. The
        // lock keeps OnSubscribeEvent from reading m_fnSubscribe while it is replaced.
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
    CLock lock(*this);
    m_fnDisconnect = std::move(fnHandler);
}

bool CPulseConnection::WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs)
{
    if (!IsOpen() || !m_pContext || InCallback())
        return false;
    // A failed context ends the wait early, but the value returned is fnDone's own, so it still
    // gives false unless fnDone holds.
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
        // Cleared first, so the handler is called once for each time the context became ready,
        // even if further state changes follow.
        pThis->m_bWasReady = false;
        const int nError = pa_context_errno(pContext);
        pThis->SetError(nError ? nError : PA_ERR_CONNECTIONTERMINATED,
                        pa_strerror(nError ? nError : PA_ERR_CONNECTIONTERMINATED));
        if (pThis->m_fnDisconnect)
            pThis->m_fnDisconnect();
    }
    // Wakes a waiting Connect, Run or WaitUntil to look at the state again. It uses pThis after
    // the handler, so the handler must not destroy the connection.
    pThis->Signal();
}

void CPulseConnection::OnSubscribeEvent(pa_context*, pa_subscription_event_type_t nType,
                                        std::uint32_t nIndex, void* pUser)
{
    auto* pThis = static_cast<CPulseConnection*>(pUser);
    if (pThis->m_fnSubscribe)
        pThis->m_fnSubscribe(nType, nIndex);
}

} // namespace zephra::platform
