#pragma once

#include "audio/wavein/WaveIn.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zephra::platform
{

// A backend for tests: its devices are names the test gives, its open results can be scripted,
// and its sound is whatever the test delivers, on the test's own thread.
class CScriptedWaveInBackend : public IWaveInBackend
{
public:
    explicit CScriptedWaveInBackend(std::vector<std::string> deviceNames = {"Scripted input"});

    std::string Name() const override { return "scripted"; }
    UINT DeviceCount() override;
    MMRESULT GetCaps(UINT nDeviceId, WAVEINCAPS& caps) override;
    MMRESULT Open(UINT nDeviceId, const WAVEFORMATEX& format, IWaveInIngest* pIngest,
                  std::unique_ptr<IWaveInStream>& pStream) override;

    // The next opens answer these results (in order) instead of opening; a failure with a
    // host error records it as the layer's last, as a real backend does.
    void SetNextOpenResult(MMRESULT nResult, std::string strHostError = {});
    // Formats other than 8-bit mono 11025 Hz answer WAVERR_BADFORMAT unless this is set.
    void SetAcceptAnyFormat(bool bAccept);

    // Pushes bytes into the most recently opened stream, as its source would; false when no
    // stream is open and started (the bytes then go nowhere).
    bool Deliver(const std::vector<std::uint8_t>& bytes);
    // The source skips nCount bytes and what the buffer being filled holds, as a stream does
    // that moves to another source; false when no stream is open and started.
    bool Discard(std::size_t nCount);
    // The source goes away: the most recently opened stream reports its loss (MM_WIM_LOST);
    // false when no stream is open.
    bool Lose();

    int OpenCount() const;   // successful opens so far
    int LiveStreams() const; // streams opened and not yet destroyed
    bool IsStarted() const;  // the latest stream is started

private:
    class CStream;
    friend class CStream;

    std::vector<std::string> m_deviceNames;
    mutable std::mutex m_mutex;
    struct SOpenResult
    {
        MMRESULT nResult;
        std::string strHostError;
    };
    std::deque<SOpenResult> m_nextResults;
    bool m_bAcceptAnyFormat = false;
    std::vector<CStream*> m_streams;
    int m_nOpenCount = 0;
};

} // namespace zephra::platform
