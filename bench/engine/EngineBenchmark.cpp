// Runs the real Engine on a private PulseAudio daemon and a private session bus, plays codes
// into its line in real time and measures:
// - EndPairToReceipt: from the moment the buffer in which the decoder hears the end pair has
//   been written into the line until the registered window has the code (manual time, one
//   code per iteration). Every write is a whole number of 256-byte buffers, so the engine's
//   buffers keep their alignment with what is written. The code received must be the one
//   played; codes that arrive before their end pair was written are counted (early_codes),
//   as they show the time reference to be off;
// - Listening: the engine's CPU use (per cent of one core) and resident memory while it
//   listens to ten seconds of quiet noise written into its pipe line (the writer's 43 writes a
//   second pace every wake-up there), and the same CPU use per thread from
//   /proc/PID/task/TID/schedstat: the engine's own (main) thread, libpulse's mainloop threads
//   ("threaded-ml"), all others; with the wake-ups a second of each (voluntary and involuntary
//   context switches, /proc/PID/task/TID/status). A reading that /proc does not give is an
//   error, never 0 %;
// - ListeningToSilence: the same over 30 s while the default source is the null sink's monitor,
//   a clocked silent source that, like a sound card, delivers at the pace the stream's buffer
//   attributes ask for.

#include "CEngineTestBed.h"
#include "CSignalEncoder.h"
#include "CToneDecoder.h"
#include "EndPairBroadcast.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

namespace
{

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The bed, the engine and one registered window, shared by the benchmarks.
struct SRig
{
    CEngineTestBed bed;
    QDBusConnection bus{QString()};
    QThread thread;
    CTestWindow window;
    QString strObject;
    uint nPid = 0;
    bool bOk = false;
    std::string strError;

    SRig()
    {
        if (!bed.Start(strError))
            return;
        if (bed.RunEngine({QStringLiteral("/regserver")}) != 0)
        {
            strError = "Engine /regserver failed";
            return;
        }
        bus = QDBusConnection::connectToBus(bed.BusAddress(), QStringLiteral("bench"));
        thread.start();
        window.moveToThread(&thread);
        bus.registerObject(QStringLiteral("/QX7R/Window/1"), &window,
                           QDBusConnection::ExportAllSlots);
        QDBusMessage create = QDBusMessage::createMethodCall(
            QStringLiteral("QX7REngine.Application"), QStringLiteral("/QX7REngine/Application"),
            QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
        const QDBusMessage created = bus.call(create, QDBus::BlockWithGui, INT_MAX);
        strObject = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
        nPid = bed.EnginePid(bus);
        QDBusMessage reg = QDBusMessage::createMethodCall(
            QStringLiteral("QX7REngine.Application"), strObject,
            QStringLiteral("QX7REngine.Application"), QStringLiteral("RegisterClientApp"));
        reg << 1 << QStringLiteral("bench") << false << false;
        const QDBusMessage registered = bus.call(reg, QDBus::BlockWithGui, INT_MAX);
        bOk = registered.arguments().value(0).toBool() && nPid != 0;
        if (!bOk)
            strError = "the engine did not register the window";
    }
    ~SRig()
    {
        if (!strObject.isEmpty())
            bus.call(QDBusMessage::createMethodCall(
                         QStringLiteral("QX7REngine.Application"), strObject,
                         QStringLiteral("QX7REngine.Application"), QStringLiteral("Release")),
                     QDBus::Block, 10000);
        if (nPid && !bed.WaitForEngineEnd(nPid, 10000))
            kill(static_cast<pid_t>(nPid), SIGKILL);
        bus.unregisterObject(QStringLiteral("/QX7R/Window/1"));
        thread.quit();
        thread.wait();
    }
};

SRig& Rig()
{
    static int argc = 1;
    static char name[] = "bench_engine";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* pApp = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                 : new QCoreApplication(argc, argv);
    (void)pApp;
    static SRig rig;
    return rig;
}

void EndPairToReceipt(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.bOk)
    {
        state.SkipWithError(rig.strError.c_str());
        return;
    }
    const std::string strCode = "1234567890";
    const SEndPairBroadcast broadcast = MakeEndPairBroadcast(strCode);
    const std::vector<std::uint8_t>& headBytes = broadcast.head;
    const std::vector<std::uint8_t>& tailBytes = broadcast.tail;
    const std::size_t nDecisive = broadcast.nDecisive;
    if (nDecisive == 0)
    {
        state.SkipWithError("the broadcast does not decode offline");
        return;
    }
    // The writer puts buffer k into the line k buffers' time after it starts.
    const qint64 nDecisiveNs = static_cast<qint64>(nDecisive * 256 * 1e9 / 11025.0);
    state.counters["decisive_buffer"] = static_cast<double>(nDecisive);
    state.counters["head_buffers"] = static_cast<double>(headBytes.size() / 256);

    // What the window receives: the code's text with its terminating zero.
    const QByteArray expected(strCode.c_str(), static_cast<qsizetype>(strCode.size() + 1));
    double dWorst = -1e9, dBest = 1e9, dSum = 0;
    int nCodes = 0, nEarly = 0;
    for (auto _ : state)
    {
        const std::size_t nBefore = rig.window.Count();
        const qint64 nEndNs = NowNs() + nDecisiveNs;
        rig.bed.Play(headBytes);
        rig.bed.Play(tailBytes);
        if (!WaitUntil([&] { return rig.window.Count() > nBefore; }, 10000))
        {
            state.SkipWithError("the code did not arrive");
            return;
        }
        const CTestWindow::SCall call = rig.window.Calls()[nBefore];
        if (call.data != expected)
        {
            const std::string strWhy =
                "the window received \"" + std::string(call.data.constData()) + "\" (" +
                std::to_string(call.data.size()) + " bytes), not the code played, \"" + strCode +
                "\" (" + std::to_string(expected.size()) + " bytes with its zero)";
            state.SkipWithError(strWhy.c_str());
            return;
        }
        const double dSeconds = (call.nReceivedNs - nEndNs) / 1e9;
        // A code before its end pair was written means the reference is off, not a fast
        // engine: counted and shown, and the iteration's time cannot go below zero.
        if (dSeconds < 0)
            ++nEarly;
        state.SetIterationTime(std::max(dSeconds, 0.0));
        dWorst = std::max(dWorst, dSeconds);
        dBest = std::min(dBest, dSeconds);
        dSum += dSeconds;
        ++nCodes;
    }
    if (nCodes == 0)
        return;
    state.counters["mean_ms"] = 1000.0 * dSum / nCodes;
    state.counters["best_ms"] = 1000.0 * dBest;
    state.counters["worst_ms"] = 1000.0 * dWorst;
    state.counters["early_codes"] = nEarly;
    if (nEarly > 0)
        state.SetLabel(std::to_string(nEarly) + " of " + std::to_string(nCodes) +
                       " codes arrived before their end pair was written (best_ms < 0): "
                       "the iteration times of those are 0");
}

// utime + stime of a process in clock ticks.
long long CpuTicks(uint nPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields after the name: state is 0, utime is 11, stime is 12.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

long long RssKb(uint nPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The engine's threads by kind: [0] the main thread, [1] libpulse's mainloop threads, [2] the
// others; per kind the nanoseconds on a CPU and the context switches (wake-ups) summed.
struct SThreadUse
{
    long long anNs[3] = {};
    long long anSwitches[3] = {};
};

long long ContextSwitches(const QString& strTask)
{
    QFile status(strTask + "/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    long long nSwitches = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            nSwitches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return nSwitches;
}

// False when /proc gives none.
bool ThreadUse(uint nPid, SThreadUse& use)
{
    use = SThreadUse{};
    const QString strTasks = QStringLiteral("/proc/%1/task").arg(nPid);
    const QStringList tids = QDir(strTasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strTid : tids)
    {
        const QString strTask = strTasks + "/" + strTid;
        QFile schedstat(strTask + "/schedstat");
        QFile comm(strTask + "/comm");
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        const long long nNs = schedstat.readAll().split(' ').value(0).toLongLong();
        const QByteArray name = comm.readAll().trimmed();
        const int nKind = strTid.toUInt() == nPid ? 0 : (name == "threaded-ml" ? 1 : 2);
        use.anNs[nKind] += nNs;
        use.anSwitches[nKind] += ContextSwitches(strTask);
    }
    return !tids.isEmpty();
}

// Lets the event loop run for nMs without spinning.
void Idle(int nMs)
{
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Measures the engine's use while fnListen lets it listen (and returns false on failure).
void MeasureListening(benchmark::State& state, SRig& rig, const std::function<bool()>& fnListen)
{
    const double dTick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (auto _ : state)
    {
        SThreadUse start, end;
        const bool bThreadsBefore = ThreadUse(rig.nPid, start);
        const long long nStart = CpuTicks(rig.nPid);
        const qint64 nStartNs = NowNs();
        if (!fnListen())
        {
            state.SkipWithError("the engine's line could not be fed");
            return;
        }
        const double dWall = (NowNs() - nStartNs) / 1e9;
        const long long nEnd = CpuTicks(rig.nPid);
        const bool bThreadsAfter = ThreadUse(rig.nPid, end);
        const long long nRss = RssKb(rig.nPid);
        if (nStart < 0 || nEnd < 0 || nRss < 0 || !bThreadsBefore || !bThreadsAfter)
        {
            const std::string strError = "cannot read the engine's " +
                                         std::string(nRss < 0 ? "memory" : "CPU time") +
                                         " in /proc/" + std::to_string(rig.nPid);
            state.SkipWithError(strError.c_str());
            return;
        }
        state.SetIterationTime(dWall);
        state.counters["cpu_percent"] = 100.0 * ((nEnd - nStart) / dTick) / dWall;
        state.counters["rss_kb"] = static_cast<double>(nRss);
        const char* apszKinds[] = {"engine_thread", "pulse_thread", "other_threads"};
        for (int k = 0; k < 3; ++k)
        {
            const std::string strKind = apszKinds[k];
            state.counters[strKind + "_percent"] =
                100.0 * (end.anNs[k] - start.anNs[k]) / 1e9 / dWall;
            state.counters[strKind + "_wakeups"] =
                static_cast<double>(end.anSwitches[k] - start.anSwitches[k]) / dWall;
        }
        state.counters["threads_percent"] = 100.0 *
                                            ((end.anNs[0] + end.anNs[1] + end.anNs[2]) -
                                             (start.anNs[0] + start.anNs[1] + start.anNs[2])) /
                                            1e9 / dWall;
    }
}

void Listening(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.bOk)
    {
        state.SkipWithError(rig.strError.c_str());
        return;
    }
    // Ten seconds of quiet noise, as a line carries between broadcasts.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<std::uint8_t> quiet(11025 * 10);
    for (std::uint8_t& b : quiet)
        b = static_cast<std::uint8_t>(std::clamp(128.0 + noise(random), 0.0, 255.0));
    MeasureListening(state, rig, [&] { return rig.bed.Play(quiet); });
}

void ListeningToSilence(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.bOk)
    {
        state.SkipWithError(rig.strError.c_str());
        return;
    }
    // The engine's stream follows the default source.
    if (rig.bed.Pulse().Pactl({"set-default-source", "zephra_null.monitor"}) != 0)
    {
        state.SkipWithError("the null sink's monitor cannot be made the default source");
        return;
    }
    // Let the move settle before the measurement begins.
    Idle(1000);
    MeasureListening(state, rig,
                     [&]
                     {
                         Idle(30000);
                         return true;
                     });
    rig.bed.Pulse().Pactl({"set-default-source", "line_in"});
}

} // namespace

BENCHMARK(EndPairToReceipt)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Listening)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(ListeningToSilence)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
