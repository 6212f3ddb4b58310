#pragma once

#include "CAudioInput.h"
#include "CClientRegistry.h"
#include "CCodeDispatcher.h"
#include "CEngineCommandLine.h"
#include "CEngineSettings.h"
#include "IEngineHost.h"
#include "IEngineUi.h"
#include "IFrameHost.h"
#include "ITrayStates.h"
#include "lock/CInstanceLock.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEngineClassFactory;
class QDBusServiceWatcher;
class QTimer;
class CEngineFrame;
class IClientDelivery;
class IClientWindowControl;
class ITrayIcon;
class IWizardLibrary;

// The engine's application object: start-up (resource library, bus service, registration,
// switches, single instance), settings, the initialisation with its start-up window, the tray
// states, the client list, and the orderly end.
class CEngineApp : public IEngineHost, public IFrameHost, public ITrayStates
{
public:
    // The parts of the platform the engine uses, injected so that tests can stand in for them.
    struct SServices
    {
        IEngineUi* pUi = nullptr;
        ITrayIcon* pTray = nullptr;
        IWizardLibrary* pWizard = nullptr;
        IClientDelivery* pDelivery = nullptr;
        IClientWindowControl* pWindows = nullptr;
        // The session bus (null: none, for tests of the logic alone).
        QDBusConnection* pBus = nullptr;
        // The program file (for the activation file) and its folder (resource library, help).
        QString strProgram;
        QString strProgramDirectory;
        // Ends the event loop with this exit code.
        std::function<void(int)> fnExit;
        // Builds the mixer system again and installs it (the sound server came back); null:
        // the system stays.
        std::function<void()> fnRebuildMixers;
    };

    static constexpr char kInstanceLockName[] = "ZPR Engine 1.0";
    static constexpr int kPumpMs = 400;
    // An engine that the bus started ends when no client has registered (nor InitEngine been
    // called) within this time: the call that started it was no client's.
    static constexpr int kLoneActivationEndMs = 20000;

    explicit CEngineApp(const SServices& services);
    ~CEngineApp() override;
    CEngineApp(const CEngineApp&) = delete;
    CEngineApp& operator=(const CEngineApp&) = delete;

    // True: run the event loop; false: end now (the reason was shown, or there is none to show).
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance();
    bool Initialize() override;
    bool IsInitializing() const override { return m_bInitializing; }
    void WhenInitialized(std::function<void(bool)> fnDone) override;
    void Quit() override;
    void SetWizardSeen(int nValue) override;
    // Where engine.html is: the program directory, else the installed share folder (CEngineFiles).
    std::string GetHelpDirectory() const override;

    // Tray states.
    void SetTrayIdle() override;
    void SetTrayBusy() override;
    void SetTrayLocked() override;
    // Capture was lost (the sound server went away) and is being brought back.
    void SetTrayNotListening() override;
    int GetCurrentTrayIcon() const { return m_nCurrentIcon; }

    // Client list.
    bool AddClient(std::uint32_t hWnd, const std::string& strName,
                   const std::string& strPeer) override;
    int GetClientCount() const override { return m_clients.GetClientCount(); }
    std::uint32_t GetClientWindow(int nIndex) const { return m_clients.GetClientWindow(nIndex); }
    void SendCodeToClients(const std::string& strText) { m_clients.SendCodeToClients(strText); }
    void ShowFirstClient() override;

    // IEngineHost (the automation objects).
    bool IsInitialized() const override { return m_bInitialized; }
    bool HasFrame() const override;
    void SetStartFlags(bool bShowSplash, bool bStartLocked, bool bCheckWizard) override;
    int GetHasSeenWizard() const override { return m_nHasSeenWizard; }
    bool StopCapture() override;
    void SendFrameCommand(int nCommand) override;
    void PostFrameCommand(int nCommand) override;
    bool SelectLineInput() override;
    bool LockInputToCD() override;
    void SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb) override;
    void OnObjectReleased(int nRemaining) override;

    // IFrameHost (the frame and its settings sheet).
    IEngineUi& Ui() override { return *m_services.pUi; }
    IWizardLibrary& Wizard() override { return *m_services.pWizard; }
    CAudioInput::SConfig AudioConfig() override;
    void SetAutoAdjust(bool bOn) override { m_bAutoAdjust = bOn; }
    bool IsAutoAdjust() const override { return m_bAutoAdjust; }
    std::string LoadString(unsigned nId) const override;
    std::vector<STrayMenuItem> TrayMenuResource() const override;
    const std::function<void()>& MixerRebuilder() const override
    {
        return m_services.fnRebuildMixers;
    }
    const SEngineSettings& Settings() const override { return m_settings; }

    CEngineFrame* GetFrame() const { return m_pFrame.get(); }

private:
    bool InitializeSteps();
    // A pump or the wizard may have shut the engine down meanwhile.
    bool Pump();
    void Status(unsigned nId);
    void LoadResourceLibrary();
    std::string TrimmedTip(unsigned nId) const;
    void SetTrayState(int nIcon, const std::string& strTip);
    void EndIfNoClientComes();

    SServices m_services;
    // Tray: the icons of the three states, the current one (0: no icon shown), the tooltips.
    int m_nLockedIcon = 0, m_nIdleIcon = 0, m_nBusyIcon = 0;
    int m_nCurrentIcon = 0;
    bool m_bInitialized = false;
    int m_nHasSeenWizard = 0;
    std::string m_strBusyTip, m_strIdleTip, m_strLockedTip, m_strNotListeningTip;
    CInstanceLock m_instanceLock{kInstanceLockName};
    bool m_bShowSplash = true;
    bool m_bStartLocked = false;
    bool m_bRegister = false;
    bool m_bCheckWizard = true;
    bool m_bQuitting = false;
    bool m_bInitializing = false;
    std::vector<std::function<void(bool)>> m_whenInitialized;
    int m_nThreshold = 15 * 65536;
    short m_nLowDb = -15, m_nHighDb = -5;
    int m_nAdjustInterval = 7;
    bool m_bAutoAdjust = false;
    CClientRegistry m_clients;
    // The connections with registered windows; one that leaves the bus loses its records.
    std::unique_ptr<QDBusServiceWatcher> m_pPeerWatcher;
    std::unique_ptr<QTimer> m_pLoneEnd;

    SEngineSettings m_settings;
    SEngineCommandLine m_commandLine;
    CCodeDispatcher m_dispatcher;
    std::unique_ptr<CEngineFrame> m_pFrame;
    bool m_bFrameDestroyed = false;
    std::unique_ptr<CEngineClassFactory> m_pFactory;
    bool m_bServiceNameOwned = false;
};
