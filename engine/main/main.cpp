// Engine: the decoding service. Listens to the recording input, decodes broadcast codes and
// hands them to the client windows registered over the session bus; shows itself as a tray icon.

#include "CDBusClientDelivery.h"
#include "CEngineApp.h"
#include "CEngineCommandLine.h"
#include "CEngineFrame.h"
#include "CEngineSettings.h"
#include "CEngineUi.h"
#include "CQtTrayIcon.h"
#include "IWizardLibrary.h"
#include "ToolOptions.h"
#include "audio/mixer/MixerApi.h"
#include "audio/wavein/WaveIn.h"
#include "buswindow/BusLimits.h"
#include "messages/CScreenMessageService.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zephra::platform;

int main(int argc, char** argv)
{
    // The usage needs no display, bus or sound server: it is answered before any of them.
    if (AsksForHelp(argc, argv))
        return PrintUsage(SEngineCommandLine::kUsage);

    // Without a display the engine still serves its clients, with its windows offscreen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SetApplicationTitle("Engine");
    // ZEPHRA_MESSAGES=console writes message boxes to standard error and answers them with
    // their default button (for scripted runs without anyone at the screen).
    CScreenMessageService screenMessages;
    CConsoleMessageService consoleMessages;
    const char* pszMessages = std::getenv("ZEPHRA_MESSAGES");
    if (pszMessages && std::strcmp(pszMessages, "console") == 0)
        SetMessageService(&consoleMessages);
    else
        SetMessageService(&screenMessages);

    // Recording and mixer backends: ZEPHRA_AUDIO / ZEPHRA_MIXER, else the settings, else pulse.
    const SEngineSettings backends = CEngineSettings::ReadBackends();
    std::string strError;
    std::shared_ptr<IWaveInBackend> pWaveIn = CreateWaveInBackend(
        AudioBackendChoice(EAudioLayer::WaveIn, backends.strAudioBackend), strError);
    if (pWaveIn)
        SetWaveInBackend(pWaveIn);
    else
        std::fprintf(stderr, "Engine: %s\n", strError.c_str());
    std::unique_ptr<CMixerSystem> pMixers = CMixerSystem::Create(
        AudioBackendChoice(EAudioLayer::Mixer, backends.strMixerBackend), strError);
    if (!strError.empty())
        std::fprintf(stderr, "Engine: %s\n", strError.c_str());
    if (!pMixers)
        pMixers = std::make_unique<CMixerSystem>();
    SetMixerSystem(pMixers.get());

    QDBusConnection bus = QDBusConnection::sessionBus();
    KeepBusConnectionReading(bus);
    CDBusClientDelivery delivery(bus);
    std::unique_ptr<CEngineApp> pApp;
    CEngineUi ui(
        [&pApp]
        {
            return pApp ? std::make_pair(pApp->Settings().strWebAddress,
                                         pApp->Settings().strSupportEmail)
                        : std::pair<std::string, std::string>();
        });
    CQtTrayIcon tray(
        [&pApp](int nIconId, int nMouseMessage)
        {
            if (pApp && pApp->HasFrame())
                pApp->GetFrame()->OnTrayNotify(nIconId, nMouseMessage);
        });
    CSharedWizardLibrary wizard(QApplication::applicationDirPath());

    bool bExitRequested = false;
    int nExitCode = 0;
    CEngineApp::SServices services;
    services.pUi = &ui;
    services.pTray = &tray;
    services.pWizard = &wizard;
    services.pDelivery = &delivery;
    services.pWindows = &delivery;
    services.pBus = &bus;
    services.strProgram = QApplication::applicationFilePath();
    services.strProgramDirectory = QApplication::applicationDirPath();
    services.fnRebuildMixers = [&pMixers, strChoice = backends.strMixerBackend]
    {
        std::string strMixerError;
        std::unique_ptr<CMixerSystem> pNew =
            CMixerSystem::Create(AudioBackendChoice(EAudioLayer::Mixer, strChoice), strMixerError);
        if (!pNew)
            pNew = std::make_unique<CMixerSystem>();
        SetMixerSystem(pNew.get());
        pMixers = std::move(pNew);
    };
    services.fnExit = [&](int nCode)
    {
        bExitRequested = true;
        nExitCode = nCode;
        QCoreApplication::exit(nCode);
    };
    pApp = std::make_unique<CEngineApp>(services);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (pApp->InitInstance(args) && !bExitRequested)
        nExitCode = QApplication::exec();
    pApp->ExitInstance();
    pApp.reset();
    SetMixerSystem(nullptr);
    SetMessageService(nullptr);
    return nExitCode;
}
