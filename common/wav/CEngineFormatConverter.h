#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zephra
{

// Converts PCM frames to the engine's recording format (8-bit unsigned mono at 11025 Hz) piece
// by piece: channels averaged, 16-bit samples reduced to 8 bits, other rates resampled with a
// windowed-sinc filter that passes the tone band flat and keeps aliases below 8-bit resolution
// (pass band to about 2.5 kHz, cut-off 5 kHz or 0.45 of a lower input rate). The output does not
// depend on how the input is cut into pieces, and the sound is not delayed.
class CEngineFormatConverter
{
public:
    bool Start(int nRate, int nChannels, int nBitsPerSample, std::string& strError);

    // Converts nFrames interleaved frames and appends what can be finished to out.
    void Push(const std::uint8_t* pFrames, std::size_t nFrames, std::vector<std::uint8_t>& out);

    // Appends the rest: the output covers exactly the time of the input.
    void Finish(std::vector<std::uint8_t>& out);

private:
    void Resample(bool bFinal, std::vector<std::uint8_t>& out);

    int m_nChannels = 1;
    bool m_b16 = false;
    bool m_bResample = false;
    // Input position of output n: n * m_nP / m_nQ input frames.
    std::int64_t m_nP = 1, m_nQ = 1;
    int m_nHalfWidth = 0;        // W: output n reads inputs i - W + 1 .. i + W, i = its position
    int m_nTaps = 0;             // 2W, rounded up to a multiple of 8 with zero coefficients
    int m_nPhases = 1;           // m_nQ when it is small, else positions rounded to 1/m_nPhases
    std::vector<float> m_coeffs; // m_nPhases rows of m_nTaps
    std::vector<float> m_input;  // mono input from frame m_nBase on
    std::int64_t m_nBase = 0;
    std::int64_t m_nFrames = 0; // input frames pushed
    std::int64_t m_nOut = 0;    // next output sample
};

} // namespace zephra
