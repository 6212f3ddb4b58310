/*
 * Receives one transfer into memory and tells the session how it ended. The timer is restarted on
 * connecting and on each arrival, so it bounds silence rather than the whole transfer. m_bDone
 * marks the end: the handlers that report an end set it before they touch the timer or the socket,
 * so signals caused by the closing are ignored. CloseAndDrain and Detach set it too, for a session
 * that has stopped listening.
 */
#include "CFtpDataConnection.h"

#include "CFtpSession.h"

#include <QTcpSocket>
#include <QTimer>

CFtpDataConnection::CFtpDataConnection(CFtpSession* pSession, int nCommand, std::size_t nMaxBytes,
                                       int nTimeoutMs)
    : QObject(pSession), m_pSession(pSession), m_nCommand(nCommand), m_nMaxBytes(nMaxBytes),
      m_nTimeoutMs(nTimeoutMs), m_pSocket(new QTcpSocket(this)), m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CFtpDataConnection::OnTimeout);
    connect(m_pSocket, &QTcpSocket::connected, this, &CFtpDataConnection::OnConnected);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CFtpDataConnection::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CFtpDataConnection::OnDisconnected);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &CFtpDataConnection::OnError);
}

CFtpDataConnection::~CFtpDataConnection()
{
    Detach();
}

void CFtpDataConnection::Connect(const QHostAddress& address, std::uint16_t nPort)
{
    m_pTimer->start(m_nTimeoutMs);
    m_pSocket->connectToHost(address, nPort);
}

void CFtpDataConnection::OnConnected()
{
    m_bConnected = true;
    m_pTimer->start(m_nTimeoutMs);
    m_pSession->OnDataConnected(this);
}

bool CFtpDataConnection::ReadAvailable()
{
    char chunk[16384];
    while (!m_bOverLimit && m_pSocket->bytesAvailable() > 0)
    {
        const qint64 nRead = m_pSocket->read(chunk, sizeof chunk);
        if (nRead <= 0)
            break;
        // Checked before appending, so m_data never exceeds the limit: with a limit of 100000,
        // 98304 bytes held and 16384 just read, the total of 114688 drops the whole buffer.
        if (static_cast<std::size_t>(m_data.size()) + static_cast<std::size_t>(nRead) > m_nMaxBytes)
        {
            m_bOverLimit = true;
            m_data.clear();
            m_data.squeeze();
            return false;
        }
        m_data.append(chunk, nRead);
    }
    return !m_bOverLimit;
}

void CFtpDataConnection::OnReadyRead()
{
    if (m_bDone)
        return;
    m_pTimer->start(m_nTimeoutMs);
    if (!ReadAvailable())
        Finish();
}

void CFtpDataConnection::OnDisconnected()
{
    if (m_bDone)
        return;
    // Picks up bytes still unread at the close. The result needs no check, because the session
    // asks IsOverLimit when it processes the data.
    ReadAvailable();
    Finish();
}

void CFtpDataConnection::OnError()
{
    if (m_bDone)
        return;
    // The server closing the connection is the end of the data, not an error.
    if (m_pSocket->error() == QAbstractSocket::RemoteHostClosedError)
    {
        OnDisconnected();
        return;
    }
    m_bDone = true;
    m_pTimer->stop();
    m_pSession->OnDataError(this, CFtpSession::SocketErrorNumber(m_pSocket->error()));
}

void CFtpDataConnection::OnTimeout()
{
    if (m_bDone)
        return;
    m_bDone = true;
    m_pSocket->abort();
    m_pSession->OnDataError(this, 0);
}

void CFtpDataConnection::Finish()
{
    m_bDone = true;
    m_pTimer->stop();
    m_pSocket->abort();
    m_pSession->OnDataFinished(this);
}

void CFtpDataConnection::CloseAndDrain()
{
    if (m_bDone)
        return;
    // From here on no event reaches the session (a wait that finds nothing reports a time-out).
    m_bDone = true;
    // What the server has sent may still sit in the system's buffer.
    ReadAvailable();
    // waitForReadyRead(0) only polls, moving bytes from the system into the socket; the loop stops
    // once a poll brings nothing, the peer has closed or the limit is passed.
    while (!m_bOverLimit && m_pSocket->state() == QAbstractSocket::ConnectedState &&
           m_pSocket->waitForReadyRead(0))
        ReadAvailable();
    Detach();
}

void CFtpDataConnection::Detach()
{
    m_bDone = true;
    m_pTimer->stop();
    m_pSocket->disconnect(this);
    m_pSocket->abort();
}
