/*
 * Feeds the contents of a sound file to a wave-in client as if they came from a recording device.
 * ParseFileSourceChoice turns a text choice into options; the backend reports one device whenever
 * LoadSound succeeds, and Open gives the stream its own loaded copy of the sound. Between Start
 * and Stop the stream's thread takes pieces from NextPiece and hands them to the ingest, paced by
 * the clock or by the ingest's room, and m_bStop tells that thread to end.
 */
#include "audio/wavein/CFileWaveInBackend.h"

#include "FileIo.h"
#include "WaveFile.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace zephra::platform
{

namespace
{

constexpr std::size_t kPieceBytes = 256;
constexpr int kBytesPerSecond = 11025;
// Also the longest single sleep of the stream's thread between two looks at m_bStop, which keeps
// Stop quick.
constexpr int kRoomWaitMs = 50;

// The header takes 12 bytes: the RIFF tag, a 4-byte size that is not looked at, and WAVE at offset
// 8. Shorter input is no wave file.
bool LooksLikeWave(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// Plays the sound into the ingest from its own thread between Start and Stop; a later Start
// goes on where Stop left off.
class CFileWaveInStream : public IWaveInStream
{
public:
    // The ingest is borrowed and must outlive the stream's thread.
    CFileWaveInStream(std::vector<std::uint8_t> sound, const SFileSourceOptions& options,
                      IWaveInIngest* pIngest)
        : m_sound(std::move(sound)), m_nPace(options.nPace), m_nEnd(options.nEnd),
          m_pIngest(pIngest)
    {
    }

    ~CFileWaveInStream() override { Stop(); }

    MMRESULT Start() override
    {
        if (m_thread.joinable())
            return MMSYSERR_NOERROR;
        // Reset before the thread exists; with the flag still set from the last Stop it would end
        // at once.
        m_bStop = false;
        m_thread = std::thread([this] { Run(); });
        return MMSYSERR_NOERROR;
    }

    // Returns only when the thread has ended, so nothing is delivered afterwards. The destructor
    // depends on this, as destroying a joinable std::thread terminates the program.
    void Stop() override
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // The next piece of at most nWanted bytes into piece; false when nothing more will come.
    bool NextPiece(std::size_t nWanted, std::vector<std::uint8_t>& piece)
    {
        // With a sound of 300 bytes and 256 wanted, the second piece takes the remaining 44. Loop
        // then adds 212 from the start, Silence adds 212 bytes of 128, and Stop hands out the 44
        // and gives false on the next call.
        piece.clear();
        while (piece.size() < nWanted)
        {
            if (m_nPosition < m_sound.size())
            {
                const std::size_t nTake =
                    std::min(nWanted - piece.size(), m_sound.size() - m_nPosition);
                piece.insert(piece.end(), m_sound.begin() + static_cast<long>(m_nPosition),
                             m_sound.begin() + static_cast<long>(m_nPosition + nTake));
                m_nPosition += nTake;
                continue;
            }
            // An empty sound is excluded, as looping over it would never fill the piece.
            if (m_nEnd == SFileSourceOptions::EEnd::Loop && !m_sound.empty())
            {
                m_nPosition = 0;
                continue;
            }
            if (m_nEnd == SFileSourceOptions::EEnd::Silence)
            {
                piece.resize(nWanted, 128);
                continue;
            }
            break;
        }
        return !piece.empty();
    }

    void Run()
    {
        std::vector<std::uint8_t> piece;
        piece.reserve(kPieceBytes * 16);
        auto due = std::chrono::steady_clock::now();
        while (!m_bStop)
        {
            std::size_t nWanted = kPieceBytes;
            if (m_nPace == SFileSourceOptions::EPace::Fast)
            {
                // Without room the loop comes round and looks at m_bStop again; otherwise at most
                // 4096 bytes go out at once.
                nWanted = std::min(m_pIngest->WaitForRoom(kRoomWaitMs), kPieceBytes * 16);
                if (nWanted == 0)
                    continue;
            }
            if (!NextPiece(nWanted, piece))
            {
                // After the end the thread only waits for Stop. m_nPosition stays at the end, so a
                // later Start delivers nothing more either.
                while (!m_bStop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(kRoomWaitMs));
                break;
            }
            m_pIngest->Deliver(piece.data(), piece.size());
            if (m_nPace == SFileSourceOptions::EPace::RealTime)
            {
                // Added to the previous due time, not to now, so small delays do not add up: 256
                // bytes move it by 23,219 µs.
                due += std::chrono::microseconds(static_cast<long long>(piece.size()) * 1000000 /
                                                 kBytesPerSecond);
                // After a long stall (a suspended machine) go on from now instead of racing.
                const auto now = std::chrono::steady_clock::now();
                if (due < now - std::chrono::seconds(1))
                    due = now;
                while (!m_bStop && std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_until(
                        std::min(due, std::chrono::steady_clock::now() +
                                          std::chrono::milliseconds(kRoomWaitMs)));
            }
        }
    }

    const std::vector<std::uint8_t> m_sound;
    const SFileSourceOptions::EPace m_nPace;
    const SFileSourceOptions::EEnd m_nEnd;
    IWaveInIngest* m_pIngest;
    // Needs no lock: only the stream's thread uses it, and Stop joins that thread before Start can
    // create another.
    std::size_t m_nPosition = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

} // namespace

// False with an empty strError means the text is no file choice at all; false with a message means
// a faulty one. options changes only on success. Only the first colon divides, so
// "file,fast,loop:/tmp/a:b" gives the path /tmp/a:b.
bool ParseFileSourceChoice(const std::string& strChoice, SFileSourceOptions& options,
                           std::string& strError)
{
    strError.clear();
    const std::size_t nColon = strChoice.find(':');
    if (nColon == std::string::npos)
        return false;
    std::stringstream head(strChoice.substr(0, nColon));
    std::string strKind;
    std::getline(head, strKind, ',');
    if (strKind != "file" && strKind != "raw")
        return false;
    SFileSourceOptions parsed;
    parsed.bRaw = strKind == "raw";
    parsed.strPath = strChoice.substr(nColon + 1);
    std::string strOption;
    while (std::getline(head, strOption, ','))
    {
        if (strOption == "realtime")
            parsed.nPace = SFileSourceOptions::EPace::RealTime;
        else if (strOption == "fast")
            parsed.nPace = SFileSourceOptions::EPace::Fast;
        else if (strOption == "silence")
            parsed.nEnd = SFileSourceOptions::EEnd::Silence;
        else if (strOption == "loop")
            parsed.nEnd = SFileSourceOptions::EEnd::Loop;
        else if (strOption == "stop")
            parsed.nEnd = SFileSourceOptions::EEnd::Stop;
        else
        {
            strError = "unknown file source option \"" + strOption +
                       "\" (use realtime, fast, silence, loop or stop)";
            return false;
        }
    }
    if (parsed.strPath.empty())
    {
        strError = "the file source needs a path: " + strKind + ":PATH";
        return false;
    }
    options = parsed;
    return true;
}

CFileWaveInBackend::CFileWaveInBackend(SFileSourceOptions options) : m_options(std::move(options))
{
}

bool CFileWaveInBackend::LoadSound(std::vector<std::uint8_t>& sound, std::string& strError) const
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(m_options.strPath, bytes, kMaxWaveFileSize))
    {
        strError = "cannot read " + m_options.strPath;
        return false;
    }
    if (m_options.bRaw || !LooksLikeWave(bytes))
    {
        sound = std::move(bytes);
        return true;
    }
    zephra::SWaveAudio audio;
    if (!zephra::ParseWave(bytes.data(), bytes.size(), audio, strError))
        return false;
    return zephra::ConvertToEngineFormat(audio, sound, strError);
}

// Loads the whole file at each call, so the answer follows the file as it is now.
UINT CFileWaveInBackend::DeviceCount()
{
    std::vector<std::uint8_t> sound;
    std::string strError;
    return LoadSound(sound, strError) ? 1 : 0;
}

MMRESULT CFileWaveInBackend::GetCaps(UINT nDeviceId, WAVEINCAPS& caps)
{
    if (nDeviceId != 0 && nDeviceId != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (DeviceCount() == 0)
        return nDeviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    // The device is named after the file alone: /tmp/a.wav becomes a.wav.
    const std::size_t nSlash = m_options.strPath.find_last_of('/');
    CopyName(caps.szPname, sizeof caps.szPname,
             nSlash == std::string::npos ? m_options.strPath
                                         : m_options.strPath.substr(nSlash + 1));
    caps.wChannels = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT CFileWaveInBackend::Open(UINT nDeviceId, const WAVEFORMATEX& format,
                                  IWaveInIngest* pIngest, std::unique_ptr<IWaveInStream>& pStream)
{
    if (nDeviceId != 0 && nDeviceId != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    std::vector<std::uint8_t> sound;
    std::string strError;
    // Loaded before the format is looked at, so an unreadable file gives MMSYSERR_NODRIVER even
    // when the format is wrong too.
    if (!LoadSound(sound, strError))
        return MMSYSERR_NODRIVER;
    if (!format.IsEngineFormat())
        return WAVERR_BADFORMAT;
    pStream = std::make_unique<CFileWaveInStream>(std::move(sound), m_options, pIngest);
    return MMSYSERR_NOERROR;
}

} // namespace zephra::platform
