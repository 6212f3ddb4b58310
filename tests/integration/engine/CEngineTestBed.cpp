/*
 * Sets up the surroundings in which the real Engine program runs, and observes it from outside.
 * Start has to come first: it writes the settings, then starts the audio daemon, then the bus,
 * which passes the audio server's address on to the services it activates. An engine is then
 * either a child process, through RunEngine or StartEngine, or one activated by the bus and
 * followed by its process id. MakeBroadcast turns codes into samples for Play to write to the
 * input line, and CTestWindow logs the messages that come back.
 */
#include "CEngineTestBed.h"

#include "WaveFile.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cmath>
#include <csignal>
#include <sys/types.h>

std::vector<CTestWindow::SCall> CTestWindow::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::size_t CTestWindow::Count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

// The time is taken on entry, before the lock and the delay, so neither distorts it. The call is
// recorded before the sleep, and the sleep is outside the lock: a test can see the message through
// Calls() or Count() while the sender is still waiting for its answer.
int CTestWindow::CopyData(uint hSender, uint dwData, const QByteArray& data)
{
    const qint64 nNow = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The sender is not known to a plain slot; tests compare it through the engine's name.
        m_calls.push_back(SCall{QString(), hSender, dwData, data, nNow});
    }
    if (const int nDelay = m_nAnswerDelayMs.load())
        QThread::msleep(static_cast<unsigned long>(nDelay));
    return 1;
}

int CTestWindow::SendRegisteredMessage(const QString&, uint, int)
{
    return 0;
}
void CTestWindow::Show(int) {}
void CTestWindow::SetForeground() {}

CEngineTestBed::CEngineTestBed() = default;

// Stops the engines here, before the members go, so that they can shut down while their bus and
// audio daemon still run. Each gets 5 seconds to end by itself before it is killed.
CEngineTestBed::~CEngineTestBed()
{
    for (auto& pProcess : m_started)
        if (pProcess->state() != QProcess::NotRunning)
        {
            pProcess->terminate();
            if (!pProcess->waitForFinished(5000))
            {
                pProcess->kill();
                pProcess->waitForFinished(5000);
            }
        }
}

// Starts from the bus's environment and replaces or removes what would tie the engine to the
// developer's own desktop, sound server or settings.
QProcessEnvironment CEngineTestBed::Environment() const
{
    QProcessEnvironment env = m_bus.Environment();
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(m_pulse.ServerAddress()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_config.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZEPHRA_MESSAGES"), QStringLiteral("console"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("ZEPHRA_AUDIO"));
    env.remove(QStringLiteral("ZEPHRA_MIXER"));
    return env;
}

QProcessEnvironment CEngineTestBed::DesktopEnvironment(const QString& strDisplay) const
{
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strBusAddress);
    env.insert(QStringLiteral("DISPLAY"), strDisplay);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return env;
}

bool CEngineTestBed::Start(std::string& strError)
{
    if (!m_config.isValid())
    {
        strError = "no temporary folder";
        return false;
    }
    QDir().mkpath(m_config.path() + QStringLiteral("/runtime"));
    // XDG_RUNTIME_DIR must be accessible to its owner alone, mode 0700.
    QFile::setPermissions(m_config.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The wizard has been seen: its library is not part of these tests.
    QDir().mkpath(m_config.path() + QStringLiteral("/config/Zephra Inc"));
    QFile conf(m_config.path() + QStringLiteral("/config/Zephra Inc/Engine.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("[Settings]\nHasSeenWizard=1\n") < 0)
    {
        strError = "cannot write the engine's settings";
        return false;
    }
    conf.close();

    if (!m_pulse.Start(strError))
        return false;
    // The bus is not running yet, so Environment() has no valid bus address to offer. Only these
    // five variables are passed on, and the daemon's services inherit them.
    QProcessEnvironment extra;
    const QProcessEnvironment env = Environment();
    for (const char* pszKey : {"PULSE_SERVER", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                               "QT_QPA_PLATFORM", "ZEPHRA_MESSAGES"})
        extra.insert(QLatin1String(pszKey), env.value(QLatin1String(pszKey)));
    QString strBusError;
    if (!m_bus.Start(strBusError, extra))
    {
        strError = strBusError.toStdString();
        return false;
    }
    m_strBusAddress = m_bus.Address();
    return true;
}

// A crash also gives -1, as does a program that cannot be started, so -1 never stands for an exit
// code the engine chose.
int CEngineTestBed::RunEngine(const QStringList& args, int nTimeoutMs)
{
    QProcess process;
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strBusAddress);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), args);
    if (!process.waitForFinished(nTimeoutMs))
    {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool CEngineTestBed::StartEngine(const QStringList& args)
{
    auto pProcess = std::make_unique<QProcess>();
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strBusAddress);
    pProcess->setProcessEnvironment(env);
    pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pProcess->start(QStringLiteral(ZEPHRA_ENGINE_PROGRAM), args);
    const bool bOk = pProcess->waitForStarted(10000);
    // Kept even when the start failed; the destructor passes over processes that are not running.
    m_started.push_back(std::move(pProcess));
    return bOk;
}

bool CEngineTestBed::MakeBroadcast(const QStringList& codes, std::vector<std::uint8_t>& bytes,
                                   std::string& strError, double dSpeed)
{
    const QString strWav = m_config.path() + QStringLiteral("/broadcast.wav");
    QProcess encode;
    // With dSpeed 2 this is lround(5512.5) = 5513 Hz: half as many samples for the same codes,
    // which last half as long once they are taken as 11025 Hz. dSpeed must be above 0.
    const QString strRate = QString::number(std::lround(11025 / dSpeed));
    encode.start(QStringLiteral(ZEPHRA_ENCODE_PROGRAM),
                 QStringList{QStringLiteral("-o"), strWav, QStringLiteral("--rate"), strRate} +
                     codes);
    if (!encode.waitForFinished(30000) || encode.exitCode() != 0)
    {
        strError = "zephra-encode failed: " + encode.readAllStandardError().toStdString();
        return false;
    }
    zephra::SWaveAudio audio;
    if (!zephra::ReadWaveFile(strWav.toStdString(), audio, strError))
        return false;
    audio.nSampleRate = 11025; // the samples as they are, played at the line's rate
    return zephra::ConvertToEngineFormat(audio, bytes, strError);
}

bool CEngineTestBed::Play(const std::vector<std::uint8_t>& bytes)
{
    return m_pulse.WriteToLine("line_in", bytes, true);
}

// When nobody owns the name the bus answers with an error, and the 0 returned for it makes
// WaitForEngineEnd succeed at once.
uint CEngineTestBed::EnginePid(QDBusConnection& connection)
{
    const QDBusReply<uint> pid =
        connection.interface()->servicePid(QStringLiteral("QX7REngine.Application"));
    return pid.isValid() ? pid.value() : 0;
}

bool CEngineTestBed::WaitForEngineEnd(uint nPid, int nTimeoutMs)
{
    if (nPid == 0)
        return true;
    // The engine was started by the bus, not by us: it is gone when its pid is gone (or a
    // zombie of the bus daemon).
    return WaitUntil(
        [&]
        {
            // Signal 0 is not delivered; it only tests whether the process exists.
            if (kill(static_cast<pid_t>(nPid), 0) != 0)
                return true;
            // A zombie still passes the test above. Its state follows the program name in
            // brackets, as in "812 (Engine) Z 1", so ") Z " finds it.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
            return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        },
        nTimeoutMs);
}
