#pragma once

#include <cstddef>
#include <cstdint>

// Where the engine knows that the sound of a code stopped, outside the tone decoder: a silence
// far longer than any pause inside a code, or a change of the recording line. The decoder, once
// it collects a code, takes whatever follows as part of it (silence reads as the digit 0), so a
// broadcast cut off in the middle of a code would otherwise run into the next code as one false
// code. The audio input asks before each buffer and then ends the code as the gap rule does
// (CToneDecoder::OnGap).
class CAudioInputGaps
{
public:
    // A buffer is quiet when all its samples lie within this many 8-bit steps of each other: a
    // stopped broadcast, digital silence or its dither. Every code the decoder can still read
    // (down to -46 dB full scale) spans at least two steps in every buffer of its tones.
    static constexpr int kQuietSpread = 1;
    // Quiet buffers in a row that end a code: 11 buffers of 256 samples, 255 ms. Silence inside
    // a code that still decodes lasts at most 30 ms (the encoder sends none; from 40 ms on the
    // silence spoils the code by itself), so a code that can be read is never ended.
    static constexpr int kMaxQuietBuffers = 11;

    static bool IsQuiet(const std::uint8_t* pBytes, std::size_t nCount);

    // Called with every buffer before the decoder takes it, with the recording line selected
    // now (-1 none) and whether a code is being collected: true when that code must end first.
    bool EndsCode(const std::uint8_t* pBytes, std::size_t nCount, int nSelectedLine, bool bInCode);

private:
    int m_nQuietBuffers = 0;
    int m_nLine = kNoLineYet;
    static constexpr int kNoLineYet = -2;
};
