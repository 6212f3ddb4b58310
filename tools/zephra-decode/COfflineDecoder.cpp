/*
 * Cuts sound of any length into the fixed buffers the tone decoder takes and collects the codes it
 * completes. Push gathers bytes in a pending buffer, FeedPending hands over each full one, and
 * Finish pads and sends the last. The decoder's clock is computed from the buffer count, so time
 * moves only as buffers are fed. Feed passes the pending bytes by but shares the same count and
 * decoder.
 */
#include "COfflineDecoder.h"

#include <algorithm>
#include <cstdio>

namespace zephra
{

COfflineDecoder::COfflineDecoder(int nThresholdSetting, bool bRobust)
{
    // The clock callback captures this and reads m_nBuffers, which ties the decoder to this
    // object's address.
    m_pDecoder = std::make_unique<CToneDecoder>(
        CToneDecoder::kBufferLength, 11025, 8, nThresholdSetting * 65536,
        [this]()
        {
            // Multiplied in 64 bits, as 32 bits would overflow after about 390 s of sound. 43
            // buffers give 998 ms.
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_nBuffers) *
                                              CToneDecoder::kBufferLength * 1000 / 11025);
        });
    m_pDecoder->SetRobustReceiver(bRobust);
}

int COfflineDecoder::Feed(std::uint8_t* pBuffer)
{
    const int nResult = m_pDecoder->ProcessBuffer(pBuffer);
    // Raised after the call, so the clock shows the start of a buffer while it is processed.
    ++m_nBuffers;
    return nResult;
}

std::vector<SDecodedCode> COfflineDecoder::Decode(const std::vector<std::uint8_t>& sound,
                                                  const BufferObserver& onBuffer)
{
    std::vector<SDecodedCode> codes;
    Push(sound.data(), sound.size(), onBuffer, &codes);
    Finish(onBuffer, &codes);
    return codes;
}

void COfflineDecoder::FeedPending(const BufferObserver& onBuffer, std::vector<SDecodedCode>* pCodes)
{
    // Taken before Feed raises the count, so the first buffer has index 0.
    const std::size_t nIndex = m_nBuffers;
    const int nResult = Feed(m_pending);
    m_nPending = 0;
    if (onBuffer)
        onBuffer(nIndex, nResult);
    if (pCodes && nResult == CToneDecoder::kCodeComplete)
        pCodes->push_back({nIndex, BufferEndSeconds(nIndex), m_pDecoder->GetLastCode()});
}

void COfflineDecoder::Push(const std::uint8_t* pSound, std::size_t nSize,
                           const BufferObserver& onBuffer, std::vector<SDecodedCode>* pCodes)
{
    constexpr std::size_t n = CToneDecoder::kBufferLength;
    while (nSize > 0)
    {
        const std::size_t nTake = std::min(n - m_nPending, nSize);
        std::copy_n(pSound, nTake, m_pending + m_nPending);
        m_nPending += nTake;
        pSound += nTake;
        nSize -= nTake;
        // A full buffer leaves at once, so m_nPending is below n at the top of the loop and nTake
        // is at least 1. 300 bytes into an empty buffer feed one and leave 44.
        if (m_nPending == n)
            FeedPending(onBuffer, pCodes);
    }
}

void COfflineDecoder::Finish(const BufferObserver& onBuffer, std::vector<SDecodedCode>* pCodes)
{
    if (m_nPending == 0)
        return;
    std::fill(m_pending + m_nPending, m_pending + CToneDecoder::kBufferLength, std::uint8_t(128));
    FeedPending(onBuffer, pCodes);
}

double COfflineDecoder::BufferEndSeconds(std::size_t nIndex)
{
    return static_cast<double>((nIndex + 1) * CToneDecoder::kBufferLength) / 11025.0;
}

std::string COfflineDecoder::TraceLine(std::size_t nIndex, int nResult) const
{
    std::string line = "B\t" + std::to_string(nIndex) + "\t" + std::to_string(nResult) + "\t" +
                       (m_pDecoder->IsInCode() ? "1" : "0") + "\t" +
                       std::to_string(m_pDecoder->GetDcOffset()) + "\t" +
                       std::to_string(m_pDecoder->GetSymbolText().size()) + "\t";
    const int* pSpectrum = m_pDecoder->GetSpectrum();
    for (int k = 15; k <= 46; ++k)
    {
        if (k > 15)
            line += ' ';
        line += std::to_string(pSpectrum[k]);
    }
    return line;
}

} // namespace zephra
