#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private session bus for one test: a dbus-daemon with the standard session configuration,
// listening on a socket in a temporary folder, with XDG_DATA_HOME pointed at a temporary folder
// so that activation files written there are found. Stopped (by its own pid) on destruction.
class CPrivateSessionBus
{
public:
    CPrivateSessionBus();
    ~CPrivateSessionBus();

    // Starts the daemon and waits for its address; false and a reason on failure.
    // extra: variables for the daemon and the services it starts.
    bool Start(QString& strError, const QProcessEnvironment& extra = QProcessEnvironment());
    // Ends the daemon (every connection to it sees the bus go).
    void Stop();
    const QString& Address() const { return m_strAddress; }
    QString DataHome() const { return m_dataHome.path(); }
    // The environment for a program on this bus.
    QProcessEnvironment Environment() const;

private:
    QTemporaryDir m_socketDir;
    QTemporaryDir m_dataHome;
    QProcess m_daemon;
    QString m_strAddress;
};
