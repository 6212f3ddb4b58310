#pragma once

#include "audio/wavein/WaveIn.h"

namespace zephra::platform
{

// How a file source paces its sound and what it does at the end of the file.
struct SFileSourceOptions
{
    enum class EPace
    {
        RealTime, // 11025 bytes a second by a steady clock; sound without a queued buffer is lost
        Fast,     // as fast as the owner queues buffers; nothing is lost
    };
    enum class EEnd
    {
        Silence, // keep delivering silence (128) at the same pace
        Loop,    // start again from the beginning
        Stop,    // deliver nothing more; queued buffers stay queued until a reset
    };

    std::string strPath;
    bool bRaw = false; // true: raw bytes even if the file looks like a WAV file
    EPace nPace = EPace::RealTime;
    EEnd nEnd = EEnd::Silence;
};

// Parses "file[,OPTION...]:PATH" or "raw[,OPTION...]:PATH"; the options are "realtime" or
// "fast", and "silence", "loop" or "stop". The path is everything after the first ':'.
// Returns false, with a reason when the kind was right but the rest was not.
bool ParseFileSourceChoice(const std::string& strChoice, SFileSourceOptions& options,
                           std::string& strError);

// Records from a file: a WAV file (any PCM that common/wav reads, converted to 8-bit mono
// 11025 Hz) or raw 8-bit unsigned mono 11025 Hz bytes. "file:" takes a file that begins with a
// RIFF/WAVE header as WAV and any other as raw; "raw:" always takes it raw. The file is read
// when a device is opened, so every open starts at its beginning. One device (0, also
// WAVE_MAPPER), named after the file; it records only 8-bit mono 11025 Hz (other formats:
// WAVERR_BADFORMAT). No readable file, or a WAV file that does not parse: not available
// (no devices; opening answers MMSYSERR_NODRIVER).
class CFileWaveInBackend : public IWaveInBackend
{
public:
    explicit CFileWaveInBackend(SFileSourceOptions options);

    std::string Name() const override { return "file"; }
    UINT DeviceCount() override;
    MMRESULT GetCaps(UINT nDeviceId, WAVEINCAPS& caps) override;
    MMRESULT Open(UINT nDeviceId, const WAVEFORMATEX& format, IWaveInIngest* pIngest,
                  std::unique_ptr<IWaveInStream>& pStream) override;

    // The engine-format bytes of the file, or false and a reason.
    bool LoadSound(std::vector<std::uint8_t>& sound, std::string& strError) const;

private:
    SFileSourceOptions m_options;
};

} // namespace zephra::platform
