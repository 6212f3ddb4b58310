// zephra-encode: writes broadcast codes as tone symbols into a WAV file.
#include "CSignalEncoder.h"
#include "CToneDecoder.h"
#include "CheckCode.h"
#include "ToolOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The ranges and defaults in this text are plain words: the limits live in the table of
// ReadNumericOption, the defaults in SRequest and SSignalTiming, and a change to either must be
// repeated here.
const char kUsage[] =
    "usage: zephra-encode [options] -o OUT.wav CODE [CODE ...]\n"
    "       zephra-encode [options] -o OUT.wav --key KEY [KEY ...]\n"
    "Writes each CODE (digits 0-9) as a broadcast signal: the start pair, the code's symbols\n"
    "(a repeated digit is sent with the repeat marker A between), the end pair. Several codes\n"
    "follow each other with a pause. The client accepts a code that begins with 9 or 8 and\n"
    "ends with its check digit, and looks up the key between them in its datafile: the\n"
    "datafile's key 4001 is broadcast as 940014.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE   the WAV file to write (required)\n"
    "      --key           each argument is a datafile key (digits), sent as its broadcast\n"
    "                      code: 9, the key, the check digit\n"
    "      --raw           each CODE is a raw symbol sequence of 0-9 and A, sent as it is\n"
    "      --rate HZ       sample rate, 8000..192000 (default 11025)\n"
    "      --bits N        8 or 16 bits per sample (default 8)\n"
    "      --channels N    1 or 2, the same sound in both (default 1)\n"
    "      --symbol MS     duration of each symbol (default 70)\n"
    "      --start MS      duration of the start pair (default 160)\n"
    "      --end MS        duration of the end pair (default 80)\n"
    "      --pause MS      silence between codes (default 1000)\n"
    "      --lead MS       silence before the first code (default 500)\n"
    "      --trail MS      silence after the last code (default 500)\n"
    "      --level DB      peak level of a symbol in dB full scale, -90..-1 (default -6)\n"
    "      --noise DB      add white noise of this RMS level in dB full scale, -90..0,\n"
    "                      over the whole file, silences included (default: none)\n"
    "      --seed N        seed of the noise (default 1)\n"
    "  -h, --help          show this text\n";

// The result travels up as the exit code. The callers take -1 to mean "go on", so a usage error
// must never yield a negative number.
int UsageError(const std::string& strMessage)
{
    // The leading :: is needed: inside this namespace the one-argument function hides the global
    // one with three arguments.
    return ::UsageError("zephra-encode", strMessage, kUsage);
}

constexpr double kMaxLevelDb = -1;

// One row of the option table. pValue is both the place the parsed number goes and the mark by
// which ReadNumericOption recognises --level and --noise.
struct SNumericOption
{
    const char* pszName;
    double dMin, dMax;
    // Values are parsed as double in either case; this asks for a check that no fraction is left.
    bool bInteger;
    double* pValue;
};

// What the command line asks for; the durations in milliseconds as given.
struct SRequest
{
    // Must stay the first member: the initialisers below read its defaults, and members are
    // initialised in order of declaration.
    zephra::SSignalTiming timing;
    double dStart = timing.dStart * 1000, dSymbol = timing.dSymbol * 1000,
           dEnd = timing.dEnd * 1000, dPause = timing.dPause * 1000, dLead = timing.dLead * 1000,
           dTrail = timing.dTrail * 1000;
    // 0 dB is a valid noise level, so bNoise and not the value of dNoise tells whether noise was
    // asked for.
    double dRate = 11025, dBits = 8, dChannels = 1, dLevel = -6, dNoise = 0, dSeed = 1;
    bool bNoise = false, bRaw = false, bKey = false;
    std::string strOutput;
    std::vector<std::string> codes;
};

// The value of the numeric option the reader stands on, into its field of r: -1 to go on, else
// the exit code of the usage error.
int ReadNumericOption(CToolOptions& args, SRequest& r)
{
    // Built anew for each call because the rows point into this r. The range for --bits also lets
    // 9 to 15 through; ReadArguments narrows it to 8 or 16 afterwards.
    const SNumericOption options[] = {
        {"--rate", 8000, 192000, true, &r.dRate},  {"--bits", 8, 16, true, &r.dBits},
        {"--channels", 1, 2, true, &r.dChannels},  {"--symbol", 1, 10000, false, &r.dSymbol},
        {"--start", 1, 10000, false, &r.dStart},   {"--end", 1, 10000, false, &r.dEnd},
        {"--pause", 0, 3600000, false, &r.dPause}, {"--lead", 0, 3600000, false, &r.dLead},
        {"--trail", 0, 3600000, false, &r.dTrail}, {"--level", -90, kMaxLevelDb, false, &r.dLevel},
        {"--noise", -90, 0, false, &r.dNoise},     {"--seed", 0, 4294967295.0, true, &r.dSeed},
    };
    const std::string& arg = args.Name();
    const SNumericOption* pOption = nullptr;
    for (const SNumericOption& o : options)
    {
        if (arg == o.pszName)
            pOption = &o;
    }
    // ReadArguments tries its own options first, so a name that is missing from the table is known
    // nowhere.
    if (!pOption)
        return UsageError("unknown option " + arg);
    std::string strValue;
    if (!args.TakeValue(strValue))
        return UsageError("option " + arg + " needs a value");
    // The level is tested against its upper limit before the general range check, to give a loud
    // value its own message. With --level 0 the number is above -1 and stops there; -1 itself
    // passes on to the table's range, and -100 fails in the general check.
    double d = 0;
    // Within 1 dB of full scale the 8-bit sound clips and the decoder misreads the symbols.
    if (pOption->pValue == &r.dLevel && ParseNumber(strValue, kMaxLevelDb, 1e9, d) &&
        d > kMaxLevelDb)
        return UsageError("level " + strValue +
                          " dB is too loud: above -1 dB full scale the tones clip and the "
                          "codes do not decode; use --level -1 or lower");
    if (!ParseNumber(strValue, pOption->dMin, pOption->dMax, d) ||
        (pOption->bInteger && d != std::floor(d)))
    {
        char szRange[96];
        std::snprintf(szRange, sizeof szRange, "%s from %g to %g",
                      pOption->bInteger ? "a whole number" : "a number", pOption->dMin,
                      pOption->dMax);
        return UsageError("invalid value \"" + strValue + "\" for " + arg + ": expected " +
                          szRange);
    }
    *pOption->pValue = d;
    if (pOption->pValue == &r.dNoise)
        r.bNoise = true;
    return -1;
}

// Reads the arguments into r: -1 to go on, else the exit code (help shown, or a usage error).
int ReadArguments(int argc, char** argv, SRequest& r)
{
    // Codes and options may come in any order. Whatever depends on several of them is checked
    // after the loop, so a --key behind a code still applies to that code.
    CToolOptions args(argc, argv);
    while (args.Next())
    {
        if (!args.IsOption())
        {
            r.codes.push_back(args.Arg());
            continue;
        }
        // Help ends the reading at once, before the checks for an output file and a code, so -h
        // works alone.
        if (args.IsFlag("-h", "--help"))
        {
            return PrintUsage(kUsage);
        }
        if (args.IsFlag("--raw") || args.IsFlag("--key"))
        {
            (args.Name() == "--raw" ? r.bRaw : r.bKey) = true;
            continue;
        }
        if (args.Is("-o", "--output"))
        {
            // An empty name is refused here, so an empty strOutput after the loop can only mean
            // that -o was not given.
            if (!args.TakeValue(r.strOutput) || r.strOutput.empty())
                return UsageError("option " + args.Name() + " needs a file name");
            continue;
        }
        if (const int nExit = ReadNumericOption(args, r); nExit >= 0)
            return nExit;
    }

    if (r.strOutput.empty())
        return UsageError("no output file (-o OUT.wav)");
    // main relies on at least one code when it counts the pauses between them.
    if (r.codes.empty())
        return UsageError(r.bKey ? "no key given" : "no code given");
    if (r.bKey && r.bRaw)
        return UsageError("--key and --raw exclude each other");
    if (r.dBits != 8 && r.dBits != 16)
        return UsageError("invalid value for --bits: expected 8 or 16");
    return -1;
}

// The symbols of each code or key of the request; false after the reason went to standard error.
bool ToSymbols(const SRequest& r, const zephra::CSignalEncoder& encoder,
               std::vector<std::string>& symbolTexts)
{
    // Stops at the first argument that fails; symbolTexts then holds the texts of those before it.
    // On success it has one entry per argument, in the same order.
    for (const std::string& strArg : r.codes)
    {
        std::string strCode = strArg;
        if (r.bKey)
        {
            // Key 4001 becomes 940014: the 9, the key and the check digit 4. An empty result means
            // that the key was refused.
            strCode = BroadcastCode(strArg);
            if (strCode.empty())
            {
                std::fprintf(stderr,
                             "zephra-encode: key \"%s\" cannot be broadcast: a key holds "
                             "digits 0-9 only\n",
                             strArg.c_str());
                return false;
            }
        }
        std::string strSymbols, strError;
        // Equal neighbours get the marker between them, so 940014 turns into 940A014. The length
        // test below therefore counts seven symbols, not six digits.
        if (!zephra::CSignalEncoder::CodeToSymbols(strCode, r.bRaw, strSymbols, strError))
        {
            std::fprintf(stderr, "zephra-encode: %s\n", strError.c_str());
            return false;
        }
        // The decoder gives up on a code after 5000 analysis windows.
        if (encoder.CollectedWindows(strSymbols.size()) > CToneDecoder::kMaxSymbolText)
        {
            std::fprintf(stderr,
                         "zephra-encode: code \"%s\" is too long: at %g ms per symbol the "
                         "decoder abandons it before its end\n",
                         strCode.c_str(), r.dSymbol);
            return false;
        }
        // Raw text is exempt, as it may hold markers and need not be a code at all. The warning
        // takes the whole text for a key: a plain 4001 is sent unchanged, with the advice to use
        // --key 4001.
        if (!r.bRaw && !CheckCode(strCode.c_str()))
        {
            // Sent as asked (a test may want a refused code), but say why no client opens it.
            std::fprintf(stderr,
                         "zephra-encode: warning: \"%s\" is no code a client accepts (a code "
                         "begins with 9 or 8 and ends with its check digit); for the datafile "
                         "key %s send --key %s (code %s)\n",
                         strCode.c_str(), strCode.c_str(), strCode.c_str(),
                         BroadcastCode(strCode).c_str());
        }
        symbolTexts.push_back(strSymbols);
    }
    return true;
}

} // namespace

// Returns 2 when a code is refused or the broadcast is too long, 1 when the file cannot be
// written, and 0 after success; ReadArguments supplies the code for help and usage errors.
int main(int argc, char** argv)
{
    SRequest r;
    if (const int nExit = ReadArguments(argc, argv, r); nExit >= 0)
        return nExit;
    // Only the durations with an option are replaced; the gap, bridge and fade settings keep their
    // defaults.
    zephra::SSignalTiming& timing = r.timing;
    timing.dStart = r.dStart / 1000;
    timing.dSymbol = r.dSymbol / 1000;
    timing.dEnd = r.dEnd / 1000;
    timing.dPause = r.dPause / 1000;
    timing.dLead = r.dLead / 1000;
    timing.dTrail = r.dTrail / 1000;
    const int nRate = static_cast<int>(r.dRate);
    // Decibels become a linear peak as 10^(dB/20): the default -6 gives about 0.5 of full scale.
    const zephra::CSignalEncoder encoder(timing, nRate, std::pow(10.0, r.dLevel / 20));

    std::vector<std::string> symbolTexts;
    if (!ToSymbols(r, encoder, symbolTexts))
        return 2;

    // The sound is rendered in memory as floating point; the cap keeps that near a gigabyte.
    constexpr double kMaxFrames = double(1 << 28);
    // Estimates the length before anything is rendered. There is one pause fewer than codes, and a
    // bridge is counted for every symbol although only some changes need one. 940014 with the
    // defaults gives 1 s of lead and trail, 0.24 s of start and end pair and 7 x 0.082 s, together
    // 1.814 s or about 20000 frames at 11025 Hz.
    double dSeconds = timing.dLead + timing.dTrail + timing.dPause * double(r.codes.size() - 1);
    for (const std::string& s : symbolTexts)
        dSeconds +=
            timing.dStart + timing.dEnd +
            double(s.size()) * (timing.dSymbol + timing.dGap + timing.dBridge + timing.dMarkerGap);
    // 2^28 frames of 4-byte floats are 1 GiB. The limit in seconds depends on the rate: about
    // 24348 s at 11025 Hz, but only 1398 s at 192000 Hz.
    if (dSeconds * nRate > kMaxFrames)
    {
        std::fprintf(stderr,
                     "zephra-encode: the broadcast is too long: %.0f s at %d Hz, at most %.0f s\n",
                     dSeconds, nRate, kMaxFrames / nRate);
        return 2;
    }

    std::vector<float> sound;
    encoder.AppendBroadcast(symbolTexts, sound);
    // Added to the finished broadcast so that lead, pauses and trail get it too, and before
    // packing, while the samples are still floating point. A level of -20 dB is an RMS of 0.1.
    if (r.bNoise)
        zephra::CSignalEncoder::AddNoise(sound, std::pow(10.0, r.dNoise / 20),
                                         static_cast<std::uint64_t>(r.dSeed));

    const zephra::SWaveAudio audio = zephra::CSignalEncoder::ToWave(
        sound, nRate, static_cast<int>(r.dBits), static_cast<int>(r.dChannels));
    std::string strError;
    if (!zephra::WriteWaveFile(r.strOutput, audio, strError))
    {
        std::fprintf(stderr, "zephra-encode: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}
