// ParseWave on arbitrary bytes: it must never read outside the image, and whatever it accepts
// must be a consistent, convertible sound.
#include "WaveFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    zephra::SWaveAudio audio;
    std::string strError;
    if (!zephra::ParseWave(pData, nSize, audio, strError))
        return strError.empty() ? (std::abort(), 0) : 0;
    const std::size_t nFrame =
        static_cast<std::size_t>(audio.nChannels) * (audio.nBitsPerSample / 8);
    if (audio.data.size() > nSize || audio.data.size() % nFrame != 0)
        std::abort();
    if (audio.data.size() <= 1 << 16)
    {
        std::vector<std::uint8_t> out;
        if (!zephra::ConvertToEngineFormat(audio, out, strError))
            std::abort();
    }
    return 0;
}
