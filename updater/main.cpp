// zprupdate PATH: installs the downloaded datafile PATH over the client's datafile, keeps the
// previous one as its backup and makes a running client reload.

#include "CUpdaterApp.h"
#include "ProgramIcon.h"
#include "ToolOptions.h"

#include "buswindow/CBusWindow.h"
#include "messages/CScreenMessageService.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

using namespace zephra::platform;

namespace
{

// The client's main window title, by which its bus name is found.
constexpr const char* kClientTitle = "Zephra";
constexpr const char* kUpdaterMessage = "ZPRV 1.0";

// Console boxes for scripted runs: each box goes to standard error and is answered with the next
// number of ZEPHRA_MESSAGE_ANSWERS (comma-separated, e.g. "7" for No), else its default button.
class CScriptedConsoleMessages : public CConsoleMessageService
{
public:
    explicit CScriptedConsoleMessages(const char* pszAnswers)
    {
        for (const char* p = pszAnswers; p && *p;)
        {
            char* pEnd = nullptr;
            const long nAnswer = std::strtol(p, &pEnd, 10);
            if (pEnd == p)
                break;
            m_answers.push_back(static_cast<int>(nAnswer));
            p = *pEnd == ',' ? pEnd + 1 : pEnd;
        }
    }

    int MessageBox(const std::string& strText, const std::string& strCaption,
                   unsigned nType) override
    {
        const int nDefault = CConsoleMessageService::MessageBox(strText, strCaption, nType);
        if (m_answers.empty())
            return nDefault;
        const int nAnswer = m_answers.front();
        m_answers.pop_front();
        return nAnswer;
    }

private:
    std::deque<int> m_answers;
};

const char kUsage[] =
    "usage: zprupdate PATH\n"
    "Installs the downloaded datafile PATH over the client's datafile URLDAT10.ZPR, keeps the\n"
    "previous one as URLDAT10.ZP$ and makes a running client reload. A signature PATH.minisig\n"
    "beside it must verify and is installed with it; without one the datafile is installed\n"
    "unsigned. A relative PATH is taken in the current directory. The whole command line\n"
    "is the path: a file named like the option below is given as ./--help.\n"
    "  -h, --help    show this text and end (as the only argument)\n";

} // namespace

int main(int argc, char** argv)
{
    // The usage needs no display or bus: it is answered before either.
    if (argc == 2 && IsHelpArgument(argv[1]))
        return PrintUsage(kUsage);

    const char* pszMessages = std::getenv("ZEPHRA_MESSAGES");
    const bool bConsole = pszMessages && std::strcmp(pszMessages, "console") == 0;
    // Screen boxes need the widgets; a scripted run needs no screen at all.
    std::unique_ptr<QCoreApplication> pApp;
    if (bConsole)
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    else
        pApp = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zprupdate"));
    // Its boxes carry the icon of the client whose datafile it installs.
    SetProgramIcon(EProgramIcon::Client);

    CScreenMessageService screenMessages;
    CScriptedConsoleMessages consoleMessages(std::getenv("ZEPHRA_MESSAGE_ANSWERS"));
    SetMessageService(bConsole ? static_cast<IMessageService*>(&consoleMessages) : &screenMessages);
    SetApplicationTitle(CUpdaterApp::kQuestionCaption);

    // The command line after the program name.
    std::string strSource;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            strSource += ' ';
        strSource += argv[i];
    }

    CUpdaterApp::SServices services;
    services.fnNotifyClient = []
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        SBusWindowAddress address;
        if (!bus.isConnected() || !FindBusWindow(bus, kClientTitle, address))
            return false;
        // The client may show a message while it reloads: wait as long as it takes.
        return BusWindowSendRegisteredMessage(bus, address, kUpdaterMessage, 0, 0, nullptr,
                                              INT_MAX);
    };
    CUpdaterApp updater(std::move(services));
    updater.InitInstance(strSource);

    SetMessageService(nullptr);
    return 0;
}
