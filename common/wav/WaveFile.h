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

// Parses a RIFF/WAVE image: PCM (format 1, or extensible with the PCM sub-format) of 8, 16, 24 or
// 32 bits, or IEEE float (format 3, or extensible with the float sub-format) of 32 or 64 bits, one
// to kMaxWaveChannels channels. Samples wider than 16 bits and float samples are narrowed to
// 16-bit PCM (SWaveAudio holds 8 or 16 bits): an 8-bit target loses nothing by it. Every chunk
// length is checked against what was read; a data chunk that runs past the end of the file is cut
// to what is there, and a trailing partial frame is dropped. On failure returns false and a
// human-readable reason. ReadWaveFile refuses files larger than kMaxWaveFileSize.
bool ParseWave(const std::uint8_t* pData, std::size_t nSize, SWaveAudio& out,
               std::string& strError);
bool ReadWaveFile(const std::string& strPath, SWaveAudio& out, std::string& strError);

// Writes a canonical 44-byte-header PCM WAV file, replacing the file atomically.
bool WriteWaveFile(const std::string& strPath, const SWaveAudio& audio, std::string& strError);

// The engine's recording format: 8-bit unsigned mono at 11025 Hz, made by
// CEngineFormatConverter in one piece.
bool ConvertToEngineFormat(const SWaveAudio& in, std::vector<std::uint8_t>& out,
                           std::string& strError);

// Reads a WAV file's sound piece by piece, so that a file of any length needs little memory.
// The header is checked as ParseWave checks it (the sound is what ParseWave would hold).
class CWaveFileReader
{
public:
    CWaveFileReader() = default;
    ~CWaveFileReader();
    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;

    // Reasons name the file.
    bool Open(const std::string& strPath, std::string& strError);
    // Rate, channels and sample size as read (8 or 16 bits, see ParseWave); data stays empty.
    const SWaveAudio& Format() const { return m_format; }
    std::size_t FrameSize() const; // of a frame as read
    // The next whole frames, at most nMaxFrames, in data; empty at the end of the sound.
    bool Read(std::size_t nMaxFrames, std::vector<std::uint8_t>& data, std::string& strError);

private:
    int m_nFd = -1;
    SWaveAudio m_format;
    int m_nStoredBits = 8; // the file's sample size
    bool m_bFloat = false; // the file's samples are float
    std::string m_strPath;
    std::size_t m_nPos = 0, m_nEnd = 0;
};

} // namespace zephra
