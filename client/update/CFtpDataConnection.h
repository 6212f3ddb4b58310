#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <cstddef>
#include <cstdint>

class QTcpSocket;
class QTimer;
class CFtpSession;

// The passive data connection of one LIST or RETR: connects to the control connection's peer
// at the port of the PASV reply and reads everything into memory, up to a limit. Lives on the
// session's thread; the session owns it, hears its events and deletes it after taking its
// buffer.
class CFtpDataConnection : public QObject
{
    Q_OBJECT

public:
    // nCommand: the command it serves (CFtpSession::kList or kRetr). nTimeoutMs bounds the
    // connect and every silence of the transfer.
    CFtpDataConnection(CFtpSession* pSession, int nCommand, std::size_t nMaxBytes, int nTimeoutMs);
    ~CFtpDataConnection() override;

    // Starts connecting; the session hears OnDataConnected, or OnDataError on failure or
    // time-out.
    void Connect(const QHostAddress& address, std::uint16_t nPort);
    bool IsConnected() const { return m_bConnected; }

    // Takes in what has already arrived and closes; no event reaches the session afterwards.
    void CloseAndDrain();
    // Closes without a word to the session.
    void Detach();

    int Command() const { return m_nCommand; }
    // Everything received; empty when nothing arrived.
    const QByteArray& Data() const { return m_data; }
    QByteArray TakeData() { return std::move(m_data); }
    // More than the limit arrived; the buffer was dropped.
    bool IsOverLimit() const { return m_bOverLimit; }

private:
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnError();
    void OnTimeout();
    // Appends what the socket holds; false when the limit was passed.
    bool ReadAvailable();
    void Finish();

    CFtpSession* m_pSession;
    int m_nCommand;
    std::size_t m_nMaxBytes;
    int m_nTimeoutMs;
    QTcpSocket* m_pSocket;
    QTimer* m_pTimer;
    QByteArray m_data;
    bool m_bConnected = false;
    bool m_bOverLimit = false;
    bool m_bDone = false;
};
