#pragma once

#include <cstdint>
#include <string>

// A receiver of the broadcast codes beyond the engine's standard decoder, chosen in the
// engine's advanced settings: Hann-windowed Goertzel detectors on the eight tone frequencies,
// 2 % and 5 % beside each, four windows of 300 samples per buffer (64 apart), and per window the
// tests of a telephone tone receiver: each group's strongest tone (by its energy and its share
// of the band around it) well above the group's others (or
// above what they add to their recent floors, for the notes music holds), the two tones' twist
// bounded, the two tones carrying most of the window's energy in the tone band, and, while a
// code is collected, neither group's runner-up near the other group's tone nor a tone louder
// than the code's start pair over a runner-up at the code's level (each group at its level by the
// broadcast's twist, learnt from the start pairs of its codes) nor one far above its own level
// in the broadcast (learnt from its codes' symbols) over a weaker runner-up. Until a start pair is
// heard each tone counts with its best detector; the start pair then locks the code to the offset
// it was heard at. A symbol counts when it holds in most of several windows; a code is a start
// pair, digits (the repeat marker standing for the digit before it) and an end pair, and is
// delivered only when it is all digits and lasted as long as its symbols do at the encoder's timing
// (at the locked offset or at the speed its start pair shows between the offsets), or its symbols
// came at a steady pace of their own (another generator's). Results as
// CToneDecoder::ProcessBuffer's.
class CRobustReceiver
{
public:
    CRobustReceiver();

    // 256 unsigned 8-bit samples as recorded (each window removes its own mean).
    int ProcessBuffer(const std::uint8_t* pBytes);

    bool IsCollecting() const { return m_bCollecting; }
    const std::string& GetLastCode() const { return m_strLastCode; }
    void Reset();

    static constexpr int kWindow = 300;
    static constexpr int kOffsets = 3; // detectors per tone: below, on and above it
    static constexpr int kHop = 64;
    // The Goertzel detectors per window: kOffsets per tone, then two per tone further off.
    static constexpr int kDetectors = kOffsets * 8 + 2 * 8;

private:
    // One window of the sound, mean removed and Hann-windowed, into x; returns its windowed
    // energy in the tone band (pBand: the same sound band-passed).
    float PrepareWindow(const float* pWindow, const float* pBand, float* x) const;
    // The symbol of one window from its detectors' energies (all offsets) and its band energy,
    // or 0 when the window holds none.
    char DetectWindow(const float* afAll, float fEnergy);
    int OnSymbol(char chSymbol);
    void Abandon();   // the code in progress, not the sound
    void BeginCode(); // at a start pair's acceptance
    // The broadcast's symbol pace from its last codes (windows per symbol), 0 before enough.
    double LearntPace() const;
    // The broadcast's twist (low tone's energy over the high tone's) from its last codes' start
    // pairs, 1 before enough or where it is near 1.
    float LearntTwist() const;

    float m_afHann[kWindow];
    float m_afCoeff[kDetectors];           // 2 cos(2 pi f / 11025), per offset the eight tones
    float m_fWindowGain;                   // makes a pure tone pair's energy share 1
    float m_fAmplitudeScale;               // Goertzel magnitude to tone amplitude
    float m_afHistory[kWindow + 256] = {}; // the previous buffer's last 256 and this buffer
    float m_afBand[kWindow + 256] = {};    // the same through the tone band's band-pass
    // Band-pass: a high-pass and a low-pass biquad (b0 b1 b2 a1 a2), with their states.
    float m_afHighPass[5], m_afLowPass[5];
    float m_afHighState[4] = {}, m_afLowState[4] = {};
    bool m_bCollecting = false;
    static constexpr int kRecent = 8;
    char m_achRecent[kRecent] = {};          // the symbols of the last windows
    float m_afStartEnergy[8][kOffsets] = {}; // the start pair's energy per offset, last windows
    std::uint32_t m_nWindow = 0;             // windows analysed (wraps)
    int m_nOffset = -1;                      // the code's offset, -1 before a start pair
    float m_fLevel = 0;                      // a tone's energy in the code's start pair
    float m_afStartLow[8][kOffsets] = {};    // the start pair's low tone per offset, last windows
    float m_fStartTwist = 1;                 // the code's start pair's, low over high
    float m_afStartSide[8][2] = {}; // the start pair's energy 5 % below and above, last windows
    double m_dSpeedScale = 1;       // the code's durations over the encoder's, from its start pair
    static constexpr int kFloorWindows = 40;
    float m_afFloorRing[kFloorWindows][8] = {}; // the detectors' energies, last windows
    std::uint32_t m_nFirstWindow = 0;           // the window that accepted the first symbol
    std::uint32_t m_nStartWindow = 0;           // the window that accepted the start pair
    std::uint8_t m_anBeyondStart[10] = {};      // windows of each digit beyond the start pair
    bool m_bLostFirst = false;          // the first digit late, after another that showed through
    int m_nSymbols = 0, m_nBridges = 0; // in the code so far
    std::uint32_t m_nLastWindow = 0;    // the window that accepted the last symbol
    int m_nIntervals = 0;               // between acceptances, from the first symbol
    // The shortest and longest interval, as they are and with the bridges taken off (windows).
    double m_adShortest[2] = {}, m_adLongest[2] = {};
    static constexpr int kMaxIntervals = 72; // a code's first, enough for its median
    float m_afIntervals[kMaxIntervals] = {}; // with the bridges taken off
    char m_chAccepted = 0;                   // the last symbol accepted into the code
    int m_nSinceAccepted = 0;                // windows since a symbol was last accepted
    int m_nSinceSeen = 0; // windows since the accepted symbol (or a new one) was heard
    // What the broadcast's last codes taught: a value per code, the oldest replaced.
    struct SLearnt
    {
        static constexpr int kCodes = 5;
        float afValues[kCodes] = {};
        int n = 0, nNext = 0;
        void Add(float fValue);
        float Middle() const; // their median; n > 0
    };
    SLearnt m_paces;    // the paces of the last steady codes
    SLearnt m_twists;   // the start pairs' twists of the last codes delivered
    float m_fTwist = 1; // LearntTwist, kept up to date
    // Each tone's level in the broadcast over the code's: per code the tones' energies summed
    // over the windows that heard the symbol accepted; per tone those of the last codes delivered.
    float m_afToneSum[8] = {};
    int m_anToneWindows[8] = {};
    SLearnt m_aToneLevels[8];
    float m_afToneLevel[8] = {}; // their median, 0 before enough codes
    std::string m_strDigits;
    std::string m_strLastCode;
};
