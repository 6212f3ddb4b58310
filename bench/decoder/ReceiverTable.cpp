// zephra-receiver-table: both receivers (the standard decoder and the robust one) under the
// conditions of a broadcast's way to the sound card, each with many random codes at random
// positions: white noise without clipping, hard clipping, speed change, low level, codes under a
// background (music or speech, raw 32-bit float mono at 11025 Hz, --background FILE) at several
// tone-to-background ratios (over the whole background, or with --local under each code), codecs,
// the telephone band, a room's reverberation, an echo and a loudspeaker's response, other
// generators' timings, and false codes over the background alone. Prints one table row per
// condition: codes sent, right and wrong for each receiver; --misses lists the robust receiver's
// missed codes (seconds from, to, code, and the tones over the background under it) and wrong
// ones (seconds, code) on stderr.
#include "BenchSignals.h"
#include "COfflineDecoder.h"
#include "CSignalEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zephra;

namespace
{

constexpr double kRate = 11025;

struct SCondition
{
    std::string strName;
    double dNoiseSnrDb = 1000;   // tones' RMS over white noise RMS; none when 1000
    double dPeakDb = -6;         // tones' peak; above 0 the sound is clipped hard
    double dSpeed = 1;           // played this much faster
    double dBackgroundDb = 1000; // tone-to-background ratio (RMS); none when 1000
    bool bFit = true;            // scale below full scale unless the condition is clipping
    std::string strChannel = {}; // a codec round trip (ffmpeg) or a band limit (sox), or none
    SSignalTiming timing = {};   // the encoder's, or another generator's
};

struct SScore
{
    int nRight = 0, nWrong = 0;
};

std::vector<float> g_background;
bool g_bMisses = false; // list the robust receiver's missed and wrong codes
// The tone-to-background ratio held under each code (the background's RMS over the code's own
// span), rather than over the whole background: loud and quiet passages then count alike.
bool g_bLocal = false;
// Each code over a stretch of the background of its own (--spread), rather than all of a
// condition's codes over one stretch: the row then samples the whole background.
bool g_bSpread = false;
// Where the background is near silent under a code, its gain stays within this factor of the
// gain for the whole background (20 dB).
constexpr double kMaxLocalGain = 10;

// The sound through an outside channel: a shell command that reads raw 32-bit float mono at
// 11025 Hz from $IN and writes the same form to $OUT. The sound comes back as long as it went
// (cut or padded with silence at the end); false when the command failed.
bool ThroughChannel(const std::string& strCommand, std::vector<float>& sound)
{
    char szDir[] = "/tmp/zephra-channel-XXXXXX";
    if (!mkdtemp(szDir))
        return false;
    const std::string strIn = std::string(szDir) + "/in.f32",
                      strOut = std::string(szDir) + "/out.f32";
    {
        std::ofstream out(strIn, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sound.data()),
                  static_cast<std::streamsize>(sound.size() * sizeof(float)));
    }
    const std::string strShell =
        "IN=" + strIn + " OUT=" + strOut + " D=" + szDir + "; " + strCommand;
    const int nStatus = std::system(("bash -c '" + strShell + "'").c_str());
    std::ifstream in(strOut, std::ios::binary);
    std::vector<float> result;
    if (nStatus == 0 && in)
    {
        in.seekg(0, std::ios::end);
        result.resize(static_cast<std::size_t>(in.tellg()) / sizeof(float));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(result.data()),
                static_cast<std::streamsize>(result.size() * sizeof(float)));
    }
    std::system(("rm -rf " + std::string(szDir)).c_str());
    if (nStatus != 0 || result.empty())
        return false;
    result.resize(sound.size(), 0.0f);
    sound.swap(result);
    return true;
}

// ffmpeg: raw float at 11025 Hz to the codec at 48 kHz (or the codec's own rate) and back.
std::string CodecRoundTrip(const std::string& strCodecArgs, const std::string& strFile)
{
    return "ffmpeg -v error -y -f f32le -ar 11025 -ac 1 -i $IN " + strCodecArgs + " $D/" + strFile +
           " && ffmpeg -v error -y -i $D/" + strFile + " -ac 1 -ar 11025 -f f32le $OUT";
}

// sox's effects for a small loudspeaker's response across the tones (a resonance and a dip) and a
// room's reverberation (reverberance 50 %, HF damping 50 %, room scale 100 %, stereo depth 100 %,
// pre-delay 20 ms, wet gain 0 dB), and a sox run over the channel's sound with effects.
const std::string kLoudspeaker = "sinc 200-5000 equalizer 900 2q +8 equalizer 1600 2q -8";
const std::string kRoom = "reverb 50 50 100 100 20 0";
std::string Sox(const std::string& strEffects)
{
    return "sox -t f32 -r 11025 -c 1 $IN -t f32 $OUT " + strEffects;
}

// Mean square of the tones alone at amplitude 1 per tone: two sines.
constexpr double kTonePairMeanSquare = 1.0;

void Run(const SCondition& c, int nCodes, std::uint64_t nSeed)
{
    std::mt19937_64 gen(nSeed);
    std::uniform_real_distribution<double> gap(0.6, 1.4);
    // The codes, each after a random gap, rendered at the rate that plays back faster by dSpeed.
    const double dRenderRate = kRate / c.dSpeed;
    const double dAmplitude = std::pow(10.0, c.dPeakDb / 20);
    SSignalTiming timing = c.timing;
    timing.dLead = 0;
    timing.dTrail = 0;
    const CSignalEncoder encoder(timing, static_cast<int>(std::lround(dRenderRate)), dAmplitude);
    std::vector<float> sound;
    std::vector<std::string> codes;
    std::vector<std::pair<double, double>> spans; // seconds at playback
    for (int i = 0; i < nCodes; ++i)
    {
        encoder.AppendSilence(gap(gen), sound);
        const std::string code = bench::RandomCode(gen, 3, 3);
        std::string symbols, error;
        CSignalEncoder::CodeToSymbols(code, false, symbols, error);
        const double dFrom = double(sound.size()) / kRate;
        encoder.AppendCode(symbols, sound);
        spans.emplace_back(dFrom, double(sound.size()) / kRate);
        codes.push_back(code);
    }
    encoder.AppendSilence(1.0, sound);
    // Sample k of the render rate plays at k / 11025 s: the same samples, taken as 11025 Hz.
    const double dToneRms = dAmplitude / 2 * std::sqrt(kTonePairMeanSquare); // two tones of A/2
    // The background alone, as added under the codes.
    std::vector<float> under(sound.size(), 0.0f);
    if (c.dBackgroundDb < 1000 && !g_background.empty())
    {
        double dSquares = 0;
        for (float v : g_background)
            dSquares += double(v) * v;
        const double dRms = std::sqrt(dSquares / double(g_background.size()));
        const double dTargetRms = dToneRms / std::pow(10.0, c.dBackgroundDb / 20);
        const double dGain = dTargetRms / dRms;
        std::uniform_int_distribution<std::size_t> start(0, g_background.size() - 1);
        const std::size_t nStart = start(gen);
        // The background under each sample: one stretch from nStart, or with --spread a stretch
        // of its own for each code, from the middle of the pause before it to the middle of the
        // pause after it, the stretches joined by 10 ms cross-fades.
        std::vector<std::size_t> offsets = {nStart}; // where each stretch reads the background
        std::vector<std::size_t> bounds = {0};       // the sample each stretch begins at
        if (g_bSpread)
        {
            std::mt19937_64 places(nSeed * 7919 + 17); // leaves gen's draws as they are
            offsets = {start(places)};
            for (std::size_t j = 1; j < spans.size(); ++j)
            {
                bounds.push_back(
                    static_cast<std::size_t>((spans[j - 1].second + spans[j].first) / 2 * kRate));
                offsets.push_back(start(places));
            }
        }
        const auto at = [&](std::size_t nOffset, std::size_t i)
        { return g_background[(nOffset + i) % g_background.size()]; };
        constexpr std::size_t kFade = 110;
        std::vector<float> bg(sound.size());
        for (std::size_t j = 0; j < bounds.size(); ++j)
        {
            const std::size_t nEnd = j + 1 < bounds.size() ? bounds[j + 1] : sound.size();
            for (std::size_t i = bounds[j]; i < nEnd && i < sound.size(); ++i)
            {
                const float w = j == 0 ? 1 : std::min(1.0f, float(i - bounds[j]) / kFade);
                bg[i] = w * at(offsets[j], i) + (j == 0 ? 0 : (1 - w) * at(offsets[j - 1], i));
            }
        }
        std::vector<double> gains(sound.size(), dGain);
        if (g_bLocal)
        {
            // Each code's own gain over its span, and a ramp from one to the next in the pause.
            std::vector<std::pair<std::size_t, double>> marks; // (sample, gain)
            for (const auto& [dFrom, dTo] : spans)
            {
                const auto nFrom = static_cast<std::size_t>(dFrom * kRate),
                           nTo = static_cast<std::size_t>(dTo * kRate);
                double dSpan = 0;
                for (std::size_t k = nFrom; k < nTo; ++k)
                    dSpan += double(bg[k]) * bg[k];
                const double dSpanRms = std::sqrt(dSpan / double(nTo - nFrom));
                const double dCodeGain =
                    std::min(kMaxLocalGain * dGain, dTargetRms / std::max(dSpanRms, 1e-12));
                std::fill(gains.begin() + static_cast<std::ptrdiff_t>(nFrom),
                          gains.begin() + static_cast<std::ptrdiff_t>(nTo), dCodeGain);
                if (marks.empty())
                    std::fill(gains.begin(), gains.begin() + static_cast<std::ptrdiff_t>(nFrom),
                              dCodeGain);
                else
                    for (std::size_t k = marks.back().first; k < nFrom; ++k)
                        gains[k] = marks.back().second + (dCodeGain - marks.back().second) *
                                                             double(k - marks.back().first) /
                                                             double(nFrom - marks.back().first);
                marks.emplace_back(nTo, dCodeGain);
            }
            if (!marks.empty())
                std::fill(gains.begin() + static_cast<std::ptrdiff_t>(marks.back().first),
                          gains.end(), marks.back().second);
        }
        for (std::size_t i = 0; i < sound.size(); ++i)
        {
            under[i] = static_cast<float>(gains[i] * bg[i]);
            sound[i] += under[i];
        }
    }
    if (c.dNoiseSnrDb < 1000)
        CSignalEncoder::AddNoise(sound, dToneRms / std::pow(10.0, c.dNoiseSnrDb / 20), gen());
    // sox clips what it reads at full scale: the sound goes into a channel below it.
    if (!c.strChannel.empty() && c.bFit)
        bench::FitBelowFullScale(sound, 1.0);
    if (!c.strChannel.empty() && !ThroughChannel(c.strChannel, sound))
    {
        std::printf("%s\tfailed: %s\n", c.strName.c_str(), c.strChannel.c_str());
        return;
    }
    if (c.bFit)
        bench::FitBelowFullScale(sound, 1.0);
    const SWaveAudio wave = CSignalEncoder::ToWave(sound, 11025, 8, 1);

    std::printf("%s\t%d", c.strName.c_str(), nCodes);
    for (bool bRobust : {false, true})
    {
        COfflineDecoder decoder(COfflineDecoder::kDefaultThreshold, bRobust);
        const auto decoded = decoder.Decode(wave.data);
        SScore score;
        std::vector<bool> found(codes.size(), false);
        for (const auto& d : decoded)
        {
            // The code whose span the completion follows most closely (ends within 0.3 s).
            bool bRight = false;
            for (std::size_t i = 0; i < spans.size(); ++i)
            {
                if (d.dSeconds >= spans[i].first && d.dSeconds <= spans[i].second + 0.3 &&
                    d.strCode == codes[i] && !found[i])
                {
                    found[i] = true;
                    bRight = true;
                    break;
                }
            }
            if (bRight)
                ++score.nRight;
            else
            {
                ++score.nWrong;
                if (g_bMisses && bRobust)
                    std::fprintf(stderr, "wrong\t%.3f\t%s\n", d.dSeconds, d.strCode.c_str());
            }
        }
        for (std::size_t i = 0; g_bMisses && bRobust && i < spans.size(); ++i)
            if (!found[i])
            {
                // The tones over the background where the code is (dB), when there is one.
                double dSquares = 0;
                const auto nFrom = static_cast<std::size_t>(spans[i].first * kRate),
                           nTo = static_cast<std::size_t>(spans[i].second * kRate);
                for (std::size_t k = nFrom; k < nTo; ++k)
                    dSquares += double(under[k]) * under[k];
                std::fprintf(stderr, "missed\t%.3f\t%.3f\t%s", spans[i].first, spans[i].second,
                             codes[i].c_str());
                if (dSquares > 0)
                    std::fprintf(
                        stderr, "\t%.1f dB here",
                        20 * std::log10(dToneRms / std::sqrt(dSquares / double(nTo - nFrom))));
                std::fprintf(stderr, "\n");
            }
        std::printf("\t%d\t%d", score.nRight, score.nWrong);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// False codes over the background alone (or noise when there is none), per receiver.
void FalseCodes(double dHours, double dGainDb)
{
    std::vector<float> sound;
    const std::size_t nTotal = static_cast<std::size_t>(dHours * 3600 * kRate);
    int nFalse[2] = {0, 0};
    const std::size_t nPiece = static_cast<std::size_t>(600 * kRate);
    COfflineDecoder standard, robust(COfflineDecoder::kDefaultThreshold, true);
    const double dGain = std::pow(10.0, dGainDb / 20);
    for (std::size_t done = 0, pos = 0; done < nTotal; done += nPiece)
    {
        sound.assign(nPiece, 0.0f);
        if (g_background.empty())
            CSignalEncoder::AddNoise(sound, dGain, done + 7);
        else
            for (float& v : sound)
            {
                v = static_cast<float>(dGain * g_background[pos]);
                pos = (pos + 1) % g_background.size();
            }
        const SWaveAudio wave = CSignalEncoder::ToWave(sound, 11025, 8, 1);
        nFalse[0] += static_cast<int>(standard.Decode(wave.data).size());
        nFalse[1] += static_cast<int>(robust.Decode(wave.data).size());
    }
    std::printf("false codes, %.1f h at %+g dB\t-\t%d\t-\t%d\n", dHours, dGainDb, nFalse[0],
                nFalse[1]);
    std::fflush(stdout);
}

struct SArguments
{
    int nCodes = 200;
    double dFalseHours = 0;
    std::string strOnly;
    double dOnlyRatio = 1000; // one tone-to-background ratio only (quick trials)
};

// The background (--background): raw 32-bit float mono at 11025 Hz.
void ReadBackground(const char* pszPath)
{
    std::ifstream in(pszPath, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto nBytes = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    g_background.resize(nBytes / sizeof(float));
    in.read(reinterpret_cast<char*>(g_background.data()),
            static_cast<std::streamsize>(g_background.size() * sizeof(float)));
}

// False (with the usage on stderr) on an argument it does not know.
bool ReadArguments(int argc, char** argv, SArguments& args)
{
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--codes") && i + 1 < argc)
            args.nCodes = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--background") && i + 1 < argc)
            ReadBackground(argv[++i]);
        else if (!std::strcmp(argv[i], "--false-hours") && i + 1 < argc)
            args.dFalseHours = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--ratio") && i + 1 < argc)
            args.dOnlyRatio = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--misses"))
            g_bMisses = true;
        else if (!std::strcmp(argv[i], "--local"))
            g_bLocal = true;
        else if (!std::strcmp(argv[i], "--spread"))
            g_bSpread = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            args.strOnly = argv[++i];
        else
        {
            std::fprintf(
                stderr,
                "usage: zephra-receiver-table [--codes N] [--background FILE.f32] "
                "[--only "
                "noise|clip|speed|level|background|codec|false|speed-background|timing|recording] "
                "[--false-hours H] [--ratio DB] [--local] [--spread] [--misses]\n");
            return false;
        }
    }
    return true;
}

// The rows of the whole run share one sequence of seeds (nSeed); the rows that only run alone,
// and the lowest levels, have seeds of their own, so adding them changes no other row's codes.

void NoiseRows(int nCodes, std::uint64_t& nSeed)
{
    Run({"clean"}, nCodes, nSeed++);
    for (double snr : {21.0, 12.0, 6.0, 3.0, 0.0, -3.0, -6.0})
    {
        SCondition c{"white noise SNR " + std::to_string(static_cast<int>(snr)) + " dB"};
        c.dNoiseSnrDb = snr;
        Run(c, nCodes, nSeed++);
    }
}

void ClipRows(int nCodes, std::uint64_t& nSeed)
{
    for (double peak : {0.0, 1.0, 3.0, 6.0})
    {
        SCondition c{"hard-clipped, peak +" + std::to_string(static_cast<int>(peak)) + " dBFS"};
        c.dPeakDb = peak;
        c.bFit = false;
        Run(c, nCodes, nSeed++);
    }
}

void SpeedRows(int nCodes, std::uint64_t& nSeed)
{
    for (double pct : {-3.0, -2.0, -1.5, -1.0, 1.0, 1.5, 2.0, 3.0})
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "speed %+.1f %%", pct);
        SCondition c{sz};
        c.dSpeed = 1 + pct / 100;
        Run(c, nCodes, nSeed++);
    }
}

void LevelRows(int nCodes, std::uint64_t& nSeed)
{
    for (double level : {-30.0, -40.0})
    {
        SCondition c{"level " + std::to_string(static_cast<int>(level)) + " dBFS"};
        c.dPeakDb = level;
        Run(c, nCodes, nSeed++);
    }
    // Lower still: the tones a step or less of the 8-bit sound each.
    std::uint64_t nLowSeed = 9001;
    for (double level : {-42.0, -44.0, -46.0})
    {
        SCondition c{"level " + std::to_string(static_cast<int>(level)) + " dBFS"};
        c.dPeakDb = level;
        Run(c, nCodes, nLowSeed++);
    }
}

void BackgroundRows(int nCodes, double dOnlyRatio, std::uint64_t& nSeed)
{
    for (double ratio : {6.0, 0.0, -3.0, -6.0, -10.0})
    {
        SCondition c{"tone-to-background " + std::to_string(static_cast<int>(ratio)) + " dB" +
                     (g_bLocal ? " under each code" : "") +
                     (g_bSpread ? ", each code over its own stretch" : "")};
        c.dBackgroundDb = ratio;
        if (dOnlyRatio < 1000 && ratio != dOnlyRatio)
        {
            ++nSeed; // the same codes for each ratio as in the whole run
            continue;
        }
        Run(c, nCodes, nSeed++);
    }
}

// A broadcast's way through lossy codecs (ffmpeg) and a telephone line's band (sox), each at
// the tones' -6 dB peak, also with the background under the codes when one is given.
void CodecRows(int nCodes, std::uint64_t& nSeed)
{
    struct SChannel
    {
        const char* pszName;
        std::string strCommand;
    } const channels[] = {
        {"MP3 64 kbit/s", CodecRoundTrip("-ar 44100 -c:a libmp3lame -b:a 64k", "c.mp3")},
        {"Opus 32 kbit/s", CodecRoundTrip("-ar 48000 -c:a libopus -b:a 32k", "c.opus")},
        {"AAC 64 kbit/s", CodecRoundTrip("-ar 44100 -c:a aac -b:a 64k", "c.m4a")},
        {"telephone band 300-3400 Hz",
         "sox -t f32 -r 11025 -c 1 $IN -t f32 $OUT gain -3 sinc 300-3400"},
        // A microphone by the loudspeaker: the room's reverberation over the direct sound, and
        // one strong late reflection alone.
        {"room reverberation", Sox("gain -6 " + kRoom)},
        {"one echo 120 ms later at -6 dB",
         "sox -t f32 -r 11025 -c 1 $IN -t f32 $OUT gain -6 echo 1 1 120 0.5"},
        // A small loudspeaker's or an equaliser's response across the tones: a resonance and a
        // dip, and a tilt.
        {"a loudspeaker's response, +8 dB at 900 Hz, -8 dB at 1600 Hz",
         Sox("gain -10 " + kLoudspeaker)},
        {"a tilt, -12 dB at 800 Hz, +6 dB at 1500 Hz",
         "sox -t f32 -r 11025 -c 1 $IN -t f32 $OUT gain -8 equalizer 800 3q -12 equalizer "
         "1500 3q +6"},
    };
    for (const SChannel& channel : channels)
    {
        SCondition c{channel.pszName};
        c.strChannel = channel.strCommand;
        Run(c, nCodes, nSeed++);
        if (!g_background.empty())
        {
            c.strName += ", tone-to-background 0 dB";
            c.dBackgroundDb = 0;
            Run(c, nCodes, nSeed++);
        }
    }
}

// A recording of a small loudspeaker in a room (its response and the room's reverberation, as
// in the codec rows), at several speeds and with white noise.
void RecordingRows(int nCodes)
{
    std::uint64_t nSeed = 8001;
    for (double pct : {0.0, 1.0, -2.0, 3.0})
        for (double snr : {1000.0, 6.0, 0.0})
        {
            char sz[96];
            std::snprintf(sz, sizeof sz, "loudspeaker in a room, speed %+.0f %%", pct);
            SCondition c{sz};
            if (snr < 1000)
                c.strName += ", white noise SNR " + std::to_string(static_cast<int>(snr)) + " dB";
            c.dSpeed = 1 + pct / 100;
            c.dNoiseSnrDb = snr;
            c.strChannel = Sox("gain -10 " + kLoudspeaker + " " + kRoom);
            Run(c, nCodes, nSeed++);
        }
}

// Other generators' timings: symbol lengths, gaps between the symbols, no bridges, longer start
// pairs; each clean, under white noise at 0 dB SNR and, when one is given, with the background
// at 0 dB.
void TimingRows(int nCodes)
{
    struct STiming
    {
        const char* pszName;
        double dSymbol, dGap, dBridge, dStart, dEnd;
    } const timings[] = {
        {"symbols 45 ms, no bridges", 0.045, 0, 0, 0.1, 0.05},
        {"symbols 60 ms", 0.06, 0, 0.012, 0.16, 0.08},
        {"symbols 80 ms", 0.08, 0, 0.012, 0.16, 0.08},
        {"symbols 100 ms + 30 ms gaps, no bridges, start pair 200 ms", 0.1, 0.03, 0, 0.2, 0.1},
        {"symbols 150 ms, no bridges, start pair 300 ms", 0.15, 0, 0, 0.3, 0.15},
        {"symbols 70 ms, start pair 250 ms", 0.07, 0, 0.012, 0.25, 0.08},
    };
    std::uint64_t nSeed = 2000;
    for (const STiming& t : timings)
    {
        SCondition c{t.pszName};
        c.timing.dSymbol = t.dSymbol;
        c.timing.dGap = t.dGap;
        c.timing.dBridge = t.dBridge;
        c.timing.dStart = t.dStart;
        c.timing.dEnd = t.dEnd;
        Run(c, nCodes, nSeed++);
        SCondition noisy = c;
        noisy.strName += ", white noise SNR 0 dB";
        noisy.dNoiseSnrDb = 0;
        Run(noisy, nCodes, nSeed++);
        if (!g_background.empty())
        {
            c.strName += ", tone-to-background 0 dB";
            c.dBackgroundDb = 0;
            Run(c, nCodes, nSeed++);
        }
    }
}

// Speed change with the background under the codes at 0 dB.
void SpeedBackgroundRows(int nCodes)
{
    std::uint64_t nSeed = 1000;
    for (double pct : {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0})
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "speed %+.1f %%, tone-to-background 0 dB", pct);
        SCondition c{sz};
        c.dSpeed = 1 + pct / 100;
        c.dBackgroundDb = 0;
        Run(c, nCodes, nSeed++);
    }
}

} // namespace

int main(int argc, char** argv)
{
    SArguments args;
    if (!ReadArguments(argc, argv, args))
        return 2;
    std::printf("# condition\tsent\tstandard right\tstandard wrong\trobust right\trobust wrong\n");
    const std::string& strOnly = args.strOnly;
    auto want = [&](const char* psz) { return strOnly.empty() || strOnly == psz; };
    const bool bBackground = !g_background.empty();
    std::uint64_t nSeed = 1;
    if (want("noise"))
        NoiseRows(args.nCodes, nSeed);
    if (want("clip"))
        ClipRows(args.nCodes, nSeed);
    if (want("speed"))
        SpeedRows(args.nCodes, nSeed);
    if (want("level"))
        LevelRows(args.nCodes, nSeed);
    if (want("background") && bBackground)
        BackgroundRows(args.nCodes, args.dOnlyRatio, nSeed);
    if (want("codec"))
        CodecRows(args.nCodes, nSeed);
    if (want("false") && args.dFalseHours > 0)
        for (double gain : {-50.0, -40.0, -30.0, -20.0, -10.0, -3.0})
            FalseCodes(args.dFalseHours, gain);
    if (strOnly == "recording")
        RecordingRows(args.nCodes);
    if (strOnly == "timing")
        TimingRows(args.nCodes);
    if (strOnly == "speed-background" && bBackground)
        SpeedBackgroundRows(args.nCodes);
    return 0;
}
