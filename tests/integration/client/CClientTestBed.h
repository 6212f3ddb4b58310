#pragma once

#include "CEngineTestBed.h"
#include "CHistoryItem.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The real ZPR processes of a test on the engine's bed (a private PulseAudio daemon and session
// bus whose activations start the real Engine): their program directory, their users, their
// output, their window on the bus. Everything it started is stopped on destruction, the engine
// too.
class CClientTestBed
{
public:
    // strConnection: the name of the test's own connection to the private bus.
    explicit CClientTestBed(QString strConnection);
    ~CClientTestBed();

    // The daemon and the bus, the engine's activation file, the test's connection, the program
    // directory. False and the reason on failure.
    bool Start(std::string& strError);

    CEngineTestBed& Bed() { return m_bed; }
    QDBusConnection& Bus() { return m_bus; }
    const QString& Home() const { return m_strHome; }
    // A display for the clients (":N"); empty: offscreen.
    void SetDisplay(const QString& strDisplay) { m_strDisplay = strDisplay; }

    // The clients' environment: the bed's, the bus, the program directory, UTC, the project's
    // debug diagnostics.
    QProcessEnvironment Environment() const;

    // zephra-user create NAME in the program directory with the further arguments.
    bool MakeUser(const QString& strName, const QStringList& args, std::string& strError) const;

    // env: the clients' environment with changes of the test's own (empty: Environment()).
    QProcess* StartClient(const QStringList& args = {},
                          const QProcessEnvironment& env = QProcessEnvironment());
    // What the client printed on standard error so far.
    QString Log(QProcess& client);
    // The client is up once it owns its window's name and has registered with the engine.
    bool WaitForClient(QProcess& client, int nTimeoutMs = 30000);
    void StopClient(QProcess& client);

    // A browser program that records each start: its argument vector, one per line, in a file
    // beside it. Its path, for a user's "Other browser".
    QString MakeRecordingBrowser() const;
    // The argument vectors the recording browser was started with, oldest first.
    std::vector<QStringList> BrowserStarts() const;

    // The user's history file as the client wrote it.
    std::vector<std::unique_ptr<CHistoryItem>> History(const QString& strName) const;
    // The running client's window object, as another program finds it.
    QString WindowPath();

    // The bus name of the client's main window.
    static QString WindowName() { return QStringLiteral("QX7R.Window.Zephra"); }

private:
    QString m_strConnection;
    CEngineTestBed m_bed;
    QDBusConnection m_bus{QString()};
    QString m_strHome;
    QString m_strDisplay;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    std::map<QProcess*, QString> m_logs;
};
