/*
 * Turns WAV images and files into plain 8- or 16-bit PCM, writes such PCM back as WAV files, and
 * hands it to the converter for the engine's format. One header parser serves memory images and
 * open files alike: it walks the chunks through a small source object, fills in the format and
 * reports where the sound lies. The callers then take the sound from that range and narrow wide or
 * float samples to 16 bits. The piecewise reader keeps the file descriptor, the stored sample
 * format and the remaining byte range between calls, so it must be opened successfully before it
 * yields any sound.
 */
#include "WaveFile.h"

#include "CEngineFormatConverter.h"
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zephra
{

namespace
{

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
// With this tag the real format stands in the first two bytes of the sub-format GUID, so
// ParseFormatChunk reads a second tag from there.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The sub-format GUIDs of an extensible format without their leading format tag (PCM
// 00000001-0000-0010-8000-00aa00389b71, IEEE float 00000003-...).
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the
// machine matters.
std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more shifted
// by 24 would not fit a signed int. Example: 44 AC 00 00 gives 0x0000AC44 = 44100.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores the low 16 bits and drops the rest. Put32 relies on this when it passes its whole value
// for the low half, and so does NarrowTo16 for negative samples: -2 arrives as 0xFFFFFFFE and is
// stored as FE FF.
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

// The limits shared by parsing, writing and converting. The rate comes as long long because a
// header can hold any 32-bit value; it is checked here before ParseLayout narrows it to int.
// Callers also rely on a passed layout having a frame size of at least one byte when they divide
// by it.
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

// Counts whole frames; a partial one at the end is left out, so 10 bytes of 16-bit stereo are 2
// frames. A layout without channels or with fewer than 8 bits gives 0 instead of a division by
// zero.
std::size_t SWaveAudio::FrameCount() const
{
    const std::size_t nFrame = static_cast<std::size_t>(nChannels) * (nBitsPerSample / 8);
    return nFrame == 0 ? 0 : data.size() / nFrame;
}

namespace
{

// Parses the header; the sound is the nDataSize bytes at nDataOffset, left where they are.
// The format chunk's layout: PCM or IEEE float, or extensible with either sub-format, within the
// limits.
struct SFormat
{
    int nChannels = 0;
    int nBits = 0; // as stored
    int nBlockAlign = 0;
    long long nRate = 0;
    bool bFloat = false;

    // Samples wider than 16 bits, and float samples, are narrowed to 16 bits as they are read.
    bool Narrowed() const { return bFloat || nBits > 16; }
    // The sample size the caller gets to see: 8 and 16 bit integers stay as they are, while 24-bit
    // integers and 32-bit floats both become 16.
    int BitsRead() const { return Narrowed() ? 16 : nBits; }
};

// The sample sizes a file may store.
bool CheckStoredBits(bool bFloat, int nBits, std::string& strError)
{
    // These sizes are whole bytes, and NarrowTo16 has a loop for each one that needs narrowing; a
    // size added here needs a loop there too.
    if (bFloat ? nBits == 32 || nBits == 64
               : nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32)
        return true;
    strError = "unsupported sample size: " + std::to_string(nBits) + " bits" +
               (bFloat ? " (float samples must have 32 or 64 bits)"
                       : " (PCM samples must have 8, 16, 24 or 32 bits)");
    return false;
}

// The nBytes of samples of the stored format at pIn as 16-bit signed little-endian samples at
// pOut, which may be pIn itself (the narrowed samples are never longer); returns their bytes.
// Integers keep their 16 most significant bits, rounded to the nearest step (halves up) within
// the 16-bit range; floats are taken with full scale at 1, rounded to the nearest step and
// clipped, and a value that is no number becomes silence.
std::size_t NarrowTo16(const std::uint8_t* pIn, std::size_t nBytes, const SFormat& format,
                       std::uint8_t* pOut)
{
    // The format must have passed CheckStoredBits, so the divisor is not zero. Bytes beyond the
    // last whole sample are ignored.
    const std::size_t nSamples = nBytes / static_cast<std::size_t>(format.nBits / 8);
    // One loop per stored format, so that each runs without a branch on it.
    const auto fromFloat = [](double d)
    {
        // This test must come before the clamp: a NaN passes through std::clamp unchanged, and
        // converting it to an integer is undefined. Infinities need no such test, as the clamp
        // brings them to the ends of the range.
        if (std::isnan(d))
            return 0L;
        // Full scale is not symmetric: 1.0 gives 32768 and is cut to 32767, while -1.0 gives
        // -32768 and fits. The half added afterwards is cut off by the conversion and cannot leave
        // the range.
        const double v = std::clamp(d * 32768.0, -32768.0, 32767.0);
        return static_cast<long>(v + (v < 0 ? -0.5 : 0.5)); // halves away from zero
    };
    const auto fromTop = [](std::uint32_t u) // the sample in the top bits of u
    {
        // Adding half a step before the shift rounds. The 24-bit value 384 is 1.5 steps of 256: as
        // 0x00018000 plus 0x8000 it becomes 0x00020000 and gives 2, while -384 gives -1. Values
        // near the top would round to 32768, hence the upper limit; the lower end cannot overflow.
        return std::min<long>((static_cast<long>(static_cast<std::int32_t>(u)) + 0x8000) >> 16,
                              32767);
    };
    // The plain else branches below stand for 64-bit float and 32-bit integer, the formats left
    // once the others are taken. 8-bit and 16-bit integers must not come here; callers ask
    // Narrowed() first.
    if (format.bFloat && format.nBits == 32)
        for (std::size_t i = 0; i < nSamples; ++i, pIn += 4, pOut += 2)
        {
            float f = 0;
            // Copied out because pIn need not be aligned for a float. The sample is also complete
            // in f before the output is written, which in-place use depends on.
            std::memcpy(&f, pIn, 4);
            Put16(pOut, static_cast<std::uint32_t>(fromFloat(f)));
        }
    else if (format.bFloat)
        for (std::size_t i = 0; i < nSamples; ++i, pIn += 8, pOut += 2)
        {
            double d = 0;
            std::memcpy(&d, pIn, 8);
            Put16(pOut, static_cast<std::uint32_t>(fromFloat(d)));
        }
    else if (format.nBits == 24)
        for (std::size_t i = 0; i < nSamples; ++i, pIn += 3, pOut += 2)
            Put16(pOut, static_cast<std::uint32_t>(fromTop((std::uint32_t(pIn[0]) << 8) |
                                                           (std::uint32_t(pIn[1]) << 16) |
                                                           (std::uint32_t(pIn[2]) << 24))));
    else
        for (std::size_t i = 0; i < nSamples; ++i, pIn += 4, pOut += 2)
            Put16(pOut, static_cast<std::uint32_t>(fromTop(Le32(pIn))));
    return nSamples * 2;
}

// Expects at least 40 readable bytes at f, zero-filled where the chunk is shorter. nLength is the
// length the chunk claims and nAvailable what really follows its header; a format chunk that does
// not fit is refused, unlike a data chunk, which is cut.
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
        // The extension must hold at least 22 bytes: valid bits, channel mask and the 16-byte
        // GUID, which end at byte 40 of the chunk.
        if (nLength < 40 || Le16(f + 16) < 22)
        {
            strError = "damaged WAV file: the extensible format chunk is truncated";
            return false;
        }
        const std::uint16_t wSubFormat = Le16(f + 24);
        if ((wSubFormat != kFormatPcm && wSubFormat != kFormatFloat) ||
            std::memcmp(f + 26, kPcmGuidTail, 14) != 0)
        {
            strError = "unsupported WAV format: extensible format with a sub-format "
                       "other than PCM or IEEE float";
            return false;
        }
        format.bFloat = wSubFormat == kFormatFloat;
        // The valid bits are the most significant of each sample: fewer than stored read alike.
        const int nValidBits = Le16(f + 18);
        // 24 valid bits in 32-bit samples pass and are read as full 32-bit samples. For float the
        // count must equal the stored size or be 0, since a float has no unused low bits to leave
        // out.
        if (nValidBits > format.nBits ||
            (format.bFloat && nValidBits != 0 && nValidBits != format.nBits))
        {
            strError = "unsupported WAV format: " + std::to_string(nValidBits) + " valid bits in " +
                       std::to_string(format.nBits) + "-bit samples";
            return false;
        }
    }
    else if (wTag == kFormatFloat)
        format.bFloat = true;
    else if (wTag != kFormatPcm)
    {
        char szTag[8];
        std::snprintf(szTag, sizeof szTag, "0x%04X", wTag);
        strError = std::string("unsupported WAV format tag ") + szTag +
                   " (only PCM and IEEE float are supported)";
        return false;
    }
    // The stored size is checked first, then the layout with the size after narrowing: a 24-bit
    // file passes the second test as 16-bit.
    if (!CheckStoredBits(format.bFloat, format.nBits, strError) ||
        !CheckLayout(format.nRate, format.nChannels, format.BitsRead(), strError))
        return false;
    // 24-bit stereo must give 2 * 24 / 8 = 6. As channels and bits have passed their limits, a
    // matching alignment is also at least 1, so ParseLayout can divide by it.
    if (format.nBlockAlign != format.nChannels * format.nBits / 8)
    {
        strError = "damaged WAV file: block alignment " + std::to_string(format.nBlockAlign) +
                   " does not match " + std::to_string(format.nChannels) + " channels of " +
                   std::to_string(format.nBits) + " bits";
        return false;
    }
    return true;
}

// The bytes of the file as a whole image, for ParseLayout.
class CImageSource
{
public:
    // Keeps the pointer without copying, so the image must outlive the source.
    CImageSource(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    std::size_t Size() const { return m_nSize; }
    // nLength bytes at nPos, which lie within the image.
    const std::uint8_t* Bytes(std::size_t nPos, std::size_t /*nLength*/) { return m_pData + nPos; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
};

// Walks the chunks of a RIFF/WAVE image through Source's Size and Bytes; only headers are read.
template <class Source>
bool ParseLayout(Source& source, SWaveAudio& out, SFormat& format, std::size_t& nDataOffset,
                 std::size_t& nDataSize, std::string& strError)
{
    // The failures below return before out is touched, so the caller's sound and its format
    // survive a failed parse.
    const std::size_t nSize = source.Size();
    if (nSize < 12)
    {
        strError = "not a WAV file: the file is shorter than a RIFF header";
        return false;
    }
    const std::uint8_t* pRiff = source.Bytes(0, 12);
    if (!pRiff)
    {
        strError = "cannot read the RIFF header";
        return false;
    }
    if (std::memcmp(pRiff, "RIFF", 4) != 0 || std::memcmp(pRiff + 8, "WAVE", 4) != 0)
    {
        strError = "not a WAV file: no RIFF/WAVE header";
        return false;
    }

    // Chunks are walked within what was read; the RIFF length is not trusted.
    bool bHaveFormat = false;
    bool bHaveData = false;
    format = SFormat{};
    nDataOffset = 0;
    nDataSize = 0;
    std::size_t pos = 12;
    // The two chunks may come in either order, and the walk ends once both are found. The
    // condition guarantees a full 8-byte header, so the subtraction for nAvailable cannot wrap.
    while (pos + 8 <= nSize && !(bHaveFormat && bHaveData))
    {
        std::uint8_t chunk[8];
        const std::uint8_t* pChunkBytes = source.Bytes(pos, 8);
        if (!pChunkBytes)
        {
            strError = "cannot read a chunk header";
            return false;
        }
        // Copied because a source may reuse its buffer: CFileSource overwrites the bytes it
        // returned at the next call.
        std::memcpy(chunk, pChunkBytes, 8);
        const std::uint32_t nLength = Le32(chunk + 4);
        const std::size_t nBody = pos + 8;
        const std::size_t nAvailable = nSize - nBody;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !bHaveFormat)
        {
            // The format chunk's fields lie in its first 40 bytes.
            const std::size_t nRead = std::min<std::size_t>({nLength, nAvailable, 40});
            // At most 40 bytes are asked for, which fits both formatBytes and the buffer of
            // CFileSource.
            const std::uint8_t* pFormat = source.Bytes(nBody, nRead);
            std::uint8_t formatBytes[40] = {};
            if (pFormat)
                std::memcpy(formatBytes, pFormat, nRead);
            else if (nRead > 0)
            {
                strError = "cannot read the format chunk";
                return false;
            }
            if (!ParseFormatChunk(formatBytes, nLength, nAvailable, format, strError))
                return false;
            bHaveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && !bHaveData)
        {
            // A data chunk that runs past the end (or a streaming length) keeps what is there.
            nDataOffset = nBody;
            nDataSize = std::min<std::size_t>(nLength, nAvailable);
            bHaveData = true;
        }
        // Chunks are padded to an even length.
        const std::size_t nStep = static_cast<std::size_t>(nLength) + (nLength & 1u);
        // Compared with what is left rather than added to pos first, so pos never passes nSize. A
        // cut-off data chunk ends the walk here; if no format chunk came before it, the file is
        // refused below.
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
    out.nBitsPerSample = format.BitsRead();
    // Only whole frames.
    nDataSize -= nDataSize % static_cast<std::size_t>(format.nBlockAlign);
    return true;
}

} // namespace

bool ParseWave(const std::uint8_t* pData, std::size_t nSize, SWaveAudio& out, std::string& strError)
{
    std::size_t nOffset = 0, nLength = 0;
    CImageSource source(pData, nSize);
    SFormat format;
    if (!ParseLayout(source, out, format, nOffset, nLength, strError))
        return false;
    if (!format.Narrowed())
    {
        out.data.assign(pData + nOffset, pData + nOffset + nLength);
        return true;
    }
    // Sized for the stored samples first, then cut to the bytes NarrowTo16 reports: 3000 bytes of
    // 24-bit sound end as 2000.
    out.data.resize(nLength);
    out.data.resize(NarrowTo16(pData + nOffset, nLength, format, out.data.data()));
    return true;
}

bool ReadWaveFile(const std::string& strPath, SWaveAudio& out, std::string& strError)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes, kMaxWaveFileSize, strError))
        return false;
    // The file's bytes become the sound, so that a long file is held in memory once.
    std::size_t nOffset = 0, nLength = 0;
    CImageSource source(bytes.data(), bytes.size());
    SFormat format;
    if (!ParseLayout(source, out, format, nOffset, nLength, strError))
    {
        strError = strPath + ": " + strError;
        return false;
    }
    // The sound is moved to the front of the buffer here, over the header, so the header bytes are
    // lost; the format has already been taken from them.
    if (format.Narrowed())
    {
        // In place: each narrowed sample lies before the stored one it comes from.
        nLength = NarrowTo16(bytes.data() + nOffset, nLength, format, bytes.data());
        nOffset = 0;
    }
    // Drops the bytes before the sound, then whatever follows it, such as later chunks or a
    // partial frame. After narrowing the offset is 0 and nothing has to move.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nOffset));
    bytes.resize(nLength);
    out.data = std::move(bytes);
    return true;
}

bool WriteWaveFile(const std::string& strPath, const SWaveAudio& audio, std::string& strError)
{
    // Must come before the remainder below: it rules out a frame size of 0.
    if (!CheckLayout(audio.nSampleRate, audio.nChannels, audio.nBitsPerSample, strError))
        return false;
    const std::size_t nBlockAlign =
        static_cast<std::size_t>(audio.nChannels) * (audio.nBitsPerSample / 8);
    if (audio.data.size() % nBlockAlign != 0)
    {
        strError = "sound data is not a whole number of frames";
        return false;
    }
    // Leaves room in the 32-bit RIFF length for the 36 header bytes it counts and a pad byte.
    if (audio.data.size() > 0xFFFFFFFFu - 36 - 1)
    {
        strError = "sound data too long for a WAV file";
        return false;
    }

    std::uint8_t header[44];
    const auto nData = static_cast<std::uint32_t>(audio.data.size());
    std::memcpy(header, "RIFF", 4);
    // The RIFF length leaves out its own 8-byte header and includes the pad byte, while the data
    // length does not. For 3 data bytes it is 36 + 3 + 1 = 40, the data field says 3 and the file
    // has 48 bytes.
    Put32(header + 4, 36 + nData + (nData & 1u));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, kFormatPcm);
    Put16(header + 22, static_cast<std::uint32_t>(audio.nChannels));
    Put32(header + 24, static_cast<std::uint32_t>(audio.nSampleRate));
    // Bytes per second: 44100 Hz in 16-bit stereo gives 176400. At the limits it is 768000 * 16,
    // well within 32 bits.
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
    // Cleared before the checks, so a failure leaves out empty. For the same reason out must not
    // be the data vector of in.
    out.clear();
    if (!CheckLayout(in.nSampleRate, in.nChannels, in.nBitsPerSample, strError))
        return false;
    CEngineFormatConverter converter;
    if (!converter.Start(in.nSampleRate, in.nChannels, in.nBitsPerSample, strError))
        return false;
    // An estimate that saves reallocations, not a limit: 44100 frames at 44100 Hz reserve 11025 +
    // 16 bytes. Computed in double so that the product cannot overflow.
    out.reserve(static_cast<std::size_t>(static_cast<double>(in.FrameCount()) * kEngineRate /
                                         in.nSampleRate) +
                16);
    converter.Push(in.data.data(), in.FrameCount(), out);
    converter.Finish(out);
    return true;
}

namespace
{

// The file read with pread: headers into a small buffer, on demand.
class CFileSource
{
public:
    // Borrows the descriptor, which stays with CWaveFileReader and must remain open while the
    // source is used.
    CFileSource(int nFd, std::size_t nSize) : m_nFd(nFd), m_nSize(nSize) {}
    std::size_t Size() const { return m_nSize; }
    // The result points into m_buffer and holds until the next call. Null means a failed read or a
    // request for more than the buffer holds.
    const std::uint8_t* Bytes(std::size_t nPos, std::size_t nLength)
    {
        if (nLength > sizeof m_buffer)
            return nullptr;
        return ReadAt(m_nFd, nPos, m_buffer, nLength) ? m_buffer : nullptr;
    }

    // Reads exactly nLength bytes or fails. pread may deliver fewer than asked, so the loop goes
    // on from where it stopped; an interrupted call is repeated, and the end of the file counts as
    // failure. A length of 0 succeeds without a read.
    static bool ReadAt(int nFd, std::size_t nPos, std::uint8_t* pOut, std::size_t nLength)
    {
        while (nLength > 0)
        {
            const ssize_t n = ::pread(nFd, pOut, nLength, static_cast<off_t>(nPos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            pOut += n;
            nPos += static_cast<std::size_t>(n);
            nLength -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_nFd;
    std::size_t m_nSize;
    std::uint8_t m_buffer[64];
};

// Uses the current errno, so it must be called before anything else can change it.
std::string ErrnoReason(const char* pszWhat, const std::string& strPath)
{
    return std::string(pszWhat) + " " + strPath + ": " + std::strerror(errno);
}

} // namespace

// A descriptor of -1 means that no file is open. Copying is disabled in the class, so two readers
// cannot close the same one.
CWaveFileReader::~CWaveFileReader()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool CWaveFileReader::Open(const std::string& strPath, std::string& strError)
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_nFd < 0)
    {
        strError = ErrnoReason("cannot open", strPath);
        return false;
    }
    // Zeroed so that the mode tests below have a defined value to look at even when fstat fails.
    struct stat st
    {
    };
    // Other kinds of file are refused because the walk needs a known size and reads at chosen
    // positions.
    if (::fstat(m_nFd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        if (errno == 0 || S_ISDIR(st.st_mode))
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        strError = ErrnoReason("cannot read", strPath);
        return false;
    }
    CFileSource source(m_nFd, static_cast<std::size_t>(st.st_size));
    std::size_t nOffset = 0, nLength = 0;
    m_format = SWaveAudio{};
    SFormat format;
    if (!ParseLayout(source, m_format, format, nOffset, nLength, strError))
    {
        strError = strPath + ": " + strError;
        return false;
    }
    // m_format describes the samples as Read returns them, these two as the file holds them. For
    // 24-bit stereo a frame takes 6 bytes in the file and 4 in the result, so positions must be
    // counted in stored sizes.
    m_nStoredBits = format.nBits;
    m_bFloat = format.bFloat;
    m_strPath = strPath;
    m_nPos = nOffset;
    m_nEnd = nOffset + nLength;
    return true;
}

std::size_t CWaveFileReader::FrameSize() const
{
    return static_cast<std::size_t>(m_format.nChannels) * (m_format.nBitsPerSample / 8);
}

bool CWaveFileReader::Read(std::size_t nMaxFrames, std::vector<std::uint8_t>& data,
                           std::string& strError)
{
    const std::size_t nStoredFrame =
        static_cast<std::size_t>(m_format.nChannels) * static_cast<std::size_t>(m_nStoredBits / 8);
    // The range was trimmed to whole frames by ParseLayout and moves on by whole frames, so its
    // rest is also a multiple of the frame size. With 60 bytes of 24-bit stereo left, a request
    // for 4 frames reads 24 bytes and returns 16. At the end nBytes is 0 and the call succeeds
    // with empty data, which sets it apart from an error.
    const std::size_t nBytes = std::min(nMaxFrames * nStoredFrame, m_nEnd - m_nPos);
    data.resize(nBytes);
    if (nBytes > 0 && !CFileSource::ReadAt(m_nFd, m_nPos, data.data(), nBytes))
    {
        if (errno == 0)
            errno = EIO; // the file became shorter
        strError = ErrnoReason("cannot read", m_strPath);
        // A failed read leaves no partial sound in data, and the position stays where it was.
        data.clear();
        return false;
    }
    // Advances by the stored bytes, not by the size of data, which shrinks when the samples are
    // narrowed.
    m_nPos += nBytes;
    // The two fields set here are enough, as Narrowed and NarrowTo16 look at nothing else.
    SFormat format;
    format.nBits = m_nStoredBits;
    format.bFloat = m_bFloat;
    if (format.Narrowed())
        data.resize(NarrowTo16(data.data(), nBytes, format, data.data()));
    return true;
}

} // namespace zephra
