#pragma once

#include "audio/wavein/WaveIn.h"

namespace zephra::platform
{

// Records from a PulseAudio server (the one PULSE_SERVER names, else the default; never spawned).
//
// Threads: a stream's connection runs on the event loop of the thread that opened the device
// (the owner's; CPulseConnection::EMode::OwnerThread) when that thread runs Qt's GLib event
// dispatcher, else on a mainloop thread of its own. Device lists and names use short-lived
// threaded connections.
//
// Devices: the server's capture sources in its order (monitors included); WAVE_MAPPER is the
// default source, and a stream opened on it follows a change of the default source. A device's
// name is its source's description. The stream asks for the open's format (8 or 16 bits, 1 or 2
// channels, the rate given) with fragments of kFragmentBytes' time: a clocked source delivers that
// much at a time (a few of the owner's 256-byte buffers per wake-up); PulseAudio converts from the
// source's own format, and the device re-frames whatever arrives into the owner's buffers. When
// the stream moves to another source, what it still carries from the old one is dropped.
//
// Results: no server (or one that does not answer in time) MMSYSERR_NODRIVER; a device number
// beyond the sources, or a source that vanished, MMSYSERR_BADDEVICEID; a source the server
// reports busy or refuses us MMSYSERR_ALLOCATED; a format it rejects WAVERR_BADFORMAT; out of
// memory MMSYSERR_NOMEM. A server that goes away (or a stream that fails) after the open leaves
// the device open and silent, records why as the last host error and posts MM_WIM_LOST.
class CPulseWaveInBackend : public IWaveInBackend
{
public:
    static constexpr int kConnectTimeoutMs = 3000;
    // The server's fragment in the engine's format (u8 mono 11025 Hz; other formats get the same
    // time): 3 of the engine's 256-byte buffers, 69.7 ms. A buffer then waits at most two
    // buffers' time (46 ms) for the rest of its fragment.
    static constexpr std::uint32_t kFragmentBytes = 3 * 256;
    // The fragment while the owner is patient (waveInSetPatient): 4 buffers, 92.9 ms, a quarter
    // fewer wake-ups. A clocked source may keep its old pace for one more piece after the change
    // (the null sink's monitor does), so the prompt pieces are back at most two patient pieces
    // (186 ms) after the first buffer with a code's start pair; the shortest code (the rest of
    // its 160 ms start pair, one 70 ms symbol) puts its end pair at least 207 ms after it
    // (docs/engine.md, "Decisions").
    static constexpr std::uint32_t kPatientFragmentBytes = 4 * 256;

    std::string Name() const override { return "pulse"; }
    UINT DeviceCount() override;
    MMRESULT GetCaps(UINT nDeviceId, WAVEINCAPS& caps) override;
    MMRESULT Open(UINT nDeviceId, const WAVEFORMATEX& format, IWaveInIngest* pIngest,
                  std::unique_ptr<IWaveInStream>& pStream) override;

    // The mapping of a libpulse error (PA_ERR_*) to a result number, as described above.
    static MMRESULT ResultFromPulseError(int nError);
    // The same, keeping what failed and libpulse's text as the layer's last host error.
    static MMRESULT ResultFromPulseError(int nError, const std::string& strWhat);
};

} // namespace zephra::platform
