#include "CMainFrame.h"

#include "CClientApp.h"
#include "CClock.h"
#include "CEngineOwnerWatch.h"
#include "CUserHistory.h"
#include "CUserProfile.h"
#include "CheckCode.h"
#include "ClientLog.h"
#include "ClientStrings.h"
#include "IClientUi.h"
#include "IMainFrameView.h"
#include "OpenRules.h"

#include "buswindow/CBusWindow.h"
#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <unistd.h>

using namespace zephra::platform;

namespace
{

// A window message posted to the main window.
class CWindowMessageEvent : public QEvent
{
public:
    // The type number is registered once, on first use, and shared by the posts and by event(),
    // which recognises the messages by it.
    static QEvent::Type TypeId()
    {
        static const int s_nType = QEvent::registerEventType();
        return static_cast<QEvent::Type>(s_nType);
    }
    explicit CWindowMessageEvent(int nMessage) : QEvent(TypeId()), m_nMessage(nMessage) {}
    int m_nMessage;
};

// Looks for the switch as a case-sensitive substring of the joined arguments, so "/offline" is
// found wherever it stands in them.
bool ContainsSwitch(const std::vector<std::string>& args, const char* pszSwitch)
{
    std::string strLine;
    for (const std::string& strArg : args)
        strLine += strArg + " ";
    return strLine.find(pszSwitch) != std::string::npos;
}

// True for an empty text as well, so HandleCode sends that to CheckCode and not to the web address
// branch.
bool IsAllDigits(const std::string& strText)
{
    return std::all_of(strText.begin(), strText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The base class resets first, so that the view is told about a list already in its new state.
// m_pView is null outside the life of the view.
void CMainRecentList::ResetScroll()
{
    CRecentList::ResetScroll();
    if (m_pView)
        m_pView->RecentListChanged();
}

// The process number serves as the window number that is exported and registered with the engine.
// The application's history host must already exist.
CMainFrame::CMainFrame(CClientApp& app, const std::vector<std::string>& args)
    : m_recent(app.HistoryHost(), app.Clock()), m_app(app), m_args(args),
      m_hWindow(static_cast<std::uint32_t>(getpid()))
{
}

// The engine is released before the bus window that it delivers to. The list's view pointer is
// cleared and the bus handlers, which capture this, are gone before the view is destroyed.
CMainFrame::~CMainFrame()
{
    ReleaseEngine();
    m_recent.m_pView = nullptr;
    m_pBusWindow.reset();
    m_pView.reset();
}

bool CMainFrame::Create()
{
    m_bShowFail = ContainsSwitch(m_args, "/showfail");
    if (ContainsSwitch(m_args, "/offline"))
    {
        m_strDatafile = kOfflineDatafileName;
        AfxMessageBox(ClientStrings().Get(IDS_OFFLINE_MODE), MB_OK);
    }
    else
        m_strDatafile = kDatafileName;

    m_strStatus = ClientStrings().Get(IDS_WELCOME) + m_app.m_pUserProfile->m_strFirstName + "...";

    m_pView = m_app.Ui().CreateMainWindow(*this);
    if (!m_pView)
        return false;
    // Set before OnCreate, which has the view create its recent list; on failure it is cleared
    // again before the view it points to is destroyed.
    m_recent.m_pView = m_pView.get();
    if (!OnCreate())
    {
        m_recent.m_pView = nullptr;
        m_pView.reset();
        return false;
    }
    return true;
}

bool CMainFrame::OnCreate()
{
    m_bFirstPaint = true;

    // The window that the engine delivers codes to, on the connection that registers it.
    CBusWindow::SHandlers handlers;
    handlers.fnCopyData =
        [this](std::uint32_t hSender, std::uint32_t dwData, const QByteArray& data)
    { return OnCopyData(hSender, dwData, data); };
    handlers.fnRegisteredMessage = [this](const std::string& strName, std::uint32_t, std::int32_t)
    { return strName == kUpdaterMessage ? OnUpdaterNotify() : 0; };
    handlers.fnShow = [this](int nShowCmd) { ShowWindow(nShowCmd); };
    handlers.fnSetForeground = [this]
    {
        qCDebug(lcClient, "main window in front");
        if (m_pView)
            m_pView->SetForegroundWindow();
    };
    m_pBusWindow = std::make_unique<CBusWindow>(m_app.Bus(), m_hWindow, std::move(handlers));
    m_pBusWindow->SetCopyDataSender(QLatin1String(kEngineProgId));
    std::string strError;
    const std::string strTitle = ClientStrings().Get(IDS_CLIENT_TITLE);
    if (!m_pBusWindow->Export(strTitle.substr(0, strTitle.find('\n')), strError))
        qCWarning(lcClient, "%s", strError.c_str());

    m_engine = m_app.EngineBroker().CreateObject(kEngineProgId);
    if (!m_engine)
    {
        AfxMessageBox(ClientStrings().Get(IDS_NO_ENGINE), MB_OK);
        m_pBusWindow.reset();
        return false;
    }
    QElapsedTimer registration;
    registration.start();
    if (!RegisterWindow(true))
    {
        // A refused registration ends the client without a message.
        m_engine.reset();
        m_pBusWindow.reset();
        return false;
    }

    const long long nRegisteredMs = registration.elapsed();
    // From now on codes only from the engine registered with, and a registration with the
    // engine again when its name changes hands.
    if (const QString strPeer = QString::fromStdString(m_engine->PeerName()); !strPeer.isEmpty())
    {
        m_pBusWindow->SetCopyDataSender(strPeer);
        m_pEngineWatch = std::make_unique<CEngineOwnerWatch>(
            m_app.Bus(), QLatin1String(kEngineProgId), [this] { return RegisterAgain(); },
            [this] { OnEngineLost(); },
            [this] { SetStatus(ClientStrings().Get(IDS_ENGINE_BACK)); });
        m_pEngineWatch->Start(strPeer);
    }
    // Said once the watch knows the engine's program: an engine that ends from here on is
    // followed by a new one.
    qCDebug(lcClient, "window %u registered with the engine in %lld ms", m_hWindow, nRegisteredMs);
    QElapsedTimer load;
    load.start();
    m_urls.Load(DatafilePath().c_str());
    qCDebug(lcClient, "datafile %s: %zu entries loaded in %lld ms, %s%s", m_strDatafile.c_str(),
            m_urls.GetCount(), static_cast<long long>(load.elapsed()),
            m_urls.IsTrusted() ? "signed by " : "unsigned", m_urls.GetPublisher().c_str());

    std::int32_t nKind = 0;
    std::string strPath;
    if (!m_app.m_browsers.GetCurrentBrowser(nKind, strPath))
    {
        AfxMessageBox(ClientStrings().Get(IDS_SELECT_BROWSER), MB_OK);
        m_app.Ui().RunSettingsDialog(*m_app.m_pUserProfile, m_app);
    }

    m_pView->UpdateWindow();
    m_pView->CreateRecentList();
    m_bCreated = true;
    // Codes that arrived while the engine initialised wait for the datafile.
    PostNextCode();
    return true;
}

void CMainFrame::ShowWindow(int nShowCmd)
{
    if (nShowCmd != SW_HIDE)
        qCDebug(lcClient, "main window shown (%d) %lld ms after the start", nShowCmd,
                static_cast<long long>(m_app.ElapsedSinceStart()));
    if (m_pView)
        m_pView->ShowWindow(nShowCmd);
}

void CMainFrame::ReleaseEngine()
{
    // A registration under way may still use the watch.
    if (m_pEngineWatch)
    {
        m_pEngineWatch->Stop();
        m_pEngineWatch.release()->deleteLater();
    }
    m_engine.reset();
}

bool CMainFrame::RegisterWindow(bool bShowSplash)
{
    SAutoVariant result;
    return m_engine->Invoke(kDispIdRegisterClientApp,
                            {SAutoVariant::Int(static_cast<int>(m_hWindow)),
                             SAutoVariant::String(m_app.GetVersionText()),
                             SAutoVariant::Bool(bShowSplash), SAutoVariant::Bool(false)},
                            &result) &&
           result.nValue != 0;
}

void CMainFrame::DropEngine()
{
    if (m_pBusWindow)
        m_pBusWindow->SetCopyDataSender(QString());
    m_engine.reset();
}

void CMainFrame::OnEngineLost()
{
    DropEngine();
    SetStatus(ClientStrings().Get(IDS_ENGINE_LOST));
}

QString CMainFrame::RegisterAgain()
{
    DropEngine();
    m_engine = m_app.EngineBroker().CreateObject(kEngineProgId);
    const QString strPeer = m_engine ? QString::fromStdString(m_engine->PeerName()) : QString();
    if (strPeer.isEmpty() || !m_pBusWindow)
    {
        m_engine.reset();
        return QString();
    }
    // Its first codes may come as soon as the window is registered.
    m_pBusWindow->SetCopyDataSender(strPeer);
    if (!RegisterWindow(false))
    {
        DropEngine();
        return QString();
    }
    return strPeer;
}

std::string CMainFrame::DatafilePath() const
{
    const std::string& strDirectory = m_app.ProgramDirectoryPath();
    // With an empty directory the bare file name is used, relative to the working directory.
    return strDirectory.empty() ? m_strDatafile : strDirectory + "/" + m_strDatafile;
}

void CMainFrame::PostMessage(int nMessage)
{
    // Qt takes ownership of a posted event and deletes it after delivery, so it must come from
    // new.
    QCoreApplication::postEvent(this, new CWindowMessageEvent(nMessage));
}

// Window messages end here, even those with an unknown number; other events go to QObject.
bool CMainFrame::event(QEvent* pEvent)
{
    if (pEvent->type() != CWindowMessageEvent::TypeId())
        return QObject::event(pEvent);
    switch (static_cast<CWindowMessageEvent*>(pEvent)->m_nMessage)
    {
    case WM_CODE_RECEIVED:
        OnCodeReceived();
        break;
    case WM_DATAFILE_UPDATED:
        OnDatafileUpdated();
        break;
    default:
        break;
    }
    return true;
}

int CMainFrame::OnCopyData(std::uint32_t, std::uint32_t, const QByteArray& data)
{
    // The text ends at its first 0 byte; the byte count is not used.
    const qsizetype nEnd = data.indexOf('\0');
    m_pending.push_back((nEnd < 0 ? data : data.left(nEnd)).toStdString());
    qCDebug(lcClient, "code received, %zu waiting", m_pending.size());
    // Before the creation is complete the text waits; OnCreate posts for it.
    if (m_bCreated)
        PostNextCode();
    return 0;
}

void CMainFrame::PostNextCode()
{
    // One code message at a time, and none while a code is in hand: the next is posted when
    // the one in hand is done.
    if (m_bCodePosted || m_bHandlingCode || m_pending.empty())
        return;
    m_bCodePosted = true;
    PostMessage(WM_CODE_RECEIVED);
}

void CMainFrame::OnCodeReceived()
{
    m_bCodePosted = false;
    // Handling a code may wait for the user in a dialog, whose event loop comes back here: the
    // later codes wait until it is done, so that they open in the order they arrived.
    if (m_bHandlingCode || m_pending.empty() || !m_bCreated)
        return;
    const std::string strText = m_pending.front();
    m_pending.pop_front();
    m_bHandlingCode = true;
    HandleCode(strText);
    m_bHandlingCode = false;
    PostNextCode();
}

void CMainFrame::HandleCode(const std::string& strText)
{
    CUserProfile& profile = *m_app.m_pUserProfile;
    const bool bFollow = profile.m_bFollowUrl;

    std::string strKey, strTitle, strTarget, strExtra;
    std::int32_t nKind = ENTRY_URL;
    if (!IsAllDigits(strText))
    {
        // A text code (or one with a repeat marker) is a web address, and only that: it never
        // opens a local file or another kind of address.
        if (!IsWebAddressText(strText))
        {
            SetStatus(ClientStrings().Get(IDS_SIGNAL_NOT_VALID) + strText);
            return;
        }
        strKey = strTitle = strTarget = strText;
    }
    else
    {
        if (!CheckCode(strText.c_str()))
        {
            if (m_bShowFail)
                SetStatus(ClientStrings().Get(IDS_SIGNAL_NOT_VALID) + strText);
            return;
        }
        const CUrlEntry* pEntry = m_urls.Lookup(strText.c_str(), kNoBound, profile.m_nGender);
        if (!pEntry)
        {
            SetStatus(ClientStrings().Get(IDS_UNKNOWN_SIGNAL) + strText);
            m_recent.AddItem(strText, ClientStrings().Get(IDS_UNRESOLVED), strText, "",
                             ENTRY_UNRESOLVED, bFollow);
            return;
        }
        strKey = pEntry->m_strCode;
        strTitle = pEntry->m_strTitle;
        strTarget = pEntry->m_strTarget;
        strExtra = pEntry->m_strExtra;
        nKind = pEntry->m_nKind;
    }

    if (bFollow)
        SetStatus(ClientStrings().Get(IDS_LAUNCHING));
    const CHistoryItem* pItem =
        m_recent.AddItem(strKey, strTitle, strTarget, strExtra, nKind, bFollow);
    // A refused item stays in the lists; the status line says why it did not open.
    if (bFollow)
        SetStatus(pItem && !pItem->m_strRefusal.empty() ? kStatusRefused + pItem->m_strRefusal
                                                        : ClientStrings().Get(IDS_READY));
}

// Shows the notice only; the datafile is reloaded through OnUpdaterNotify.
void CMainFrame::OnDatafileUpdated()
{
    if (m_pView)
        m_pView->ShowDatafileNotice(kDatafileUpdatedNotice);
}

int CMainFrame::OnUpdaterNotify()
{
    ReloadDatafile();
    return 0;
}

void CMainFrame::ReloadDatafile()
{
    // The table must be loaded before the list is resolved against it. Both steps run without a
    // view too; only the redraw needs one.
    m_urls.Load(DatafilePath().c_str());
    m_recent.ResolveAfterReload(m_urls);
    if (!m_pView)
        return;
    if (m_pView->IsHistoryInFront())
        m_pView->RefreshHistoryWindow();
    else
        m_pView->Invalidate();
}

void CMainFrame::SetStatus(const std::string& strStatus)
{
    qCDebug(lcClient, "status line: %s", strStatus.c_str());
    m_strStatus = strStatus;
    if (m_pView)
        m_pView->Invalidate();
}

void CMainFrame::SetWelcome()
{
    SetStatus(ClientStrings().Get(IDS_WELCOME) + m_app.m_pUserProfile->m_strFirstName + "...");
}

void CMainFrame::StartupUpdate(std::int32_t nUpdateWhen)
{
    if (m_bUpdateAsked)
        return;
    switch (nUpdateWhen)
    {
    case 0:
        m_app.StartDatafileUpdate(false);
        break;
    case 1:
        // Set before the question, so that the paints while it is open do not ask again.
        m_bUpdateAsked = true;
        if (AfxMessageBox(m_app.m_settings.UpdateQuestion(ClientStrings().Get(IDS_ASK_UPDATE)),
                          MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) == IDYES)
            m_app.StartDatafileUpdate(true);
        break;
    default:
        return;
    }
    m_bUpdateAsked = true;
}

void CMainFrame::OnPaint()
{
    if (!m_bFirstPaint)
        return;
    // Cleared before StartupUpdate, whose question may cause further paints that come back here.
    m_bFirstPaint = false;
    StartupUpdate(m_app.m_pUserProfile->m_nUpdateWhen);
}

std::string CMainFrame::HelpPageUrl(const std::string& strHelpBase, const std::string& strPage)
{
    const std::string strLanguage = ClientStrings().Get(IDS_LANGUAGE);
    // For page "a.htm", language "US" gives base + "/a.htm", and a language "XX" gives base +
    // "/XX/a.htm".
    if (strLanguage == "US")
        return strHelpBase + "/" + strPage;
    return strHelpBase + "/" + strLanguage + "/" + strPage;
}

void CMainFrame::OpenHomePage()
{
    m_app.m_browsers.OpenUrl(m_app.m_settings.strHomePage, true);
}

void CMainFrame::OpenHelpPage(const std::string& strPage)
{
    m_app.m_browsers.OpenUrl(HelpPageUrl(m_app.m_settings.strHelpBase, strPage), true);
}

void CMainFrame::OnCommand(int nCommand)
{
    switch (nCommand)
    {
    case ID_HOMEPAGE:
        OpenHomePage();
        break;
    case ID_HISTORY:
        if (m_pView)
            m_pView->ShowHistoryWindow();
        break;
    case ID_SETTINGS:
        m_app.Ui().RunSettingsDialog(*m_app.m_pUserProfile, m_app);
        break;
    case ID_MINIMIZE:
        // Hiding after minimising takes the window off the screen altogether; a second start of
        // the client shows it again through the fnShow handler.
        ShowWindow(SW_MINIMIZE);
        ShowWindow(SW_HIDE);
        break;
    case ID_HELP_PAGE:
        OpenHelpPage("default.htm");
        break;
    case ID_CLOSE:
        // The close is posted to the view and not run here, so this command returns before OnClose
        // does its work.
        if (m_pView)
            m_pView->PostClose();
        break;
    default:
        break;
    }
}

void CMainFrame::OnActivate()
{
    if (m_pView && m_pView->IsHistoryInFront())
        m_pView->BringHistoryToFront();
}

void CMainFrame::OnClose()
{
    // The history window goes first, then the engine, then the bus window, and the program is told
    // to end last. The view stays alive, since this call comes from it; it is destroyed with the
    // frame. The destructor repeats some of these resets, which do nothing on empty pointers.
    if (m_pView)
        m_pView->DestroyHistoryWindow();
    // The window closes; that releases the engine and ends the program.
    ReleaseEngine();
    m_pBusWindow.reset();
    m_app.MainWindowClosed();
}

CUserHistory* CMainFrame::CurrentUserHistory()
{
    // Null without a profile, so callers must be ready for that.
    return m_app.m_pUserProfile ? m_app.m_pUserProfile->m_pCurrentUser : nullptr;
}

IHistoryHost& CMainFrame::HistoryHost()
{
    return m_app.HistoryHost();
}
