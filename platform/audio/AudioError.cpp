/*
 * Keeps one record of the last failure per audio layer under a common mutex, picks a layer's
 * backend name and copies texts into fixed fields.
 */
#include "audio/AudioError.h"

#include "Text.h"
#include "audio/MmResults.h"
#include "diagnostics/Diagnostics.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zephra::platform
{

namespace
{

std::mutex g_mutex;
SHostErrorInfo g_lastErrors[2];

SHostErrorInfo& Slot(EAudioLayer nLayer)
{
    return g_lastErrors[nLayer == EAudioLayer::WaveIn ? 0 : 1];
}

} // namespace

void SetLastHostError(EAudioLayer nLayer, int nErrorCode, const std::string& strErrorText)
{
    {
        // The lock covers both reading the old serial and storing the new record, so two threads
        // that fail together count as two failures. The message is written after the lock is
        // released.
        std::lock_guard<std::mutex> lock(g_mutex);
        SHostErrorInfo& slot = Slot(nLayer);
        slot = SHostErrorInfo{nErrorCode, strErrorText, slot.nSerial + 1};
    }
    if (nLayer == EAudioLayer::WaveIn)
        qCWarning(lcAudio, "%s", strErrorText.c_str());
    else
        qCWarning(lcMixer, "%s", strErrorText.c_str());
}

SHostErrorInfo LastHostError(EAudioLayer nLayer)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Slot(nLayer);
}

std::string AudioBackendChoice(EAudioLayer nLayer, const std::string& strSetting)
{
    const char* pszEnv =
        std::getenv(nLayer == EAudioLayer::WaveIn ? "ZEPHRA_AUDIO" : "ZEPHRA_MIXER");
    if (pszEnv && *pszEnv)
        return pszEnv;
    return strSetting.empty() ? std::string("pulse") : strSetting;
}

void CopyName(char* pDest, std::size_t nSize, const std::string& strText)
{
    if (nSize == 0)
        return;
    // At most nSize - 1 bytes are copied, so the fill below writes at least one 0: 31 bytes in a
    // 32-byte field leave room for one.
    const std::size_t nCount = Utf8CutLength(strText, nSize - 1);
    std::memcpy(pDest, strText.data(), nCount);
    std::memset(pDest + nCount, 0, nSize - nCount);
}

} // namespace zephra::platform
