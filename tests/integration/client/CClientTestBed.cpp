/*
 * Runs real client processes against the engine bed's private bus and gives tests ways to set them
 * up, watch them and read what they left behind. Start must succeed first: it fills the bus
 * connection and the program directory that the environment, users, clients and histories build
 * on. A display has to be set before the environment is taken, since each process gets its own
 * copy at launch. Readiness is judged from the bus and the client's collected log together, while
 * histories and browser starts are read afresh from files on each call.
 */
#include "CClientTestBed.h"

#include "CClock.h"
#include "CUserHistory.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>

#include <csignal>

CClientTestBed::CClientTestBed(QString strConnection) : m_strConnection(std::move(strConnection)) {}

CClientTestBed::~CClientTestBed()
{
    // Clients go before the engine they are registered with, and the bus connection goes last
    // because it is still needed to look up the engine's process ID.
    for (auto& pClient : m_clients)
        StopClient(*pClient);
    // Without a connection, as after a failed start, there is no one to ask, so the engine step is
    // skipped.
    if (const uint nPid = m_bus.isConnected() ? m_bed.EnginePid(m_bus) : 0)
    {
        kill(static_cast<pid_t>(nPid), SIGTERM);
        m_bed.WaitForEngineEnd(nPid, 10000);
    }
    // Qt keeps a named connection open while a handle refers to it, so the member is emptied
    // before the name is disconnected.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_strConnection);
}

bool CClientTestBed::Start(std::string& strError)
{
    if (!m_bed.Start(strError))
        return false;
    if (m_bed.RunEngine({QStringLiteral("/regserver")}) != 0)
    {
        strError = "Engine /regserver failed";
        return false;
    }
    m_bus = QDBusConnection::connectToBus(m_bed.BusAddress(), m_strConnection);
    if (!m_bus.isConnected())
    {
        strError = "no connection to the private bus";
        return false;
    }
    m_strHome = m_bed.ConfigDir() + QStringLiteral("/home");
    return QDir().mkpath(m_strHome);
}

QProcessEnvironment CClientTestBed::Environment() const
{
    QProcessEnvironment env =
        m_strDisplay.isEmpty() ? m_bed.Environment() : m_bed.DesktopEnvironment(m_strDisplay);
    // Inserting replaces a value of the same name, so these settings win over whatever the bed
    // supplied.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bed.BusAddress());
    env.insert(QStringLiteral("ZEPHRA_HOME"), m_strHome);
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zephra.*=true"));
    return env;
}

bool CClientTestBed::MakeUser(const QString& strName, const QStringList& args,
                              std::string& strError) const
{
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start(QStringLiteral(ZEPHRA_USER_PROGRAM),
               QStringList{QStringLiteral("--dir"), m_strHome, QStringLiteral("create"), strName} +
                   args);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
    {
        strError = "zephra-user failed: " + tool.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QProcess* CClientTestBed::StartClient(const QStringList& args, const QProcessEnvironment& env)
{
    auto pProcess = std::make_unique<QProcess>();
    pProcess->setProcessEnvironment(env.isEmpty() ? Environment() : env);
    pProcess->setProcessChannelMode(QProcess::SeparateChannels);
    pProcess->start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), args);
    pProcess->waitForStarted(10000);
    // The vector owns the process through a pointer, so the address returned here stays valid when
    // later clients are added, and it can serve as the key of the log map.
    m_clients.push_back(std::move(pProcess));
    return m_clients.back().get();
}

QString CClientTestBed::Log(QProcess& client)
{
    // Reading drains the process's buffer, so each piece is appended to the stored text; otherwise
    // polling for one message would lose the earlier ones.
    m_logs[&client] += QString::fromUtf8(client.readAllStandardError());
    return m_logs[&client];
}

bool CClientTestBed::WaitForClient(QProcess& client, int nTimeoutMs)
{
    return WaitUntil(
               [&]
               {
                   // A client that has ended stops the wait at once, and the state check after the
                   // wait turns that into false.
                   if (client.state() == QProcess::NotRunning)
                       return true;
                   const QDBusReply<bool> window =
                       m_bus.interface()->isServiceRegistered(WindowName());
                   return window.isValid() && window.value() && m_bed.EnginePid(m_bus) != 0 &&
                          Log(client).contains(QStringLiteral("registered with the engine"));
               },
               nTimeoutMs) &&
           client.state() == QProcess::Running;
}

void CClientTestBed::StopClient(QProcess& client)
{
    if (client.state() == QProcess::NotRunning)
        return;
    client.terminate();
    if (!client.waitForFinished(10000))
    {
        client.kill();
        client.waitForFinished(5000);
    }
}

std::vector<std::unique_ptr<CHistoryItem>> CClientTestBed::History(const QString& strName) const
{
    CUserHistory history(strName.toStdString(), m_strHome.toStdString(), 30, SystemClock());
    // The list holds unique pointers and cannot be copied, so it is moved out of the local object
    // and the caller owns the items.
    return std::move(history.m_items);
}

QString CClientTestBed::WindowPath()
{
    // Introspects the parent path and takes its first named child: a reply containing <node
    // name="1234"/> gives /QX7R/Window/1234. A failed call leaves the text empty and so returns an
    // empty path.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(WindowName());
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        owner.value(), QStringLiteral("/QX7R/Window"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusReply<QString> xml = m_bus.call(introspect);
    const QString strXml = xml.value();
    const qsizetype nAt = strXml.indexOf(QStringLiteral("<node name=\""));
    if (nAt < 0)
        return QString();
    const qsizetype nStart = nAt + 12;
    return QStringLiteral("/QX7R/Window/") +
           strXml.mid(nStart, strXml.indexOf(QLatin1Char('"'), nStart) - nStart);
}

QString CClientTestBed::MakeRecordingBrowser() const
{
    const QString strPath = m_bed.ConfigDir() + QStringLiteral("/recording-browser/browser.sh");
    QDir().mkpath(m_bed.ConfigDir() + QStringLiteral("/recording-browser"));
    QFile script(strPath);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The shell's process ID gives concurrent starts separate files. Renaming only after the write
    // means a reader looking for .args files never meets a half-written one. The script's own path
    // is the first line, ahead of the arguments.
    script.write("#!/bin/sh\n"
                 "out=\"$(dirname \"$0\")/browser-$$\"\n"
                 "printf '%s\\n' \"$0\" \"$@\" >\"$out.tmp\" && mv \"$out.tmp\" \"$out.args\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return strPath;
}

std::vector<QStringList> CClientTestBed::BrowserStarts() const
{
    std::vector<std::pair<qint64, QStringList>> starts;
    const QDir dir(m_bed.ConfigDir() + QStringLiteral("/recording-browser"));
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("browser-*.args")}, QDir::Files))
    {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Each line ends in a newline, so splitting "a\nb\n" yields a, b and an empty string; only
        // that last piece is dropped, which keeps an empty final argument.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        starts.emplace_back(info.lastModified().toMSecsSinceEpoch(), lines);
    }
    // The directory listing follows file names, which carry process IDs, so the modification time
    // supplies the order of the starts.
    std::sort(starts.begin(), starts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QStringList> result;
    for (auto& start : starts)
        result.push_back(std::move(start.second));
    return result;
}
