/*
 * Runs a dbus-daemon as a child process on a socket in a temporary folder and learns its address
 * from what it prints. Address and Environment are of use only after Start has returned true. Stop
 * may be called early to take the bus away, and the destructor calls it again.
 */
#include "CPrivateSessionBus.h"

#include <QDir>

CPrivateSessionBus::CPrivateSessionBus() = default;

CPrivateSessionBus::~CPrivateSessionBus()
{
    Stop();
}

void CPrivateSessionBus::Stop()
{
    // Makes a second Stop, or one without a started daemon, do nothing.
    if (m_daemon.state() != QProcess::NotRunning)
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
        {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QProcessEnvironment CPrivateSessionBus::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strAddress);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    return env;
}

bool CPrivateSessionBus::Start(QString& strError, const QProcessEnvironment& extra)
{
    if (!m_socketDir.isValid() || !m_dataHome.isValid())
    {
        strError = QStringLiteral("no temporary folder");
        return false;
    }
    QDir().mkpath(m_dataHome.path() + QStringLiteral("/dbus-1/services"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    // Only our folder is searched for activation files.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_dataHome.path());
    // Applied last, so a variable in extra replaces one of the same name set above.
    for (const QString& strKey : extra.keys())
        env.insert(strKey, extra.value(strKey));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the process that m_daemon controls, so Stop ends the right
    // one.
    m_daemon.setArguments(
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
         QStringLiteral("--print-address=1"),
         QStringLiteral("--address=unix:path=") + m_socketDir.path() + QStringLiteral("/bus")});
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
    {
        strError = QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString();
        return false;
    }
    // The address may arrive in pieces, so output is gathered up to the first line end. The 20 s
    // limit applies to each wait, not to the whole loop.
    QByteArray line;
    while (!line.contains('\n'))
    {
        if (!m_daemon.waitForReadyRead(20000))
        {
            strError = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
        line += m_daemon.readAllStandardOutput();
    }
    m_strAddress = QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
    return !m_strAddress.isEmpty();
}
