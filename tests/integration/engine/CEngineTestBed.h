#pragma once

#include "CPrivateSessionBus.h"
#include "CPulseTestDaemon.h"

#include "WaitUntil.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A client window for the tests: records the code messages it is sent and who sent them.
class CTestWindow : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7R.Window")

public:
    struct SCall
    {
        QString strSender;
        uint hSender;
        uint dwData;
        QByteArray data;
        qint64 nReceivedNs; // steady clock
    };
    std::vector<SCall> Calls();
    std::size_t Count();
    // Each CopyData then takes this long to answer (a client busy in its handler).
    void SetAnswerDelay(int nMs) { m_nAnswerDelayMs = nMs; }

public slots:
    int CopyData(uint hSender, uint dwData, const QByteArray& data);
    int SendRegisteredMessage(const QString& strName, uint wParam, int lParam);
    void Show(int nShowCmd);
    void SetForeground();

private:
    std::mutex m_mutex;
    std::vector<SCall> m_calls;
    std::atomic<int> m_nAnswerDelayMs{0};
};

// Everything an engine test needs: a private PulseAudio daemon with pipe lines, a private
// session bus whose activations start the real Engine against it, settings in a temporary
// folder, and helpers to make broadcasts with zephra-encode and play them in real time.
class CEngineTestBed
{
public:
    CEngineTestBed();
    ~CEngineTestBed();

    bool Start(std::string& strError);
    const QString& BusAddress() const { return m_strBusAddress; }
    void StopBus() { m_bus.Stop(); }
    QProcessEnvironment Environment() const;
    // The environment of a program with windows on the X server strDisplay, on this bed's bus,
    // outside any desktop environment.
    QProcessEnvironment DesktopEnvironment(const QString& strDisplay) const;
    QString ConfigDir() const { return m_config.path(); }
    QString DataHome() const { return m_bus.DataHome(); }

    // Runs Engine with the switches to its end; the exit code, -1 when it did not end in time.
    int RunEngine(const QStringList& args, int nTimeoutMs = 30000);
    // Starts Engine with the switches and leaves it running (stopped in the destructor).
    bool StartEngine(const QStringList& args);

    // A broadcast of the codes in the engine's format (through zephra-encode), played dSpeed
    // times as fast (rendered at 11025 / dSpeed Hz and taken as 11025 Hz).
    bool MakeBroadcast(const QStringList& codes, std::vector<std::uint8_t>& bytes,
                       std::string& strError, double dSpeed = 1);
    bool Play(const std::vector<std::uint8_t>& bytes);

    // The process id of the engine owning the name, or 0.
    uint EnginePid(QDBusConnection& connection);
    // Waits for the engine's process to end; false when it still runs after nTimeoutMs.
    bool WaitForEngineEnd(uint nPid, int nTimeoutMs = 20000);

    zephra::test::CPulseTestDaemon& Pulse() { return m_pulse; }

private:
    QTemporaryDir m_config;
    zephra::test::CPulseTestDaemon m_pulse;
    CPrivateSessionBus m_bus;
    QString m_strBusAddress;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
