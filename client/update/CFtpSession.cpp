#include "CFtpSession.h"

#include "CFtpDataConnection.h"
#include "FileIo.h"
#include "FtpListing.h"
#include "FtpServerAddress.h"
#include "ProgramDirectory.h"
#include "Text.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <utility>

using zephra::platform::lcFtp;

namespace
{

// Indexed by the command constants, so the order here must match their values. Entries that take
// an argument end in a blank, because SendNextCommand appends the argument directly; PASV and QUIT
// go out as they stand.
constexpr const char* kCommandTable[] = {"USER ", "PASS ", "PASV", "LIST ", "CWD ",
                                         "TYPE ", "RETR ", "QUIT", "SITE "};

} // namespace

CFtpSession::CFtpSession(IFtpSessionOwner* pOwner, QObject* pParent)
    : QObject(pParent), m_pOwner(pOwner), m_pReplyTimer(new QTimer(this)),
      m_pRetrWaitTimer(new QTimer(this))
{
    m_pReplyTimer->setSingleShot(true);
    m_pRetrWaitTimer->setSingleShot(true);
    connect(m_pReplyTimer, &QTimer::timeout, this, &CFtpSession::OnReplyTimeout);
    connect(m_pRetrWaitTimer, &QTimer::timeout, this, &CFtpSession::OnRetrCloseWaitOver);
}

CFtpSession::~CFtpSession()
{
    if (m_pData)
        m_pData->Detach();
    if (m_pControl)
    {
        m_pControl->disconnect(this);
        m_pControl->abort();
    }
}

// Translates Qt socket errors into Winsock numbers, which ReportSocketError shows to the user. A
// close by the remote host becomes 0 and, like 10050, reads as a lost connection; an error without
// an entry becomes -1.
int CFtpSession::SocketErrorNumber(int nQtSocketError)
{
    switch (static_cast<QAbstractSocket::SocketError>(nQtSocketError))
    {
    case QAbstractSocket::RemoteHostClosedError:
        return 0;
    case QAbstractSocket::NetworkError:
        return 10050; // WSAENETDOWN
    case QAbstractSocket::ConnectionRefusedError:
        return 10061; // WSAECONNREFUSED
    case QAbstractSocket::HostNotFoundError:
        return 11001; // WSAHOST_NOT_FOUND
    case QAbstractSocket::SocketTimeoutError:
        return 10060; // WSAETIMEDOUT
    case QAbstractSocket::SocketAccessError:
        return 10013; // WSAEACCES
    case QAbstractSocket::SocketResourceError:
        return 10055; // WSAENOBUFS
    case QAbstractSocket::AddressInUseError:
        return 10048; // WSAEADDRINUSE
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049; // WSAEADDRNOTAVAIL
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045; // WSAEOPNOTSUPP
    default:
        return -1;
    }
}

bool CFtpSession::Start(const CFtpSessionParams& params)
{
    m_params = params;
    m_nCurrent = kNone;
    m_nNext = kUser;
    m_bFirewallLoggedIn = false;
    m_bMicrosoftServer = false;
    m_bOver = false;
    m_download.clear();
    m_bHoldingDownload = false;
    m_bSignatureAsked = false;
    m_assembler.Reset();
    m_nFirewallType =
        (params.nFirewallType >= 1 && params.nFirewallType <= 5) ? params.nFirewallType : 0;
    CFtpServerAddress server;
    const bool bServerOk = ParseFtpServerAddress(params.strServer, 21, server);
    m_strHost = server.strHost;
    m_nServerPort = server.nPort;
    // A firewall is told the server's port only when it is not the usual one.
    m_strServerForFirewall = m_strHost;
    if (m_nServerPort != 21)
    {
        if (m_strHost.find(':') != std::string::npos)
            m_strServerForFirewall = "[" + m_strHost + "]";
        m_strServerForFirewall += ':';
        m_strServerForFirewall += std::to_string(m_nServerPort);
    }
    std::string strTarget = params.strServer;
    QString qHost = QString::fromStdString(server.strHost);
    quint16 nPort = server.nPort;
    bool bTargetOk = bServerOk;
    if (m_nFirewallType != 0)
    {
        strTarget = params.strFirewallHost;
        qHost = QString::fromStdString(params.strFirewallHost).trimmed();
        bTargetOk = !qHost.isEmpty() && params.nFirewallPort > 0 && params.nFirewallPort <= 65535;
        nPort = static_cast<quint16>(params.nFirewallPort);
    }

    bool bConnected = false;
    if (bTargetOk && !m_bAbort)
    {
        m_pControl = new QTcpSocket(this);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(m_pControl, &QTcpSocket::connected, &loop,
                [&]
                {
                    bConnected = true;
                    loop.quit();
                });
        connect(m_pControl, &QTcpSocket::errorOccurred, &loop,
                [&](QAbstractSocket::SocketError e)
                {
                    qCInfo(lcFtp) << "connect to" << qHost << nPort << "failed:" << e
                                  << m_pControl->errorString();
                    loop.quit();
                });
        timer.start(m_params.nConnectTimeoutMs);
        m_pControl->connectToHost(qHost, nPort);
        if (m_pControl->state() != QAbstractSocket::UnconnectedState)
        {
            m_pStartLoop = &loop;
            loop.exec();
            m_pStartLoop = nullptr;
        }
        m_pControl->disconnect(&loop);
        if (!bConnected)
        {
            m_pControl->abort();
            m_pControl->deleteLater();
            m_pControl = nullptr;
        }
    }
    if (!bConnected)
    {
        if (!m_bAbort)
            Report(kReportText, FormatText("Unable to connect to server (%s)", {strTarget}));
        return false;
    }

    connect(m_pControl, &QTcpSocket::readyRead, this, &CFtpSession::OnControlReadable);
    connect(m_pControl, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { OnControlError(e); });
    WaitForReply(m_params.nReplyTimeoutMs);
    // The greeting may have arrived while connecting.
    if (m_pControl->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CFtpSession::OnControlReadable, Qt::QueuedConnection);
    if (m_bAbort)
        QMetaObject::invokeMethod(this, &CFtpSession::OnAbortWake, Qt::QueuedConnection);
    return true;
}

// Sets the flag and queues OnAbortWake, so this call touches no socket itself and the waking is
// done on the session's own thread.
void CFtpSession::Abort()
{
    m_bAbort = true;
    QMetaObject::invokeMethod(this, &CFtpSession::OnAbortWake, Qt::QueuedConnection);
}

void CFtpSession::OnAbortWake()
{
    if (m_pStartLoop)
    {
        m_pStartLoop->quit();
        return;
    }
    // A RETR whose final reply has already come is allowed to finish, as only the close of its
    // data connection is awaited and QUIT follows anyway.
    if (m_bOver || !m_pControl || m_nCurrent == kQuit || m_bWaitingForRetrClose)
        return;
    // Waiting for a reply or for the data connection: quit now rather than at the next step.
    if (m_bAwaitingReply || m_pData)
        QuitNow();
}

void CFtpSession::WaitForReply(int nTimeoutMs)
{
    m_bAwaitingReply = true;
    // While a data connection carries a transfer, its own time-out watches the server.
    if (m_pData && m_pData->IsConnected() && m_nCurrent != kQuit)
        m_pReplyTimer->stop();
    else
        m_pReplyTimer->start(nTimeoutMs);
}

void CFtpSession::StopWaitingForReply()
{
    m_bAwaitingReply = false;
    m_pReplyTimer->stop();
}

void CFtpSession::OnReplyTimeout()
{
    if (m_bOver)
        return;
    qCInfo(lcFtp) << "no reply from the server within the time-out; command" << m_nCurrent;
    // A QUIT without its answer ends quietly; any other silence is a lost connection.
    if (m_nCurrent != kQuit)
        ReportSocketError(0);
    EndConversation();
}

void CFtpSession::OnControlError(int nQtSocketError)
{
    if (m_bOver)
        return;
    // What arrived before the close is still a reply.
    if (m_pControl->bytesAvailable() > 0)
        OnControlReadable();
    if (m_bOver)
        return;
    qCInfo(lcFtp) << "control connection:" << m_pControl->errorString();
    if (m_nCurrent != kQuit)
        ReportSocketError(SocketErrorNumber(nQtSocketError));
    EndConversation();
}

void CFtpSession::OnControlReadable()
{
    if (m_bOver || !m_pControl)
        return;
    char buffer[4096];
    while (!m_bOver && m_pControl->bytesAvailable() > 0)
    {
        const qint64 nRead = m_pControl->read(buffer, sizeof buffer);
        if (nRead <= 0)
            break;
        if (!m_assembler.Feed(buffer, static_cast<std::size_t>(nRead)))
        {
            qCInfo(lcFtp) << "reply longer than" << CFtpReplyAssembler::kMaxReplyBytes << "bytes";
            Report(kReportText, "Invalid response from server.");
            EndConversation();
            return;
        }
        CFtpReply reply;
        while (!m_bOver && m_assembler.TakeReply(reply))
        {
            // Once QUIT is out, the first reply ends the conversation, even a late one to the
            // transfer before it.
            if (m_nCurrent == kQuit && !m_pData)
            {
                EndConversation();
                return;
            }
            HandleReply(reply);
        }
    }
}

void CFtpSession::HandleReply(const CFtpReply& reply)
{
    qCDebug(lcFtp) << "reply" << QString::fromStdString(reply.strText);
    const char cFirst = reply.nCode >= 0 ? reply.strText[0] : '\0';
    if (cFirst == '1')
    {
        // A preliminary reply: the final one follows.
        WaitForReply(m_params.nReplyTimeoutMs);
        return;
    }
    if (cFirst == '4' || cFirst == '5')
    {
        StopWaitingForReply();
        if (m_bSignatureAsked && (m_nCurrent == kPasv || m_nCurrent == kRetr))
        {
            DiscardData();
            // A file that the server does not have is a file without a signature; any other
            // refusal leaves the question open, and the file is not taken.
            if (m_nCurrent == kRetr && cFirst == '5')
                SaveSignature(nullptr);
            else
                SignatureRefused(reply.strText);
            return;
        }
        Report(kReportText, FormatText("Server reported: %s", {reply.strText}));
        // The transfer it refused carries nothing to process.
        DiscardData();
        ToQuit();
        SendNextCommand();
        return;
    }
    if (cFirst != '2' && cFirst != '3')
        return;

    StopWaitingForReply();
    if (m_nCurrent == kPass && (m_nFirewallType == 3 || m_nFirewallType == 5))
        m_bFirewallLoggedIn = true;
    if (m_nCurrent == kPasv)
    {
        if (OpenDataConnection(reply.strText))
            return; // the next command goes once the data connection is made
        ToQuit();
    }
    if (m_nCurrent == kNone)
        m_bMicrosoftServer = reply.strText.find("Microsoft") != std::string::npos;
    if (m_pData && (m_nCurrent == kList || (m_nCurrent == kRetr && m_bMicrosoftServer)))
    {
        m_pData->CloseAndDrain();
        ProcessData();
        if (m_bOver)
            return;
    }
    else if (m_pData && m_nCurrent == kRetr)
    {
        m_bWaitingForRetrClose = true;
        m_pRetrWaitTimer->start(m_params.nRetrCloseWaitMs);
        return;
    }
    SendNextCommand();
}

// Skips the command that was due and makes QUIT the next one, without sending anything. When the
// listing shows an up-to-date file, the pair goes from LIST/RETR to RETR/QUIT and the following
// SendNextCommand sends QUIT.
void CFtpSession::ToQuit()
{
    m_nCurrent = m_nNext;
    m_nNext = kQuit;
}

void CFtpSession::SendNextCommand()
{
    if (m_bOver)
        return;
    if (m_bAbort && m_nNext != kNone && m_nNext != kQuit)
        ToQuit();
    if ((m_nNext == kList || m_nNext == kRetr) && m_nCurrent != kPasv)
    {
        m_nCurrent = m_nNext; // parked until its PASV has been answered
        m_nNext = kPasv;
    }
    if (m_nNext == kNone)
    {
        // After QUIT: over, unless its reply is still awaited.
        if (m_nCurrent == kQuit && !m_bAwaitingReply)
            EndConversation();
        return;
    }

    const bool bBeforeFirewallLogin =
        (m_nFirewallType == 3 || m_nFirewallType == 5) && !m_bFirewallLoggedIn;
    const int nCommand = m_nNext;
    std::string strLine = kCommandTable[nCommand];
    switch (nCommand)
    {
    case kUser:
        Report(kReportText, "Logging in to server...");
        if (bBeforeFirewallLogin)
            strLine += m_params.strFirewallUser;
        else if (m_nFirewallType == 4 || m_nFirewallType == 5)
            strLine += m_params.strUser + "@" + m_strServerForFirewall;
        else
            strLine += m_params.strUser;
        m_nCurrent = kUser;
        m_nNext = kPass;
        break;
    case kPass:
        Report(kReportText, "Logging in to server...");
        strLine += bBeforeFirewallLogin ? m_params.strFirewallPassword : m_params.strPassword;
        m_nCurrent = kPass;
        if (bBeforeFirewallLogin)
            m_nNext = m_nFirewallType == 3 ? kSite : kUser;
        else
            m_nNext = kType;
        break;
    case kSite:
        strLine += m_strServerForFirewall;
        m_nCurrent = kSite;
        m_nNext = kUser;
        break;
    case kType:
        Report(kReportText, "Getting file info...");
        strLine += "I";
        m_nCurrent = kType;
        m_nNext = m_params.strRemoteDir.empty() ? kList : kCwd;
        break;
    case kCwd:
        strLine += m_params.strRemoteDir;
        m_nCurrent = kCwd;
        m_nNext = kList;
        break;
    case kPasv:
    {
        if (m_bHoldingDownload)
            m_bSignatureAsked = true;
        const int nParked = m_nCurrent;
        m_nCurrent = kPasv;
        m_nNext = nParked;
        break;
    }
    case kList:
        strLine += m_params.strRemoteFile;
        m_nCurrent = kList;
        m_nNext = kRetr;
        break;
    case kRetr:
        strLine += m_params.strRemoteFile;
        if (m_bHoldingDownload)
            strLine += m_params.strSignatureSuffix;
        m_nCurrent = kRetr;
        m_nNext = kQuit;
        break;
    case kQuit:
        m_nCurrent = kQuit;
        m_nNext = kNone;
        break;
    default:
        return;
    }
    WriteCommand(strLine);
    WaitForReply(nCommand == kQuit ? m_params.nQuitWaitMs : m_params.nReplyTimeoutMs);
}

void CFtpSession::WriteCommand(const std::string& strLine)
{
    qCDebug(lcFtp) << "command" << QString::fromStdString(strLine);
    const std::string strWire = strLine + "\r\n";
    if (m_pControl->write(strWire.data(), static_cast<qint64>(strWire.size())) !=
        static_cast<qint64>(strWire.size()))
        qCInfo(lcFtp) << "write failed:" << m_pControl->errorString();
    // Out now: the last QUIT must not wait for an event loop that is about to end.
    m_pControl->flush();
}

bool CFtpSession::OpenDataConnection(const std::string& strReply)
{
    std::uint16_t nPort = 0;
    if (!ParsePasvPort(strReply, nPort))
    {
        qCInfo(lcFtp) << "PASV reply not understood:" << QString::fromStdString(strReply);
        return false;
    }
    // The data connection goes to the peer of the control connection, whatever address the
    // reply names.
    const QHostAddress peer = m_pControl->peerAddress();
    DiscardData();
    const std::size_t nLimit = m_bHoldingDownload ? m_params.nMaxSignature : m_params.nMaxDownload;
    m_pData = new CFtpDataConnection(this, m_nNext, nLimit, m_params.nTransferTimeoutMs);
    m_pData->Connect(peer, nPort);
    return true;
}

void CFtpSession::OnDataConnected(CFtpDataConnection* pData)
{
    if (m_bOver || pData != m_pData)
        return;
    SendNextCommand();
}

void CFtpSession::OnDataError(CFtpDataConnection* pData, int nError)
{
    if (m_bOver || pData != m_pData)
        return;
    const bool bConnected = pData->IsConnected();
    ReportSocketError(nError);
    DiscardData();
    if (!bConnected)
    {
        // Never connected: the transfer command was not sent; go on to QUIT.
        ToQuit();
        SendNextCommand();
        return;
    }
    // Broken off during the transfer: the conversation ends with QUIT.
    QuitNow();
}

// Sends QUIT at once, even with a reply outstanding, and bypasses SendNextCommand. With kQuit
// current and kNone next, the first reply to come or the time-out ends the conversation, and a
// SendNextCommand made later on the same call path sends nothing more.
void CFtpSession::QuitNow()
{
    DiscardData();
    m_nCurrent = kQuit;
    m_nNext = kNone;
    WriteCommand("QUIT");
    WaitForReply(m_params.nQuitWaitMs);
}

void CFtpSession::OnDataFinished(CFtpDataConnection* pData)
{
    if (m_bOver || pData != m_pData)
        return;
    ProcessData();
    if (m_bOver)
        return;
    if (m_bWaitingForRetrClose)
    {
        m_bWaitingForRetrClose = false;
        m_pRetrWaitTimer->stop();
        SendNextCommand();
    }
    else if (m_bAwaitingReply)
    {
        // WaitForReply had left the reply timer off while the data connection watched the server;
        // with that connection gone, the reply still due needs a time-out of its own.
        WaitForReply(m_params.nReplyTimeoutMs);
    }
}

void CFtpSession::OnRetrCloseWaitOver()
{
    if (m_bOver || !m_bWaitingForRetrClose)
        return;
    m_bWaitingForRetrClose = false;
    if (m_pData)
    {
        m_pData->CloseAndDrain();
        ProcessData();
    }
    SendNextCommand();
}

void CFtpSession::DiscardData()
{
    if (!m_pData)
        return;
    m_pData->Detach();
    // Deletion is deferred because this can run inside a signal handler of the very connection
    // being dropped.
    m_pData->deleteLater();
    m_pData = nullptr;
    m_bWaitingForRetrClose = false;
    m_pRetrWaitTimer->stop();
}

void CFtpSession::ProcessData()
{
    if (!m_pData)
        return;
    CFtpDataConnection* pData = m_pData;
    m_pData = nullptr;
    pData->Detach();
    pData->deleteLater();
    const int nCommand = pData->Command();
    if (pData->IsOverLimit() && m_bSignatureAsked)
    {
        Report(kReportText, "The datafile's signature is larger than " +
                                std::to_string(m_params.nMaxSignature) +
                                " bytes. The new datafile was not installed.");
        QuitNow();
        return;
    }
    if (pData->IsOverLimit())
    {
        Report(kReportText, "Error retrieving file: the server sent more than " +
                                std::to_string(m_params.nMaxDownload) + " bytes.");
        QuitNow();
        return;
    }
    const QByteArray data = pData->TakeData();
    const QByteArray* pBuffer = data.isEmpty() ? nullptr : &data;
    if (nCommand == kList)
        EvaluateListing(pBuffer);
    else if (m_bSignatureAsked)
        SaveSignature(&data);
    else
        SaveDownload(pBuffer);
}

void CFtpSession::EvaluateListing(const QByteArray* pListing)
{
    if (!pListing)
    {
        Report(kReportText, "Remote file does not exist.");
        ToQuit();
        return;
    }
    // Returning without ToQuit leaves RETR next: with no local file there is no date to compare,
    // so the download goes ahead.
    if (m_params.strLocalPath.empty())
        return;
    const QFileInfo local(QString::fromStdString(m_params.strLocalPath));
    if (!local.exists())
        return;

    CListingDate date;
    const QDate today = m_params.today.isValid() ? m_params.today : QDate::currentDate();
    const ListingResult result =
        ParseListingDate(pListing->constData(), static_cast<std::size_t>(pListing->size()),
                         m_params.strRemoteFile, today, date);
    if (result == ListingResult::kInvalidResponse)
    {
        Report(kReportText, "Invalid response from server.");
        return;
    }
    if (result == ListingResult::kUnknownFormat)
    {
        Report(kReportText, "FTP server uses unknown LIST format!");
        ToQuit();
        return;
    }
    const QDateTime remote(QDate(date.nYear, date.nMonth, date.nDay),
                           QTime(date.nHour, date.nMinute, 0), Qt::LocalTime);
    const QDateTime localTime = local.lastModified();
    qCDebug(lcFtp) << "remote" << remote << "local" << localTime;
    // The listed time has whole minutes, with seconds set to 0: a listed 14:30 against a local
    // 14:30:20 is not later, so the file counts as up to date.
    if (remote > localTime)
    {
        Report(kReportUpdating, "Updating local file...");
        return;
    }
    ToQuit();
    Report(kReportText, "Done. Your local file is already up to date.");
}

void CFtpSession::SaveDownload(const QByteArray* pFile)
{
    if (!pFile)
    {
        Report(kReportText, "Error retrieving file.");
        return;
    }
    if (m_params.strSignatureSuffix.empty())
    {
        StoreDownload(*pFile, nullptr);
        return;
    }
    // Its signature next (PASV, RETR); the file is stored with it.
    m_download = *pFile;
    m_bHoldingDownload = true;
    m_nNext = kRetr;
}

void CFtpSession::SaveSignature(const QByteArray* pSignature)
{
    const QByteArray file = std::exchange(m_download, QByteArray());
    m_bHoldingDownload = false;
    StoreDownload(file, pSignature);
}

void CFtpSession::SignatureRefused(const std::string& strReply)
{
    qCInfo(lcFtp) << "signature refused:" << QString::fromStdString(strReply);
    m_download.clear();
    m_bHoldingDownload = false;
    Report(kReportText, FormatText("The datafile's signature could not be fetched (Server "
                                   "reported: %s). The new datafile was not installed.",
                                   {strReply}));
    ToQuit();
    SendNextCommand();
}

void CFtpSession::StoreDownload(const QByteArray& file, const QByteArray* pSignature)
{
    const std::string strDir =
        m_params.strDownloadDir.empty() ? ProgramDirectory() : m_params.strDownloadDir;
    const std::string strPath = JoinPath(strDir, kDownloadName);
    // The signature beside the download is this file's or none: never one of an earlier one.
    const std::string strSignaturePath =
        m_params.strSignatureSuffix.empty() ? std::string() : strPath + m_params.strSignatureSuffix;
    bool bStored =
        !strDir.empty() &&
        WriteFileAtomically(strPath, reinterpret_cast<const std::uint8_t*>(file.constData()),
                            static_cast<std::size_t>(file.size()), 0644);
    if (bStored && !strSignaturePath.empty())
        bStored = pSignature ? WriteFileAtomically(
                                   strSignaturePath,
                                   reinterpret_cast<const std::uint8_t*>(pSignature->constData()),
                                   static_cast<std::size_t>(pSignature->size()), 0644)
                             : (std::remove(strSignaturePath.c_str()) == 0 || errno == ENOENT);
    if (!bStored)
    {
        qCInfo(lcFtp) << "cannot write" << QString::fromStdString(strPath);
        Report(kReportText, "Error saving file.");
        QuitNow();
        return;
    }
    if (m_pOwner)
        m_pOwner->FtpFileStored(strPath);
    Report(kReportUpdated, "Your local file was successfully updated.");
    // Done: the conversation ends with the next reply (or the QUIT's time-out).
    QuitNow();
}

void CFtpSession::ReportSocketError(int nError)
{
    if (nError == 0 || nError == 10050)
    {
        Report(kReportText, "Connection lost!");
        return;
    }
    char text[80];
    std::snprintf(text, sizeof text, "Error %d communicating with server.", nError);
    Report(kReportText, text);
}

// Only kReportOver may come without text; other empty reports are dropped. Without an owner,
// kReportText alone reaches the user, as a message box, and the other codes pass silently.
void CFtpSession::Report(int nCode, const std::string& strText)
{
    if (nCode != kReportOver && strText.empty())
        return;
    if (m_pOwner)
    {
        m_pOwner->FtpReport(nCode, strText);
        return;
    }
    if (nCode == kReportText && m_params.pMessages)
        m_params.pMessages->MessageBox(
            strText, "Zephra", zephra::platform::MB_OK | zephra::platform::MB_ICONEXCLAMATION);
}

void CFtpSession::EndConversation()
{
    if (m_bOver)
        return;
    // Set first, because the clean-up and the final report can lead back into methods that test
    // it.
    m_bOver = true;
    m_bAwaitingReply = false;
    m_bWaitingForRetrClose = false;
    m_pReplyTimer->stop();
    m_pRetrWaitTimer->stop();
    DiscardData();
    if (m_pControl)
    {
        m_pControl->disconnect(this);
        // Lets a last QUIT leave before the connection closes.
        m_pControl->disconnectFromHost();
    }
    Report(kReportOver, std::string());
}
