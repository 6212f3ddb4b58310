#include "CEngineApp.h"

#include "AutomationNames.h"
#include "CDisplayBuffers.h"
#include "CEngineClassFactory.h"
#include "CEngineFiles.h"
#include "CEngineFrame.h"
#include "CLevelMonitor.h"
#include "CRecordingLines.h"
#include "CServiceRegistration.h"
#include "EngineStringIds.h"
#include "EngineStrings.h"
#include "ITrayIcon.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QResource>
#include <QTimer>

using namespace zephra::engine;
using namespace zephra::platform;

namespace
{

// The optional resource library's string table, searched before the built-in one.
CStringTable& ResourceLibraryStrings()
{
    // Built on first use and kept until the program ends, so the address given to SetOverride
    // stays valid.
    static CStringTable table;
    return table;
}

} // namespace

CEngineApp::CEngineApp(const SServices& services)
    : m_services(services), m_clients(services.pDelivery),
      m_dispatcher(&m_clients, [this] { Ui().RunTestSignalDialog(); })
{
}

// Declaration order alone would destroy the factory before the frame. Here the frame goes first,
// while the dispatcher and the host that its audio input was connected to are still whole.
CEngineApp::~CEngineApp()
{
    m_pFrame.reset();
    m_pFactory.reset();
}

void CEngineApp::LoadResourceLibrary()
{
    const CEngineFiles files(m_services.strProgramDirectory);
    qCDebug(lcFiles, "help page in %s, wizard library %s, resource library %s",
            qPrintable(files.HelpDirectory()), qPrintable(files.WizardLibrary()),
            files.ResourceLibrary().isEmpty() ? "(none)" : qPrintable(files.ResourceLibrary()));
    const QString strPath = files.ResourceLibrary();
    if (strPath.isEmpty())
        return;
    if (!QResource::registerResource(strPath))
    {
        qCWarning(lcFiles, "the resource library %s does not load", qPrintable(strPath));
        return;
    }
    QFile strings(QStringLiteral(":/engine_l/strings.txt"));
    // A library without strings.txt sets no override but stays registered, so its menu125.txt can
    // still be used.
    if (strings.open(QIODevice::ReadOnly))
    {
        const QByteArray text = strings.readAll();
        ResourceLibraryStrings().Parse(std::string_view(text.constData(), text.size()));
        EngineStrings().SetOverride(&ResourceLibraryStrings());
    }
}

std::string CEngineApp::LoadString(unsigned nId) const
{
    return EngineStrings().Get(nId);
}

// The file replaces the built-in menu as a whole: one valid line is enough, and the two are not
// merged. Without a valid line the built-in menu is returned.
std::vector<STrayMenuItem> CEngineApp::TrayMenuResource() const
{
    // A resource library may give menu 125 as lines "COMMAND<TAB>LABEL" (0 is a separator).
    QFile file(QStringLiteral(":/engine_l/menu125.txt"));
    if (file.open(QIODevice::ReadOnly))
    {
        std::vector<STrayMenuItem> items;
        for (const QByteArray& line : file.readAll().split('\n'))
        {
            const int nTab = line.indexOf('\t');
            bool bOk = false;
            const int nCommand = line.left(nTab).trimmed().toInt(&bOk);
            // A line with no tab gives nTab -1 and is skipped, as is one that begins with a tab or
            // whose command is not a number. "0", a tab and nothing more passes as a separator
            // with an empty label. Trimming also drops the CR of a CRLF line end.
            if (nTab > 0 && bOk)
                items.push_back({nCommand, line.mid(nTab + 1).trimmed().toStdString()});
        }
        if (!items.empty())
            return items;
    }
    return {{ID_APP_WIZARD, "Configuration Wizard..."},
            {ID_APP_SETTINGS, "Settings..."},
            {ID_APP_LOCK, "Lock"},
            {0, ""},
            {ID_APP_HELP, "Help"},
            {ID_APP_ABOUT, "About..."},
            {ID_APP_SHUTDOWN, "Shutdown"}};
}

std::string CEngineApp::GetHelpDirectory() const
{
    return CEngineFiles(m_services.strProgramDirectory).HelpDirectory().toStdString();
}

bool CEngineApp::InitInstance(const std::vector<std::string>& args)
{
    LoadResourceLibrary();

    // The bus is what the object broker and the automation interface stand on.
    QDBusConnection* pBus = m_services.pBus;
    if (pBus && !pBus->isConnected())
    {
        AfxMessageBox("OLE Init failed!");
        return false;
    }
    if (pBus)
    {
        m_pFactory = std::make_unique<CEngineClassFactory>(this, *pBus);
        QString strError;
        if (!m_pFactory->RegisterObject(strError))
            qCWarning(lcBus, "the class factory is not on the bus: %s", qPrintable(strError));
    }

    m_commandLine = SEngineCommandLine::Parse(args);
    const bool bInteractive = !m_commandLine.bStartedByBroker;
    if (bInteractive || m_commandLine.bRegister)
    {
        QString strError;
        if (!CServiceRegistration::Register(m_services.strProgram, strError, pBus))
        {
            qCWarning(lcBus, "registration failed: %s", qPrintable(strError));
            if (m_commandLine.bRegister)
                AfxMessageBox(strError.toStdString());
        }
    }
    m_bRegister = m_commandLine.bRegister;
    if (!m_commandLine.bShowSplash)
        m_bShowSplash = false;
    if (m_commandLine.bStartLocked)
        m_bStartLocked = true;
    if (m_bRegister)
        return false;

    if (m_instanceLock.Acquire() == CInstanceLock::kHeldElsewhere)
        return false;

    if (pBus)
    {
        QString strError;
        m_bServiceNameOwned = CEngineClassFactory::RegisterServiceName(*pBus, strError);
        // Another engine answers on this bus; this one has nothing to do.
        if (!m_bServiceNameOwned)
        {
            qCWarning(lcBus, "the bus name was refused: %s", qPrintable(strError));
            return false;
        }
    }

    if (bInteractive)
        return Initialize();
    EndIfNoClientComes();
    return true;
}

void CEngineApp::EndIfNoClientComes()
{
    m_pLoneEnd = std::make_unique<QTimer>();
    m_pLoneEnd->setSingleShot(true);
    QObject::connect(m_pLoneEnd.get(), &QTimer::timeout, m_pLoneEnd.get(),
                     [this]
                     {
                         if (m_bInitialized || m_bInitializing || HasFrame() || m_bQuitting)
                             return;
                         qCInfo(lcBus, "no client within %d s of the bus's start: the end",
                                kLoneActivationEndMs / 1000);
                         m_bQuitting = true;
                         if (m_services.fnExit)
                             m_services.fnExit(0);
                     });
    m_pLoneEnd->start(kLoneActivationEndMs);
}

// Messages are pumped only if the start-up window is wanted. The result is false once the engine
// is quitting, and InitializeSteps must then stop.
bool CEngineApp::Pump()
{
    if (m_bShowSplash)
        Ui().PumpMessages(kPumpMs);
    return !m_bQuitting;
}

void CEngineApp::Status(unsigned nId)
{
    if (Ui().HasStartupWindow())
        Ui().SetStartupStatus(LoadString(nId));
}

// Only queues the callback. Use it while IsInitializing is true: the end of the running Initialize
// calls it once, and after a success no further run would empty the list.
void CEngineApp::WhenInitialized(std::function<void(bool)> fnDone)
{
    m_whenInitialized.push_back(std::move(fnDone));
}

// A nested call during the initialisation gets false at once, since m_bInitialized is not yet set.
// A failed run leaves it false, so a later call tries again.
bool CEngineApp::Initialize()
{
    // The pumps and the wizard run other calls meanwhile; none of them starts a second one.
    if (m_bInitializing || m_bInitialized)
        return m_bInitialized;
    m_bInitializing = true;
    const bool bResult = InitializeSteps();
    m_bInitializing = false;
    std::vector<std::function<void(bool)>> waiting;
    // The flag is already cleared and the list emptied before the callbacks run, so one that
    // queues another callback does not change the vector being walked.
    waiting.swap(m_whenInitialized);
    for (auto& fnDone : waiting)
        fnDone(bResult);
    return bResult;
}

// Anything can happen during a pump or a frame command, Quit included, so m_bQuitting is checked
// again after them. An early return undoes nothing; ExitInstance closes the frame and any start-up
// window left open.
bool CEngineApp::InitializeSteps()
{
    if (m_bShowSplash)
        Ui().CreateStartupWindow();

    Status(IDS_STATUS_SETTINGS);
    m_settings = CEngineSettings::ReadAtStart();
    m_nHasSeenWizard = m_settings.nHasSeenWizard;
    m_bAutoAdjust = m_settings.nAutoAdjustVolume != 0;
    // Same scale as the member's default: a setting of 15 becomes 15 * 65536 = 983040.
    m_nThreshold = m_settings.nThreshold * 65536;
    m_nLowDb = static_cast<short>(CEngineSettings::Atoi(m_settings.strLowDb));
    m_nHighDb = static_cast<short>(CEngineSettings::Atoi(m_settings.strHighDb));
    m_nAdjustInterval = m_settings.nAdjustInterval;
    if (!Pump())
        return false;

    Status(IDS_STATUS_ICONS);
    m_strIdleTip = LoadString(IDS_TIP_IDLE);
    m_strBusyTip = LoadString(IDS_TIP_BUSY);
    m_strLockedTip = LoadString(IDS_TIP_LOCKED);
    m_strNotListeningTip = LoadString(IDS_TIP_NOT_LISTENING);
    m_nIdleIcon = IDI_TRAY_IDLE;
    m_nLockedIcon = IDI_TRAY_LOCKED;
    m_nBusyIcon = IDI_TRAY_BUSY;
    if (!Pump())
        return false;

    Status(IDS_STATUS_WORKSPACE);
    m_pFrame = std::make_unique<CEngineFrame>(*this);
    // From here HasFrame is true although the initialisation is not finished, so a command or Quit
    // arriving during a later pump acts on this frame.
    m_bFrameDestroyed = false;
    m_pFrame->GetAudioInput()->Connect(&m_dispatcher, this, &DisplayBuffers());
    m_clients.SetSenderWindow(m_pFrame->WindowHandle());
    if (!Pump())
        return false;

    Status(IDS_STATUS_AUDIO);
    if (!m_pFrame->InitAudio())
        return false;

    CRecordingLines* pLines = m_pFrame->GetAudioInput()->GetRecordingLines();
    // Exactly one selected recording line passes; none or two open the wizard. The command runs
    // inside this call, so Quit may have happened by the time it returns.
    if (m_bCheckWizard && pLines->GetSelectedCount() != 1)
        SendFrameCommand(ID_APP_WIZARD);
    if (m_bQuitting)
        return false;
    if (!m_bStartLocked)
        m_pFrame->StartCapture();
    if (m_bShowSplash)
    {
        Ui().PumpMessages(kPumpMs);
        // The window is destroyed before the check, so it is gone whether or not the start goes
        // on.
        Ui().DestroyStartupWindow();
        if (m_bQuitting)
            return false;
    }

    // The frame's real state chooses the icon, not m_bStartLocked, because a client or the wizard
    // may have changed it since.
    const bool bLocked = m_pFrame->IsLocked();
    m_nCurrentIcon = bLocked ? m_nLockedIcon : m_nIdleIcon;
    if (m_services.pTray)
        m_services.pTray->Add(m_nCurrentIcon,
                              bLocked ? TrimmedTip(IDS_TIP_LOCKED) : TrimmedTip(IDS_TIP_IDLE));

    // Reads the member, not m_settings, so a SetWizardSeen call made during the steps above keeps
    // the wizard from opening here.
    if (m_nHasSeenWizard == 0)
        SendFrameCommand(ID_APP_WIZARD);
    m_bInitialized = true;
    return true;
}

// Cuts to 63 bytes, the same limit SetTrayState applies; shorter texts pass unchanged.
std::string CEngineApp::TrimmedTip(unsigned nId) const
{
    return LoadString(nId).substr(0, 63);
}

// The icon is recorded even without a tray, so GetCurrentTrayIcon still reports the state.
void CEngineApp::SetTrayState(int nIcon, const std::string& strTip)
{
    m_nCurrentIcon = nIcon;
    if (m_services.pTray)
        m_services.pTray->Modify(nIcon, strTip.substr(0, 63));
}

void CEngineApp::SetTrayIdle()
{
    SetTrayState(m_nIdleIcon, m_strIdleTip);
}

void CEngineApp::SetTrayBusy()
{
    SetTrayState(m_nBusyIcon, m_strBusyTip);
}

void CEngineApp::SetTrayLocked()
{
    SetTrayState(m_nLockedIcon, m_strLockedTip);
}

// Shares the locked icon; only the tooltip tells the two states apart.
void CEngineApp::SetTrayNotListening()
{
    SetTrayState(m_nLockedIcon, m_strNotListeningTip);
}

// An unchanged value returns early, which spares a write to the settings.
void CEngineApp::SetWizardSeen(int nValue)
{
    if (nValue == m_nHasSeenWizard)
        return;
    m_nHasSeenWizard = nValue;
    CEngineSettings::WriteHasSeenWizard(nValue);
}

void CEngineApp::Quit()
{
    if (HasFrame())
    {
        if (m_services.pTray)
            m_services.pTray->Delete();
        // Zero means no icon is shown, so ExitInstance does not delete it a second time.
        m_nCurrentIcon = 0;
        // The frame object stays until the end of the program (a modal loop on the stack may
        // still use it); it stops here.
        m_pFrame->Close();
        m_bFrameDestroyed = true;
    }
    // A tray state set after this point records icon 0, which still reads as no icon shown.
    m_nIdleIcon = m_nLockedIcon = m_nBusyIcon = 0;
    // Set before fnExit because an initialisation may still be on the stack; it sees the flag at
    // its next check and returns false.
    m_bQuitting = true;
    if (m_services.fnExit)
        m_services.fnExit(0);
}

// Runs after Quit as well as after a start that broke off, so each part is released only if it is
// still there.
int CEngineApp::ExitInstance()
{
    m_instanceLock.Release();
    if (Ui().HasStartupWindow())
        Ui().DestroyStartupWindow();
    if (m_nCurrentIcon != 0 && HasFrame() && m_services.pTray)
        m_services.pTray->Delete();
    m_nCurrentIcon = 0;
    if (m_pFrame)
    {
        // After Quit this is the second Close on the same frame, so Close has to accept being
        // called twice.
        m_pFrame->Close();
        m_bFrameDestroyed = true;
    }
    // The factory's destructor deletes the remaining objects directly, not through OnFinalRelease,
    // so none of them sends a shutdown command now.
    m_pFactory.reset();
    if (m_bServiceNameOwned && m_services.pBus && m_services.pBus->isConnected())
    {
        // A synchronous call: the replies sent before it (a Release) have left when it returns.
        m_services.pBus->interface()->unregisterService(QString::fromLatin1(kServiceName));
        m_bServiceNameOwned = false;
    }
    return 0;
}

void CEngineApp::ShowFirstClient()
{
    const SClientRecord* pRecord = m_clients.GetClient(0);
    if (!pRecord || !m_services.pWindows)
        return;
    m_services.pWindows->ShowWindow(*pRecord, 1 /* SW_SHOWNORMAL */);
    m_services.pWindows->SetForegroundWindow(*pRecord);
}

// The numbers are a snapshot, but fnAutoAdjust reads m_bAutoAdjust at each call, so switching it
// needs no new configuration. It captures this, so the configuration must not be used after the
// application object is gone.
CAudioInput::SConfig CEngineApp::AudioConfig()
{
    CAudioInput::SConfig config;
    config.nThreshold = m_nThreshold;
    config.bRobustReceiver = m_settings.nRobustReceiver != 0;
    config.nLowDb = m_nLowDb;
    config.nHighDb = m_nHighDb;
    config.nAdjustInterval = m_nAdjustInterval;
    config.fnAutoAdjust = [this] { return m_bAutoAdjust; };
    return config;
}

bool CEngineApp::AddClient(std::uint32_t hWnd, const std::string& strName,
                           const std::string& strPeer)
{
    if (!m_clients.AddClient(hWnd, strName, strPeer))
        return false;
    if (!m_services.pBus || strPeer.empty())
        return true;
    const QString strService = QString::fromStdString(strPeer);
    if (!m_pPeerWatcher)
    {
        m_pPeerWatcher = std::make_unique<QDBusServiceWatcher>();
        m_pPeerWatcher->setConnection(*m_services.pBus);
        m_pPeerWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(m_pPeerWatcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                         m_pPeerWatcher.get(),
                         [this](const QString& strGone)
                         {
                             m_pPeerWatcher->removeWatchedService(strGone);
                             m_clients.RemovePeer(strGone.toStdString());
                         });
    }
    if (m_pPeerWatcher->watchedServices().contains(strService))
        return true;
    m_pPeerWatcher->addWatchedService(strService);
    // It may have left before the watch was in place.
    if (!m_services.pBus->interface()->isServiceRegistered(strService).value())
    {
        m_pPeerWatcher->removeWatchedService(strService);
        m_clients.RemovePeer(strPeer);
    }
    return true;
}

// After Quit the pointer is still set but the frame is closed, so m_pFrame alone is not a
// sufficient test.
bool CEngineApp::HasFrame() const
{
    return m_pFrame && !m_bFrameDestroyed;
}

// Replaces what the command line set. The flags are read only during the initialisation, so later
// changes have no effect.
void CEngineApp::SetStartFlags(bool bShowSplash, bool bStartLocked, bool bCheckWizard)
{
    m_bShowSplash = bShowSplash;
    m_bStartLocked = bStartLocked;
    m_bCheckWizard = bCheckWizard;
}

bool CEngineApp::StopCapture()
{
    return HasFrame() && m_pFrame->StopCapture();
}

// Runs the command before returning, so the caller waits for whatever it opens; PostFrameCommand
// returns first.
void CEngineApp::SendFrameCommand(int nCommand)
{
    if (HasFrame())
        m_pFrame->OnCommand(nCommand);
}

void CEngineApp::PostFrameCommand(int nCommand)
{
    if (!HasFrame())
        return;
    // Quit may close the frame between posting and running. The object still exists then, so the
    // QPointer would not notice, and the lambda asks HasFrame again.
    QPointer<CEngineFrame> pFrame(m_pFrame.get());
    QMetaObject::invokeMethod(
        m_pFrame.get(),
        [this, pFrame, nCommand]
        {
            if (pFrame && HasFrame())
                pFrame->OnCommand(nCommand);
        },
        Qt::QueuedConnection);
}

bool CEngineApp::SelectLineInput()
{
    if (!HasFrame())
        return false;
    CRecordingLines* pLines = m_pFrame->GetAudioInput()->GetRecordingLines();
    return pLines && pLines->SelectLineInput();
}

// The wizard mark, icons and tooltips change even if locking the line fails; the result speaks
// only for the line. The tray shows the new set from the next SetTray call on.
bool CEngineApp::LockInputToCD()
{
    if (!HasFrame())
        return false;
    SetWizardSeen(1);
    m_nLockedIcon = IDI_ALT_LOCKED;
    m_nIdleIcon = IDI_ALT_IDLE;
    m_nBusyIcon = IDI_ALT_BUSY;
    m_strIdleTip = LoadString(IDS_ALT_TIP_IDLE);
    m_strBusyTip = LoadString(IDS_ALT_TIP_BUSY);
    m_strLockedTip = LoadString(IDS_ALT_TIP_LOCKED);
    m_strNotListeningTip = LoadString(IDS_ALT_TIP_NOT_LISTENING);
    CRecordingLines* pLines = m_pFrame->GetAudioInput()->GetRecordingLines();
    return pLines && pLines->LockToCompactDisc();
}

// The limits reach the monitor even when bOn is false, while the flag changes even without a
// monitor.
void CEngineApp::SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb)
{
    if (!HasFrame())
        return;
    m_bAutoAdjust = bOn;
    if (CLevelMonitor* pMonitor = m_pFrame->GetAudioInput()->GetLevelMonitor())
        pMonitor->SetLimits(nLowDb, nHighDb);
}

void CEngineApp::OnObjectReleased(int nRemaining)
{
    // An engine that the bus started for a client and that never initialised has nothing left
    // to do once no object holds it.
    if (nRemaining == 0 && !HasFrame() && !m_bQuitting && m_commandLine.bStartedByBroker)
    {
        m_bQuitting = true;
        if (m_services.fnExit)
            m_services.fnExit(0);
    }
}
