/*
 * Tests the recording layer with a file in the place of a sound card. Install makes a backend from
 * a choice such as "file,fast,loop:path", and Record takes the usual course of open, queue, start,
 * wait, reset and close, collecting the bytes through m_owner. Since the sound written to the file
 * is known, the tests can compare the recording byte by byte, above all at the end of the file.
 * The last two tests cover how a choice is read and how the environment overrides it.
 */
#include "WaveFile.h"
#include "WaveInOwner.h"
#include "audio/wavein/CFileWaveInBackend.h"
#include "audio/wavein/WaveIn.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

using namespace zephra::platform;
using zephra::test::CWaveInOwner;
using zephra::test::EngineFormat;
using zephra::test::Pattern;
using zephra::test::SBufferSet;

namespace
{

class FileWaveInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zephra::test::TestApplication();
        ASSERT_TRUE(m_dir.isValid());
    }
    // The backend is global, so it is dropped here and the next test does not record from this
    // test's file.
    void TearDown() override { SetWaveInBackend(nullptr); }

    std::string PathOf(const char* pName) const
    {
        return m_dir.filePath(QString::fromUtf8(pName)).toStdString();
    }

    std::string WriteRaw(const char* pName, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string strPath = PathOf(pName);
        // The stream is closed when the function returns, so the file is complete before a backend
        // opens it.
        std::ofstream file(strPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return strPath;
    }

    void Install(const std::string& strChoice)
    {
        std::string strError;
        auto pBackend = CreateWaveInBackend(strChoice, strError);
        // In a helper this assertion leaves only Install; the test goes on and fails again at its
        // next step.
        ASSERT_TRUE(pBackend) << strError;
        SetWaveInBackend(pBackend);
    }

    // Records through the installed backend until nBuffers have come back, then resets and
    // closes; returns everything recorded.
    std::vector<std::uint8_t> Record(int nQueued, int nBuffers, bool bRequeue = true)
    {
        // The buffers belong to this call, while the layer works on them until they are returned.
        // The device must therefore be reset and closed before they go.
        SBufferSet buffers(nQueued);
        HWAVEIN hWaveIn = 0;
        EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
        EXPECT_TRUE(buffers.QueueAll(hWaveIn));
        m_owner.m_bRequeue = bRequeue;
        EXPECT_EQ(waveInStart(hWaveIn), MMSYSERR_NOERROR);
        EXPECT_TRUE(m_owner.PumpUntil([&] { return m_owner.DataCount() >= nBuffers; }));
        // Reset returns the buffers still queued. With requeueing left on, handling their notices
        // would try to queue them again on a device that is being closed.
        m_owner.m_bRequeue = false;
        EXPECT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
        // Handles the notices from reset and close while the buffers still exist. Bytes returned
        // by the reset are added here, so the result can hold more than nBuffers buffers.
        m_owner.Pump();
        return m_owner.Recorded();
    }

    QTemporaryDir m_dir;
    CWaveInOwner m_owner;
};

TEST_F(FileWaveInTest, EndOfFileBehaviours)
{
    // With buffers of 256 bytes, 600 bytes fill two and leave 88 for the third, so the end of the
    // file falls inside a buffer.
    const std::vector<std::uint8_t> sound = Pattern(600, 21);
    const std::string strPath = WriteRaw("sound.raw", sound);
    struct SRow
    {
        const char* pOptions;
        int nBuffers;
        std::vector<std::uint8_t> expected; // the first 1024 recorded bytes
    };
    std::vector<std::uint8_t> looped;
    // Four buffers hold 1024 bytes: the sound once in full and then its first 424 bytes again,
    // with no gap at the seam.
    while (looped.size() < 1024)
        looped.insert(looped.end(), sound.begin(), sound.end());
    looped.resize(1024);
    std::vector<std::uint8_t> padded = sound;
    // 128 is silence for unsigned 8-bit sound; 424 such bytes follow the 600.
    padded.resize(1024, 128);
    // The third row names no behaviour for the end and expects the same bytes as "silence", which
    // is the default.
    const SRow rows[] = {
        {"file,fast,loop", 4, looped},
        {"file,fast,silence", 4, padded},
        {"file,fast", 4, padded},
        {"raw,realtime,loop", 4, looped},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pOptions);
        // m_owner serves all rows, and the bytes of the previous row would otherwise come first.
        m_owner.m_notes.clear();
        Install(std::string(row.pOptions) + ":" + strPath);
        std::vector<std::uint8_t> recorded = Record(4, row.nBuffers, false);
        ASSERT_GE(recorded.size(), 1024u);
        recorded.resize(1024);
        EXPECT_EQ(recorded, row.expected);
    }
}

TEST_F(FileWaveInTest, StopAtTheEndLeavesTheRestQueuedUntilReset)
{
    const std::vector<std::uint8_t> sound = Pattern(600, 22);
    Install("file,fast,stop:" + WriteRaw("sound.raw", sound));
    SBufferSet buffers(4);
    HWAVEIN hWaveIn = 0;
    ASSERT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
    ASSERT_TRUE(buffers.QueueAll(hWaveIn));
    ASSERT_EQ(waveInStart(hWaveIn), MMSYSERR_NOERROR);
    // Just two buffers come back by themselves. The third holds 88 bytes and is not returned while
    // it is partly filled.
    ASSERT_TRUE(m_owner.PumpUntil([&] { return m_owner.DataCount() == 2; }));
    // A device with buffers still queued refuses to close; the reset has to come first.
    EXPECT_EQ(waveInClose(hWaveIn), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    ASSERT_EQ(m_owner.DataCount(), 4);
    // Reset returns the third buffer with its 600 - 512 = 88 bytes and the fourth empty, so no
    // sound is lost.
    EXPECT_EQ(buffers.headers[2].dwBytesRecorded, 600u - 512u);
    EXPECT_EQ(buffers.headers[3].dwBytesRecorded, 0u);
    EXPECT_EQ(m_owner.Recorded(), sound);
}

TEST_F(FileWaveInTest, FastSourceWaitsForTheConsumerAndLosesNothing)
{
    // 40 buffers' worth, 10240 bytes, through 5 buffers, so each has to go round several times. A
    // source that ran ahead of the consumer would leave gaps in the comparison.
    const std::vector<std::uint8_t> sound = Pattern(256 * 40, 23);
    Install("file,fast,stop:" + WriteRaw("long.raw", sound));
    // Five buffers, each given back only when its notification is handled, as the wizard does.
    const std::vector<std::uint8_t> recorded = Record(5, 40);
    EXPECT_EQ(recorded, sound);
}

TEST_F(FileWaveInTest, WaveFileIsRecordedInTheEngineFormat)
{
    zephra::SWaveAudio audio;
    audio.data = Pattern(700, 24);
    std::string strError;
    const std::string strPath = PathOf("sound.wav");
    ASSERT_TRUE(zephra::WriteWaveFile(strPath, audio, strError)) << strError;
    Install("file,fast,stop:" + strPath);
    WAVEINCAPS caps;
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "sound.wav");
    // 700 bytes are two full buffers and 188 bytes more, which come back with the reset. Cutting
    // to 700 drops what may follow the sound.
    std::vector<std::uint8_t> recorded = Record(4, 2, false);
    recorded.resize(700);
    EXPECT_EQ(recorded, audio.data) << "the header is not part of the sound";

    // Taken raw, the same file starts with its header bytes.
    m_owner.m_notes.clear();
    // The choice "raw" takes the file as plain samples, whatever its content.
    Install("raw,fast,stop:" + strPath);
    recorded = Record(1, 1, false);
    ASSERT_GE(recorded.size(), 4u);
    EXPECT_EQ(std::string(recorded.begin(), recorded.begin() + 4), "RIFF");
}

TEST_F(FileWaveInTest, MissingOrBrokenFileIsNotAvailable)
{
    // It begins like a wave file but ends after 20 bytes, before any sound.
    std::vector<std::uint8_t> broken = {'R', 'I', 'F', 'F', 200, 0,   0,  0, 'W', 'A',
                                        'V', 'E', 'f', 'm', 't', ' ', 99, 0, 0,   0};
    const std::string strBroken = WriteRaw("broken.wav", broken);
    for (const std::string& strChoice : {"file:" + PathOf("missing.wav"), "file:" + strBroken})
    {
        SCOPED_TRACE(strChoice);
        // Installing succeeds even with an unusable file. The fault shows afterwards as a system
        // without devices, just as with no sound card.
        Install(strChoice);
        EXPECT_EQ(waveInGetNumDevs(), 0u);
        WAVEINCAPS caps;
        EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NODRIVER);
        HWAVEIN hWaveIn = 0;
        EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NODRIVER);
    }
    Install("file:" + WriteRaw("fine.raw", Pattern(10)));
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    HWAVEIN hWaveIn = 0;
    // With one device the valid number is 0, so 1 is out of range although the file is fine.
    EXPECT_EQ(waveInOpen(&hWaveIn, 1, EngineFormat(), &m_owner), MMSYSERR_BADDEVICEID);
    WAVEFORMATEX format16;
    format16.wBitsPerSample = 16;
    format16.nBlockAlign = 2;
    // 11025 samples of 2 bytes each per second. The device exists, so the refusal is about the
    // format and not the number.
    format16.nAvgBytesPerSec = 22050;
    EXPECT_EQ(waveInOpen(&hWaveIn, 0, format16, &m_owner), WAVERR_BADFORMAT);
}

TEST(WaveInBackendChoice, ChoicesAndTheirErrors)
{
    struct SRow
    {
        const char* pChoice;
        const char* pBackend; // null: refused
    };
    // None of the files named here has to exist, as creating a backend checks the choice alone.
    // The options end at the first colon, so a path may contain more of them; a missing or empty
    // path and an unknown option are refused.
    const SRow rows[] = {
        {"pulse", "pulse"},
        {"none", "none"},
        {"file:/tmp/x.wav", "file"},
        {"raw,fast,loop:/tmp/with:colon.raw", "file"},
        {"file,realtime,silence:/tmp/x", "file"},
        {"", nullptr},
        {"alsa", nullptr},
        {"file", nullptr},
        {"file:", nullptr},
        {"file,sideways:/tmp/x", nullptr},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pChoice);
        std::string strError;
        const auto pBackend = CreateWaveInBackend(row.pChoice, strError);
        if (row.pBackend)
        {
            ASSERT_TRUE(pBackend) << strError;
            EXPECT_EQ(pBackend->Name(), row.pBackend);
        }
        else
        {
            EXPECT_FALSE(pBackend);
            EXPECT_FALSE(strError.empty());
        }
    }

    SFileSourceOptions options;
    std::string strError;
    ASSERT_TRUE(ParseFileSourceChoice("raw,fast,loop:/tmp/a:b", options, strError));
    EXPECT_EQ(options.strPath, "/tmp/a:b");
    EXPECT_TRUE(options.bRaw);
    EXPECT_EQ(options.nPace, SFileSourceOptions::EPace::Fast);
    EXPECT_EQ(options.nEnd, SFileSourceOptions::EEnd::Loop);
    // The options still hold the values of the first call, so this also checks that a choice
    // without options puts raw, pace and end back to their defaults.
    ASSERT_TRUE(ParseFileSourceChoice("file:/tmp/b", options, strError));
    EXPECT_FALSE(options.bRaw);
    EXPECT_EQ(options.nPace, SFileSourceOptions::EPace::RealTime);
    EXPECT_EQ(options.nEnd, SFileSourceOptions::EEnd::Silence);
}

TEST(WaveInBackendChoice, EnvironmentOverridesTheSetting)
{
    const char* pSaved = std::getenv("ZEPHRA_AUDIO");
    // The value is copied because setenv may invalidate the pointer. pSaved is afterwards used
    // just to tell an unset variable from an empty one.
    const std::string strSaved = pSaved ? pSaved : "";
    unsetenv("ZEPHRA_AUDIO");
    EXPECT_EQ(AudioBackendChoice(EAudioLayer::WaveIn), "pulse");
    EXPECT_EQ(AudioBackendChoice(EAudioLayer::WaveIn, "file:/tmp/a.wav"), "file:/tmp/a.wav");
    // An empty variable counts as unset, so the setting is used.
    setenv("ZEPHRA_AUDIO", "", 1);
    EXPECT_EQ(AudioBackendChoice(EAudioLayer::WaveIn, "none"), "none");
    setenv("ZEPHRA_AUDIO", "raw:/tmp/b.raw", 1);
    EXPECT_EQ(AudioBackendChoice(EAudioLayer::WaveIn, "none"), "raw:/tmp/b.raw");

    // With nothing installed, the layer makes the backend the environment names.
    setenv("ZEPHRA_AUDIO", "none", 1);
    // Clearing the backend makes the next WaveInBackend() call create one from the environment.
    SetWaveInBackend(nullptr);
    EXPECT_EQ(WaveInBackend()->Name(), "none");
    // Drops the backend made under the changed environment before the variable is restored; this
    // test has no fixture to do it.
    SetWaveInBackend(nullptr);
    if (pSaved)
        setenv("ZEPHRA_AUDIO", strSaved.c_str(), 1);
    else
        unsetenv("ZEPHRA_AUDIO");
}

} // namespace
