#pragma once

#include "CBrowserList.h"
#include "CClientSettings.h"
#include "CModuleVersionInfo.h"
#include "CProfileHistoryHost.h"
#include "IClientActions.h"

#include "lock/CInstanceLock.h"

#include <QDBusConnection>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CRasApi;
class CUserProfile;
class IClientUi;
class IClock;

namespace zephra::platform
{
class IAutomationBroker;
class IRasApi;
} // namespace zephra::platform

// The client's application object: the single-instance rule, the program directory, the user
// profile and login, the main window, the start-up update choice, and the end. Services are
// injected, so that tests drive it on a private bus with recorded windows.
class CClientApp : public IClientActions
{
public:
    // The name of the single-instance lock and the main window's title, by which a second
    // start finds the first.
    static constexpr const char* kInstanceLockName = "ZPR Client 1.0";

    struct SServices
    {
        IClientUi* pUi = nullptr;
        // Makes the engine's automation objects (the bus starts the engine when needed).
        zephra::platform::IAutomationBroker* pEngineBroker = nullptr;
        // The connection that the main window is exported on and that creates the engine
        // object: the engine delivers codes to the connection that registered the window.
        QDBusConnection bus = QDBusConnection(QString());
        // The program directory; empty: ProgramDirectory().
        std::string strProgramDirectory;
        // Folders with the installed datafiles, copied into a program directory that lacks them.
        std::vector<std::string> seedDirectories;
        IClock* pClock = nullptr;
        SBrowserEnvironment browserEnvironment;
        // Starts the datafile update in the background (status window shown or not).
        std::function<void(bool)> fnStartUpdate;
        // Ends the event loop once the main window has closed (default: QCoreApplication::quit).
        std::function<void()> fnQuit;
        // Loads the dial-up service (default: NetworkManager on the system bus); null: none.
        std::function<std::unique_ptr<zephra::platform::IRasApi>()> fnLoadRasApi;
    };

    explicit CClientApp(SServices services);
    ~CClientApp() override;
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // The start. False when the program ends at once (another client runs, the login or the
    // new-user dialog was cancelled, the main window could not be made).
    bool InitInstance(const std::vector<std::string>& args);
    // The end: the dial-up offer; the exit code.
    int ExitInstance();

    // The version text registered with the engine: "%s V%d.%02d %s%s".
    std::string GetVersionText() const { return m_version.GetClientVersionText(); }
    const std::string& ProgramDirectoryPath() const { return m_strDirectory; }

    // IClientActions
    void StartDatafileUpdate(bool bShowStatus) override;
    void OpenHelpPage(const std::string& strPage) override;
    void OnUserChanged() override;
    std::vector<std::string> DialUpEntries() override;

    IClientUi& Ui() const { return *m_services.pUi; }
    zephra::platform::IAutomationBroker& EngineBroker() const { return *m_services.pEngineBroker; }
    const QDBusConnection& Bus() const { return m_services.bus; }
    IClock& Clock() const;
    // Milliseconds since the application object was made.
    qint64 ElapsedSinceStart() const { return m_started.elapsed(); }
    IHistoryHost& HistoryHost();
    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    // The main window has closed: the program ends.
    void MainWindowClosed();
    // Destroys the main window (at the end, or when its creation failed).
    void DestroyMainFrame();

    CBrowserList m_browsers;
    CModuleVersionInfo m_version;
    std::unique_ptr<CUserProfile> m_pUserProfile;
    CClientSettings m_settings;
    CRasApi& RasApi() { return *m_pRasApi; }
    // The dial-up connection that the client dialled itself; 0 for none.
    std::uintptr_t m_hRasConn = 0;

private:
    class CHistoryHost;

    // A second start: the running client's window is shown normally and brought to the front.
    void ActivateRunningClient();
    // Copies the installed datafiles that the program directory lacks.
    void SeedProgramDirectory();

    SServices m_services;
    QElapsedTimer m_started;
    std::string m_strDirectory;
    CInstanceLock m_instanceLock{kInstanceLockName};
    std::unique_ptr<CHistoryHost> m_pHistoryHost;
    std::unique_ptr<CRasApi> m_pRasApi;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
