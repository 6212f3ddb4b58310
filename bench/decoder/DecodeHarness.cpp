// zephra-decode-harness: decodes a long generated broadcast (codes inside a music-like
// background of slowly gliding partials and noise, below the level of the code tones), prints
// how many seconds of sound the decoder handles per CPU second, overall and in each of its
// two states, and how many of the inserted codes came back.
#include "BenchSignals.h"
#include "COfflineDecoder.h"
#include "CSignalEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace zephra;

namespace
{

// Builds a whole test recording in memory, decodes it on one thread and scores the result against
// what was put in. The background is laid down first as floats, each code's burst is added on top,
// and the mix becomes bytes before any timing starts. These bytes go to the decoder in blocks of
// 256, while CPU time is split by decoder state. The list of inserted codes and the list of
// decoded ones, both in time order, are then compared in one pass. Fixed seeds let runs with the
// same options be compared.
double CpuSeconds()
{
    timespec ts{};
    // The thread's own CPU clock leaves out time spent descheduled, so other load on the machine
    // distorts the figures less than wall time would.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Partials that glide from note to note with a slow tremolo, plus white noise.
void AddBackground(std::vector<float>& sound, double dPeak, double dNoiseRms, std::uint64_t nSeed)
{
    std::mt19937_64 gen(nSeed);
    std::uniform_real_distribution<double> note(150.0, 3000.0), hold(0.3, 2.0), u(0.0, 1.0);
    constexpr int kPartials = 6;
    for (int k = 0; k < kPartials; ++k)
    {
        double f = note(gen), target = f, phase = 0, tremolo = u(gen) * 2 * std::numbers::pi;
        const double tremoloRate = 0.2 + u(gen);
        std::size_t nextNote = 0;
        // Each partial gets an equal share of the peak and the envelope below stays between 0.2
        // and 1.0, so the six together cannot exceed dPeak even when their crests coincide.
        const double a = dPeak / kPartials;
        for (std::size_t i = 0; i < sound.size(); ++i)
        {
            if (i == nextNote)
            {
                target = note(gen);
                // The shortest hold, 0.3 s, is over 3300 samples, so nextNote always lands ahead
                // of i and the equality test cannot step over it.
                nextNote = i + static_cast<std::size_t>(hold(gen) * 11025);
            }
            f += (target - f) * 0.0005; // a glide of a few tens of milliseconds
            phase += 2 * std::numbers::pi * f / 11025;
            const double env = 0.6 + 0.4 * std::sin(tremolo + 2 * std::numbers::pi * tremoloRate *
                                                                  double(i) / 11025);
            sound[i] += static_cast<float>(a * env * std::sin(phase));
        }
    }
    CSignalEncoder::AddNoise(sound, dNoiseRms, nSeed + 1);
}

} // namespace

int main(int argc, char** argv)
{
    double dMinutes = 60, dCodeDb = -6, dMusicDb = -20, dNoiseDb = -40, dInterval = 20;
    bool bMisses = false;
    // Recognised only as the last argument; dropping it from argc leaves just the program name and
    // option/value pairs, which the parity check below relies on.
    if (argc > 1 && !std::strcmp(argv[argc - 1], "--misses"))
    {
        bMisses = true;
        --argc;
    }
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const double v = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--minutes"))
            dMinutes = v;
        else if (!std::strcmp(argv[i], "--level"))
            dCodeDb = v;
        else if (!std::strcmp(argv[i], "--music"))
            dMusicDb = v;
        else if (!std::strcmp(argv[i], "--noise"))
            dNoiseDb = v;
        else if (!std::strcmp(argv[i], "--interval"))
            dInterval = v;
        else
            argc = 0;
    }
    // Well-formed pairs plus the program name make argc odd. An unknown option sets it to 0, which
    // ends the loop and lands here as even, just like an option without its value.
    if (argc % 2 == 0 || dMinutes <= 0 || dInterval < 3)
    {
        std::fprintf(stderr, "usage: zephra-decode-harness [--minutes M] [--level DB] "
                             "[--music DB] [--noise DB] [--interval S] [--misses]\n");
        return 2;
    }

    // The background, then the codes mixed in at intervals with some jitter.
    const auto nSamples = static_cast<std::size_t>(dMinutes * 60 * 11025);
    std::vector<float> sound(nSamples, 0.0f);
    AddBackground(sound, std::pow(10.0, dMusicDb / 20), std::pow(10.0, dNoiseDb / 20), 42);
    SSignalTiming timing;
    timing.dLead = timing.dTrail = 0;
    const CSignalEncoder encoder(timing, 11025, std::pow(10.0, dCodeDb / 20));
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> jitter(0, 2);
    struct SInserted
    {
        std::string strCode;
        double dBegin, dEnd;
    };
    std::vector<SInserted> inserted;
    // The interval runs from start to start, with up to 2 s of jitter added: by default codes
    // begin 20 to 22 s apart. A recording no longer than the interval gets no codes.
    for (double t = 1.0 + jitter(gen); t + dInterval < dMinutes * 60; t += dInterval + jitter(gen))
    {
        const std::string code = bench::RandomCode(gen, 4, 4);
        std::string symbols, error;
        CSignalEncoder::CodeToSymbols(code, false, symbols, error);
        std::vector<float> burst;
        encoder.AppendCode(symbols, burst);
        const auto first = static_cast<std::size_t>(t * 11025);
        for (std::size_t i = 0; i < burst.size() && first + i < nSamples; ++i)
            sound[first + i] += burst[i];
        // The bounds are kept in seconds from the start of the recording, the scale on which
        // decoded codes are matched later.
        inserted.push_back({code, t, t + double(burst.size()) / 11025});
    }
    const std::vector<std::uint8_t> bytes = CSignalEncoder::ToWave(sound, 11025, 8, 1).data;
    sound = {};

    // Decode; the CPU clock is read only where the decoder changes state, so that the
    // measurement itself costs next to nothing.
    COfflineDecoder decoder;
    std::vector<SDecodedCode> decoded;
    double dCollect = 0, dWait = 0;
    std::size_t nCollect = 0, nWait = 0;
    std::uint8_t buffer[256];
    const double dStart = CpuSeconds();
    double dSegment = dStart;
    bool bSegmentCollecting = false;
    for (std::size_t pos = 0; pos + 256 <= bytes.size(); pos += 256)
    {
        // The state is read before the block is fed, so a block that causes a change is counted,
        // and its time charged, under the state it began in.
        const bool bCollecting = decoder.Decoder().IsInCode();
        if (bCollecting != bSegmentCollecting)
        {
            const double t = CpuSeconds();
            (bSegmentCollecting ? dCollect : dWait) += t - dSegment;
            dSegment = t;
            bSegmentCollecting = bCollecting;
        }
        ++(bCollecting ? nCollect : nWait);
        std::memcpy(buffer, bytes.data() + pos, 256);
        if (decoder.Feed(buffer) == CToneDecoder::kCodeComplete)
        {
            const std::size_t nIndex = decoder.BuffersDone() - 1;
            decoded.push_back({nIndex, COfflineDecoder::BufferEndSeconds(nIndex),
                               decoder.Decoder().GetLastCode()});
        }
    }
    // Closes the last segment, which no state change has ended; without this its time would be
    // missing from both sums.
    const double dEnd = CpuSeconds();
    (bSegmentCollecting ? dCollect : dWait) += dEnd - dSegment;
    const double dTotal = dEnd - dStart;

    // A code came back when a decoded code equal to it completed within its burst.
    std::size_t nBack = 0, j = 0;
    for (const SInserted& code : inserted)
    {
        // Decodes that finished before this burst began can match neither it nor a later one, so j
        // only moves forward.
        while (j < decoded.size() && decoded[j].dSeconds < code.dBegin)
            ++j;
        // Only the first decode at or after the burst's start is tested. The 0.05 s allowance is
        // about two blocks of 23.2 ms: a burst ending at 12.00 s accepts a completion up to 12.05
        // s. On a mismatch j stays put, as that decode may belong to the next code.
        if (j < decoded.size() && decoded[j].dSeconds <= code.dEnd + 0.05 &&
            decoded[j].strCode == code.strCode)
        {
            ++nBack;
            ++j;
        }
        else if (bMisses)
        {
            std::printf("missed %s at %.3f..%.3f s; next decoded: %s at %.3f s\n",
                        code.strCode.c_str(), code.dBegin, code.dEnd,
                        j < decoded.size() ? decoded[j].strCode.c_str() : "-",
                        j < decoded.size() ? decoded[j].dSeconds : 0.0);
        }
    }
    const double dBuffer = 256.0 / 11025;
    // Integer division drops a trailing partial block, just as the decoding loop does.
    const double dAudio = double(bytes.size() / 256) * dBuffer;
    std::printf(
        "audio: %.0f s (%.1f min), codes at %.0f dB in music at %.0f dB and noise at %.0f dB\n",
        dAudio, dAudio / 60, dCodeDb, dMusicDb, dNoiseDb);
    std::printf("decoding: %.3f CPU s, %.0f s of audio per CPU second\n", dTotal, dAudio / dTotal);
    // A state that was never entered has no blocks and no time; the test prints 0 instead of
    // dividing by zero.
    std::printf("waiting: %zu buffers, %.0f times real time\n", nWait,
                nWait ? double(nWait) * dBuffer / dWait : 0.0);
    std::printf("collecting: %zu buffers, %.0f times real time\n", nCollect,
                nCollect ? double(nCollect) * dBuffer / dCollect : 0.0);
    std::printf("codes: %zu inserted, %zu came back, %zu decoded in all\n", inserted.size(), nBack,
                decoded.size());
    return 0;
}
