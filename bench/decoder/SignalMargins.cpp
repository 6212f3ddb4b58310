// zephra-signal-margins: measures how far the encoder's signal can be pushed before the decoder
// stops returning the codes: symbol, start and end durations, level and white noise, each swept
// with the other parameters at their defaults. Every point decodes many random codes at random
// positions against the decoder's buffer grid, with fresh noise for each.
#include "BenchSignals.h"
#include "COfflineDecoder.h"
#include "CSignalEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace zephra;

namespace
{

struct SPoint
{
    SSignalTiming timing;
    double dLevelDb = -6;
    double dNoiseDb = -200; // none
    // Scale each trial's sound down to a peak of -1 dB full scale when it would go beyond, so
    // that noise is measured as noise and not as clipping (the ratio of tones to noise stays).
    bool bFit = false;
};

// Random codes of 3 to 12 digits, a third of them with repeated neighbours.
// Share of trials whose code came back exactly, once and with nothing else.
double SuccessRate(const SPoint& p, int nTrials, std::uint64_t nSeed)
{
    std::mt19937_64 gen(nSeed);
    std::uniform_int_distribution<int> offset(0, 255);
    int nGood = 0;
    for (int t = 0; t < nTrials; ++t)
    {
        SSignalTiming timing = p.timing;
        timing.dLead = 0.3 + offset(gen) / 11025.0;
        timing.dTrail = 0.3;
        const CSignalEncoder encoder(timing, 11025, std::pow(10.0, p.dLevelDb / 20));
        const std::string code = bench::RandomCode(gen, 3, 3);
        std::string symbols, error;
        CSignalEncoder::CodeToSymbols(code, false, symbols, error);
        std::vector<float> sound;
        encoder.AppendBroadcast({symbols}, sound);
        if (p.dNoiseDb > -200)
            CSignalEncoder::AddNoise(sound, std::pow(10.0, p.dNoiseDb / 20), gen());
        if (p.bFit)
            bench::FitBelowFullScale(sound, 1.0);
        // Beyond full scale the conversion to 8 bits clips hard.
        const SWaveAudio wave = CSignalEncoder::ToWave(sound, 11025, 8, 1);
        COfflineDecoder decoder;
        const auto codes = decoder.Decode(wave.data);
        if (codes.size() == 1 && codes[0].strCode == code)
            ++nGood;
    }
    return double(nGood) / nTrials;
}

// Noise under every point of a sweep (dB full scale, RMS); none unless asked for.
double g_dBaseNoiseDb = -200;
// The signal design every point starts from: the encoder's defaults unless options change it.
SSignalTiming g_design;
bool g_bMisses = false; // list the failed trials of the pair table

void Sweep(const char* pszName, const char* pszUnit, double dFrom, double dTo, double dStep,
           int nTrials, void (*apply)(SPoint&, double))
{
    std::printf("# %s (%s): share of %d random codes decoded exactly", pszName, pszUnit, nTrials);
    if (g_dBaseNoiseDb > -200)
        std::printf(", noise %g dB", g_dBaseNoiseDb);
    std::printf("\n");
    const int nSteps = static_cast<int>(std::lround((dTo - dFrom) / dStep));
    for (int i = 0; i <= nSteps; ++i)
    {
        const double v = dFrom + i * dStep;
        SPoint p;
        p.timing = g_design;
        p.dNoiseDb = g_dBaseNoiseDb;
        apply(p, v);
        std::printf("%s\t%g\t%.3f\n", pszName, v, SuccessRate(p, nTrials, 1000 + i));
        std::fflush(stdout);
    }
}

// Failures of short codes that exercise one kind of change, at random positions and levels in
// the range: with bMarker the repeat marker beside each digit d (code e d d d e, sent as
// e d A d e), otherwise every change between two different digits d and e (code d e d e).
int TryCode(const std::string& code, double dLevel, std::mt19937_64& gen)
{
    std::uniform_int_distribution<int> offset(0, 255);
    SSignalTiming timing = g_design;
    timing.dLead = 0.3 + offset(gen) / 11025.0;
    timing.dTrail = 0.3;
    const CSignalEncoder encoder(timing, 11025, std::pow(10.0, dLevel / 20));
    std::string symbols, error;
    CSignalEncoder::CodeToSymbols(code, false, symbols, error);
    std::vector<float> sound;
    encoder.AppendBroadcast({symbols}, sound);
    if (g_dBaseNoiseDb > -200)
        CSignalEncoder::AddNoise(sound, std::pow(10.0, g_dBaseNoiseDb / 20), gen());
    const SWaveAudio wave = CSignalEncoder::ToWave(sound, 11025, 8, 1);
    COfflineDecoder decoder;
    const auto codes = decoder.Decode(wave.data);
    if (codes.size() == 1 && codes[0].strCode == code)
        return 0;
    if (g_bMisses)
    {
        std::printf("miss\t%s\t%.2f dB\tlead %.0f ms\t->", code.c_str(), dLevel,
                    timing.dLead * 1000);
        for (const auto& c : codes)
            std::printf(" \"%s\"", c.strCode.c_str());
        std::printf("\n");
    }
    return 1;
}

void PairTable(bool bMarker, int nTrials, double dLevelFrom, double dLevelTo)
{
    std::printf("# %s, levels %g..%g dB, %d trials each",
                bMarker ? "repeat marker beside each digit" : "changes between digits", dLevelFrom,
                dLevelTo, nTrials);
    if (g_dBaseNoiseDb > -200)
        std::printf(", noise %g dB", g_dBaseNoiseDb);
    std::printf("\n");
    std::mt19937_64 gen(77);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_real_distribution<double> level(dLevelTo, dLevelFrom);
    int nWorst = 0, nAll = 0, nCases = 0;
    for (int d = 0; d <= 9; ++d)
    {
        for (int e = bMarker ? 0 : d + 1; e <= (bMarker ? 0 : 9); ++e)
        {
            int nFailed = 0;
            for (int t = 0; t < nTrials; ++t)
            {
                const char cd = char('0' + d);
                char ce = char('0' + e);
                if (bMarker)
                    ce = char('0' + (d + 1 + digit(gen) % 9) % 10);
                const std::string code =
                    bMarker ? std::string{ce, cd, cd, cd, ce} : std::string{cd, ce, cd, ce};
                nFailed += TryCode(code, level(gen), gen);
            }
            if (bMarker)
                std::printf("pair\t%dA%d\t%d\n", d, d, nFailed);
            else
                std::printf("pair\t%d%d\t%d\n", d, e, nFailed);
            std::fflush(stdout);
            nWorst = std::max(nWorst, nFailed);
            nAll += nFailed;
            ++nCases;
        }
    }
    std::printf("pair\tall\t%.4f\tworst\t%.4f\n", double(nAll) / (double(nCases) * nTrials),
                double(nWorst) / nTrials);
}

} // namespace

int main(int argc, char** argv)
{
    int nTrials = 200;
    double dPairFrom = -1, dPairTo = -36;
    const char* pszOnly = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const bool bValue = i + 1 < argc;
        auto ms = [&]() { return std::atof(argv[++i]) / 1000; };
        if (!std::strcmp(argv[i], "--trials") && bValue)
            nTrials = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--noise") && bValue)
            g_dBaseNoiseDb = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && bValue)
            pszOnly = argv[++i];
        else if (!std::strcmp(argv[i], "--levels") && i + 2 < argc)
        {
            dPairFrom = std::atof(argv[++i]);
            dPairTo = std::atof(argv[++i]);
        }
        else if (!std::strcmp(argv[i], "--bridge-zero-nine") && bValue)
            g_design.bBridgeZeroNine = std::atoi(argv[++i]) != 0;
        else if (!std::strcmp(argv[i], "--misses"))
            g_bMisses = true;
        else if (!std::strcmp(argv[i], "--bridge") && bValue)
            g_design.dBridge = ms();
        else if (!std::strcmp(argv[i], "--marker-gap") && bValue)
            g_design.dMarkerGap = ms();
        else if (!std::strcmp(argv[i], "--gap") && bValue)
            g_design.dGap = ms();
        else if (!std::strcmp(argv[i], "--fade") && bValue)
            g_design.dFade = ms();
        else if (!std::strcmp(argv[i], "--bridge-gain") && bValue)
            g_design.dBridgeGain = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--bridge-tone") && bValue)
        {
            const std::string str = argv[++i];
            const EBridgeTone tones[] = {EBridgeTone::NeighbourHigh, EBridgeTone::NeighbourLow,
                                         EBridgeTone::MarkerHigh, EBridgeTone::MarkerLow,
                                         EBridgeTone::NeighbourOwn};
            const char* names[] = {"neighbour-high", "neighbour-low", "marker-high", "marker-low",
                                   "neighbour-own"};
            bool bKnown = false;
            for (int k = 0; k < 5; ++k)
            {
                if (str == names[k])
                {
                    g_design.eBridgeTone = tones[k];
                    bKnown = true;
                }
            }
            if (!bKnown)
                return 2;
        }
        else
        {
            std::fprintf(
                stderr,
                "usage: zephra-signal-margins [--trials N] [--noise DB]\n"
                "  [--only symbol|gap|start|end|level|noise|noise-clipped|clip|pairs|digits] "
                "[--levels FROM TO] [--misses] (pairs)\n"
                "  design: [--bridge MS] [--bridge-tone neighbour-high|neighbour-low|"
                "marker-high|marker-low|neighbour-own]\n"
                "  [--bridge-gain G] [--marker-gap MS] [--gap MS] [--fade MS] "
                "[--bridge-zero-nine 0|1]\n");
            return 2;
        }
    }
    auto want = [&](const char* psz) { return !pszOnly || !std::strcmp(pszOnly, psz); };
    if (want("symbol"))
        Sweep("symbol", "ms", 10, 80, 2, nTrials,
              [](SPoint& p, double v) { p.timing.dSymbol = v / 1000; });
    if (want("gap"))
        Sweep("gap", "ms", 0, 40, 2.5, nTrials,
              [](SPoint& p, double v) { p.timing.dGap = v / 1000; });
    if (want("start"))
        Sweep("start", "ms", 60, 200, 10, nTrials,
              [](SPoint& p, double v) { p.timing.dStart = v / 1000; });
    if (want("end"))
        Sweep("end", "ms", 10, 100, 5, nTrials,
              [](SPoint& p, double v) { p.timing.dEnd = v / 1000; });
    if (want("level"))
        Sweep("level", "dB full scale, peak", 0, -48, -1, nTrials,
              [](SPoint& p, double v) { p.dLevelDb = v; });
    if (want("pairs"))
        PairTable(true, nTrials, dPairFrom, dPairTo);
    if (want("digits"))
        PairTable(false, nTrials, dPairFrom, dPairTo);
    // White noise without clipping: the signal-to-noise ratio is the tones' RMS (-12 dB full
    // scale at the -6 dB peak level) over the noise's.
    if (want("noise"))
        Sweep("noise", "dB full scale, RMS, level -6 dB, scaled below clipping", -40, 6, 1, nTrials,
              [](SPoint& p, double v)
              {
                  p.dNoiseDb = v;
                  p.bFit = true;
              });
    // The same noise clipped at full scale, as an encoder's --noise file holds it.
    if (want("noise-clipped"))
        Sweep("noise-clipped", "dB full scale, RMS, level -6 dB, clipped", -40, 0, 1, nTrials,
              [](SPoint& p, double v) { p.dNoiseDb = v; });
    // Clipping alone: the tones' peak above full scale, cut hard, no noise.
    if (want("clip"))
        Sweep("clip", "dB above full scale, peak, hard-clipped", 0, 24, 1, nTrials,
              [](SPoint& p, double v) { p.dLevelDb = v; });
    return 0;
}
