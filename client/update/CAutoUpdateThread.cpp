/*
 * Hosts one FTP session on the stack of run, so that its sockets and timers belong to this thread.
 * Abort may come from another thread at any moment, so the session pointer is shared under
 * m_sessionLock, while reports travel the other way as queued calls.
 */
#include "CAutoUpdateThread.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QMutexLocker>

CAutoUpdateThread::CAutoUpdateThread(const CFtpSessionParams& params, SReceiver receiver)
    : m_params(params), m_receiver(std::move(receiver))
{
    setObjectName(QStringLiteral("zephra-update"));
}

CAutoUpdateThread::~CAutoUpdateThread()
{
    Abort();
    wait();
}

void CAutoUpdateThread::Abort()
{
    m_bAbort = true;
    QMutexLocker lock(&m_sessionLock);
    if (m_pSession)
        m_pSession->Abort();
}

void CAutoUpdateThread::run()
{
    CFtpSession session(this);
    {
        QMutexLocker lock(&m_sessionLock);
        m_pSession = &session;
        // An Abort that came before the pointer was set found no session and left only the flag;
        // one that comes later finds the pointer.
        if (m_bAbort)
            session.Abort();
    }
    const bool bStarted = session.Start(m_params);
    if (bStarted && !m_bOver)
    {
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec();
        m_pLoop = nullptr;
    }
    {
        QMutexLocker lock(&m_sessionLock);
        // Cleared under the lock before the session is destroyed, so Abort cannot reach a dead
        // object.
        m_pSession = nullptr;
    }
    // A conversation that never started reports no end of its own.
    if (!m_bOver)
        Deliver(CFtpSession::kReportOver, std::string());
}

void CAutoUpdateThread::FtpReport(int nCode, const std::string& strText)
{
    if (nCode == CFtpSession::kReportOver)
    {
        if (m_bOver)
            return;
        m_bOver = true;
        if (m_pLoop)
            m_pLoop->quit();
    }
    Deliver(nCode, strText);
}

void CAutoUpdateThread::FtpFileStored(const std::string&)
{
    // The installer runs on the user-interface thread; this thread waits for it.
    QMetaObject::invokeMethod(
        m_receiver.pContext, [this] { m_receiver.fnInstall(this); }, Qt::BlockingQueuedConnection);
}

void CAutoUpdateThread::Deliver(int nCode, const std::string& strText)
{
    QMetaObject::invokeMethod(
        m_receiver.pContext,
        [fn = m_receiver.fnReport, pThread = this, nCode, strText] { fn(pThread, nCode, strText); },
        Qt::QueuedConnection);
}
