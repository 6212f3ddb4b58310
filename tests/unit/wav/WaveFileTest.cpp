/*
 * Checks reading, writing and converting WAV sound against expected bytes worked out by hand and
 * against measured tones. CWaveImage assembles file images in memory, and Parse sends each one
 * through the memory parser, the piecewise reader and the whole-file reader, which have to agree.
 * The disk tests look at the written files and at what a failed write leaves in the folder. The
 * converter tests make sound with Pcm16, turn it into 8-bit mono at 11025 Hz and measure single
 * frequencies in the result with Amplitude.
 */
#include "WaveFile.h"
#include "CEngineFormatConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

using namespace zephra;
namespace fs = std::filesystem;

namespace
{

// Builds RIFF images chunk by chunk, so that each fixture shows exactly what is wrong with it.
class CWaveImage
{
public:
    // Each builder method appends to the image and returns the object itself, so the order of the
    // calls in a chain is the order of the bytes in the file.
    CWaveImage& Raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    CWaveImage& Text(const char* psz)
    {
        m_bytes.insert(m_bytes.end(), psz, psz + std::strlen(psz));
        return *this;
    }
    // The low byte comes first, as RIFF requires, and bits above the sixteenth are dropped: 0x1234
    // gives 34 12.
    CWaveImage& U16(std::uint32_t v) { return Raw({std::uint8_t(v), std::uint8_t(v >> 8)}); }
    CWaveImage& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // The RIFF size stays 0 whatever follows, so the accepted images also show that the parser
    // does not rely on that field.
    CWaveImage& Header() { return Text("RIFF").U32(0).Text("WAVE"); }
    // Byte rate and block alignment follow from the other arguments, so a fixture with a wrong
    // alignment has to write its fields one by one. The division drops fractions: 12-bit mono
    // gives an alignment of 1, and 4-bit mono gives 0.
    CWaveImage& Format(int tag, int channels, int rate, int bits)
    {
        const int align = channels * bits / 8;
        return Text("fmt ")
            .U32(16)
            .U16(tag)
            .U16(channels)
            .U32(rate)
            .U32(rate * align)
            .U16(align)
            .U16(bits);
    }
    // The 40 bytes are the 16 of a plain format chunk, a 2-byte extension size and the 22-byte
    // extension. A separate count of valid bits allows samples narrower than their container, such
    // as 24 in 32.
    CWaveImage& Extensible(int channels, int rate, int bits, int validBits, int subFormat)
    {
        const int align = channels * bits / 8;
        Text("fmt ")
            .U32(40)
            .U16(0xFFFE)
            .U16(channels)
            .U32(rate)
            .U32(rate * align)
            .U16(align)
            .U16(bits);
        // The 22 bytes announced here are 2 for the valid bits, 4 for the speaker mask and 16 for
        // the sub-format. The mask is front centre for mono, otherwise front left and right.
        U16(22).U16(validBits).U32(channels == 1 ? 4 : 3);
        // The sub-format takes the place of the format tag: two bytes with the tag value (1 for
        // PCM, 3 for float) and a fixed tail of 14 bytes.
        return U16(subFormat).Raw(
            {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    CWaveImage& Chunk(const char* id, std::vector<std::uint8_t> body, bool pad = true)
    {
        // The size field counts the body without its pad byte: a body of 3 bytes is stored with
        // size 3 and takes 4 bytes in the file.
        Text(id).U32(static_cast<std::uint32_t>(body.size()));
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        if (pad && body.size() % 2)
            Raw({0});
        return *this;
    }
    CWaveImage& Data(std::vector<std::uint8_t> body) { return Chunk("data", std::move(body)); }

    std::vector<std::uint8_t> Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// On success the audio holds the sound; on failure the error text holds the reason, without a path
// because the parser sees only memory.
struct SParse
{
    bool bOk;
    SWaveAudio audio;
    std::string strError;
};

// Parses the image in memory, and also from a file with CWaveFileReader and ReadWaveFile, which
// must agree: the same layout or the same reason (after the path), and the same sound (the
// reader's read in small pieces).
SParse Parse(const std::vector<std::uint8_t>& bytes)
{
    SParse r;
    r.bOk = ParseWave(bytes.data(), bytes.size(), r.audio, r.strError);

    // The process id keeps test programs that run at the same time from overwriting each other's
    // file.
    const std::string strPath =
        (fs::temp_directory_path() / ("zephra-wav-reader-" + std::to_string(::getpid()) + ".wav"))
            .string();
    // The stream is a temporary object, so it is flushed and closed at the end of this statement,
    // before the reader opens the file.
    std::ofstream(strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    CWaveFileReader reader;
    std::string strError;
    const bool bOpened = reader.Open(strPath, strError);
    EXPECT_EQ(r.bOk, bOpened) << strError;
    if (bOpened && r.bOk)
    {
        EXPECT_EQ(reader.Format().nSampleRate, r.audio.nSampleRate);
        EXPECT_EQ(reader.Format().nChannels, r.audio.nChannels);
        EXPECT_EQ(reader.Format().nBitsPerSample, r.audio.nBitsPerSample);
        std::vector<std::uint8_t> sound, piece;
        // The end of the sound is a successful read with an empty piece. A failing read also ends
        // the loop, and the comparison below then shows the missing bytes.
        while (reader.Read(2, piece, strError) && !piece.empty())
            sound.insert(sound.end(), piece.begin(), piece.end());
        EXPECT_EQ(sound, r.audio.data);
    }
    else if (!bOpened && !r.bOk)
    {
        // The readers put the path and a colon before the reason, and the rest must match the
        // memory parser's text exactly.
        EXPECT_EQ(strError, strPath + ": " + r.strError);
    }
    SWaveAudio whole;
    const bool bRead = ReadWaveFile(strPath, whole, strError);
    EXPECT_EQ(r.bOk, bRead) << strError;
    if (bRead && r.bOk)
    {
        EXPECT_EQ(whole.nBitsPerSample, r.audio.nBitsPerSample);
        EXPECT_EQ(whole.data, r.audio.data);
    }
    std::remove(strPath.c_str());
    return r;
}

// The bytes of float samples as a WAV file stores them.
template <class T> std::vector<std::uint8_t> FloatBytes(std::initializer_list<T> values)
{
    // The values are copied in the machine's own byte order, which is that of a WAV file on a
    // little-endian machine only.
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

} // namespace

TEST(ParseWave, AcceptsPcmLayouts)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::uint8_t> image;
        // These are the values the parser reports, not those in the image: samples wider than 8
        // bits come out as 16, so the 24-, 32- and 64-bit images all expect 16 here.
        int nRate, nChannels, nBits;
        std::vector<std::uint8_t> data;
    };
    // Integer example: the 32-bit sample 0x12348000 lies half a step above 0x1234 and becomes
    // 0x1235. Float example: 0.5 times 32768 is 0x4000, while 1.0 would be 32768 and is clipped to
    // 0x7FFF. Float halves go away from zero, so -1/65536, which is -0.5 of a step, becomes -1 (FF
    // FF), whereas 1/131072 is a quarter step and becomes 0. A stereo 16-bit frame has 4 bytes, so
    // 6 bytes of data keep only the first 4.
    const std::vector<SCase> cases = {
        {"8-bit mono",
         CWaveImage().Header().Format(1, 1, 11025, 8).Data({1, 2, 3, 4}).Bytes(),
         11025,
         1,
         8,
         {1, 2, 3, 4}},
        {"16-bit stereo",
         CWaveImage().Header().Format(1, 2, 48000, 16).Data({1, 2, 3, 4, 5, 6, 7, 8}).Bytes(),
         48000,
         2,
         16,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"extensible 16-bit PCM",
         CWaveImage().Header().Extensible(1, 44100, 16, 16, 1).Data({9, 8}).Bytes(),
         44100,
         1,
         16,
         {9, 8}},
        // An odd-sized chunk is followed by a pad byte that is not part of the next chunk id.
        {"odd chunk padding",
         CWaveImage()
             .Header()
             .Chunk("LIST", {1, 2, 3})
             .Format(1, 1, 8000, 8)
             .Data({7, 7, 7})
             .Bytes(),
         8000,
         1,
         8,
         {7, 7, 7}},
        {"data before format",
         CWaveImage().Header().Data({5, 6}).Format(1, 1, 22050, 8).Bytes(),
         22050,
         1,
         8,
         {5, 6}},
        {"data chunk longer than the file is cut",
         CWaveImage().Header().Format(1, 1, 11025, 8).Text("data").U32(1000).Raw({1, 2, 3}).Bytes(),
         11025,
         1,
         8,
         {1, 2, 3}},
        {"streaming length 0xFFFFFFFF",
         CWaveImage()
             .Header()
             .Format(1, 1, 11025, 8)
             .Text("data")
             .U32(0xFFFFFFFF)
             .Raw({4, 5})
             .Bytes(),
         11025,
         1,
         8,
         {4, 5}},
        {"trailing partial frame dropped",
         CWaveImage().Header().Format(1, 2, 11025, 16).Data({1, 2, 3, 4, 5, 6}).Bytes(),
         11025,
         2,
         16,
         {1, 2, 3, 4}},
        {"empty data",
         CWaveImage().Header().Format(1, 1, 11025, 8).Data({}).Bytes(),
         11025,
         1,
         8,
         {}},
        // Wider samples are read as 16 bits: the 16 most significant, rounded (halves up), within
        // the range: 0, 128 / 256 of a step (up), 127 / 256 (down), the largest, the least, 0x1234.
        {"24-bit stereo narrowed",
         CWaveImage()
             .Header()
             .Format(1, 2, 48000, 24)
             .Data({0, 0, 0, 0x80, 0, 0, 0x7F, 0, 0, 0xFF, 0xFF, 0x7F, 0, 0, 0x80, 0, 0x34, 0x12})
             .Bytes(),
         48000,
         2,
         16,
         {0, 0, 1, 0, 0, 0, 0xFF, 0x7F, 0, 0x80, 0x34, 0x12}},
        {"32-bit narrowed",
         CWaveImage().Header().Format(1, 1, 96000, 32).Data({0, 0x80, 0x34, 0x12}).Bytes(),
         96000,
         1,
         16,
         {0x35, 0x12}},
        {"extensible 24 valid bits in 32",
         CWaveImage().Header().Extensible(1, 44100, 32, 24, 1).Data({0, 0, 0x34, 0x12}).Bytes(),
         44100,
         1,
         16,
         {0x34, 0x12}},
        {"extensible 20 valid bits in 24",
         CWaveImage().Header().Extensible(1, 44100, 24, 20, 1).Data({0xF0, 0xFF, 0xFF}).Bytes(),
         44100,
         1,
         16,
         {0, 0}},
        // Floats: full scale at 1, rounded to the nearest step and clipped; no number is silence.
        {"32-bit float narrowed",
         CWaveImage()
             .Header()
             .Format(3, 1, 44100, 32)
             .Data(FloatBytes<float>({0.5f, -1.0f, 1.0f, 2.0f, -3.0f, std::nanf(""), 1.0f / 65536,
                                      -1.0f / 65536, 1.0f / 131072}))
             .Bytes(),
         44100,
         1,
         16,
         {0, 0x40, 0, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0x80, 0, 0, 1, 0, 0xFF, 0xFF, 0, 0}},
        {"64-bit float narrowed",
         CWaveImage()
             .Header()
             .Format(3, 1, 8000, 64)
             .Data(FloatBytes<double>({0.25, -0.25}))
             .Bytes(),
         8000,
         1,
         16,
         {0, 0x20, 0, 0xE0}},
        {"extensible 32-bit float",
         CWaveImage()
             .Header()
             .Extensible(2, 48000, 32, 32, 3)
             .Data(FloatBytes<float>({-0.5f, 0}))
             .Bytes(),
         48000,
         2,
         16,
         {0, 0xC0, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const SParse r = Parse(c.image);
        // Fatal, because the layout and data of a rejected image say nothing.
        ASSERT_TRUE(r.bOk) << r.strError;
        EXPECT_EQ(r.audio.nSampleRate, c.nRate);
        EXPECT_EQ(r.audio.nChannels, c.nChannels);
        EXPECT_EQ(r.audio.nBitsPerSample, c.nBits);
        EXPECT_EQ(r.audio.data, c.data);
    }
}

TEST(ParseWave, RejectsDamagedAndUnsupportedFiles)
{
    // The image has 48 bytes: 12 of RIFF header, 24 of format chunk, 8 of data chunk header and 4
    // of sound. A cut at 10 therefore falls inside the RIFF header, and a cut at 30 leaves 10 of
    // the 16 format bytes.
    const auto good = CWaveImage().Header().Format(1, 1, 11025, 8).Data({1, 2, 3, 4}).Bytes();
    struct SCase
    {
        const char* pszName;
        std::vector<std::uint8_t> image;
        const char* pszReason;
    };
    // Most rows break one thing so that the reason is unambiguous. The zero-filled format also has
    // no channels and no rate, yet its tag must be the reason given. The rate 0xFFFFFFFF passes
    // through an int as -1 and is written back as the same 32 bits, so the message shows
    // 4294967295. In the last row two 8-bit channels need an alignment of 2, not 1.
    const std::vector<SCase> cases = {
        {"empty", {}, "shorter than a RIFF header"},
        {"truncated RIFF header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10),
         "shorter than a RIFF header"},
        {"not RIFF", CWaveImage().Text("RIFX").U32(0).Text("WAVE").Bytes(), "no RIFF/WAVE"},
        {"not WAVE", CWaveImage().Text("RIFF").U32(0).Text("AVI ").Bytes(), "no RIFF/WAVE"},
        {"header only", CWaveImage().Header().Bytes(), "no format chunk"},
        {"format chunk cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 30),
         "format chunk is truncated"},
        {"format chunk too short", CWaveImage().Header().Chunk("fmt ", {1, 0, 1, 0}).Bytes(),
         "format chunk is truncated"},
        {"no data chunk", CWaveImage().Header().Format(1, 1, 11025, 8).Bytes(), "no data chunk"},
        {"16-bit float", CWaveImage().Header().Format(3, 1, 11025, 16).Data({}).Bytes(),
         "16 bits (float samples must have 32 or 64 bits)"},
        {"ADPCM tag", CWaveImage().Header().Format(2, 1, 11025, 4).Data({}).Bytes(),
         "format tag 0x0002"},
        {"12-bit", CWaveImage().Header().Format(1, 1, 44100, 12).Data({1, 2, 3}).Bytes(),
         "12 bits (PCM samples must have 8, 16, 24 or 32 bits)"},
        {"extensible ADPCM", CWaveImage().Header().Extensible(1, 44100, 16, 16, 2).Data({}).Bytes(),
         "sub-format other than PCM or IEEE float"},
        {"extensible 16-bit float",
         CWaveImage().Header().Extensible(1, 44100, 16, 16, 3).Data({}).Bytes(), "16 bits"},
        {"extensible 20 valid bits in 16",
         CWaveImage().Header().Extensible(1, 44100, 16, 20, 1).Data({}).Bytes(), "valid bits"},
        {"extensible float of 24 valid bits",
         CWaveImage().Header().Extensible(1, 44100, 32, 24, 3).Data({}).Bytes(), "valid bits"},
        {"zero-filled format",
         CWaveImage().Header().Chunk("fmt ", std::vector<std::uint8_t>(16)).Bytes(),
         "format tag 0x0000"},
        {"no channels", CWaveImage().Header().Format(1, 0, 11025, 8).Data({}).Bytes(),
         "channel count: 0"},
        {"rate 0", CWaveImage().Header().Format(1, 1, 0, 8).Data({}).Bytes(), "sample rate: 0"},
        {"rate beyond 31 bits", CWaveImage().Header().Format(1, 1, 0xFFFFFFFFu, 8).Data({}).Bytes(),
         "sample rate: 4294967295 Hz"},
        {"wrong block align",
         CWaveImage()
             .Header()
             .Text("fmt ")
             .U32(16)
             .U16(1)
             .U16(2)
             .U32(8000)
             .U32(8000)
             .U16(1)
             .U16(8)
             .Data({})
             .Bytes(),
         "block alignment 1"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const SParse r = Parse(c.image);
        EXPECT_FALSE(r.bOk);
        // Only a part of the message is compared here; Parse has already checked that the readers
        // give the whole text alike.
        EXPECT_NE(r.strError.find(c.pszReason), std::string::npos) << r.strError;
    }
}

TEST(ParseWave, ExtensibleHeaderShorterThanItsExtension)
{
    // Tag 0xFFFE in a 16-byte format chunk: the extension is missing, not read past the chunk.
    const auto image = CWaveImage()
                           .Header()
                           .Text("fmt ")
                           .U32(16)
                           .U16(0xFFFE)
                           .U16(1)
                           .U32(8000)
                           .U32(8000)
                           .U16(1)
                           .U16(8)
                           .Data({1})
                           .Bytes();
    // The other fields describe valid 8-bit mono at 8000 Hz, so the missing extension is the only
    // ground for refusal.
    const SParse r = Parse(image);
    EXPECT_FALSE(r.bOk);
    EXPECT_NE(r.strError.find("extensible format chunk is truncated"), std::string::npos);
}

TEST(ParseWave, EveryTruncationOfAValidFileIsHandled)
{
    // Each prefix either parses (with data no longer than what remains) or fails with a reason;
    // under the sanitizers this also shows that no prefix is read beyond its end.
    const auto image = CWaveImage()
                           .Header()
                           .Chunk("LIST", {1, 2, 3})
                           .Extensible(2, 44100, 16, 16, 1)
                           .Data({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
                           .Bytes();
    // The whole image has 92 bytes: 12 for the header, 12 for the padded LIST chunk, 48 for the
    // format chunk and 20 for the data chunk. The sound starts at byte 80, so a prefix of 87 bytes
    // holds 7 bytes of it, of which one whole frame of 4 can be kept. The upper bound is included
    // so that the uncut file is tried too.
    for (std::size_t n = 0; n <= image.size(); ++n)
    {
        SCOPED_TRACE(n);
        // Each prefix is copied into a vector of its own size. With a pointer into the full image,
        // a read past the prefix would still hit valid memory and go unnoticed.
        std::vector<std::uint8_t> prefix(image.begin(), image.begin() + n);
        const SParse r = Parse(prefix);
        if (r.bOk)
        {
            // Two channels of 16 bits make a frame of 4 bytes, and no part of a frame may be left
            // at the end.
            EXPECT_EQ(r.audio.data.size() % 4, 0u);
            EXPECT_LE(r.audio.data.size(), n);
        }
        else
        {
            EXPECT_FALSE(r.strError.empty());
        }
    }
}

// Gives each test an empty folder of its own, named after the process and the test. The tests
// count the folder's entries to find leftover temporary files, so nothing else may be in it.
class WaveFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("zephra-wav-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of the same name, since process ids are
        // used again.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(WaveFileOnDisk, WriteThenReadGivesTheSameSound)
{
    struct SCase
    {
        int nRate, nChannels, nBits;
        std::vector<std::uint8_t> data;
    };
    const std::vector<SCase> cases = {
        {11025, 1, 8, {128, 0, 255}}, // odd length: padded on disk, not in the data
        {48000, 2, 16, {1, 2, 3, 4, 0xFF, 0x7F, 0x00, 0x80}},
        {8000, 1, 8, {}},
    };
    // All cases write to the same path, so the second and third also show that an existing file is
    // replaced, the last time by a shorter one.
    const std::string strPath = (m_dir / "out.wav").string();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.nRate);
        SWaveAudio audio{c.nRate, c.nChannels, c.nBits, c.data};
        std::string strError;
        ASSERT_TRUE(WriteWaveFile(strPath, audio, strError)) << strError;
        // The headers take 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
        // chunk. The 3-byte sound adds a pad byte and makes 48; the empty one stays at 44.
        EXPECT_EQ(fs::file_size(strPath), 44 + c.data.size() + c.data.size() % 2);
        SWaveAudio back;
        ASSERT_TRUE(ReadWaveFile(strPath, back, strError)) << strError;
        EXPECT_EQ(back.nSampleRate, c.nRate);
        EXPECT_EQ(back.nChannels, c.nChannels);
        EXPECT_EQ(back.nBitsPerSample, c.nBits);
        EXPECT_EQ(back.data, c.data);
    }
    // Only the target is left: the temporary files were renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(WaveFileOnDisk, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    const std::string strPath = (m_dir / "keep.wav").string();
    std::string strError;
    // This file is the one that the failing writes below must leave untouched.
    ASSERT_TRUE(WriteWaveFile(strPath, SWaveAudio{11025, 1, 8, {1, 2, 3, 4}}, strError));

    // A partial frame and an unsupported layout are refused before anything is written.
    EXPECT_FALSE(WriteWaveFile(strPath, SWaveAudio{11025, 2, 16, {1, 2, 3}}, strError));
    // Three bytes cannot fill a stereo 16-bit frame of 4. The next call passes a complete 24-bit
    // mono frame, so there the sample width alone is the ground for refusal.
    EXPECT_NE(strError.find("whole number of frames"), std::string::npos);
    EXPECT_FALSE(WriteWaveFile(strPath, SWaveAudio{11025, 1, 24, {1, 2, 3}}, strError));

    // A target that is a directory cannot be replaced; the temporary beside it is removed.
    fs::create_directories(m_dir / "dir.wav" / "inner");
    // The default audio has to count as a valid layout, or the call would be refused before it
    // reaches the replacement. The inner folder keeps the target from being an empty directory.
    EXPECT_FALSE(WriteWaveFile((m_dir / "dir.wav").string(), SWaveAudio{}, strError));
    EXPECT_NE(strError.find("cannot replace"), std::string::npos) << strError;

    SWaveAudio back;
    ASSERT_TRUE(ReadWaveFile(strPath, back, strError));
    EXPECT_EQ(back.data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The two entries are keep.wav and the folder dir.wav; a temporary left behind would be a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);

    // The temporary is created beside the target, so a missing folder already shows when it is
    // created, not when it would be renamed.
    EXPECT_FALSE(WriteWaveFile((m_dir / "missing" / "x.wav").string(), SWaveAudio{}, strError));
    EXPECT_NE(strError.find("cannot create"), std::string::npos);
}

TEST_F(WaveFileOnDisk, ReadErrorsNameTheFile)
{
    std::string strError;
    SWaveAudio audio;
    const std::string strMissing = (m_dir / "none.wav").string();
    EXPECT_FALSE(ReadWaveFile(strMissing, audio, strError));
    EXPECT_NE(strError.find(strMissing), std::string::npos);

    const std::string strText = (m_dir / "text.wav").string();
    // The text has 22 characters, more than the 12 bytes of a RIFF header, so it is refused for
    // its content and not for its length. The stream is closed at the end of the statement, before
    // the file is read.
    std::ofstream(strText) << "hello, not a wave file";
    EXPECT_FALSE(ReadWaveFile(strText, audio, strError));
    EXPECT_NE(strError.find("text.wav: not a WAV file"), std::string::npos) << strError;
}

namespace
{

// 16-bit little-endian interleaved frames from per-channel functions of the sample index.
std::vector<std::uint8_t> Pcm16(std::size_t nFrames, std::vector<double (*)(std::size_t)> channels)
{
    // The channels are plain function pointers, so the lambdas passed in cannot capture anything;
    // callers hand over their parameters in static variables.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < nFrames; ++i)
    {
        for (auto f : channels)
        {
            // Values from -1 to 1 map to -32767 to 32767. A function that goes beyond this range
            // would wrap around in the cast instead of being clipped.
            const auto s = static_cast<std::int16_t>(std::lround(f(i) * 32767));
            out.push_back(static_cast<std::uint8_t>(s & 0xFF));
            out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
    }
    return out;
}

// Amplitude of the component at frequency f in 8-bit unsigned sound (a single DFT bin).
double Amplitude(const std::vector<std::uint8_t>& s, std::size_t first, std::size_t n, double f,
                 double rate)
{
    double re = 0, im = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Silence in unsigned 8-bit sound is 128, so it is subtracted first, and full scale
        // becomes 1.
        const double x = (s[first + i] - 128.0) / 128.0;
        const double a = 2 * std::numbers::pi * f * double(first + i) / rate;
        re += x * std::cos(a);
        im -= x * std::sin(a);
    }
    // A sine of amplitude A sums to about A * n / 2 at its own frequency, hence the factor 2 / n.
    // The root of both squares makes the result independent of the phase. It is exact for whole
    // cycles only, so callers use thousands of samples and allow a tolerance.
    return 2 * std::hypot(re, im) / double(n);
}

} // namespace

// Input at 11025 Hz needs no resampling, so each output byte can be calculated from one frame
// alone.
TEST(ConvertToEngineFormat, SampleConversionsAtTheEngineRate)
{
    // The bytes as lists, not vectors: a table of vectors makes g++ 12 at -O3 warn that the
    // cleanup of a half-made table may read uninitialised members (-Wmaybe-uninitialized).
    struct SInput
    {
        int nSampleRate, nChannels, nBitsPerSample;
        std::initializer_list<std::uint8_t> data;
    };
    struct SCase
    {
        const char* pszName;
        SInput in;
        std::initializer_list<std::uint8_t> expected;
    };
    // A 16-bit sample s becomes (s + 32768) / 256, halves up and at most 255: 0x0080 gives 128.5
    // and so 129, 0x7FFF gives 255.996 and is held at 255, and 0xC000 gives 64. Stereo is averaged
    // first: 0 and 255 make 127.5 and so 128, while 32767 and -32767 cancel to 0, which is 128.
    const SCase cases[] = {
        {"8-bit mono passes unchanged",
         {11025, 1, 8, {0, 1, 127, 128, 200, 255}},
         {0, 1, 127, 128, 200, 255}},
        {"8-bit stereo averaged", {11025, 2, 8, {0, 255, 100, 110, 128, 128}}, {128, 105, 128}},
        // 16-bit: -32768 .. 32767 map onto 0 .. 255, rounded to the nearest step.
        {"16-bit mono",
         {11025, 1, 16, {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x80, 0x00, 0x00, 0xC0}},
         {0, 128, 255, 129, 64}},
        {"16-bit stereo opposite channels cancel",
         {11025, 2, 16, {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x40, 0x00, 0x40}},
         {128, 192}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SWaveAudio in;
        in.nSampleRate = c.in.nSampleRate;
        in.nChannels = c.in.nChannels;
        in.nBitsPerSample = c.in.nBitsPerSample;
        in.data = c.in.data;
        std::vector<std::uint8_t> out;
        std::string strError;
        ASSERT_TRUE(ConvertToEngineFormat(in, out, strError)) << strError;
        EXPECT_EQ(out, std::vector<std::uint8_t>(c.expected));
    }
}

TEST(ConvertToEngineFormat, ResamplingKeepsTheToneAndTheDuration)
{
    // One second of a 904.4 Hz tone (bin 21) in the left channel only, at the common rates.
    constexpr double kFreq = 21 * 11025.0 / 256;
    // The engine rate itself is left out, so each of these rates has to be resampled, 8000 upwards
    // and the others downwards.
    for (int nRate : {8000, 22050, 44100, 48000})
    {
        SCOPED_TRACE(nRate);
        // The lambda below has to convert to a function pointer and so cannot capture the rate; a
        // static variable can be read without a capture.
        static int s_nRate;
        s_nRate = nRate;
        SWaveAudio in{
            nRate, 2, 16,
            Pcm16(static_cast<std::size_t>(nRate),
                  {[](std::size_t i)
                   { return 0.5 * std::sin(2 * std::numbers::pi * kFreq * double(i) / s_nRate); },
                   [](std::size_t) { return 0.0; }})};
        std::vector<std::uint8_t> out;
        std::string strError;
        ASSERT_TRUE(ConvertToEngineFormat(in, out, strError)) << strError;
        // One second of input must give one second of output, whatever the input rate.
        EXPECT_NEAR(double(out.size()), 11025.0, 4.0);
        // Averaged with a silent channel: a quarter of full scale, at the same frequency.
        EXPECT_NEAR(Amplitude(out, 2000, 5000, kFreq, 11025), 0.25, 0.02);
        // Twice the frequency must be almost silent; distortion of the tone would show up there.
        // Both measurements start at sample 2000 and end before 7000, away from the edges where
        // the filter has sound on one side only.
        EXPECT_LT(Amplitude(out, 2000, 5000, 2 * kFreq, 11025), 0.02);
    }
}

TEST(ConvertToEngineFormat, RejectsLayoutsItCannotConvert)
{
    // The vector starts with a byte in it, so finding it empty proves that a refused conversion
    // clears old output.
    std::vector<std::uint8_t> out{1};
    std::string strError;
    EXPECT_FALSE(ConvertToEngineFormat(SWaveAudio{11025, 1, 24, {1, 2, 3}}, out, strError));
    EXPECT_TRUE(out.empty());
    // A rate of 0 and a channel count of 0 leave no meaningful duration or average, so both must
    // be refused and not divided by.
    EXPECT_FALSE(ConvertToEngineFormat(SWaveAudio{0, 1, 8, {1}}, out, strError));
    EXPECT_FALSE(ConvertToEngineFormat(SWaveAudio{11025, 0, 8, {1}}, out, strError));
}

// The result may not depend on how a caller splits the input, so the converter has to carry its
// position and its filter's past samples from one push to the next. The rate 44101 has no common
// factor with 11025, so the ratio cannot be reduced to small numbers.
TEST(CEngineFormatConverter, PiecesMakeNoDifferenceAndTheLengthIsTheInputsTime)
{
    // Two seconds of a tone pair with noise; the converter fed at once and in random pieces.
    for (int nRate : {8000, 11025, 16000, 22050, 44100, 44101, 48000, 96000})
    {
        for (int nChannels : {1, 2})
        {
            SCOPED_TRACE(std::to_string(nRate) + " Hz, " + std::to_string(nChannels) + " channels");
            // The seed depends only on the case, so a failure comes back with the same noise and
            // the same pieces on the next run.
            std::mt19937 random(static_cast<unsigned>(nRate + nChannels));
            std::vector<std::uint8_t> frames;
            // The 17 extra frames keep the length from being a whole number of seconds, so the
            // rounding of the output length is tested too.
            const std::size_t nFrames = 2 * static_cast<std::size_t>(nRate) + 17;
            for (std::size_t i = 0; i < nFrames * static_cast<std::size_t>(nChannels); ++i)
            {
                // The division gives the frame index, so both channels get the same tones at the
                // same time and differ only in their noise.
                const double t = double(i / static_cast<std::size_t>(nChannels)) / nRate;
                // Two tones of 0.3 and noise from -0.1 to 0.1 stay within 0.7, so the cast to 16
                // bits cannot overflow.
                const double v = 0.3 * std::sin(2 * std::numbers::pi * 1163 * t) +
                                 0.3 * std::sin(2 * std::numbers::pi * 1680 * t) +
                                 double(random() % 2001) / 10000 - 0.1;
                const auto n = static_cast<std::int16_t>(std::lround(v * 32767));
                frames.push_back(static_cast<std::uint8_t>(n & 0xFF));
                frames.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            }
            std::string strError;
            CEngineFormatConverter whole, pieces;
            ASSERT_TRUE(whole.Start(nRate, nChannels, 16, strError)) << strError;
            ASSERT_TRUE(pieces.Start(nRate, nChannels, 16, strError)) << strError;
            std::vector<std::uint8_t> outWhole, outPieces;
            whole.Push(frames.data(), nFrames, outWhole);
            // Finish has to come after the last push: it appends the samples that still waited for
            // later input.
            whole.Finish(outWhole);
            const std::size_t nFrameSize = 2 * static_cast<std::size_t>(nChannels);
            for (std::size_t nDone = 0; nDone < nFrames;)
            {
                // Pieces have 0 to 2999 frames, so an empty push occurs as a legal case as well;
                // the last piece is cut to what remains.
                const std::size_t nTake = std::min<std::size_t>(random() % 3000, nFrames - nDone);
                pieces.Push(frames.data() + nDone * nFrameSize, nTake, outPieces);
                nDone += nTake;
            }
            pieces.Finish(outPieces);
            EXPECT_EQ(outWhole, outPieces);
            // Exactly the samples whose time lies within the input.
            const auto nExpected = static_cast<std::size_t>(
                (static_cast<std::int64_t>(nFrames) * 11025 + nRate - 1) / nRate);
            // Output sample k lies at k / 11025 seconds and counts if that is before the end of
            // the input, which is the quotient rounded up. At 44100 Hz, 88217 frames give 22054.25
            // and so 22055 samples; the last, 22054, falls on input frame 88216, which still
            // exists.
            EXPECT_EQ(outWhole.size(), nExpected);
        }
    }
}

TEST(CEngineFormatConverter, TonesOfTheBandPassFlatAndAliasesStayBelowOneStep)
{
    // A tone at the input rate; its amplitude after conversion. The band's tones keep theirs
    // within 1 %; tones that would fold into the band (or near it) are cut below one 8-bit step.
    struct SCase
    {
        int nRate;
        double dFreq;
        double dGain; // expected output amplitude over the input amplitude
        // A tone above half the output rate reappears mirrored at its distance from the nearest
        // multiple of 11025 Hz. For the tones that pass, this is their own frequency.
        double dFoldsTo;
    };
    // Examples: 9500 Hz folds to 11025 - 9500 = 1525, 12500 Hz to 12500 - 11025 = 1475, and 20000
    // Hz to 22050 - 20000 = 2050. The folded tones land among the frequencies that must pass,
    // where no later filter could separate them.
    const SCase cases[] = {
        {44100, 775, 1, 775},   {44100, 1895, 1, 1895},  {48000, 904, 1, 904},
        {48000, 2024, 1, 2024}, {8000, 1507, 1, 1507},   {22050, 646, 1, 646},
        {44100, 9500, 0, 1525}, {44100, 12500, 0, 1475}, {48000, 9800, 0, 1225},
        {22050, 9600, 0, 1425}, {96000, 20000, 0, 2050}, {44100, 10000, 0, 1025},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nRate) + " Hz input, tone " + std::to_string(c.dFreq));
        // Static again because the lambda must stay without captures; both values are set before
        // Pcm16 calls it.
        static double s_dFreq, s_dRate;
        s_dFreq = c.dFreq;
        s_dRate = c.nRate;
        SWaveAudio in{c.nRate, 1, 16,
                      Pcm16(static_cast<std::size_t>(c.nRate), {[](std::size_t i) {
                                return 0.8 * std::sin(2 * std::numbers::pi * s_dFreq * i / s_dRate);
                            }})};
        std::vector<std::uint8_t> out;
        std::string strError;
        ASSERT_TRUE(ConvertToEngineFormat(in, out, strError)) << strError;
        // The window covers samples 2000 to 7999 of about 11025, clear of the start and the end.
        const double dAmplitude = Amplitude(out, 2000, 6000, c.dFoldsTo, 11025);
        // The input amplitude is 0.8, so a passing tone must measure 0.792 to 0.808. Amplitude
        // counts 128 steps as 1, so 1 / 128 is one 8-bit step, about a hundredth of the input
        // tone.
        if (c.dGain > 0)
            EXPECT_NEAR(dAmplitude, 0.8, 0.8 * 0.01);
        else
            EXPECT_LT(dAmplitude, 1.0 / 128);
    }
}
