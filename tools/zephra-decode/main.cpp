// zephra-decode: prints the codes in a WAV file, one line each: the time at which the code
// completed, a tab, the code text.
#include "CEngineFormatConverter.h"
#include "COfflineDecoder.h"
#include "ToolOptions.h"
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
    "Decodes the broadcast codes in a WAV file (PCM of 8 to 32 bits or float, 1 to 8 channels,\n"
    "any common sample rate) and prints one line per code: seconds<TAB>code.\n"
    "\n"
    "options:\n"
    "  -t, --threshold N   detection threshold setting, 0..32767 (default 15)\n"
    "      --robust        use the robust receiver instead of the standard decoder\n"
    "      --trace         also print one line per 256-sample buffer:\n"
    "                      B<TAB>index<TAB>result<TAB>incode<TAB>dcoffset<TAB>symbols<TAB>m15 .. "
    "m46\n"
    "  -h, --help          show this text\n";

// The leading colons below are needed: the plain name would find this one-argument function and
// stop there.
int UsageError(const std::string& strMessage)
{
    return ::UsageError("zephra-decode", strMessage, kUsage);
}

// Write errors are not reported here; the stream remembers them and main asks for them once at the
// end.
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
    bool bRobust = false;
    std::string strPath;
    bool bHavePath = false;
    // All arguments are read before the file is opened, so a usage error ends the run with nothing
    // decoded. Options may stand before or after the path.
    CToolOptions args(argc, argv);
    while (args.Next())
    {
        if (!args.IsOption())
        {
            if (bHavePath)
                return UsageError("only one file can be decoded at a time");
            strPath = args.Arg();
            bHavePath = true;
            continue;
        }
        if (args.IsFlag("-h", "--help"))
        {
            return PrintUsage(kUsage);
        }
        if (args.Is("-t", "--threshold"))
        {
            std::string strValue;
            long long nValue = 0;
            if (!args.TakeValue(strValue))
                return UsageError("option " + args.Arg() + " needs a value");
            // The range check comes before the cast to int and also keeps the multiplication in
            // the COfflineDecoder constructor within an int: 32767 * 65536 is 2147418112.
            if (!ParseWholeNumber(strValue, 0, zephra::COfflineDecoder::kMaxThreshold, nValue))
                return UsageError("invalid threshold \"" + strValue +
                                  "\": expected a whole number from 0 to 32767");
            nThreshold = static_cast<int>(nValue);
            continue;
        }
        if (args.IsFlag("--trace"))
        {
            bTrace = true;
            continue;
        }
        if (args.IsFlag("--robust"))
        {
            bRobust = true;
            continue;
        }
        return UsageError("unknown option " + args.Arg());
    }
    if (!bHavePath)
        return UsageError("no input file");

    // The file is read, converted and decoded in pieces: memory stays small for any length.
    zephra::CWaveFileReader reader;
    zephra::CEngineFormatConverter converter;
    std::string strError;
    // The converter is started with the format the reader found, so Open has to succeed first. The
    // || stops at the first failure, and strError then holds the message of that step.
    if (!reader.Open(strPath, strError) ||
        !converter.Start(reader.Format().nSampleRate, reader.Format().nChannels,
                         reader.Format().nBitsPerSample, strError))
    {
        std::fprintf(stderr, "zephra-decode: %s\n", strError.c_str());
        return 1;
    }

    zephra::COfflineDecoder decoder(nThreshold, bRobust);
    // Runs right after each buffer, while the decoder still shows the state that buffer left. With
    // --trace, the line of a buffer comes before the code it completed.
    const auto onBuffer = [&](std::size_t nIndex, int nResult)
    {
        if (bTrace)
            PutLine(decoder.TraceLine(nIndex, nResult));
        if (nResult == CToneDecoder::kCodeComplete)
        {
            // Index 42 ends at 43 * 256 / 11025 s and is printed as 0.998.
            char szTime[32];
            std::snprintf(szTime, sizeof szTime, "%.3f\t",
                          zephra::COfflineDecoder::BufferEndSeconds(nIndex));
            PutLine(szTime + decoder.Decoder().GetLastCode());
        }
    };
    // 65536 frames are about 1.5 s of sound at 44100 Hz.
    constexpr std::size_t kFramesPerPiece = 1 << 16;
    std::vector<std::uint8_t> piece, sound;
    for (;;)
    {
        // False means a read error; success with an empty piece marks the end of the file.
        if (!reader.Read(kFramesPerPiece, piece, strError))
        {
            std::fprintf(stderr, "zephra-decode: %s\n", strError.c_str());
            return 1;
        }
        // Emptied each round so that bytes already decoded do not reach the decoder again.
        sound.clear();
        if (piece.empty())
            converter.Finish(sound);
        else
            converter.Push(piece.data(), piece.size() / reader.FrameSize(), sound);
        decoder.Push(sound.data(), sound.size(), onBuffer);
        // Tested only after the push above, because the converter's Finish may still have put out
        // sound that has to be decoded.
        if (piece.empty())
            break;
    }
    // Comes after the converter's last bytes. Without it, up to 255 trailing bytes would stay
    // undecoded, and a code that completes in them would be lost.
    decoder.Finish(onBuffer);
    // Output is buffered, so a failed write may show only at the flush; ferror also catches one
    // that happened earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fprintf(stderr, "zephra-decode: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
