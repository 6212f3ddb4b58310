#pragma once

#include "CToneDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zephra
{

struct SDecodedCode
{
    std::size_t nBuffer; // index of the buffer that completed the code
    double dSeconds;     // end of that buffer
    std::string strCode;
};

// Runs CToneDecoder over sound in the engine's recording format, buffer by buffer, on a clock
// that advances with the sound (buffer index * 256 * 1000 / 11025 ms), so that a file always
// decodes the same way.
class COfflineDecoder
{
public:
    static constexpr int kDefaultThreshold = 15;
    static constexpr int kMaxThreshold = 32767; // times 65536 still fits an int

    explicit COfflineDecoder(int nThresholdSetting = kDefaultThreshold, bool bRobust = false);

    // Processes the next 256 bytes (DC-corrected in place); returns ProcessBuffer's result.
    int Feed(std::uint8_t* pBuffer);

    // Decodes sound from where the last call left off; a trailing partial buffer is padded with
    // silence. onBuffer, when given, sees every buffer after it was processed.
    using BufferObserver = std::function<void(std::size_t nIndex, int nResult)>;
    std::vector<SDecodedCode> Decode(const std::vector<std::uint8_t>& sound,
                                     const BufferObserver& onBuffer = {});

    // The same in pieces: Push decodes the whole buffers of sound that it can complete and keeps
    // the rest; Finish pads the kept part with silence and decodes it.
    void Push(const std::uint8_t* pSound, std::size_t nSize, const BufferObserver& onBuffer,
              std::vector<SDecodedCode>* pCodes = nullptr);
    void Finish(const BufferObserver& onBuffer, std::vector<SDecodedCode>* pCodes = nullptr);

    const CToneDecoder& Decoder() const { return *m_pDecoder; }
    std::size_t BuffersDone() const { return m_nBuffers; }

    static double BufferEndSeconds(std::size_t nIndex);
    // B, index, result, in-code flag, DC offset, symbol text length, spectrum entries 15 .. 46.
    std::string TraceLine(std::size_t nIndex, int nResult) const;

private:
    void FeedPending(const BufferObserver& onBuffer, std::vector<SDecodedCode>* pCodes);

    std::size_t m_nBuffers = 0;
    std::uint8_t m_pending[CToneDecoder::kBufferLength] = {};
    std::size_t m_nPending = 0;
    std::unique_ptr<CToneDecoder> m_pDecoder;
};

} // namespace zephra
