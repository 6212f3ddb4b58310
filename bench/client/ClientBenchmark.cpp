// Runs the real Engine and ZPR on a private PulseAudio daemon and a private session bus and
// measures:
// - EndPairToBrowser: from the moment the buffer in which the decoder hears the end pair has
//   been written into the line until the browser program that ZPR starts for the code's page
//   is running (its first command notes the time). One code per iteration, Follow URL mode.
// - StartToWindow: from starting ZPR until its main window is shown, with a datafile of
//   100 000 entries; the engine's own start and initialisation inside the registration are
//   reported apart (registration_ms), as are the datafile's load (load_ms). Each client's end
//   releases its engine object, which ends the engine, so every start includes the engine's.

#include "CDatafileWriter.h"
#include "CEngineTestBed.h"
#include "CSignalEncoder.h"
#include "CToneDecoder.h"
#include "EndPairBroadcast.h"
#include "FileIo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <csignal>

namespace
{

qint64 RealNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_client";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* pApp = new QCoreApplication(argc, argv);
    return *pApp;
}

// A bed with the engine registered for the bench's own user, whose browser notes when it runs.
struct SRig
{
    CEngineTestBed bed;
    QString strHome;
    QString strStarts;
    std::unique_ptr<QProcess> pClient;
    QString strLog;
    bool bOk = false;
    std::string strError;

    QProcessEnvironment Environment(const QString& strHomeDir) const
    {
        QProcessEnvironment env = bed.Environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bed.BusAddress());
        env.insert(QStringLiteral("ZEPHRA_HOME"), strHomeDir);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zephra.client.debug=true"));
        return env;
    }

    bool MakeUser(const QString& strHomeDir, const QString& strBrowser)
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment(strHomeDir));
        tool.start(QStringLiteral(ZEPHRA_USER_PROGRAM),
                   {QStringLiteral("--dir"), strHomeDir, QStringLiteral("create"),
                    QStringLiteral("Bench"), QStringLiteral("--connection"), QStringLiteral("2"),
                    QStringLiteral("--update"), QStringLiteral("2"), QStringLiteral("--browser"),
                    QStringLiteral("5"), QStringLiteral("--browser-path"), strBrowser});
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }

    SRig()
    {
        App();
        if (!bed.Start(strError))
            return;
        if (bed.RunEngine({QStringLiteral("/regserver")}) != 0)
        {
            strError = "Engine /regserver failed";
            return;
        }
        strHome = bed.ConfigDir() + QStringLiteral("/home");
        QDir().mkpath(strHome);
        strStarts = bed.ConfigDir() + QStringLiteral("/browser-starts.txt");
        const QString strBrowser = bed.ConfigDir() + QStringLiteral("/browser.sh");
        QFile script(strBrowser);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\ndate +%s%N >>'%1'\n").arg(strStarts).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        if (!MakeUser(strHome, strBrowser))
        {
            strError = "zephra-user failed";
            return;
        }
        pClient = std::make_unique<QProcess>();
        pClient->setProcessEnvironment(Environment(strHome));
        pClient->start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), QStringList());
        bOk = WaitUntil(
                  [&]
                  {
                      strLog += QString::fromUtf8(pClient->readAllStandardError());
                      return strLog.contains(QStringLiteral("registered with the engine")) ||
                             pClient->state() == QProcess::NotRunning;
                  },
                  30000) &&
              pClient->state() == QProcess::Running;
        if (!bOk)
            strError = "ZPR did not register: " + strLog.toStdString();
    }
    ~SRig()
    {
        if (pClient && pClient->state() != QProcess::NotRunning)
        {
            pClient->terminate();
            if (!pClient->waitForFinished(10000))
                pClient->kill();
        }
    }

    std::vector<qint64> BrowserStarts() const
    {
        std::vector<qint64> starts;
        QFile file(strStarts);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    starts.push_back(line.toLongLong());
        return starts;
    }
};

SRig& Rig()
{
    static SRig rig;
    return rig;
}

void EndPairToBrowser(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.bOk)
    {
        state.SkipWithError(rig.strError.c_str());
        return;
    }
    // 9123454: the shipped datafile's example page.
    const SEndPairBroadcast broadcast = MakeEndPairBroadcast("9123454");
    const std::vector<std::uint8_t>& headBytes = broadcast.head;
    const std::vector<std::uint8_t>& tailBytes = broadcast.tail;
    const std::size_t nDecisive = broadcast.nDecisive;
    if (nDecisive == 0)
    {
        state.SkipWithError("the broadcast does not decode offline");
        return;
    }
    // The writer puts buffer k into the line, whole, k buffers' time after it starts.
    const qint64 nDecisiveNs = static_cast<qint64>(nDecisive * 256 * 1e9 / 11025.0);

    double dWorst = -1e9, dSum = 0, dBest = 1e9;
    int nCodes = 0, nEarly = 0;
    for (auto _ : state)
    {
        const std::size_t nBefore = rig.BrowserStarts().size();
        const qint64 nEndNs = RealNowNs() + nDecisiveNs;
        rig.bed.Play(headBytes);
        rig.bed.Play(tailBytes);
        if (!WaitUntil([&] { return rig.BrowserStarts().size() > nBefore; }, 10000))
        {
            state.SkipWithError("the browser was not started for the code");
            return;
        }
        const double dSeconds = (rig.BrowserStarts()[nBefore] - nEndNs) / 1e9;
        // A start before the computed end means the pacing of the writer ran late; it is
        // counted, not hidden.
        if (dSeconds < 0)
            ++nEarly;
        state.SetIterationTime(std::max(dSeconds, 1e-9));
        dWorst = std::max(dWorst, dSeconds);
        dBest = std::min(dBest, dSeconds);
        dSum += dSeconds;
        ++nCodes;
    }
    state.counters["mean_ms"] = nCodes ? 1000.0 * dSum / nCodes : 0.0;
    state.counters["best_ms"] = 1000.0 * dBest;
    state.counters["worst_ms"] = 1000.0 * dWorst;
    state.counters["early"] = nEarly;
}

CUrlEntry Entry(int n)
{
    CUrlEntry entry;
    entry.m_strCode = std::to_string(100000 + n);
    entry.m_strTarget = "https://www.example.com/page/" + std::to_string(n);
    entry.m_strTitle = "Page " + std::to_string(n);
    return entry;
}

void StartToWindow(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.bOk)
    {
        state.SkipWithError(rig.strError.c_str());
        return;
    }
    // A second program directory with a large datafile; the first client keeps running, so
    // this one runs with a runtime folder of its own (its own single-instance lock).
    const QString strHome = rig.bed.ConfigDir() + QStringLiteral("/home-large");
    const QString strRuntime = rig.bed.ConfigDir() + QStringLiteral("/runtime-large");
    QDir().mkpath(strHome);
    QDir().mkpath(strRuntime);
    QFile::setPermissions(strRuntime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::vector<CUrlEntry> entries;
    for (int i = 0; i < 100000; ++i)
        entries.push_back(Entry(i));
    std::vector<std::uint8_t> file;
    std::string strError;
    if (!CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), 0x00020001, file,
                                  strError) ||
        !WriteFileAtomically((strHome + "/URLDAT10.ZPR").toStdString(), file.data(), file.size(),
                             0644) ||
        !rig.MakeUser(strHome, QStringLiteral("/bin/true")))
    {
        state.SkipWithError("cannot prepare the large program directory");
        return;
    }

    static const QRegularExpression shown(QStringLiteral("main window shown \\(\\d+\\) (\\d+) ms"));
    static const QRegularExpression registered(
        QStringLiteral("registered with the engine in (\\d+) ms"));
    static const QRegularExpression loaded(QStringLiteral("(\\d+) entries loaded in (\\d+) ms"));
    double dRegistration = 0, dLoad = 0, dInside = 0, dTotal = 0;
    int nRuns = 0;
    for (auto _ : state)
    {
        QProcess client;
        QProcessEnvironment env = rig.Environment(strHome);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), strRuntime);
        client.setProcessEnvironment(env);
        QString strLog;
        const auto start = std::chrono::steady_clock::now();
        client.start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), QStringList());
        const bool bShown = WaitUntil(
            [&]
            {
                strLog += QString::fromUtf8(client.readAllStandardError());
                return shown.match(strLog).hasMatch() || client.state() == QProcess::NotRunning;
            },
            30000);
        const double dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        client.terminate();
        client.waitForFinished(10000);
        const auto mShown = shown.match(strLog);
        const auto mRegistered = registered.match(strLog);
        const auto mLoaded = loaded.match(strLog);
        if (!bShown || !mShown.hasMatch() || !mRegistered.hasMatch() || !mLoaded.hasMatch() ||
            mLoaded.captured(1) != QLatin1String("100000"))
        {
            state.SkipWithError(("the window was not shown: " + strLog.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds * 1000.0;
        dInside += mShown.captured(1).toDouble();
        dRegistration += mRegistered.captured(1).toDouble();
        dLoad += mLoaded.captured(2).toDouble();
        ++nRuns;
    }
    state.counters["total_ms"] = dTotal / nRuns;
    state.counters["in_client_ms"] = dInside / nRuns;
    state.counters["registration_ms"] = dRegistration / nRuns;
    state.counters["load_ms"] = dLoad / nRuns;
    state.counters["without_registration_ms"] = (dTotal - dRegistration) / nRuns;
}

} // namespace

BENCHMARK(EndPairToBrowser)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
