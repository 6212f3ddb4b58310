#pragma once

#include "CFtpReplyAssembler.h"
#include "IFtpSessionOwner.h"

#include <QByteArray>
#include <QDate>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class QTcpSocket;
class QTimer;
class QEventLoop;
class CFtpDataConnection;

namespace zephra::platform
{
class IMessageService;
}

// Everything one conversation needs, copied at Start (later changes do not affect it).
struct CFtpSessionParams
{
    // The FTP server: the "FtpServer" setting, "host" or "host:port" (port 21 by default).
    std::string strServer;
    // Remote file name ("URLDAT10.ZPR") and directory ("pub/zephratv"; empty = stay).
    std::string strRemoteFile = "URLDAT10.ZPR";
    std::string strRemoteDir = "pub/zephratv";
    // Full path of the local datafile; only its modification time is read (empty = no local file).
    std::string strLocalPath;
    // Folder that receives the download "AUTOUPD.$$$" (empty: ProgramDirectory()).
    std::string strDownloadDir;
    // Firewall of the user profile: kind 0 none, 1 "Pasv mode", 2 "Open host", 3 "Site host",
    // 4 "User User@site", 5 "User with logon"; host, port, user and password.
    int nFirewallType = 0;
    std::string strFirewallHost;
    std::int32_t nFirewallPort = 21;
    std::string strFirewallUser;
    std::string strFirewallPassword;
    // The anonymous login at the server.
    std::string strUser = "anonymous";
    std::string strPassword = "zephra@";
    // Time-outs in milliseconds: the connects, each reply, the data transfer (longest silence).
    int nConnectTimeoutMs = 30000;
    int nReplyTimeoutMs = 30000;
    int nTransferTimeoutMs = 30000;
    // How long a finished RETR waits for the server to close the data connection.
    int nRetrCloseWaitMs = 2000;
    // How long a QUIT waits for its reply after an abort or at the end.
    int nQuitWaitMs = 2000;
    // Largest listing or download held in memory.
    std::size_t nMaxDownload = 64u * 1024u * 1024u;
    // The file's detached signature, fetched after it from the same directory: the remote
    // file's name with this suffix (".minisig"), stored beside the download with the same
    // suffix. Empty: no signature is fetched.
    std::string strSignatureSuffix;
    // Largest signature taken.
    std::size_t nMaxSignature = 4096;
    // Today's local date for the year rule of listings without a year (null = the real date).
    QDate today;
    // Shows code-0 texts when there is no owner (may be null).
    zephra::platform::IMessageService* pMessages = nullptr;
};

// The FTP conversation that fetches a newer datafile: logs in (directly or through a firewall),
// TYPE I, CWD, PASV + LIST, compares the listed date with the local file, and only when the remote
// file is newer PASV + RETR into memory, with a signature suffix also PASV + RETR of its
// signature, stores it as "AUTOUPD.$$$" (and the signature beside it) and tells the owner; QUIT.
// Event-driven on QTcpSocket: create, Start and run it on one thread whose event loop keeps
// running until the owner receives code 4. Only Abort may be called from another thread.
//
// On the update thread:
//     CFtpSession session(&owner);          // owner.FtpReport(4, "") calls loop.quit()
//     if (session.Start(params))
//         loop.exec();                      // QEventLoop of this thread
// Library zephra_client_ftp (QtCore, QtNetwork).
class CFtpSession : public QObject
{
    Q_OBJECT

public:
    // Command codes: the index of the command table; kNone = no command.
    enum Command : int
    {
        kUser = 0,
        kPass = 1,
        kPasv = 2,
        kList = 3,
        kCwd = 4,
        kType = 5,
        kRetr = 6,
        kQuit = 7,
        kSite = 8,
        kNone = 10,
    };

    // Report codes given to IFtpSessionOwner::FtpReport.
    enum ReportCode : int
    {
        kReportText = 0,
        kReportUpdating = 1,
        kReportUpdated = 2,
        kReportOver = 4,
    };

    // The name of the download in the download folder.
    static constexpr const char* kDownloadName = "AUTOUPD.$$$";

    // pOwner receives the reports (may be null: code-0 texts then go to params.pMessages).
    explicit CFtpSession(IFtpSessionOwner* pOwner, QObject* pParent = nullptr);
    ~CFtpSession() override;

    // Connects to the firewall (kinds 1..5) or the server and returns when the control connection
    // is made (the wait runs this thread's events). False after reporting "Unable to connect to
    // server (%s)" (code 0, no code 4 follows); true: the conversation goes on in the event loop
    // and ends with exactly one code 4.
    bool Start(const CFtpSessionParams& params);

    // Stop requested ("&Close"), from any thread while the session exists: the next command
    // becomes QUIT, and a conversation that is waiting for a reply or a connection sends QUIT and
    // ends soon (within nQuitWaitMs). Aborted before the connection is made, Start returns false
    // without a report.
    void Abort();
    bool IsAbortRequested() const { return m_bAbort.load(); }

    // Code 4 has been reported.
    bool IsOver() const { return m_bOver; }

    // The command last sent and the one to send next (for tests and diagnostics).
    int CurrentCommand() const { return m_nCurrent; }
    int NextCommand() const { return m_nNext; }

    // The Winsock number of a socket error, as the error texts give it (0 = the peer closed).
    static int SocketErrorNumber(int nQtSocketError);

private:
    friend class CFtpDataConnection;

    // Control connection.
    void OnControlReadable();
    void OnControlError(int nQtSocketError);
    void OnReplyTimeout();
    void OnAbortWake();
    void HandleReply(const CFtpReply& reply);
    void SendNextCommand();
    void WriteCommand(const std::string& strLine);
    // Data connection.
    bool OpenDataConnection(const std::string& strReply);
    void OnDataConnected(CFtpDataConnection* pData);
    void OnDataFinished(CFtpDataConnection* pData);
    void OnDataError(CFtpDataConnection* pData, int nError);
    void OnRetrCloseWaitOver();
    void ProcessData();
    void DiscardData();
    void EvaluateListing(const QByteArray* pListing);
    void SaveDownload(const QByteArray* pFile);
    // The server's answer to the signature's RETR: its bytes, or refused with that reply.
    void SaveSignature(const QByteArray* pSignature);
    void SignatureRefused(const std::string& strReply);
    void StoreDownload(const QByteArray& file, const QByteArray* pSignature);
    // Reports and the end.
    void ReportSocketError(int nError);
    void Report(int nCode, const std::string& strText);
    void EndConversation();
    // m_nCurrent = m_nNext, m_nNext = QUIT.
    void ToQuit();
    // Drops a transfer and sends QUIT at once.
    void QuitNow();
    void WaitForReply(int nTimeoutMs);
    void StopWaitingForReply();

    IFtpSessionOwner* m_pOwner;
    CFtpSessionParams m_params;
    // The server as parsed from strServer, and how SITE and USER name it to a firewall
    // ("host", or "host:port" for a port other than 21).
    std::string m_strHost;
    std::uint16_t m_nServerPort = 21;
    std::string m_strServerForFirewall;
    // The firewall kind in use (anything but 1..5 counts as none).
    int m_nFirewallType = 0;
    // The firewall accepted its own login (kinds 3 and 5).
    bool m_bFirewallLoggedIn = false;
    int m_nCurrent = kNone;
    int m_nNext = kUser;
    bool m_bMicrosoftServer = false;
    std::atomic<bool> m_bAbort{false};
    bool m_bOver = false;
    // A reply is awaited (its timer runs unless a data connection is busy).
    bool m_bAwaitingReply = false;
    // A finished RETR waits for the server to close the data connection.
    bool m_bWaitingForRetrClose = false;
    // The fetched file, held until its signature has been fetched (or found missing).
    QByteArray m_download;
    bool m_bHoldingDownload = false;
    // The PASV and RETR of the signature have been sent.
    bool m_bSignatureAsked = false;
    QTcpSocket* m_pControl = nullptr;
    CFtpDataConnection* m_pData = nullptr;
    QTimer* m_pReplyTimer = nullptr;
    QTimer* m_pRetrWaitTimer = nullptr;
    // The running wait of Start, while it connects.
    QEventLoop* m_pStartLoop = nullptr;
    CFtpReplyAssembler m_assembler;
};
