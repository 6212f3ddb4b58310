// zephra-decode: prints the codes in a WAV file, one line each: the time at which the code
// completed, a tab, the code text.
#include "COfflineDecoder.h"
#include "WaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const char kUsage[] =
    "usage: zephra-decode [options] FILE.wav\n"
    "Decodes the broadcast codes in a WAV file (PCM, 8 or 16 bit, mono or stereo, any common\n"
    "sample rate) and prints one line per code: seconds<TAB>code.\n"
    "\n"
    "options:\n"
    "  -t, --threshold N   detection threshold setting, 0..32767 (default 15)\n"
    "      --trace         also print one line per 256-sample buffer:\n"
    "                      B<TAB>index<TAB>result<TAB>incode<TAB>dcoffset<TAB>symbols<TAB>m15 .. "
    "m46\n"
    "  -h, --help          show this text\n";

int UsageError(const std::string& strMessage)
{
    std::fprintf(stderr, "zephra-decode: %s\n%s", strMessage.c_str(), kUsage);
    return 2;
}

bool ParseInt(const char* psz, long nMin, long nMax, int& nOut)
{
    errno = 0;
    char* pEnd = nullptr;
    const long n = std::strtol(psz, &pEnd, 10);
    if (errno != 0 || pEnd == psz || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nOut = static_cast<int>(n);
    return true;
}

void PutLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int nThreshold = zephra::COfflineDecoder::kDefaultThreshold;
    bool bTrace = false;
    std::string strPath;
    bool bHavePath = false;
    bool bOptionsDone = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (!bOptionsDone && (arg == "-h" || arg == "--help"))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!bOptionsDone &&
            (arg == "-t" || arg == "--threshold" || arg.rfind("--threshold=", 0) == 0))
        {
            const char* pszValue = nullptr;
            if (arg.size() > 11 && arg[11] == '=')
                pszValue = argv[i] + 12;
            else if (i + 1 < argc)
                pszValue = argv[++i];
            else
                return UsageError("option " + arg + " needs a value");
            if (!ParseInt(pszValue, 0, zephra::COfflineDecoder::kMaxThreshold, nThreshold))
                return UsageError(std::string("invalid threshold \"") + pszValue +
                                  "\": expected a whole number from 0 to 32767");
            continue;
        }
        if (!bOptionsDone && arg == "--trace")
        {
            bTrace = true;
            continue;
        }
        if (!bOptionsDone && arg == "--")
        {
            bOptionsDone = true;
            continue;
        }
        if (!bOptionsDone && arg.size() > 1 && arg[0] == '-')
            return UsageError("unknown option " + arg);
        if (bHavePath)
            return UsageError("only one file can be decoded at a time");
        strPath = arg;
        bHavePath = true;
    }
    if (!bHavePath)
        return UsageError("no input file");

    zephra::SWaveAudio audio;
    std::string strError;
    std::vector<std::uint8_t> sound;
    if (!zephra::ReadWaveFile(strPath, audio, strError) ||
        !zephra::ConvertToEngineFormat(audio, sound, strError))
    {
        std::fprintf(stderr, "zephra-decode: %s\n", strError.c_str());
        return 1;
    }
    audio.data = {};

    zephra::COfflineDecoder decoder(nThreshold);
    decoder.Decode(sound,
                   [&](std::size_t nIndex, int nResult)
                   {
                       if (bTrace)
                           PutLine(decoder.TraceLine(nIndex, nResult));
                       if (nResult == CToneDecoder::kCodeComplete)
                       {
                           char szTime[32];
                           std::snprintf(szTime, sizeof szTime, "%.3f\t",
                                         zephra::COfflineDecoder::BufferEndSeconds(nIndex));
                           PutLine(szTime + decoder.Decoder().GetLastCode());
                       }
                   });
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fprintf(stderr, "zephra-decode: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
