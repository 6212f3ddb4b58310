#pragma once

#include "audio/wavein/WaveIn.h"

namespace zephra::platform
{

// Records from a PulseAudio server (the one PULSE_SERVER names, else the default; never spawned).
//
// Devices: the server's capture sources in its order (monitors included); WAVE_MAPPER is the
// default source, and a stream opened on it follows a change of the default source. A device's
// name is its source's description. The stream asks for the open's format (8 or 16 bits, 1 or 2
// channels, the rate given) with 256-byte fragments; PulseAudio converts from the source's own
// format, and the device re-frames whatever arrives into the owner's buffers.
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
    static constexpr std::uint32_t kFragmentBytes = 256;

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
