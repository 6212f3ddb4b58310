#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zephra
{

// The engine's recording format: 8-bit unsigned mono at this rate.
constexpr int kEngineRate = 11025;

// What the parser and writer accept.
constexpr int kMaxWaveChannels = 8;
constexpr int kMinWaveRate = 1000;
constexpr int kMaxWaveRate = 768000;
constexpr std::size_t kMaxWaveFileSize = std::size_t(2) << 30;

// PCM sound as a WAV file holds it: interleaved frames, 8-bit unsigned or 16-bit signed
// little-endian samples.
struct SWaveAudio
{
    int nSampleRate = 11025;
    int nChannels = 1;
    int nBitsPerSample = 8;
    std::vector<std::uint8_t> data;

    std::size_t FrameCount() const;
};

// Parses a RIFF/WAVE image: PCM (format 1, or extensible with the PCM sub-format), 8 or 16 bits,
// one to kMaxWaveChannels channels. Every chunk length is checked against what was read; a data
// chunk that runs past the end of the file is cut to what is there, and a trailing partial frame
// is dropped. On failure returns false and a human-readable reason. ReadWaveFile refuses files
// larger than kMaxWaveFileSize.
bool ParseWave(const std::uint8_t* pData, std::size_t nSize, SWaveAudio& out,
               std::string& strError);
bool ReadWaveFile(const std::string& strPath, SWaveAudio& out, std::string& strError);

// Writes a canonical 44-byte-header PCM WAV file, replacing the file atomically.
bool WriteWaveFile(const std::string& strPath, const SWaveAudio& audio, std::string& strError);

// The engine's recording format: 8-bit unsigned mono at 11025 Hz. Channels are averaged,
// the rate converted with libsamplerate, 16-bit samples reduced to 8 bits.
bool ConvertToEngineFormat(const SWaveAudio& in, std::vector<std::uint8_t>& out,
                           std::string& strError);

} // namespace zephra
