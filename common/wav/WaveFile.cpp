#include "WaveFile.h"

#include "FileIo.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zephra
{

namespace
{

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM without its leading format tag: 00000001-0000-0010-8000-00aa00389b71.
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool CheckLayout(long long nRate, int nChannels, int nBits, std::string& strError)
{
    if (nBits != 8 && nBits != 16)
    {
        strError = "unsupported sample size: " + std::to_string(nBits) +
                   " bits (only 8 and 16 bit PCM are supported)";
        return false;
    }
    if (nChannels < 1 || nChannels > kMaxWaveChannels)
    {
        strError = "unsupported channel count: " + std::to_string(nChannels);
        return false;
    }
    if (nRate < kMinWaveRate || nRate > kMaxWaveRate)
    {
        strError = "unsupported sample rate: " + std::to_string(nRate) + " Hz";
        return false;
    }
    return true;
}

} // namespace

std::size_t SWaveAudio::FrameCount() const
{
    const std::size_t nFrame = static_cast<std::size_t>(nChannels) * (nBitsPerSample / 8);
    return nFrame == 0 ? 0 : data.size() / nFrame;
}

namespace
{

// Parses the header; the sound is the nDataSize bytes at nDataOffset, left where they are.
// The format chunk's layout: PCM, or extensible with a PCM sub-format, within the limits.
struct SFormat
{
    int nChannels = 0;
    int nBits = 0;
    int nBlockAlign = 0;
    long long nRate = 0;
};

bool ParseFormatChunk(const std::uint8_t* f, std::uint32_t nLength, std::size_t nAvailable,
                      SFormat& format, std::string& strError)
{
    if (nLength < 16 || nLength > nAvailable)
    {
        strError = "damaged WAV file: the format chunk is truncated";
        return false;
    }
    const std::uint16_t wTag = Le16(f);
    format.nChannels = Le16(f + 2);
    format.nRate = Le32(f + 4);
    format.nBlockAlign = Le16(f + 12);
    format.nBits = Le16(f + 14);
    if (wTag == kFormatExtensible)
    {
        if (nLength < 40 || Le16(f + 16) < 22)
        {
            strError = "damaged WAV file: the extensible format chunk is truncated";
            return false;
        }
        if (Le16(f + 24) != kFormatPcm || std::memcmp(f + 26, kPcmGuidTail, 14) != 0)
        {
            strError = "unsupported WAV format: extensible format with a sub-format "
                       "other than PCM";
            return false;
        }
        const int nValidBits = Le16(f + 18);
        if (nValidBits != 0 && nValidBits != format.nBits)
        {
            strError = "unsupported WAV format: " + std::to_string(nValidBits) + " valid bits in " +
                       std::to_string(format.nBits) + "-bit samples";
            return false;
        }
    }
    else if (wTag != kFormatPcm)
    {
        char szTag[8];
        std::snprintf(szTag, sizeof szTag, "0x%04X", wTag);
        strError = std::string("unsupported WAV format tag ") + szTag + " (only PCM is supported)";
        return false;
    }
    if (!CheckLayout(format.nRate, format.nChannels, format.nBits, strError))
        return false;
    if (format.nBlockAlign != format.nChannels * format.nBits / 8)
    {
        strError = "damaged WAV file: block alignment " + std::to_string(format.nBlockAlign) +
                   " does not match " + std::to_string(format.nChannels) + " channels of " +
                   std::to_string(format.nBits) + " bits";
        return false;
    }
    return true;
}

bool ParseLayout(const std::uint8_t* pData, std::size_t nSize, SWaveAudio& out,
                 std::size_t& nDataOffset, std::size_t& nDataSize, std::string& strError)
{
    if (nSize < 12)
    {
        strError = "not a WAV file: the file is shorter than a RIFF header";
        return false;
    }
    if (std::memcmp(pData, "RIFF", 4) != 0 || std::memcmp(pData + 8, "WAVE", 4) != 0)
    {
        strError = "not a WAV file: no RIFF/WAVE header";
        return false;
    }

    // Chunks are walked within what was read; the RIFF length is not trusted.
    bool bHaveFormat = false;
    bool bHaveData = false;
    SFormat format;
    nDataOffset = 0;
    nDataSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= nSize && !(bHaveFormat && bHaveData))
    {
        const std::uint8_t* pChunk = pData + pos;
        const std::uint32_t nLength = Le32(pChunk + 4);
        const std::size_t nBody = pos + 8;
        const std::size_t nAvailable = nSize - nBody;
        if (std::memcmp(pChunk, "fmt ", 4) == 0 && !bHaveFormat)
        {
            if (!ParseFormatChunk(pData + nBody, nLength, nAvailable, format, strError))
                return false;
            bHaveFormat = true;
        }
        else if (std::memcmp(pChunk, "data", 4) == 0 && !bHaveData)
        {
            // A data chunk that runs past the end (or a streaming length) keeps what is there.
            nDataOffset = nBody;
            nDataSize = std::min<std::size_t>(nLength, nAvailable);
            bHaveData = true;
        }
        // Chunks are padded to an even length.
        const std::size_t nStep = static_cast<std::size_t>(nLength) + (nLength & 1u);
        if (nStep > nAvailable)
            break;
        pos = nBody + nStep;
    }

    if (!bHaveFormat)
    {
        strError = "damaged WAV file: no format chunk";
        return false;
    }
    if (!bHaveData)
    {
        strError = "damaged WAV file: no data chunk";
        return false;
    }
    out.nSampleRate = static_cast<int>(format.nRate); // within the checked range
    out.nChannels = format.nChannels;
    out.nBitsPerSample = format.nBits;
    // Only whole frames.
    nDataSize -= nDataSize % static_cast<std::size_t>(format.nBlockAlign);
    return true;
}

} // namespace

bool ParseWave(const std::uint8_t* pData, std::size_t nSize, SWaveAudio& out, std::string& strError)
{
    std::size_t nOffset = 0, nLength = 0;
    if (!ParseLayout(pData, nSize, out, nOffset, nLength, strError))
        return false;
    out.data.assign(pData + nOffset, pData + nOffset + nLength);
    return true;
}

bool ReadWaveFile(const std::string& strPath, SWaveAudio& out, std::string& strError)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes, kMaxWaveFileSize, strError))
        return false;
    // The file's bytes become the sound, so that a long file is held in memory once.
    std::size_t nOffset = 0, nLength = 0;
    if (!ParseLayout(bytes.data(), bytes.size(), out, nOffset, nLength, strError))
    {
        strError = strPath + ": " + strError;
        return false;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nOffset));
    bytes.resize(nLength);
    out.data = std::move(bytes);
    return true;
}

bool WriteWaveFile(const std::string& strPath, const SWaveAudio& audio, std::string& strError)
{
    if (!CheckLayout(audio.nSampleRate, audio.nChannels, audio.nBitsPerSample, strError))
        return false;
    const std::size_t nBlockAlign =
        static_cast<std::size_t>(audio.nChannels) * (audio.nBitsPerSample / 8);
    if (audio.data.size() % nBlockAlign != 0)
    {
        strError = "sound data is not a whole number of frames";
        return false;
    }
    if (audio.data.size() > 0xFFFFFFFFu - 36 - 1)
    {
        strError = "sound data too long for a WAV file";
        return false;
    }

    std::uint8_t header[44];
    const auto nData = static_cast<std::uint32_t>(audio.data.size());
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, 36 + nData + (nData & 1u));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, kFormatPcm);
    Put16(header + 22, static_cast<std::uint32_t>(audio.nChannels));
    Put32(header + 24, static_cast<std::uint32_t>(audio.nSampleRate));
    Put32(header + 28, static_cast<std::uint32_t>(audio.nSampleRate * nBlockAlign));
    Put16(header + 32, static_cast<std::uint32_t>(nBlockAlign));
    Put16(header + 34, static_cast<std::uint32_t>(audio.nBitsPerSample));
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, nData);

    const std::uint8_t pad[1] = {0};
    return WriteFileAtomically(strPath,
                               {std::span<const std::uint8_t>(header),
                                std::span<const std::uint8_t>(audio.data),
                                std::span<const std::uint8_t>(pad, nData & 1u)},
                               PublicFileMode(), strError);
}

bool ConvertToEngineFormat(const SWaveAudio& in, std::vector<std::uint8_t>& out,
                           std::string& strError)
{
    out.clear();
    if (!CheckLayout(in.nSampleRate, in.nChannels, in.nBitsPerSample, strError))
        return false;
    const std::size_t nFrames = in.FrameCount();
    const int nChannels = in.nChannels;
    const bool b16 = in.nBitsPerSample == 16;

    // Already in the engine's format: the bytes pass unchanged.
    if (!b16 && nChannels == 1 && in.nSampleRate == kEngineRate)
    {
        out.assign(in.data.begin(), in.data.begin() + static_cast<std::ptrdiff_t>(nFrames));
        return true;
    }

    auto monoSample = [&](std::size_t frame)
    {
        double sum = 0;
        if (b16)
        {
            const std::uint8_t* p = in.data.data() + frame * 2 * nChannels;
            for (int c = 0; c < nChannels; ++c)
                sum += static_cast<std::int16_t>(Le16(p + 2 * c)) / 32768.0;
        }
        else
        {
            const std::uint8_t* p = in.data.data() + frame * nChannels;
            for (int c = 0; c < nChannels; ++c)
                sum += (p[c] - 128) / 128.0;
        }
        return static_cast<float>(sum / nChannels);
    };
    auto toByte = [](float v)
    {
        const long s = std::lround(v * 128.0 + 128.0);
        return static_cast<std::uint8_t>(std::clamp<long>(s, 0, 255));
    };

    if (in.nSampleRate == kEngineRate)
    {
        out.resize(nFrames);
        for (std::size_t i = 0; i < nFrames; ++i)
            out[i] = toByte(monoSample(i));
        return true;
    }

    // Resampled in blocks, so that an hour of 48 kHz stereo needs no second full-size copy.
    int nSrcError = 0;
    SRC_STATE* pState = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &nSrcError);
    if (!pState)
    {
        strError = std::string("cannot start the resampler: ") + src_strerror(nSrcError);
        return false;
    }
    const double dRatio = static_cast<double>(kEngineRate) / in.nSampleRate;
    out.reserve(static_cast<std::size_t>(nFrames * dRatio) + 16);
    constexpr std::size_t kBlock = 8192;
    std::vector<float> input(kBlock);
    std::vector<float> output(static_cast<std::size_t>(kBlock * dRatio) + 64);
    std::size_t next = 0;
    std::size_t nInBlock = 0, nUsed = 0;
    bool bOk = true;
    for (;;)
    {
        if (nUsed == nInBlock && next < nFrames)
        {
            nInBlock = std::min(kBlock, nFrames - next);
            for (std::size_t i = 0; i < nInBlock; ++i)
                input[i] = monoSample(next + i);
            next += nInBlock;
            nUsed = 0;
        }
        SRC_DATA d{};
        d.data_in = input.data() + nUsed;
        d.input_frames = static_cast<long>(nInBlock - nUsed);
        d.data_out = output.data();
        d.output_frames = static_cast<long>(output.size());
        d.end_of_input = next == nFrames ? 1 : 0;
        d.src_ratio = dRatio;
        nSrcError = src_process(pState, &d);
        if (nSrcError != 0)
        {
            strError = std::string("resampling failed: ") + src_strerror(nSrcError);
            bOk = false;
            break;
        }
        nUsed += static_cast<std::size_t>(d.input_frames_used);
        for (long i = 0; i < d.output_frames_gen; ++i)
            out.push_back(toByte(output[static_cast<std::size_t>(i)]));
        if (d.end_of_input && nUsed == nInBlock && d.output_frames_gen == 0)
            break;
    }
    src_delete(pState);
    if (!bOk)
        out.clear();
    return bOk;
}

} // namespace zephra
