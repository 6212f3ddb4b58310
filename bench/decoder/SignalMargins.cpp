// zephra-signal-margins: measures how far the encoder's signal can be pushed before the decoder
// stops returning the codes: symbol, start and end durations, level and white noise, each swept
// with the other parameters at their defaults. Every point decodes many random codes at random
// positions against the decoder's buffer grid, with fresh noise for each.
#include "COfflineDecoder.h"
#include "CSignalEncoder.h"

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
};

// Random codes of 3 to 12 digits, a third of them with repeated neighbours.
std::string RandomCode(std::mt19937_64& gen)
{
    std::uniform_int_distribution<int> length(3, 12), digit(0, 9), coin(0, 2);
    std::string code;
    const int n = length(gen);
    for (int i = 0; i < n; ++i)
    {
        const bool bRepeat = !code.empty() && coin(gen) == 0;
        code.push_back(bRepeat ? code.back() : static_cast<char>('0' + digit(gen)));
    }
    return code;
}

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
        const std::string code = RandomCode(gen);
        std::string symbols, error;
        CSignalEncoder::CodeToSymbols(code, false, symbols, error);
        std::vector<float> sound;
        encoder.AppendBroadcast({symbols}, sound);
        if (p.dNoiseDb > -200)
            CSignalEncoder::AddNoise(sound, std::pow(10.0, p.dNoiseDb / 20), gen());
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
        p.dNoiseDb = g_dBaseNoiseDb;
        apply(p, v);
        std::printf("%s\t%g\t%.3f\n", pszName, v, SuccessRate(p, nTrials, 1000 + i));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int nTrials = 200;
    const char* pszOnly = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--trials") && i + 1 < argc)
            nTrials = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--noise") && i + 1 < argc)
            g_dBaseNoiseDb = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            pszOnly = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: zephra-signal-margins [--trials N] "
                                 "[--noise DB] [--only symbol|gap|start|end|level|noise]\n");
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
        Sweep("level", "dB full scale, peak", 0, -60, -1, nTrials,
              [](SPoint& p, double v) { p.dLevelDb = v; });
    if (want("noise"))
        Sweep("noise", "dB full scale, RMS, level -6 dB", -40, 0, 1, nTrials,
              [](SPoint& p, double v) { p.dNoiseDb = v; });
    return 0;
}
