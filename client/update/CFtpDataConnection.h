#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <cstddef>
#include <cstdint>

class QTcpSocket;
class QTimer;
class CFtpSession;

// The passive data connection of one LIST or RETR: connects to the control connection's peer at
// the port of the PASV reply and reads everything into memory, up to a limit. Lives on the
// session's thread; the session owns it and deletes it after processing its buffer.
class CFtpDataConnection : public QObject
{
    Q_OBJECT

public:
    // nCommand: the command it serves (CFtpSession::kList or kRetr).
    CFtpDataConnection(CFtpSession* pSession, int nCommand, std::size_t nMaxBytes, int nTimeoutMs);
    ~CFtpDataConnection() override;

    // Starts connecting; the session hears OnDataError on failure or time-out.
    void Connect(const QHostAddress& address, std::uint16_t nPort);
    bool IsConnected() const;

    // Reads what has arrived and closes; the session then processes the buffer.
    void CloseAndDrain();

    int Command() const { return m_nCommand; }
    // Everything received; HasData false when nothing arrived (the Parts' null buffer).
    const QByteArray& Data() const { return m_data; }
    bool HasData() const { return !m_data.isEmpty(); }
    // More than nMaxBytes arrived; the buffer was dropped.
    bool IsOverLimit() const { return m_bOverLimit; }

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnError();
    void OnTimeout();
    void ReadAvailable();

    CFtpSession* m_pSession;
    int m_nCommand;
    std::size_t m_nMaxBytes;
    QTcpSocket* m_pSocket;
    QTimer* m_pTimer;
    QByteArray m_data;
    bool m_bOverLimit = false;
    bool m_bFinished = false;
};
