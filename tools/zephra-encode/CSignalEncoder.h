#pragma once

#include "CToneDecoder.h"
#include "WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zephra
{

// Which tone bridges a bridged change. "Marker" is the side on bin 27 (the repeat marker, or 9
// beside 0), "neighbour" the other side. Only NeighbourOwn is used; the others are kept for
// measuring (zephra-signal-margins --bridge-tone).
enum class EBridgeTone
{
    NeighbourHigh, // the neighbour's high tone
    NeighbourLow,  // the neighbour's low tone
    MarkerHigh,    // the marker's high tone
    MarkerLow,     // the marker's low tone (bin 27)
    NeighbourOwn,  // the neighbour's low tone, or its high tone where the low one is bin 27
};

// Durations of the parts of a broadcast code, in seconds.
struct SSignalTiming
{
    double dStart = 0.160; // start pair
    double dSymbol = 0.070;
    double dGap = 0.0;      // silence after the start pair and after every symbol
    double dBridge = 0.012; // one tone at each bridged change (see BridgeAnchor)
    // For measuring other designs; all are off in the encoder's signal.
    double dMarkerGap = 0.0;  // silence at each bridged change
    double dFade = 0.0;       // raised-cosine fade of the symbols on both sides of it
    double dBridgeGain = 1.0; // bridge amplitude relative to one tone of a symbol
    EBridgeTone eBridgeTone = EBridgeTone::NeighbourOwn;
    bool bBridgeZeroNine = true; // bridge the changes between 9 and 0 too
    double dEnd = 0.080;         // end pair
    double dPause = 1.0;         // between codes
    double dLead = 0.5;          // before the first code
    double dTrail = 0.5;         // after the last code
};

// Makes broadcast sound: each code is the start pair, its symbols back to back and the end pair,
// every symbol a pair of sines on the decoder's bin centres (k * 11025 / 256 Hz). Sound is
// rendered as floating-point samples in -1 .. 1 at any rate and packed into a WAV image last.
//
// The decoder reads its windows through a hard limiter, so a window that holds the tail of one
// symbol and the head of the next shows the mixing products of both; beside the strong bin 27
// of a repeat marker (27+35) or of 9 (27+31), a product on or next to bin 44 (from the marker
// itself, or 2 x 31 - 18 from 0) can be taken for the end pair. Those changes are therefore
// joined by 12 ms of one tone of the other symbol, its low tone (its high tone for 9 beside the
// marker): found by measurement over levels and noise (docs/signal.md); a longer bridge lets
// noise form a symbol of its own there. Gaps of silence are possible but not the default: with
// any noise the limiter turns a gap into full-scale noise.
class CSignalEncoder
{
public:
    static constexpr char kRepeatMarker = 'A';

    CSignalEncoder(const SSignalTiming& timing, int nSampleRate, double dAmplitude);

    // The symbols that send a code: its digits, with the repeat marker between equal neighbours.
    // In raw mode the text is the symbol sequence itself (digits and the repeat marker).
    static bool CodeToSymbols(const std::string& strCode, bool bRaw, std::string& strSymbols,
                              std::string& strError);

    // Analysis windows the decoder classifies while collecting one code of n symbols; above
    // its limit of 5000 the decoder abandons the code.
    std::size_t CollectedWindows(std::size_t nSymbols) const;

    // Appends one framed code (symbols as made by CodeToSymbols) or silence.
    void AppendCode(const std::string& strSymbols, std::vector<float>& sound) const;
    void AppendSilence(double dSeconds, std::vector<float>& sound) const;
    // Appends a whole broadcast: lead, the codes with pauses between them, trail.
    void AppendBroadcast(const std::vector<std::string>& symbolTexts,
                         std::vector<float>& sound) const;

    // Gaussian white noise of the given RMS (full scale 1.0), reproducible from the seed.
    static void AddNoise(std::vector<float>& sound, double dRms, std::uint64_t nSeed);

    static SWaveAudio ToWave(const std::vector<float>& sound, int nSampleRate, int nBits,
                             int nChannels);

    // Of a change from one symbol to the next, the side that carries bin 27 when the change
    // needs a bridge, else null.
    static const SToneSymbol* BridgeAnchor(const SToneSymbol* pFirst, const SToneSymbol* pSecond,
                                           bool bZeroNine);

    // Frequency in Hz of an analyser bin.
    static double BinFrequency(int nBin) { return nBin * 11025.0 / 256.0; }

private:
    // Both append with optional raised-cosine fades at the beginning and the end.
    void AppendTones(int nLowBin, int nHighBin, double dSeconds, std::vector<float>& sound,
                     double dFadeIn = 0, double dFadeOut = 0) const;
    void AppendTone(int nBin, double dSeconds, double dGain, std::vector<float>& sound,
                    double dFadeIn = 0, double dFadeOut = 0) const;
    void Fade(std::vector<float>& sound, std::size_t nFirst, double dFadeIn, double dFadeOut) const;

    SSignalTiming m_timing;
    int m_nSampleRate;
    double m_dAmplitude; // peak of the two-tone sum
};

} // namespace zephra
