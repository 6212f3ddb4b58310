#include "CUpdateController.h"

#include "CAutoUpdateThread.h"
#include "CClientSettings.h"
#include "CFtpSession.h"
#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "DatafileInstall.h"
#include "FileIo.h"
#include "ProgramDirectory.h"
#include "Text.h"
#include "UpdateTexts.h"
#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>

#include <cstdio>

using namespace zephra::platform;

namespace
{
// How long the end of the client waits for a running update to stop.
constexpr int kShutdownWaitMs = 15000;
} // namespace

CUpdateController::CUpdateController(IUpdateHost& host, QObject* pParent)
    : QObject(pParent), m_host(host)
{
}

CUpdateController::~CUpdateController()
{
    // Set before the wait, because the loop below still delivers the thread's calls; UpdateReport
    // and the install callback then return without touching the window or the datafile.
    m_bClosing = true;
    if (m_pThread)
    {
        m_pThread->Abort();
        // The thread may be waiting for this thread (its installation call): keep serving it.
        QDeadlineTimer deadline(kShutdownWaitMs);
        // Waits in slices of 20 ms with event handling in between. One long wait would leave a
        // thread that is blocked on its installation call stuck until the deadline.
        while (!m_pThread->wait(20) && !deadline.hasExpired())
            QCoreApplication::processEvents();
        // Destroying a QThread that still runs ends the program with a fatal error, so after the
        // deadline ownership is given up and the object stays allocated.
        if (!m_pThread->isFinished())
        {
            qWarning("zephra: the datafile update did not stop; left to the end of the program");
            m_pThread.release();
        }
    }
    m_pThread.reset();
    m_pStatus.reset();
}

std::string CUpdateController::AolDatafileUrl()
{
    return std::string("ftp://") + CClientSettings::kDefaultFtpServer + "/" + kUpdateRemoteDir +
           "/" + kUpdateDatafileName;
}

std::string CUpdateController::FtpServerSetting()
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"));
    settings.beginGroup(QStringLiteral("Settings"));
    const QString strServer =
        settings
            .value(QStringLiteral("FtpServer"), QLatin1String(CClientSettings::kDefaultFtpServer))
            .toString();
    // Written on each call: the default applies only to an absent key, so a value that exists,
    // even an empty one, is stored again unchanged.
    settings.setValue(QStringLiteral("FtpServer"), strServer);
    return strServer.toStdString();
}

CFtpSessionParams CUpdateController::SessionParams() const
{
    CFtpSessionParams params;
    const std::string strDirectory = m_host.ProgramDirectory();
    params.strServer = m_host.FtpServer();
    params.strRemoteFile = kUpdateDatafileName;
    params.strRemoteDir = kUpdateRemoteDir;
    params.strLocalPath = JoinPath(strDirectory, kUpdateDatafileName);
    params.strDownloadDir = strDirectory;
    params.strSignatureSuffix = DatafileSignaturePath(std::string()); // ".minisig"
    params.nMaxSignature = kMaxDatafileSignatureSize;
    const SUpdateFirewall firewall = m_host.Firewall();
    params.nFirewallType = firewall.nType;
    params.strFirewallHost = firewall.strHost;
    params.nFirewallPort = firewall.nPort;
    params.strFirewallUser = firewall.strUser;
    params.strFirewallPassword = firewall.strPassword;
    return params;
}

CAutoUpdateThread* CUpdateController::StartDatafileUpdate(bool bShowStatus)
{
    if (m_host.IsAolCurrentBrowser())
    {
        // The browser fetches the file; zprupdate installs it when the user opens it.
        if (m_host.RunAolUpdateDialog())
            m_host.OpenUrl(AolDatafileUrl());
        return nullptr;
    }

    m_pStatus.reset();
    m_pStatus = m_host.CreateStatusView(*this);
    if (m_pStatus)
        m_pStatus->ShowStatus(bShowStatus);

    if (m_pThread)
        return nullptr;
    m_eLastInstall = EInstall::kNone;
    CFtpSessionParams params = SessionParams();
    m_strPlaceholderServer = CClientSettings::IsPlaceholderFtpServer(params.strServer)
                                 ? params.strServer
                                 : std::string();
    CAutoUpdateThread::SReceiver receiver;
    receiver.pContext = this;
    receiver.fnReport = [this](CAutoUpdateThread* pThread, int nCode, const std::string& strText)
    {
        if (pThread != m_pThread.get())
            return;
        UpdateReport(nCode, strText);
    };
    receiver.fnInstall = [this](CAutoUpdateThread* pThread)
    {
        if (pThread == m_pThread.get() && !m_bClosing)
            InstallDatafile();
    };
    m_pThread = std::make_unique<CAutoUpdateThread>(std::move(params), std::move(receiver));
    m_pThread->start();
    return m_pThread.get();
}

void CUpdateController::SetStatus(const std::string& strText)
{
    if (m_pStatus && !strText.empty())
        m_pStatus->SetStatusText(strText);
}

void CUpdateController::UpdateReport(int nCode, const std::string& strText)
{
    if (m_bClosing)
        return;
    if (nCode == CFtpSession::kReportOver)
    {
        // The placeholder server can only fail: the last line says why, and where to change it.
        if (!m_strPlaceholderServer.empty() && m_eLastInstall != EInstall::kInstalled)
            SetStatus(FormatText(CClientSettings::kTextPlaceholderFailed,
                                 {m_strPlaceholderServer, CClientSettings::FileName()}));
        // A hidden window goes with its update; a shown one keeps the last text until "&Close".
        if (m_pStatus && !m_pStatus->IsStatusVisible())
            m_pStatus.reset();
        ThreadEnded(m_pThread.get());
        return;
    }
    // "Stored" is the session's word; the installation has already said what became of it.
    if (nCode == CFtpSession::kReportUpdated && m_eLastInstall != EInstall::kInstalled)
        return;
    SetStatus(strText);
}

void CUpdateController::ThreadEnded(CAutoUpdateThread* pThread)
{
    if (!pThread)
        return;
    // Released before the signal, so a slot of UpdateEnded finds IsUpdateRunning() false and can
    // start the next update.
    CAutoUpdateThread* pEnding = m_pThread.release();
    // Its last report is in: the thread is leaving its run, which takes no time.
    if (pEnding->wait(2000))
        delete pEnding;
    else
        connect(pEnding, &QThread::finished, pEnding, &QObject::deleteLater);
    emit UpdateEnded();
}

CUpdateController::EInstall CUpdateController::InstallDatafile()
{
    const std::string strDirectory = m_host.ProgramDirectory();
    const std::string strSource = JoinPath(strDirectory, kUpdateDownloadName);
    const std::string strTarget = JoinPath(strDirectory, kUpdateDatafileName);

    if (ReadDatafileVersion(strSource.c_str()) != kDatafileVersionCurrent)
    {
        // "AUTOUPD.$$$" stays; the datafile is not touched.
        m_eLastInstall = EInstall::kNotCompatible;
        SetStatus(kTextUpdateNotCompatible);
        AfxMessageBox(std::string(kTextUpdateNotCompatible) + "\n\n\n" + kTextUpdateDownloadClient +
                          m_host.HomePage() + ".",
                      MB_OK | MB_ICONWARNING);
        return m_eLastInstall;
    }

    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strSource, bytes))
    {
        m_eLastInstall = EInstall::kNotWritten;
        SetStatus(kTextUpdateMissing);
        return m_eLastInstall;
    }
    // A signature that is there must hold for exactly these bytes; a file without one is
    // installed and loads untrusted.
    const SDatafileSignatureCheck signature = CheckDatafileSignature(strSource, bytes);
    if (signature.eResult == SDatafileSignatureCheck::EResult::kFailed)
    {
        m_eLastInstall = EInstall::kBadSignature;
        const std::string strText = FormatText(kTextUpdateBadSignature, {signature.strReason});
        SetStatus(strText);
        AfxMessageBox(strText, MB_OK | MB_ICONWARNING);
        return m_eLastInstall;
    }
    // A damaged download never replaces a datafile that loads.
    const SDatafileCheck check = CheckDatafileBytes(bytes);
    if (!check.bLoads)
    {
        m_eLastInstall = EInstall::kDamaged;
        SetStatus(kTextUpdateDamaged + check.strReason);
        return m_eLastInstall;
    }
    const bool bSigned = signature.eResult == SDatafileSignatureCheck::EResult::kValid;
    if (ReplaceDatafile(strTarget, bytes, bSigned ? &signature.strSignature : nullptr) !=
        EDatafileReplace::kReplaced)
    {
        m_eLastInstall = EInstall::kNotWritten;
        SetStatus(kTextUpdateNotInstalled);
        return m_eLastInstall;
    }
    std::remove(strSource.c_str());
    std::remove(DatafileSignaturePath(strSource).c_str());

    m_eLastInstall = EInstall::kInstalled;
    SetStatus(kTextUpdateInstalled);
    m_host.ReloadDatafile();
    // The notice of a silent update, once the new file is in use.
    if (m_host.UpdateWhen() == 0)
        m_host.PostDatafileUpdated();
    return m_eLastInstall;
}

void CUpdateController::OnStatusClose()
{
    if (m_pThread)
    {
        if (m_pStatus)
            m_pStatus->ShowStatus(false);
        // Abort only requests the stop, so m_pThread stays set until code 4 arrives. UpdateReport
        // then finds the window hidden and drops it.
        m_pThread->Abort();
        return;
    }
    m_pStatus.reset();
}
