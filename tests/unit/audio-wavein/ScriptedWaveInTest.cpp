/*
 * Runs the waveIn functions, from open to close, against a scripted device whose sound the test
 * itself hands over with Deliver. The device fills the queued buffers and posts notifications, and
 * the owner object notes them down when its events are pumped, so a test delivers, pumps and only
 * then looks at the notes. The first note after an open is MM_WIM_OPEN, which puts the first data
 * note at index 1 until a test clears the list. Buffers belong to the test and the device works on
 * them in place, so their bytes, counts and flags can be checked directly.
 */
#include "WaveInOwner.h"
#include "audio/wavein/CScriptedWaveInBackend.h"
#include "audio/wavein/WaveIn.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zephra::platform;
using zephra::test::CWaveInOwner;
using zephra::test::EngineFormat;
using zephra::test::Pattern;
using zephra::test::SBufferSet;

namespace
{

// Holds the backend and the owner that a test needs. The test framework builds a new fixture for
// each test, so the owner's notes start empty and the backend starts without streams.
class ScriptedWaveInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist before any notification can be delivered. It is a
        // function static, so later tests get the same one.
        zephra::test::TestApplication();
        // Two devices, which makes 2 the first device number out of range. The second name has 43
        // characters and serves the truncation check in DeviceCountAndNames.
        m_pBackend = std::make_shared<CScriptedWaveInBackend>(
            std::vector<std::string>{"First input", "An input whose name is far too long to keep"});
        // The backend is process-wide state behind the waveIn functions. The fixture keeps its own
        // pointer as well, because Deliver, Discard and the counters are reached through it.
        SetWaveInBackend(m_pBackend);
    }

    // Takes out whichever backend is installed, including one that a test has put in place of the
    // fixture's.
    void TearDown() override { SetWaveInBackend(nullptr); }

    // Opens the default device for the owner and queues the buffers; started when asked.
    HWAVEIN OpenQueued(SBufferSet& buffers, bool bStart = true)
    {
        HWAVEIN hWaveIn = 0;
        // Expectations rather than assertions in this helper: a fatal assertion returns without a
        // value, which a function with a result does not allow.
        EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
        // Queued before the start, so that the first byte delivered already finds a buffer.
        EXPECT_TRUE(buffers.QueueAll(hWaveIn));
        if (bStart)
        {
            EXPECT_EQ(waveInStart(hWaveIn), MMSYSERR_NOERROR);
        }
        return hWaveIn;
    }

    std::shared_ptr<CScriptedWaveInBackend> m_pBackend;
    // Receives the notifications of every device opened through OpenQueued. It lives on the thread
    // that runs the test, and that is where its handler has to run.
    CWaveInOwner m_owner;
};

// Follows one recording from open to close and checks the order of messages, which header each one
// carries, and that the bytes come through unchanged.
TEST_F(ScriptedWaveInTest, NotificationsArePostedInOrderAndBuffersAreReframed)
{
    SBufferSet buffers(3);
    const HWAVEIN hWaveIn = OpenQueued(buffers);
    // 612 bytes: two full buffers of 256 and 100 bytes for the third. In pieces of 77 the fourth
    // piece covers bytes 231 to 307, so it ends the first buffer with 25 bytes and begins the
    // second with 52.
    const std::vector<std::uint8_t> sound = Pattern(256 * 2 + 100);
    // Pieces that do not match the buffer size: the device fills each buffer exactly.
    for (std::size_t nOffset = 0; nOffset < sound.size(); nOffset += 77)
        ASSERT_TRUE(m_pBackend->Deliver(std::vector<std::uint8_t>(
            sound.begin() + static_cast<long>(nOffset),
            sound.begin() + static_cast<long>(std::min(sound.size(), nOffset + 77)))));

    EXPECT_TRUE(m_owner.m_notes.empty()) << "notifications are posted, not sent";
    m_owner.Pump();
    ASSERT_EQ(m_owner.Messages(), (std::vector<unsigned>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_DATA}));
    // The header pointers themselves come back, in the order in which they were queued.
    EXPECT_EQ(m_owner.m_notes[1].pHeader, &buffers.headers[0]);
    EXPECT_EQ(m_owner.m_notes[2].pHeader, &buffers.headers[1]);
    // The flags were copied when the handler ran: by then the buffer is marked done and no longer
    // counts as queued, so the owner may queue it again from inside the handler.
    EXPECT_EQ(m_owner.m_notes[1].nFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(m_owner.m_notes[0].hWaveIn, hWaveIn);

    // The reset hands back the partly filled buffer with its count, then the close follows.
    EXPECT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    // The close succeeds although the reset's data notification has not been pumped yet. What
    // matters is that no buffer is queued any more.
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    ASSERT_EQ(m_owner.Messages(), (std::vector<unsigned>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_DATA,
                                                         MM_WIM_DATA, MM_WIM_CLOSE}));
    EXPECT_EQ(m_owner.m_notes[3].pHeader, &buffers.headers[2]);
    // 612 - 2 * 256 = 100 bytes had reached the third buffer when the reset came.
    EXPECT_EQ(buffers.headers[2].dwBytesRecorded, 100u);
    // Joining the notes gives the input again, so nothing was lost, doubled or swapped at a buffer
    // edge.
    EXPECT_EQ(m_owner.Recorded(), sound);
}

// Sound may come from any thread, but the handler has to run on the thread the owner lives on.
TEST_F(ScriptedWaveInTest, NotificationsArriveOnTheOwnersThreadWhenSoundComesFromAnother)
{
    SBufferSet buffers(4);
    const HWAVEIN hWaveIn = OpenQueued(buffers);
    const std::vector<std::uint8_t> sound = Pattern(256 * 4, 7);
    std::thread source([&] { m_pBackend->Deliver(sound); });
    // Joined before pumping, so all four buffers have been filled by the time the wait begins.
    source.join();
    // Waits for a count rather than pumping once. The loop has a time limit, so a missing
    // notification fails the test instead of hanging it.
    ASSERT_TRUE(m_owner.PumpUntil([&] { return m_owner.DataCount() == 4; }));
    for (const auto& note : m_owner.m_notes)
        EXPECT_EQ(note.pThread, m_owner.thread());
    EXPECT_EQ(m_owner.Recorded(), sound);
    // No reset is needed first: 1024 bytes filled all four buffers, so none is still queued.
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
}

// Lost bytes are counted and reported once, with the next buffer that gets sound after the loss.
TEST_F(ScriptedWaveInTest, SoundWithoutQueuedBuffersIsDroppedButNeverSilently)
{
    SBufferSet buffers(2);
    HWAVEIN hWaveIn = 0;
    // Opened by hand, because OpenQueued would queue the buffers before the start and nothing
    // would be lost.
    ASSERT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hWaveIn), MMSYSERR_NOERROR);
    // The result says that a started stream took the call, not that a buffer received the bytes.
    EXPECT_TRUE(m_pBackend->Deliver(Pattern(300, 3))); // nothing queued: lost
    ASSERT_TRUE(buffers.QueueAll(hWaveIn));
    // From here the owner unprepares, prepares and adds each returned buffer again inside its
    // handler.
    m_owner.m_bRequeue = true;
    // 1536 bytes, delivered in three rounds of 512, which is exactly what the two buffers hold.
    const std::vector<std::uint8_t> sound = Pattern(256 * 6, 4);
    // Each round fills both buffers; handling their notifications queues them again.
    for (std::size_t nOffset = 0; nOffset < sound.size(); nOffset += 512)
    {
        m_pBackend->Deliver(
            std::vector<std::uint8_t>(sound.begin() + static_cast<long>(nOffset),
                                      sound.begin() + static_cast<long>(nOffset + 512)));
        // Has to run in every round. Without it the buffers would not be queued again, and the
        // next 512 bytes would be lost.
        m_owner.Pump();
    }
    ASSERT_EQ(m_owner.DataCount(), 6);
    EXPECT_EQ(m_owner.Recorded(), sound);
    // The first buffer after the loss says how much was lost before it; the others, nothing.
    ASSERT_EQ(m_owner.m_notes.size(), 7u);
    EXPECT_EQ(m_owner.m_notes[1].nGapBefore, 300u);
    for (std::size_t i = 2; i < 7; ++i)
        EXPECT_EQ(m_owner.m_notes[i].nGapBefore, 0u) << i;

    // A loss between two buffers: the buffers are full and not queued again in time.
    m_owner.m_bRequeue = false;
    // With the open note gone too, the data notes now start at index 0.
    m_owner.m_notes.clear();
    m_pBackend->Deliver(Pattern(512 + 100, 5)); // both buffers, then 100 bytes lost
    m_owner.Pump();
    ASSERT_EQ(m_owner.DataCount(), 2);
    // Both buffers were full before the loss, so neither of them may report it.
    EXPECT_EQ(m_owner.m_notes[0].nGapBefore, 0u);
    EXPECT_EQ(m_owner.m_notes[1].nGapBefore, 0u);
    for (auto& header : buffers.headers)
    {
        // The same three calls the owner makes when it requeues, done by hand now that it no
        // longer does so.
        ASSERT_EQ(waveInUnprepareHeader(hWaveIn, &header), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInPrepareHeader(hWaveIn, &header), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(hWaveIn, &header), MMSYSERR_NOERROR);
    }
    // 266 bytes: 256 fill the first buffer and 10 stay in the second until the reset returns it.
    m_pBackend->Deliver(Pattern(256 + 10, 6)); // one full buffer after the loss, one partial
    EXPECT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    ASSERT_EQ(m_owner.DataCount(), 4);
    // The 100 bytes lost after the earlier pair appear here, and the next buffer starts from 0
    // again.
    EXPECT_EQ(m_owner.m_notes[2].nGapBefore, 100u);
    EXPECT_EQ(m_owner.m_notes[3].nGapBefore, 0u);
    EXPECT_EQ(m_owner.m_notes[3].bytes.size(), 10u);
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
}

TEST_F(ScriptedWaveInTest, ASourceChangeDropsThePartFilledBufferAsLost)
{
    // What a stream carried from its old source never shares a buffer with the new one's.
    SBufferSet buffers(3);
    const HWAVEIN hWaveIn = OpenQueued(buffers);
    // 356 bytes, so the first buffer is returned full and the second holds 100 when the source
    // changes.
    const std::vector<std::uint8_t> before = Pattern(256 + 100, 8);
    const std::vector<std::uint8_t> after = Pattern(256, 9);
    ASSERT_TRUE(m_pBackend->Deliver(before)); // one buffer, and 100 bytes of the next
    ASSERT_TRUE(m_pBackend->Discard(40));     // those 100 dropped, and 40 never delivered
    ASSERT_TRUE(m_pBackend->Deliver(after));
    ASSERT_TRUE(m_pBackend->Discard(0)); // at a buffer's start: nothing held, nothing lost
    m_owner.Pump();
    ASSERT_EQ(m_owner.DataCount(), 2);
    EXPECT_EQ(m_owner.m_notes[1].nGapBefore, 0u);
    // 100 bytes taken back out of the buffer and 40 that never arrived make one gap of 140.
    EXPECT_EQ(m_owner.m_notes[2].nGapBefore, 140u);
    // Exactly the new source's 256 bytes: filling began again at the start of the buffer, with
    // none of the old bytes in front.
    EXPECT_EQ(m_owner.m_notes[2].bytes, after);
    // The third buffer has received nothing, so it returns with no bytes and, since the 140 were
    // already reported, with no gap.
    EXPECT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    ASSERT_EQ(m_owner.DataCount(), 3);
    EXPECT_EQ(m_owner.m_notes[3].nGapBefore, 0u);
    EXPECT_TRUE(m_owner.m_notes[3].bytes.empty());
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
}

// Each refusal has its own result code, and a refused call must leave the device and its queue as
// they were.
TEST_F(ScriptedWaveInTest, CloseAndHeaderRules)
{
    SBufferSet buffers(2);
    const HWAVEIN hWaveIn = OpenQueued(buffers);

    EXPECT_EQ(waveInClose(hWaveIn), WAVERR_STILLPLAYING) << "buffers still queued";
    EXPECT_EQ(waveInUnprepareHeader(hWaveIn, &buffers.headers[0]), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInAddBuffer(hWaveIn, &buffers.headers[0]), WAVERR_STILLPLAYING);
    // A copy with valid data and length, so the cleared flags are the only reason left for the
    // refusal.
    WAVEHDR unprepared = buffers.headers[1];
    unprepared.dwFlags = 0;
    EXPECT_EQ(waveInAddBuffer(hWaveIn, &unprepared), WAVERR_UNPREPARED);
    // Has no data and no length set, which preparing has to reject.
    WAVEHDR empty;
    EXPECT_EQ(waveInPrepareHeader(hWaveIn, &empty), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInAddBuffer(hWaveIn, nullptr), MMSYSERR_INVALPARAM);

    // The refused close left the device working.
    ASSERT_TRUE(m_pBackend->Deliver(Pattern(256, 9)));
    m_owner.Pump();
    EXPECT_EQ(m_owner.DataCount(), 1);

    // The delivery above returned the first buffer. The reset returns the second, so the unprepare
    // and the close that were refused before now succeed.
    EXPECT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInUnprepareHeader(hWaveIn, &buffers.headers[1]), MMSYSERR_NOERROR);
    EXPECT_EQ(buffers.headers[1].dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);

    struct SRow
    {
        const char* pName;
        unsigned nResult;
    };
    // The calls run while the table is being built, in the order written and after the close, so
    // every row but the last uses a handle that was valid a moment ago. The last uses 0, which no
    // successful open here returns.
    const SRow rows[] = {
        {"prepare", waveInPrepareHeader(hWaveIn, &buffers.headers[0])},
        {"unprepare", waveInUnprepareHeader(hWaveIn, &buffers.headers[0])},
        {"add", waveInAddBuffer(hWaveIn, &buffers.headers[0])},
        {"start", waveInStart(hWaveIn)},
        {"reset", waveInReset(hWaveIn)},
        {"close", waveInClose(hWaveIn)},
        {"never opened", waveInStart(0)},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pName);
        EXPECT_EQ(row.nResult, MMSYSERR_INVALHANDLE);
    }
}

TEST_F(ScriptedWaveInTest, NoBufferIsTouchedAfterResetOrClose)
{
    // The buffers are filled with 0xEE when made, so a single byte written by the device would
    // show in the comparisons below.
    SBufferSet buffers(2);
    const HWAVEIN hWaveIn = OpenQueued(buffers);
    ASSERT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    // A reset also stops the device, and Deliver then returns false instead of counting a loss.
    EXPECT_FALSE(m_pBackend->IsStarted());
    EXPECT_FALSE(m_pBackend->Deliver(Pattern(512)));
    EXPECT_EQ(buffers.data[0], std::vector<std::uint8_t>(256, 0xEE));

    // Handed-back buffers queued again by a late handler are refused once the device is closed,
    // and a source that keeps delivering reaches nothing.
    ASSERT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
    // The close has to end the backend's stream too, or the source would still have somewhere to
    // deliver.
    EXPECT_EQ(m_pBackend->LiveStreams(), 0);
    EXPECT_EQ(waveInAddBuffer(hWaveIn, &buffers.headers[0]), MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(m_pBackend->Deliver(Pattern(512)));
    EXPECT_EQ(buffers.data[0], std::vector<std::uint8_t>(256, 0xEE));
    EXPECT_EQ(buffers.data[1], std::vector<std::uint8_t>(256, 0xEE));
    m_owner.Pump();
    // The close message is the last one: nothing may be posted to the owner after it.
    EXPECT_EQ(m_owner.Messages().back(), MM_WIM_CLOSE);
}

TEST_F(ScriptedWaveInTest, RestartAfterResetRecordsAgain)
{
    // A single buffer, so recording again depends on the reset having really given it back.
    SBufferSet buffers(1);
    const HWAVEIN hWaveIn = OpenQueued(buffers);
    ASSERT_EQ(waveInReset(hWaveIn), MMSYSERR_NOERROR);
    m_owner.Pump();
    ASSERT_TRUE(buffers.QueueAll(hWaveIn));
    ASSERT_EQ(waveInStart(hWaveIn), MMSYSERR_NOERROR);
    const std::vector<std::uint8_t> sound = Pattern(256, 11);
    ASSERT_TRUE(m_pBackend->Deliver(sound));
    m_owner.Pump();
    // The first data note is the empty buffer returned by the reset, the second the one recorded
    // after the restart.
    ASSERT_EQ(m_owner.DataCount(), 2);
    EXPECT_EQ(m_owner.m_notes.back().bytes, sound);
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
}

// A failed open must return its own code, zero the handle, post nothing and leave no stream
// behind.
TEST_F(ScriptedWaveInTest, FailedOpensGiveTheirResultAndNoNotification)
{
    // Consistent in itself: 2 channels of 16 bits make blocks of 4 bytes, and 11025 * 4 = 44100
    // bytes a second. It is refused because the device lacks it, not because the numbers disagree.
    WAVEFORMATEX stereo16;
    stereo16.nChannels = 2;
    stereo16.wBitsPerSample = 16;
    stereo16.nBlockAlign = 4;
    stereo16.nAvgBytesPerSec = 11025 * 4;
    // Only the byte rate is changed, so it no longer agrees with the fields left at their
    // defaults.
    WAVEFORMATEX inconsistent;
    inconsistent.nAvgBytesPerSec = 22050;
    WAVEFORMATEX notPcm;
    notPcm.wFormatTag = 3;

    struct SRow
    {
        const char* pName;
        unsigned nScripted; // what the backend is told to answer, or ~0u for nothing
        unsigned nDevice;
        WAVEFORMATEX format;
        unsigned nExpected;
    };
    const SRow rows[] = {
        {"device in use", MMSYSERR_ALLOCATED, WAVE_MAPPER, EngineFormat(), MMSYSERR_ALLOCATED},
        {"no driver", MMSYSERR_NODRIVER, WAVE_MAPPER, EngineFormat(), MMSYSERR_NODRIVER},
        {"out of memory", MMSYSERR_NOMEM, WAVE_MAPPER, EngineFormat(), MMSYSERR_NOMEM},
        {"device beyond the count", ~0u, 2, EngineFormat(), MMSYSERR_BADDEVICEID},
        {"format the device lacks", ~0u, WAVE_MAPPER, stereo16, WAVERR_BADFORMAT},
        {"inconsistent byte rate", ~0u, WAVE_MAPPER, inconsistent, WAVERR_BADFORMAT},
        {"not PCM", ~0u, WAVE_MAPPER, notPcm, WAVERR_BADFORMAT},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pName);
        // A scripted result is used up by one open, so rows that test the checks on device and
        // format must not set one.
        if (row.nScripted != ~0u)
            m_pBackend->SetNextOpenResult(row.nScripted);
        // A value that is not zero, to show that a failed open writes 0 and does not merely leave
        // the variable alone.
        HWAVEIN hWaveIn = 12345;
        EXPECT_EQ(waveInOpen(&hWaveIn, row.nDevice, row.format, &m_owner), row.nExpected);
        EXPECT_EQ(hWaveIn, 0u);
    }
    m_owner.Pump();
    EXPECT_TRUE(m_owner.m_notes.empty());
    // Failed attempts do not count as opens, whether the scripted result or a check refused them.
    EXPECT_EQ(m_pBackend->OpenCount(), 0);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_INVALPARAM);

    // After "in use" has cleared, the same call opens (the engine's Retry).
    m_pBackend->SetNextOpenResult(MMSYSERR_ALLOCATED);
    HWAVEIN hWaveIn = 0;
    EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(hWaveIn), MMSYSERR_NOERROR);
}

TEST_F(ScriptedWaveInTest, DeviceCountAndNames)
{
    EXPECT_EQ(waveInGetNumDevs(), 2u);
    WAVEINCAPS caps;
    // WAVE_MAPPER stands for the first device here.
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "First input");
    ASSERT_EQ(waveInGetDevCapsA(1, caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "An input whose name is far too "); // 31 characters
    EXPECT_EQ(waveInGetDevCapsA(2, caps), MMSYSERR_BADDEVICEID);

    // Replaces the fixture's backend with one that has no devices.
    SetWaveInBackend(std::make_shared<CScriptedWaveInBackend>(std::vector<std::string>{}));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    // Without devices the mapper has nothing to choose and answers "no driver", while an explicit
    // number is still a bad device number, as the last line shows.
    EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, caps), MMSYSERR_NODRIVER);
    HWAVEIN hWaveIn = 0;
    EXPECT_EQ(waveInOpen(&hWaveIn, WAVE_MAPPER, EngineFormat(), &m_owner), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInOpen(&hWaveIn, 0, EngineFormat(), &m_owner), MMSYSERR_BADDEVICEID);
}

TEST_F(ScriptedWaveInTest, TwoDevicesKeepTheirOwnQueues)
{
    // A second owner, so that the notes of the two devices cannot be mixed up.
    CWaveInOwner otherOwner;
    SBufferSet first(1);
    SBufferSet second(1);
    // The first device is queued and started as well, so its empty count below cannot come from
    // its not being ready.
    const HWAVEIN hFirst = OpenQueued(first);
    HWAVEIN hSecond = 0;
    ASSERT_EQ(waveInOpen(&hSecond, WAVE_MAPPER, EngineFormat(), &otherOwner), MMSYSERR_NOERROR);
    EXPECT_NE(hFirst, hSecond);
    ASSERT_TRUE(second.QueueAll(hSecond));
    ASSERT_EQ(waveInStart(hSecond), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_pBackend->Deliver(Pattern(256, 5))); // the latest stream: the second device
    m_owner.Pump();
    otherOwner.Pump();
    EXPECT_EQ(m_owner.DataCount(), 0);
    EXPECT_EQ(otherOwner.DataCount(), 1);
    // The first device still holds its buffer and has to be reset before the close. The second
    // one's only buffer was filled, so it closes directly.
    EXPECT_EQ(waveInReset(hFirst), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(hFirst), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(hSecond), MMSYSERR_NOERROR);
}

} // namespace
