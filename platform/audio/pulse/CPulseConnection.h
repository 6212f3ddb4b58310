#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct _GMainContext;
struct _GSource;
struct _GPollFD;
struct pa_glib_mainloop;

namespace zephra::platform
{

// One client connection to a PulseAudio server, driven by its own pa_threaded_mainloop thread.
//
// Threads: Connect, Disconnect, Run, RunSuccess and Subscribe are called from any thread but the
// connection's own mainloop thread (they wait for it). Callbacks given to libpulse through Run,
// the subscription handler and the disconnect handler run on the mainloop thread with the
// mainloop lock held: they copy what they need and never touch program state directly (post it
// to the owner's thread instead). Code that calls libpulse directly (streams, for example) holds
// a CLock for the duration.
//
// "Not available": Connect returns false when no server answers within the timeout or the server
// refuses us; LastError then holds the PA_ERR_* code (PA_ERR_CONNECTIONREFUSED, PA_ERR_TIMEOUT,
// PA_ERR_INVALIDSERVER ...) and LastErrorText a readable reason. The server is the one named by
// PULSE_SERVER, else the default of the client configuration; a server is never spawned.
//
// Owner-thread mode (EMode::OwnerThread): no thread of its own. libpulse runs on a GLib main
// loop (pa_glib_mainloop) of a private GMainContext, and that context is driven from the event
// loop of the thread that called Connect: Qt's GLib event dispatcher polls libpulse's sockets in
// the same poll as everything else, so sound costs no second thread's wake-up. Every call and
// every callback is then on that thread (callbacks while its event loop runs); CLock and Signal
// do nothing, and the synchronous calls (Connect, Run, WaitUntil) iterate only the private
// context, so no Qt event is delivered while they wait. Only possible on a thread whose Qt event
// dispatcher is GLib's (OwnerThreadPossible); Connect falls back to the threaded mode elsewhere.
class CPulseConnection
{
public:
    enum class EMode
    {
        Threaded,
        OwnerThread,
    };

    explicit CPulseConnection(EMode nMode = EMode::Threaded);
    ~CPulseConnection();
    CPulseConnection(const CPulseConnection&) = delete;
    CPulseConnection& operator=(const CPulseConnection&) = delete;

    static constexpr int kDefaultTimeoutMs = 5000;

    // Connects and waits until the context is ready. strServer empty: PULSE_SERVER or the default.
    bool Connect(const std::string& strApplicationName, int nTimeoutMs = kDefaultTimeoutMs,
                 const std::string& strServer = std::string());
    // Stops the mainloop thread and drops the context; also safe when never connected.
    void Disconnect();
    // True while the context is ready (becomes false when the server goes away).
    bool IsReady() const;
    // The mode of the current connection (Connect may have fallen back to Threaded).
    EMode Mode() const { return m_pGlib ? EMode::OwnerThread : EMode::Threaded; }
    // True when the calling thread runs Qt's GLib event dispatcher.
    static bool OwnerThreadPossible();

    int LastError() const;
    std::string LastErrorText() const;

    // Valid between a successful Connect and Disconnect; use under a CLock.
    pa_context* Context() const { return m_pContext; }

    // Holds the mainloop lock for its scope (no-op when not connected).
    class CLock
    {
    public:
        explicit CLock(const CPulseConnection& connection);
        ~CLock();
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        pa_threaded_mainloop* m_pMainloop;
    };

    // Starts an operation with the lock held and waits until it is done, cancelled or the timeout
    // passes (then it is cancelled, so its callbacks never run later). The callbacks of the
    // operation fill caller-owned data; they need not signal anything. Returns false when not
    // connected, when fnStart returned null, on timeout or when the context failed meanwhile.
    bool Run(const std::function<pa_operation*(pa_context*)>& fnStart,
             int nTimeoutMs = kDefaultTimeoutMs);

    // For the operations that report success through a pa_context_success_cb_t:
    //   RunSuccess([&](pa_context* c, pa_context_success_cb_t cb, void* p)
    //              { return pa_context_set_default_source(c, name, cb, p); });
    // Returns true only when the server reported success.
    bool RunSuccess(
        const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& fnStart,
        int nTimeoutMs = kDefaultTimeoutMs);

    // Subscribes to server events (PA_SUBSCRIPTION_MASK_*); the handler runs on the mainloop
    // thread for each event. A later call replaces the mask and the handler; mask 0 unsubscribes.
    using SubscribeHandler = std::function<void(pa_subscription_event_type_t, std::uint32_t)>;
    bool Subscribe(unsigned nMask, SubscribeHandler fnHandler, int nTimeoutMs = kDefaultTimeoutMs);

    // Called once on the mainloop thread when a ready context fails or is terminated.
    void SetDisconnectHandler(std::function<void()> fnHandler);

    // For code with its own libpulse objects (a stream): with a CLock held, waits until fnDone
    // is true, the context fails or the timeout passes; false unless fnDone became true. The
    // object's callbacks call Signal (they run on the mainloop thread) to have fnDone looked at.
    bool WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs = kDefaultTimeoutMs);
    void Signal();

    // Owner-thread mode: pfnBefore and pfnAfter run around every dispatch of libpulse's events
    // from the owner's event loop (not around the waits of the synchronous calls), on the
    // owner's thread; pfnAfter outside every libpulse callback, so it may call anything,
    // Disconnect and the destruction of this connection included (nothing of it is touched
    // after pfnAfter returns). Null functions: no hooks.
    using DispatchHook = void (*)(void* pUser);
    void SetDispatchHooks(DispatchHook pfnBefore, DispatchHook pfnAfter, void* pUser);

private:
    static void OnContextState(pa_context* pContext, void* pUser);
    static void OnSubscribeEvent(pa_context* pContext, pa_subscription_event_type_t nType,
                                 std::uint32_t nIndex, void* pUser);
    // Waits (lock held) until fnDone is true or the deadline passes; false on timeout.
    bool WaitLocked(const std::function<bool()>& fnDone, int nTimeoutMs);
    void SetError(int nError, const std::string& strText);
    bool IsOpen() const { return m_pMainloop || m_pGlib; }
    void FreeMainloop();
    // True while a libpulse callback of this connection runs on the calling thread.
    bool InCallback() const;
    // Owner-thread mode: the private context and the source on the owner's context that
    // drives it.
    bool OpenOwnerLoop();
    void CloseOwnerLoop();
    static int OnOuterPrepare(_GSource* pSource, int* pnTimeoutMs);
    static int OnOuterCheck(_GSource* pSource);
    static int OnOuterDispatch(_GSource* pSource, int (*)(void*), void*);

    EMode m_nMode;
    pa_threaded_mainloop* m_pMainloop = nullptr;
    pa_glib_mainloop* m_pGlib = nullptr;
    _GMainContext* m_pInner = nullptr;
    _GSource* m_pOuter = nullptr;
    std::vector<_GPollFD> m_queried; // what the private context waits for, last asked
    std::vector<_GPollFD> m_polled;  // the same, registered with the owner's context
    std::vector<_GPollFD> m_wanted;  // scratch of the prepare
    DispatchHook m_pfnBeforeDispatch = nullptr;
    DispatchHook m_pfnAfterDispatch = nullptr;
    void* m_pHookUser = nullptr;
    int m_nInnerPriority = 0;
    int m_nInnerWakeUpFd = -1;
    bool m_bInnerChecked = false;
    int m_nDispatching = 0;
    pa_context* m_pContext = nullptr;
    bool m_bWasReady = false;
    SubscribeHandler m_fnSubscribe;
    std::function<void()> m_fnDisconnect;

    mutable std::mutex m_mutexError;
    int m_nLastError = 0;
    std::string m_strLastError;
};

} // namespace zephra::platform
