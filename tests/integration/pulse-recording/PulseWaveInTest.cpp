#include "CLogCapture.h"
#include "CPulseTestDaemon.h"
#include "WaveInOwner.h"
#include "audio/pulse/CPulseConnection.h"
#include "audio/wavein/CPulseWaveInBackend.h"
#include "audio/wavein/WaveIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace zephra::platform;
using zephra::test::CPulseTestDaemon;
using zephra::test::CWaveInOwner;
using zephra::test::EngineFormat;
using zephra::test::Pattern;
using zephra::test::SBufferSet;

namespace
{

bool Contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// A pattern that silence (128) cannot imitate.
std::vector<std::uint8_t> Marker(std::size_t nCount, std::uint32_t nSeed)
{
    std::vector<std::uint8_t> bytes = Pattern(nCount, nSeed);
    for (std::uint8_t& byte : bytes)
        if (byte == 128)
            byte = 129;
    return bytes;
}

// Threads of this process with the name given.
int ThreadsNamed(const std::string& strName)
{
    int nCount = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string strComm;
        if (std::getline(comm, strComm) && strComm == strName)
            ++nCount;
    }
    return nCount;
}

class PulseWaveInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zephra::test::TestApplication();
        if (!CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_daemon.Start(strError)) << strError;
        m_daemon.ExportServer();
        SetWaveInBackend(std::make_shared<CPulseWaveInBackend>());
    }

    void TearDown() override
    {
        m_owner.m_fnOnNote = nullptr; // it may refer to the test's own variables
        if (m_hWaveIn)
        {
            waveInReset(m_hWaveIn);
            waveInClose(m_hWaveIn);
            m_owner.Pump();
        }
        SetWaveInBackend(nullptr);
        m_daemon.Stop();
    }

    // Opens a device the engine's way: 20 buffers of 256 bytes, each given back when it
    // returns.
    void StartRecording(unsigned nDeviceId = WAVE_MAPPER)
    {
        ASSERT_EQ(waveInOpen(&m_hWaveIn, nDeviceId, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
        ASSERT_TRUE(m_buffers.QueueAll(m_hWaveIn));
        m_owner.m_bRequeue = true;
        ASSERT_EQ(waveInStart(m_hWaveIn), MMSYSERR_NOERROR);
        // PipeWire's line reads its FIFO on the graph's clock once a stream is linked to it, and
        // what it reads before the stream's first piece may never reach the stream (the start of
        // a marker went missing that way): bytes are written only once silence has arrived.
        // PulseAudio's line sends nothing before something is written.
        if (m_daemon.Server() == zephra::test::ESoundServer::PipeWire)
        {
            ASSERT_TRUE(m_owner.PumpUntil([&] { return m_owner.DataCount() > 0; }, 5000))
                << "the stream never carried its line's silence";
        }
    }

    // Writes into a line in real time, as a broadcast arrives, from another thread while the
    // owner keeps handling its buffers.
    bool WriteWhileRecording(const std::string& strLine, const std::vector<std::uint8_t>& bytes)
    {
        std::atomic<int> nWritten{-1};
        std::thread writer([&] { nWritten = m_daemon.WriteToLine(strLine, bytes, true) ? 1 : 0; });
        m_owner.PumpUntil([&] { return nWritten != -1; });
        writer.join();
        return nWritten == 1;
    }

    // Writes the marker and records until it has been heard. A buffer comes back only when
    // full, and a server that reads its line on its own clock (PipeWire) hands the stream whole
    // fragments only, so a fragment's worth of silence follows the marker to push its end through.
    bool WriteAndHear(const std::string& strLine, const std::vector<std::uint8_t>& marker)
    {
        std::vector<std::uint8_t> bytes = marker;
        bytes.resize(marker.size() + CPulseWaveInBackend::kFragmentBytes, 128);
        return WriteWhileRecording(strLine, bytes) &&
               m_owner.PumpUntil([&] { return Contains(m_owner.Recorded(), marker); }, 5000);
    }

    unsigned DeviceOf(const std::string& strDescription)
    {
        for (unsigned i = 0; i < waveInGetNumDevs(); ++i)
        {
            WAVEINCAPS caps;
            if (waveInGetDevCapsA(i, caps) == MMSYSERR_NOERROR && caps.szPname == strDescription)
                return i;
        }
        return WAVE_MAPPER;
    }

    CPulseTestDaemon m_daemon;
    CWaveInOwner m_owner;
    SBufferSet m_buffers{20};
    HWAVEIN m_hWaveIn = 0;
};

TEST_F(PulseWaveInTest, DevicesAreTheSourcesAndTheMapperIsTheDefault)
{
    EXPECT_EQ(waveInGetNumDevs(), 4u) << "three lines and the null sink's monitor";
    EXPECT_NE(DeviceOf("Line In"), WAVE_MAPPER);
    EXPECT_NE(DeviceOf("Microphone"), WAVE_MAPPER);
    EXPECT_NE(DeviceOf("CD Audio"), WAVE_MAPPER);
    WAVEINCAPS caps;
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "microphone"}), 0);
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Microphone");
    EXPECT_EQ(waveInGetDevCapsA(4, caps), MMSYSERR_BADDEVICEID);
    HWAVEIN hWaveIn = 0;
    EXPECT_EQ(waveInOpen(&hWaveIn, 4, EngineFormat(), &m_owner), MMSYSERR_BADDEVICEID);
}

TEST_F(PulseWaveInTest, DefaultSourceCarriesTheBytesWrittenIntoItsLine)
{
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "microphone"}), 0);
    StartRecording();
    m_owner.Pump();
    ASSERT_FALSE(m_owner.m_notes.empty());
    EXPECT_EQ(m_owner.m_notes.front().nMessage, MM_WIM_OPEN);

    const std::vector<std::uint8_t> marker = Marker(11025, 31);
    ASSERT_TRUE(WriteAndHear("microphone", marker));
    // The stream runs on this thread's event loop, so no libpulse thread wakes for the sound;
    // on its own mainloop thread where Qt's event dispatcher is not GLib's.
    EXPECT_EQ(ThreadsNamed("threaded-ml"), CPulseConnection::OwnerThreadPossible() ? 0 : 1);
    for (const auto& note : m_owner.m_notes)
    {
        if (note.nMessage == MM_WIM_DATA)
        {
            ASSERT_EQ(note.bytes.size(), 256u) << "every buffer comes back full";
        }
    }

    // What another line carries does not reach this recording.
    const std::vector<std::uint8_t> other = Marker(2048, 32);
    ASSERT_TRUE(WriteWhileRecording("cd", other));
    const std::vector<std::uint8_t> after = Marker(2048, 33);
    ASSERT_TRUE(WriteAndHear("microphone", after));
    EXPECT_FALSE(Contains(m_owner.Recorded(), other));
}

TEST_F(PulseWaveInTest, RecordingFollowsAChangeOfTheDefaultSource)
{
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "line_in"}), 0);
    StartRecording();
    ASSERT_TRUE(WriteAndHear("line_in", Marker(4096, 41)));
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "cd"}), 0);
    // The move takes a moment; keep writing until the stream carries the new line.
    const std::vector<std::uint8_t> marker = Marker(4096, 42);
    bool bHeard = false;
    for (int nTry = 0; nTry < 10 && !bHeard; ++nTry)
        bHeard = WriteAndHear("cd", marker);
    EXPECT_TRUE(bHeard);
}

TEST_F(PulseWaveInTest, ANamedDeviceRecordsItsOwnLine)
{
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "line_in"}), 0);
    const unsigned nCd = DeviceOf("CD Audio");
    ASSERT_NE(nCd, WAVE_MAPPER);
    StartRecording(nCd);
    ASSERT_TRUE(WriteAndHear("cd", Marker(4096, 51)));
}

// The engine asks for larger pieces while it hears nothing and for the normal ones when a code
// begins: the server then re-cuts what it holds, and the recording must come through whole and
// in order, with no loss reported, however often the pieces change.
TEST_F(PulseWaveInTest, ChangingThePiecesLosesAndReordersNothing)
{
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "line_in"}), 0);
    StartRecording();
    const std::vector<std::uint8_t> marker = Marker(3 * 11025, 61);
    std::vector<std::uint8_t> bytes = marker;
    bytes.resize(marker.size() + CPulseWaveInBackend::kPatientFragmentBytes, 128);
    std::atomic<bool> bWritten{false};
    std::atomic<bool> bWriteOk{false};
    std::thread writer(
        [&]
        {
            bWriteOk = m_daemon.WriteToLine("line_in", bytes, true);
            bWritten = true;
        });
    // About every 50 ms, while the marker arrives in real time.
    int nChanges = 0;
    auto next = std::chrono::steady_clock::now();
    m_owner.PumpUntil(
        [&]
        {
            if (std::chrono::steady_clock::now() >= next)
            {
                EXPECT_EQ(waveInSetPatient(m_hWaveIn, ++nChanges % 2 == 1), MMSYSERR_NOERROR);
                next += std::chrono::milliseconds(50);
            }
            return bWritten.load();
        });
    writer.join();
    ASSERT_TRUE(bWriteOk);
    EXPECT_GE(nChanges, 20);
    // Patient at the end: the larger piece that the padding fills pushes the marker's end out.
    ASSERT_EQ(waveInSetPatient(m_hWaveIn, true), MMSYSERR_NOERROR);
    EXPECT_TRUE(m_owner.PumpUntil([&] { return Contains(m_owner.Recorded(), marker); }, 5000))
        << "the marker came through whole and in order";
    for (const auto& note : m_owner.m_notes)
        EXPECT_EQ(note.nGapBefore, 0u) << "no buffer reports a loss";

    ASSERT_EQ(waveInReset(m_hWaveIn), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(m_hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    EXPECT_EQ(waveInSetPatient(m_hWaveIn, false), MMSYSERR_INVALHANDLE);
    m_hWaveIn = 0;
}

TEST_F(PulseWaveInTest, ResetReturnsEveryBufferAndCloseFollows)
{
    StartRecording();
    ASSERT_TRUE(WriteAndHear("line_in", Marker(2048, 61)));
    m_owner.m_bRequeue = false;
    EXPECT_EQ(waveInClose(m_hWaveIn), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(m_hWaveIn), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(m_hWaveIn), MMSYSERR_NOERROR);
    m_hWaveIn = 0;
    m_owner.Pump();
    ASSERT_EQ(m_owner.m_notes.back().nMessage, MM_WIM_CLOSE);
    for (const auto& header : m_buffers.headers)
        EXPECT_EQ(header.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_DONE);
    // Sound written after the close reaches no buffer.
    const auto snapshot = m_buffers.data;
    ASSERT_TRUE(WriteWhileRecording("line_in", Marker(2048, 62)));
    EXPECT_EQ(m_buffers.data, snapshot);
}

// On the owner's loop the buffers of a piece reach the owner straight from the dispatch of the
// stream's events. Its handlers may do there what the engine's do: stop and close the device
// (the lock), which ends the stream and its connection under that dispatch, ...
TEST_F(PulseWaveInTest, AHandlerMayCloseTheDevice)
{
    StartRecording();
    m_owner.m_fnOnNote = [this](const CWaveInOwner::SNote& note)
    {
        if (note.nMessage != MM_WIM_DATA || !m_hWaveIn)
            return;
        m_owner.m_bRequeue = false;
        EXPECT_EQ(waveInReset(m_hWaveIn), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInClose(m_hWaveIn), MMSYSERR_NOERROR);
        m_hWaveIn = 0;
    };
    ASSERT_TRUE(WriteWhileRecording("line_in", Marker(4096, 81)));
    ASSERT_TRUE(m_owner.PumpUntil(
        [&] { return !m_owner.m_notes.empty() && m_owner.m_notes.back().nMessage == MM_WIM_CLOSE; },
        5000));
    EXPECT_EQ(m_hWaveIn, 0u);
    for (const auto& header : m_buffers.headers)
        EXPECT_EQ(header.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_DONE);
    const auto snapshot = m_buffers.data;
    ASSERT_TRUE(WriteWhileRecording("line_in", Marker(2048, 82)));
    m_owner.Pump();
    EXPECT_EQ(m_buffers.data, snapshot);
}

// ... and wait in a nested event loop (a dialog that a code opens), which gets the buffers that
// follow, whole and in order.
TEST_F(PulseWaveInTest, AHandlerMayWaitInANestedLoop)
{
    ASSERT_EQ(m_daemon.Pactl({"set-default-source", "line_in"}), 0);
    StartRecording();
    bool bNested = false;
    int nInNested = 0;
    m_owner.m_fnOnNote = [&](const CWaveInOwner::SNote& note)
    {
        if (note.nMessage != MM_WIM_DATA)
            return;
        if (bNested)
        {
            ++nInNested;
            return;
        }
        bNested = true;
        // Until 12 more buffers came (a second of sound at most), with a bound against a hang.
        const bool bGot = m_owner.PumpUntil([&] { return nInNested >= 12; }, 5000);
        EXPECT_TRUE(bGot) << "the nested loop got " << nInNested << " buffers";
    };
    const std::vector<std::uint8_t> marker = Marker(2 * 11025, 83);
    ASSERT_TRUE(WriteAndHear("line_in", marker));
    EXPECT_TRUE(bNested);
    EXPECT_GE(nInNested, 12);
    for (const auto& note : m_owner.m_notes)
        EXPECT_EQ(note.nGapBefore, 0u) << "no buffer reports a loss";
}

TEST_F(PulseWaveInTest, ServerGoingAwayLeavesAQuietDeviceThatStillCloses)
{
    StartRecording();
    ASSERT_TRUE(WriteAndHear("line_in", Marker(2048, 71)));
    m_daemon.Stop();
    m_owner.Pump();
    m_owner.m_bRequeue = false;
    EXPECT_EQ(waveInReset(m_hWaveIn), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(m_hWaveIn), MMSYSERR_NOERROR);
    m_hWaveIn = 0;
}

TEST(PulseWaveInWithoutServer, NotAvailable)
{
    zephra::test::TestApplication();
    const char* pSaved = std::getenv("PULSE_SERVER");
    const std::string strSaved = pSaved ? pSaved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/zephra/native", 1);
    SetWaveInBackend(std::make_shared<CPulseWaveInBackend>());

    EXPECT_EQ(waveInGetNumDevs(), 0u);
    WAVEINCAPS caps;
    EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NODRIVER);
    CWaveInOwner owner;
    HWAVEIN hWaveIn = 0;
    {
        // The number says "no driver"; the reason is kept beside it and said on the channel.
        zephra::test::CLogCapture log;
        EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &owner), MMSYSERR_NODRIVER);
        const SHostErrorInfo info = LastHostError(EAudioLayer::WaveIn);
        EXPECT_NE(info.nErrorCode, 0);
        EXPECT_EQ(info.strErrorText.rfind("no PulseAudio server: ", 0), 0u) << info.strErrorText;
        EXPECT_GT(info.strErrorText.size(), std::string("no PulseAudio server: ").size());
        EXPECT_TRUE(log.Has("zephra.audio: " + info.strErrorText));
    }
    EXPECT_EQ(waveInOpen(&hWaveIn, 0, EngineFormat(), &owner), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(hWaveIn, 0u);
    owner.Pump();
    EXPECT_TRUE(owner.m_notes.empty());

    SetWaveInBackend(nullptr);
    if (pSaved)
        setenv("PULSE_SERVER", strSaved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

} // namespace
