#pragma once

// The last host error of each audio layer, kept beside the winmm result number: a call that
// answers MMSYSERR_NODRIVER can then say that the sound server refused the connection, and why.
// Recording a failure also says it under the layer's diagnostics category (zephra.audio or
// zephra.mixer, see diagnostics/Diagnostics.h). Safe to call from any thread.

#include <cstdint>
#include <string>

namespace zephra::platform
{

enum class EAudioLayer
{
    WaveIn, // the recording layer; ZEPHRA_AUDIO; category zephra.audio
    Mixer,  // the mixer layer; ZEPHRA_MIXER; category zephra.mixer
};

struct SHostErrorInfo
{
    int nErrorCode = 0;       // the host's own number (a PulseAudio error, an errno), or 0
    std::string strErrorText; // empty when the layer has not failed
    // The layer's failures so far: a caller that compares it across a call knows whether the
    // error is that call's own.
    std::uint64_t nSerial = 0;
};

// Records a failure as the layer's last host error and says it under the layer's category.
void SetLastHostError(EAudioLayer nLayer, int nErrorCode, const std::string& strErrorText);
// The layer's most recent failure.
SHostErrorInfo LastHostError(EAudioLayer nLayer);

// The backend choice in force for a layer: its environment variable (ZEPHRA_AUDIO or
// ZEPHRA_MIXER) when set and not empty, else the program's setting strSetting, else "pulse".
std::string AudioBackendChoice(EAudioLayer nLayer, const std::string& strSetting = std::string());

} // namespace zephra::platform
