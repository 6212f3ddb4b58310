#pragma once

#include "CFtpSession.h"
#include "IFtpSessionOwner.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <string>

// The update thread: runs one FTP conversation (CFtpSession) in its own event loop and hands its
// reports to the user-interface thread. It touches nothing of the client: reports are queued to
// the receiver's thread, and the installation of a stored file runs there while this thread
// waits for its answer.
class CAutoUpdateThread : public QThread, private IFtpSessionOwner
{
    Q_OBJECT

public:
    struct SReceiver
    {
        // Lives on the user-interface thread; the callbacks run there.
        QObject* pContext = nullptr;
        // A report of the conversation (codes 0, 1, 2 with a text; 4 exactly once, last).
        std::function<void(CAutoUpdateThread*, int, const std::string&)> fnReport;
        // "AUTOUPD.$$$" is stored: installs it while this thread waits.
        std::function<void(CAutoUpdateThread*)> fnInstall;
    };

    // params are copied now; later changes of the settings do not affect this update.
    CAutoUpdateThread(const CFtpSessionParams& params, SReceiver receiver);
    ~CAutoUpdateThread() override;

    // "&Close": the conversation sends QUIT at its next step. Any thread, any time.
    void Abort();
    bool IsAbortRequested() const { return m_bAbort.load(); }

protected:
    void run() override;

private:
    void FtpReport(int nCode, const std::string& strText) override;
    void FtpFileStored(const std::string& strDownloadPath) override;
    void Deliver(int nCode, const std::string& strText);

    const CFtpSessionParams m_params;
    const SReceiver m_receiver;
    std::atomic<bool> m_bAbort{false};
    // The session while it exists, for Abort from the user-interface thread.
    QMutex m_sessionLock;
    CFtpSession* m_pSession = nullptr;
    // The conversation's loop, and whether code 4 has come (on this thread only).
    class QEventLoop* m_pLoop = nullptr;
    bool m_bOver = false;
};
