#include "CClientApp.h"

#include "CClock.h"
#include "CMainFrame.h"
#include "CRasApi.h"
#include "CUserProfile.h"
#include "ClientStrings.h"
#include "DatafileInstall.h"
#include "FileIo.h"
#include "IClientUi.h"
#include "IMainFrameView.h"
#include "ProgramDirectory.h"

#include "buswindow/BusLimits.h"
#include "buswindow/CBusWindow.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"
#include "ras/Ras.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

using namespace zephra::platform;

// The client's version block, read back from the program file for the version text.
ZEPHRA_VERSION_BLOCK(kClientVersionBlock, "Zephra", "1.0.0.0", "");

// What opening items needs of the application: the profile's settings (CProfileHistoryHost),
// and the windows and dial-up state that the application has.
class CClientApp::CHistoryHost : public CProfileHistoryHost
{
public:
    // Dereferences m_pUserProfile, so the profile must exist before the host is made.
    CHistoryHost(CClientApp& app)
        : CProfileHistoryHost(*app.m_pUserProfile, app.m_browsers), m_app(app)
    {
    }

    bool IsDialUpAvailable() const override { return m_app.RasApi().IsAvailable(); }
    bool HasActiveDialUpConnection() const override { return m_app.RasApi().HasActiveConnection(); }

    void SetWaitCursor(bool bOn) override { m_app.Ui().SetWaitCursor(bOn); }
    void BringMainWindowToForeground() override
    {
        if (m_app.MainFrame() && m_app.MainFrame()->View())
            m_app.MainFrame()->View()->SetForegroundWindow();
    }
    void RunConnectionDialog() override
    {
        m_app.Ui().RunConnectionDialog(*m_app.m_pUserProfile, m_app, true);
    }
    bool RunDialUpDialog() override
    {
        return m_app.Ui().RunDialUpDialog(*m_app.m_pUserProfile, m_app.RasApi(), m_app.m_hRasConn);
    }
    int RunUnknownSignalDialog() override { return m_app.Ui().RunUnknownSignalDialog(); }
    void StartDatafileUpdate() override { m_app.StartDatafileUpdate(true); }
    const CUrlTable* GetUrlTable() const override
    {
        return m_app.MainFrame() ? &m_app.MainFrame()->UrlTable() : nullptr;
    }
    // The offline pages: the demo folder of each share folder the datafiles are seeded from.
    std::vector<std::string> GetOfflinePageFolders() const override
    {
        std::vector<std::string> folders;
        for (const std::string& strShare : m_app.m_services.seedDirectories)
            folders.push_back(JoinPath(strShare, "demo"));
        return folders;
    }

private:
    CClientApp& m_app;
};

namespace
{
// The browser list reads "Use Same" from the loaded user, when the caller has not bound it.
SBrowserEnvironment WithProfile(SBrowserEnvironment env,
                                const std::unique_ptr<CUserProfile>& pProfile)
{
    // A function bound by the caller wins. The one made here captures the pointer itself by
    // reference, so it sees the profile that InitInstance creates later; without a loaded user it
    // gives no answer instead of false.
    if (!env.useSameWindow)
        env.useSameWindow = [&pProfile]() -> std::optional<bool>
        {
            if (!pProfile || pProfile->m_strFirstName.empty())
                return std::nullopt;
            return pProfile->m_bUseSameWindow;
        };
    return env;
}
} // namespace

CClientApp::CClientApp(SServices services)
    : m_browsers(WithProfile(services.browserEnvironment, m_pUserProfile)),
      m_services(std::move(services))
{
    m_started.start();
    // One large message from any other connection must not stop the client's reading.
    KeepBusConnectionReading(m_services.bus);
    m_pRasApi = std::make_unique<CRasApi>(m_services.fnLoadRasApi ? m_services.fnLoadRasApi()
                                                                  : LoadRasApi());
}

CClientApp::~CClientApp()
{
    // The frame goes first because its recent list was built on the history host, and the host on
    // the profile.
    DestroyMainFrame();
    m_pHistoryHost.reset();
    m_pUserProfile.reset();
}

IClock& CClientApp::Clock() const
{
    return m_services.pClock ? *m_services.pClock : SystemClock();
}

IHistoryHost& CClientApp::HistoryHost()
{
    // The host exists from InitInstance until the destructor; a call outside that span would
    // dereference null.
    return *m_pHistoryHost;
}

void CClientApp::ActivateRunningClient()
{
    // Only the first line of the title counts, as in CMainFrame::OnCreate, which exports the
    // window under it: "A\nB" gives "A", and a title without a line break is taken whole. The two
    // must match, or the running client is not found.
    const std::string strTitle = ClientStrings().Get(IDS_CLIENT_TITLE);
    SBusWindowAddress address;
    if (!FindBusWindow(m_services.bus, strTitle.substr(0, strTitle.find('\n')), address))
        return;
    BusWindowShow(m_services.bus, address, SW_SHOWNORMAL);
    BusWindowSetForeground(m_services.bus, address);
}

void CClientApp::SeedProgramDirectory()
{
    for (const char* pszName : {kDatafileName, kOfflineDatafileName})
    {
        const std::string strTarget = JoinPath(m_strDirectory, pszName);
        struct stat st;
        if (stat(strTarget.c_str(), &st) == 0)
            continue;
        for (const std::string& strSeed : m_services.seedDirectories)
        {
            std::vector<std::uint8_t> bytes;
            // A datafile is opened for update, so the copy is the user's own and writable. Its
            // signature goes with it; a stale one would make the copy fail its check.
            const std::string strSignature = DatafileSignaturePath(strTarget);
            ::unlink(strSignature.c_str());
            if (ReadWholeFile(JoinPath(strSeed, pszName), bytes) &&
                WriteFileAtomically(strTarget, bytes.data(), bytes.size(), 0644))
            {
                std::vector<std::uint8_t> signature;
                if (ReadWholeFile(DatafileSignaturePath(JoinPath(strSeed, pszName)), signature,
                                  kMaxDatafileSignatureSize))
                    WriteFileAtomically(strSignature, signature.data(), signature.size(), 0644);
                break;
            }
        }
    }
}

bool CClientApp::InitInstance(const std::vector<std::string>& args)
{
    // One client per user: a second start brings the first one forward and ends.
    if (m_instanceLock.Acquire() == CInstanceLock::kHeldElsewhere)
    {
        ActivateRunningClient();
        return false;
    }

    SetApplicationTitle(ClientStrings().Get(IDS_APP_NAME));
    m_version.Read();

    // The program directory holds the client's files; it is never cut from a command line.
    m_strDirectory = m_services.strProgramDirectory.empty() ? ProgramDirectory()
                                                            : m_services.strProgramDirectory;
    // Saves that a crash cut short (here or in zprupdate) left their temporary files.
    for (const SRemovedFile& file : RemoveStaleTemporaryFiles(m_strDirectory, ProcessStartTimeMs()))
        qCInfo(zephra::platform::lcFiles,
               "removed %s (%llu bytes), left by a save that ended early", file.strName.c_str(),
               static_cast<unsigned long long>(file.nSize));
    SeedProgramDirectory();
    m_settings = CClientSettings::Read();

    m_pUserProfile = std::make_unique<CUserProfile>(m_strDirectory, &m_browsers,
                                                    &Ui().LoginDialog(), m_services.pClock);
    m_pHistoryHost = std::make_unique<CHistoryHost>(*this);
    m_pUserProfile->LoadAtStartup();
    if (m_pUserProfile->m_bLoginCancelled)
        return false;

    if (m_pUserProfile->m_strFirstName.empty())
    {
        AfxMessageBox(ClientStrings().Get(IDS_FIRST_USER), MB_OK);
        if (!Ui().RunNewUserDialog(*m_pUserProfile))
            return false;
    }

    m_pMainWnd = std::make_unique<CMainFrame>(*this, args);
    if (!m_pMainWnd->Create())
    {
        m_pMainWnd.reset();
        return false;
    }

    CMainFrame& frame = *m_pMainWnd;
    switch (m_pUserProfile->m_nUpdateWhen)
    {
    case 0:
        // The update runs silently and the client runs on without a visible window.
        frame.StartupUpdate(0);
        frame.ShowWindow(SW_HIDE);
        break;
    case 1:
        frame.ShowWindow(SW_SHOW);
        frame.View()->UpdateWindow();
        frame.StartupUpdate(1);
        break;
    default:
        frame.ShowWindow(SW_SHOW);
        break;
    }
    return true;
}

int CClientApp::ExitInstance()
{
    OfferHangUpAtExit(*m_pRasApi, m_hRasConn, ClientStrings().Get(IDS_ASK_HANGUP), Clock());
    DestroyMainFrame();
    return 0;
}

void CClientApp::MainWindowClosed()
{
    if (m_services.fnQuit)
        m_services.fnQuit();
    else
        QCoreApplication::quit();
}

void CClientApp::DestroyMainFrame()
{
    m_pMainWnd.reset();
}

void CClientApp::StartDatafileUpdate(bool bShowStatus)
{
    // Without an injected starter the request is dropped silently.
    if (m_services.fnStartUpdate)
        m_services.fnStartUpdate(bShowStatus);
}

void CClientApp::OpenHelpPage(const std::string& strPage)
{
    m_browsers.OpenUrl(CMainFrame::HelpPageUrl(m_settings.strHelpBase, strPage), true);
}

void CClientApp::OnUserChanged()
{
    // With no frame there is nothing to refresh: Create builds the welcome text from the profile
    // itself.
    if (m_pMainWnd)
        m_pMainWnd->SetWelcome();
}

std::vector<std::string> CClientApp::DialUpEntries()
{
    // A failed enumeration looks the same to the caller as a list without entries.
    if (!m_pRasApi->EnumEntries())
        return {};
    return m_pRasApi->Entries();
}
