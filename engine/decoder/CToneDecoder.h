#pragma once

#include "CRobustReceiver.h"
#include "CSpectrumAnalyzer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One row of the symbol table: a low-group bin, a high-group bin and the character they mean.
struct SToneSymbol
{
    int nLowBin;
    int nHighBin;
    char chSymbol;
};

// Turns 256-sample buffers of 8-bit unsigned sound into code texts.
//
// While waiting, each buffer gets one spectrum and feeds a four-slot presence ring for the start
// pair; once three of the last four buffers held it, the decoder collects: four windows per buffer,
// 64 samples apart, are classified into symbol characters until the end pair is heard, and the
// characters are then cleaned into the code. All calls come from one thread; nothing here locks.
// Apart from the growth of the symbol text (reserved up front) and the strings of the clean-up at
// the end of a code, ProcessBuffer allocates nothing.
class CToneDecoder
{
public:
    // Milliseconds of a monotonic clock; wraps like a 32-bit tick counter.
    using MillisecondClock = std::function<std::uint32_t()>;

    enum EResult
    {
        kNothing = 0,
        kCodeComplete = 1,
        kStartRecognised = 2,
    };

    static constexpr int kBufferLength = 256;
    static constexpr int kFirstBin = 15;
    static constexpr int kLastBin = 47;
    static constexpr int kRingLength = 4;
    static constexpr int kDcBuffers = 50;
    static constexpr int kSpeedIntervals = 20;
    static constexpr std::size_t kMaxSymbolText = 5000;
    static constexpr int kStartLowBin = 27, kStartHighBin = 39;
    static constexpr int kEndLowBin = 27, kEndHighBin = 44;

    static const int kLowGroup[4];
    static const int kHighGroup[4];
    static const SToneSymbol kSymbolTable[13];

    // nThreshold is on the analyser's magnitude scale (the registry value times 65536).
    // The clock defaults to the system's monotonic clock.
    CToneDecoder(int nBufferLength, int nSampleRate, int nBitsPerSample, int nThreshold,
                 MillisecondClock clock = {});
    ~CToneDecoder();

    CToneDecoder(const CToneDecoder&) = delete;
    CToneDecoder& operator=(const CToneDecoder&) = delete;

    // pBytes points to 256 sample bytes, corrected for the DC offset in place.
    int ProcessBuffer(std::uint8_t* pBytes);
    // Sound was lost before the next buffer: the code in progress is abandoned without a
    // report, as an over-long one, and the watch for a start pair begins afresh, so that the
    // pieces on either side of the hole never make one code.
    void OnGap();

    // The robust receiver (CRobustReceiver) instead of the standard detection; off by default.
    // The DC offset, the speed index and the spectrum (the band of the last buffer) are kept
    // as before, so the displays work with either. Switching abandons a code in progress.
    void SetRobustReceiver(bool bRobust);
    bool IsRobustReceiver() const { return m_pRobust != nullptr; }

    std::string GetLastCode() const { return m_strLastCode; }

    // Read access for the displays.
    int GetDcOffset() const { return m_nDcOffset; }
    int GetSpeedIndex() const { return m_nSpeedIndex; }
    // Entries 15 .. 46: the band of the last window analysed (worked out when first asked for;
    // the windows themselves only need their tone bins).
    const int* GetSpectrum() const;
    bool IsInCode() const { return m_bInCode; }
    // True from the first window that shows the start pair's tones (two buffers before the start
    // is recognised) until the code ends; with the robust receiver always true, as its start is
    // not seen early. While false nothing the decoder reports can be near.
    bool HearsCode() const;
    const std::string& GetSymbolText() const { return m_strSymbols; }

    // The character of the window just analysed (its magnitudes in the spectrum).
    char Classify() const;

    static std::string CleanUp(const std::string& strText);

    // The system's monotonic millisecond clock, the stand-in for the multimedia timer.
    static std::uint32_t MonotonicMilliseconds();

private:
    // The steps of ProcessBuffer: the running DC correction (in place), the speed index, and
    // then either the watch for a start pair or the collection of a code's symbols.
    void RemoveDcOffset(std::uint8_t* pBytes);
    void UpdateSpeedIndex();
    int WatchForStart(const std::uint8_t* pBytes);
    int CollectSymbols(const std::uint8_t* pBytes);
    void AnalyseWindow(const std::uint8_t* pWindow);
    void ResetWindow();

    int m_nBufferLength;
    int m_nBitsPerSample;
    std::unique_ptr<CSpectrumAnalyzer> m_pAnalyzer;
    int m_nRingPos = 0;
    std::uint8_t m_abRing[kRingLength] = {};
    MillisecondClock m_clock;
    std::uint32_t m_dwLastBufferTime;
    int m_nSampleSum = 0;
    int m_nBufferCount = 0;
    int m_nDcOffset = 0;
    int m_nIntervalSum = 0;
    int m_nSpeedIndex = 0;
    int m_nIntervalCount = 0;
    // The tone bins are always current; the rest of the band is filled in by GetSpectrum from
    // the copy of the last window while m_bSpectrumStale.
    mutable int m_anSpectrum[256] = {};
    mutable bool m_bSpectrumStale = false;
    std::uint8_t m_abSpectrumWindow[kBufferLength] = {};
    bool m_bInCode = false;
    std::uint8_t m_abWindow[2 * kBufferLength] = {};
    std::string m_strSymbols;
    std::string m_strLastCode;
    int m_nThreshold;
    std::unique_ptr<CRobustReceiver> m_pRobust;
};
