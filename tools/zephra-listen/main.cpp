// zephra-listen: a client of the engine on the session bus. Registers a window with the engine
// (which the bus starts when needed), prints every code it delivers, one per line as it
// arrives, and can start a program for each code with the code as its last argument.

#include "CEngineListener.h"
#include "ToolOptions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QSocketNotifier>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

const char kUsage[] =
    "usage: zephra-listen [options] [--exec PROGRAM [ARG ...]]\n"
    "Registers with the Zephra engine on the session bus (starting it when it does not run) and\n"
    "prints every code it decodes, one per line, as it arrives.\n"
    "\n"
    "options:\n"
    "  --count N        end after N codes\n"
    "  --lock           start the engine locked (if this call starts it)\n"
    "  --splash         show the engine's start-up window (if this call starts it)\n"
    "  --window H       the window number to register (default: the process id)\n"
    "  --exec PROGRAM [ARG ...]\n"
    "                   for every code, start PROGRAM with the ARGs and the code as the last\n"
    "                   argument (no shell is involved); must be the last option\n"
    "  -h, --help       show this text\n"
    "\n"
    "Ending zephra-listen (Ctrl+C) releases its engine object, which ends the engine when no\n"
    "other client holds one.\n";

// Index 0 is the end the event loop watches and index 1 the end the signal handler writes to. Both
// stay -1 until socketpair succeeds.
int g_anSignalPipe[2] = {-1, -1};

// A signal can interrupt the program anywhere, so the handler does no more than write one byte,
// which POSIX permits there. The socket notifier in main sees the byte and does the real work in
// the event loop.
void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_anSignalPipe[1], &c, 1);
}

int UsageError(const std::string& strMessage)
{
    // The leading :: reaches the three-argument function of the global namespace, which this
    // wrapper of the same name would otherwise hide.
    return ::UsageError("zephra-listen", strMessage, kUsage);
}

struct SListenOptions
{
    CEngineListener::SOptions engine;
    long nCount = -1; // codes until the end; -1: no end
    QString strProgram;
    QStringList programArgs;
};

// -1 when the options are read, else the exit code (a usage error, --help).
int ReadArguments(int argc, char** argv, SListenOptions& options)
{
    CToolOptions args(argc, argv);
    while (args.Next())
    {
        std::string strValue;
        auto value = [&](const char* pszName)
        {
            if (args.TakeValue(strValue))
                return true;
            std::fprintf(stderr, "zephra-listen: %s needs a value\n", pszName);
            return false;
        };
        long long nValue = 0;
        if (args.IsFlag("-h", "--help"))
            return PrintUsage(kUsage);
        if (args.Is("--count"))
        {
            if (!value("--count") || !ParseWholeNumber(strValue, 1, LLONG_MAX, nValue))
                return UsageError("--count needs a number of at least 1");
            options.nCount = static_cast<long>(nValue);
        }
        else if (args.Is("--window"))
        {
            if (!value("--window") || !ParseWholeNumber(strValue, 1, 0x7FFFFFFF, nValue))
                return UsageError("--window needs a number from 1 to 2147483647");
            options.engine.hWindow = static_cast<quint32>(nValue);
        }
        else if (args.IsFlag("--lock"))
            options.engine.bStartLocked = true;
        else if (args.IsFlag("--splash"))
            options.engine.bShowSplash = true;
        else if (args.IsFlag("--exec"))
        {
            const std::vector<std::string> rest = args.TakeRest();
            if (rest.empty())
                return UsageError("--exec needs a program");
            options.strProgram = QString::fromLocal8Bit(rest.front().c_str());
            for (std::size_t i = 1; i < rest.size(); ++i)
                options.programArgs << QString::fromLocal8Bit(rest[i].c_str());
        }
        else
            return UsageError("unknown option " + args.Arg());
    }
    return -1;
}

// Prints the code and starts the --exec program with it as its last argument.
void OnCode(const SListenOptions& options, const QByteArray& code)
{
    std::fwrite(code.constData(), 1, static_cast<std::size_t>(code.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (options.strProgram.isEmpty())
        return;
    QStringList argv = options.programArgs;
    argv << QString::fromLocal8Bit(code);
    if (!QProcess::startDetached(options.strProgram, argv))
        std::fprintf(stderr, "zephra-listen: cannot start %s\n", qPrintable(options.strProgram));
}

// Ctrl+C and termination release the engine object before the end.
void ReleaseOnSignals(QCoreApplication& app, CEngineListener& listener)
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_anSignalPipe) != 0)
        return;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto* pNotifier = new QSocketNotifier(g_anSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(pNotifier, &QSocketNotifier::activated, &app,
                     [&listener]
                     {
                         listener.Release();
                         QCoreApplication::exit(0);
                     });
}

} // namespace

int main(int argc, char** argv)
{
    SListenOptions options;
    if (const int nExit = ReadArguments(argc, argv, options); nExit >= 0)
        return nExit;
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
    {
        std::fprintf(stderr, "zephra-listen: no session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }

    long nReceived = 0;
    CEngineListener* pListener = nullptr;
    CEngineListener listener(bus, options.engine,
                             [&](const QByteArray& code)
                             {
                                 OnCode(options, code);
                                 if (options.nCount > 0 && ++nReceived >= options.nCount)
                                 {
                                     pListener->Release();
                                     QCoreApplication::exit(0);
                                 }
                             });
    pListener = &listener;
    listener.SetEngineGoneHandler(
        []
        {
            std::fprintf(stderr, "zephra-listen: the engine has ended\n");
            QCoreApplication::exit(0);
        });
    ReleaseOnSignals(app, listener);

    int nExit = 0;
    listener.Start(
        [&](bool bOk, const QString& strText)
        {
            if (bOk)
            {
                std::fprintf(stderr, "zephra-listen: window %u registered with %s\n",
                             listener.Window(), qPrintable(strText));
                return;
            }
            std::fprintf(stderr, "zephra-listen: %s\n", qPrintable(strText));
            nExit = 1;
            QCoreApplication::exit(1);
        });
    const int nLoop = QCoreApplication::exec();
    return nExit ? nExit : nLoop;
}
