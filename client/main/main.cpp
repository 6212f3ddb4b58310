// ZPR: the client. Logs a user in, registers its main window with the engine (which the bus
// starts when needed), turns the codes the engine delivers into pages in the user's browser
// and keeps each user's history.

#include "CClientApp.h"
#include "CClientUi.h"
#include "CClientUpdateHost.h"
#include "CMainFrame.h"
#include "CUpdateController.h"
#include "IMainFrameView.h"
#include "ToolOptions.h"

#include "automation/CSessionBusAutomation.h"
#include "messages/CScreenMessageService.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QSocketNotifier>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace zephra::platform;

namespace
{

// One line for every switch that the main frame looks for in the command line.
const char kUsage[] =
    "usage: ZPR [/offline] [/showfail]\n"
    "The Zephra client: logs a user in, registers with the engine (which the bus starts when\n"
    "needed) and opens the page of every code the engine delivers in the user's browser.\n"
    "Switches are case-sensitive and also count inside a longer argument.\n"
    "  /offline      use the datafile OFFLINE.ZPR instead of URLDAT10.ZPR, and say so\n"
    "  /showfail     show a code that fails its check in the status line (else it is dropped)\n"
    "  -h, --help    show this text and end\n";

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
}

// The installed datafiles: $ZEPHRA_SHARE, the share folder of the tree the program is installed
// in (found from the program's own folder, so a moved or staged tree finds its own), the build
// tree's, the configured prefix's.
std::vector<std::string> SeedDirectories()
{
    std::vector<std::string> dirs;
    if (const char* pszShare = std::getenv("ZEPHRA_SHARE"); pszShare && *pszShare)
        dirs.emplace_back(pszShare);
    const QDir program(QApplication::applicationDirPath());
    dirs.push_back(QDir::cleanPath(program.absoluteFilePath(QStringLiteral(ZEPHRA_SHARE_FROM_BIN)))
                       .toStdString());
    dirs.push_back(ZEPHRA_SHARE_BUILD_DIR);
    dirs.push_back(ZEPHRA_SHARE_INSTALL_DIR);
    return dirs;
}

} // namespace

int main(int argc, char** argv)
{
    // The usage needs no display, bus or engine: it is answered before any of them.
    if (AsksForHelp(argc, argv))
        return PrintUsage(kUsage);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Zephra"));
    // The desktop entry the windows belong to (the Wayland app id; X11 matches the window class
    // "Zephra" through the entry's StartupWMClass).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zephra.ZPR"));

    // ZEPHRA_MESSAGES=console writes message boxes to standard error and answers them with
    // their default button (for scripted runs without anyone at the screen).
    CScreenMessageService screenMessages;
    CConsoleMessageService consoleMessages;
    const char* pszMessages = std::getenv("ZEPHRA_MESSAGES");
    SetMessageService(pszMessages && std::strcmp(pszMessages, "console") == 0
                          ? static_cast<IMessageService*>(&consoleMessages)
                          : &screenMessages);

    // The engine's calls may run its start-up and the wizard: no time limit on them.
    CSessionBusAutomation engineBroker(std::string(), INT_MAX);
    std::unique_ptr<CClientApp> pApp;
    CClientUi ui([&pApp]() -> CClientApp& { return *pApp; });

    CClientApp::SServices services;
    services.pUi = &ui;
    services.pEngineBroker = &engineBroker;
    services.bus = QDBusConnection::sessionBus();
    services.seedDirectories = SeedDirectories();
    // The datafile update: made with the application, started by its start-up choice, "Check
    // Now" and the "Unknown signal received" dialog.
    std::unique_ptr<CClientUpdateHost> pUpdateHost;
    std::unique_ptr<CUpdateController> pUpdate;
    services.fnStartUpdate = [&pUpdate](bool bShowStatus)
    {
        if (pUpdate)
            pUpdate->StartDatafileUpdate(bShowStatus);
    };
    pApp = std::make_unique<CClientApp>(std::move(services));
    pUpdateHost = std::make_unique<CClientUpdateHost>(*pApp);
    pUpdate = std::make_unique<CUpdateController>(*pUpdateHost);

    // A request to end (the session's logout, a kill) closes the main window as its close
    // button would: the engine is released and the history kept.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0)
    {
        auto* pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(pNotifier, &QSocketNotifier::activated, &app,
                         [&pApp]
                         {
                             char c;
                             [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &c, 1);
                             if (pApp->MainFrame())
                                 pApp->MainFrame()->OnClose();
                             else
                                 QApplication::quit();
                         });
        struct sigaction action = {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    int nExitCode = 0;
    if (pApp->InitInstance(args))
        nExitCode = QApplication::exec();
    // A running update stops before the main window goes.
    pUpdate.reset();
    pApp->ExitInstance();
    pApp.reset();
    SetMessageService(nullptr);
    return nExitCode;
}
