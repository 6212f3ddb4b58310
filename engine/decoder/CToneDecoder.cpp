#include "CToneDecoder.h"

#include "thread/ThreadPriority.h"

#include <cassert>
#include <chrono>
#include <cstring>

namespace
{

// The bins that Classify and the pair tests read: the low group, then the high group.
constexpr int kToneBins[8] = {18, 21, 24, 27, 31, 35, 39, 44};

} // namespace

const int CToneDecoder::kLowGroup[4] = {18, 21, 24, 27};
const int CToneDecoder::kHighGroup[4] = {31, 35, 39, 44};

const SToneSymbol CToneDecoder::kSymbolTable[13] = {
    {18, 31, '0'}, {18, 35, '1'}, {18, 39, '2'}, {21, 31, '3'}, {21, 35, '4'},
    {21, 39, '5'}, {24, 31, '6'}, {24, 35, '7'}, {24, 39, '8'}, {27, 31, '9'},
    {27, 35, 'A'}, {27, 39, 'S'}, {27, 44, 'E'},
};

std::uint32_t CToneDecoder::MonotonicMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The tone bins are fixed for 11025 Hz, so the sample rate takes no part in decoding.
CToneDecoder::CToneDecoder(int nBufferLength, [[maybe_unused]] int nSampleRate, int nBitsPerSample,
                           int nThreshold, MillisecondClock clock)
    : m_nBufferLength(nBufferLength), m_nBitsPerSample(nBitsPerSample),
      m_pAnalyzer(std::make_unique<CSpectrumAnalyzer>(kBufferLength, 8, kFirstBin, kLastBin)),
      m_clock(clock ? std::move(clock) : MillisecondClock(&CToneDecoder::MonotonicMilliseconds)),
      m_dwLastBufferTime(m_clock()), m_nThreshold(nThreshold)
{
    assert(nBufferLength == kBufferLength);
    // Room for the longest symbol text, so that collecting never allocates.
    m_strSymbols.reserve(kMaxSymbolText + 8);
    m_pAnalyzer->SelectBins(kToneBins, 8);
    zephra::platform::RaiseCurrentThreadPriority();
}

CToneDecoder::~CToneDecoder() = default;

void CToneDecoder::AnalyseWindow(const std::uint8_t* pWindow)
{
    m_pAnalyzer->TransformSelected(pWindow);
    const int* pMag = m_pAnalyzer->GetMagnitudes();
    for (int k : kToneBins)
        m_anSpectrum[k] = pMag[k];
    std::memcpy(m_abSpectrumWindow, pWindow, kBufferLength);
    m_bSpectrumStale = true;
}

const int* CToneDecoder::GetSpectrum() const
{
    if (m_bSpectrumStale)
    {
        m_pAnalyzer->Transform(m_abSpectrumWindow);
        const int* pMag = m_pAnalyzer->GetMagnitudes();
        for (int k = kFirstBin; k <= 46; ++k)
            m_anSpectrum[k] = pMag[k];
        m_bSpectrumStale = false;
    }
    return m_anSpectrum;
}

void CToneDecoder::ResetWindow()
{
    std::memset(m_abWindow, 0, sizeof m_abWindow);
}

void CToneDecoder::OnGap()
{
    // The robust receiver's filters and windows span buffers: they start afresh after a hole.
    if (m_pRobust)
        m_pRobust->Reset();
    m_strSymbols.clear();
    m_bInCode = false;
    ResetWindow();
    m_nRingPos = 0;
    std::memset(m_abRing, 0, sizeof m_abRing);
}

int CToneDecoder::ProcessBuffer(std::uint8_t* pBytes)
{
    if (m_pRobust)
    {
        // The robust receiver takes the sound as recorded: the correction wraps modulo 256, so a
        // sound at full scale would have its peaks folded over to the other side (its windows
        // remove their own mean). The buffer is still corrected in place for the displays.
        std::uint8_t abRecorded[kBufferLength];
        std::memcpy(abRecorded, pBytes, kBufferLength);
        RemoveDcOffset(pBytes);
        UpdateSpeedIndex();
        const int nResult = m_pRobust->ProcessBuffer(abRecorded);
        m_bInCode = m_pRobust->IsCollecting();
        if (nResult == kCodeComplete)
            m_strLastCode = m_pRobust->GetLastCode();
        std::memcpy(m_abSpectrumWindow, pBytes, kBufferLength);
        m_bSpectrumStale = true;
        return nResult;
    }
    RemoveDcOffset(pBytes);
    UpdateSpeedIndex();
    return m_bInCode ? CollectSymbols(pBytes) : WatchForStart(pBytes);
}

bool CToneDecoder::HearsCode() const
{
    if (m_pRobust || m_bInCode)
        return true;
    for (int i = 0; i < kRingLength; ++i)
        if (m_abRing[i])
            return true;
    return false;
}

void CToneDecoder::SetRobustReceiver(bool bRobust)
{
    if (bRobust == IsRobustReceiver())
        return;
    m_pRobust = bRobust ? std::make_unique<CRobustReceiver>() : nullptr;
    m_bInCode = false;
    m_strSymbols.clear();
    ResetWindow();
    m_nRingPos = 0;
    std::memset(m_abRing, 0, sizeof m_abRing);
}

void CToneDecoder::RemoveDcOffset(std::uint8_t* pBytes)
{
    const int n = m_nBufferLength;
    // DC offset: a running mean over 50 buffers, applied to every buffer. The sum is kept in a
    // local: the bytes may alias the member, which would cost a load and a store per sample.
    int nSum = 0;
    for (int i = 0; i < n; ++i)
        nSum += pBytes[i];
    m_nSampleSum += nSum;
    if (++m_nBufferCount == kDcBuffers)
    {
        m_nBufferCount = 0;
        const int mean = (m_nSampleSum / kDcBuffers) / 256;
        m_nDcOffset = m_nBitsPerSample == 8 ? mean - 128 : mean;
        m_nSampleSum = 0;
    }
    const std::uint8_t bDc = static_cast<std::uint8_t>(m_nDcOffset & 0xFF);
    for (int i = 0; i < n; ++i)
        pBytes[i] = static_cast<std::uint8_t>(pBytes[i] - bDc);
}

void CToneDecoder::UpdateSpeedIndex()
{
    // Speed index: the mean interval between buffers, over 20 intervals.
    const std::uint32_t t = m_clock();
    if (m_nIntervalCount == kSpeedIntervals)
    {
        m_nSpeedIndex = m_nIntervalSum / kSpeedIntervals;
        m_nIntervalSum = 0;
        m_nIntervalCount = 0;
    }
    else
    {
        ++m_nIntervalCount;
        m_nIntervalSum += static_cast<int>(t - m_dwLastBufferTime);
    }
    m_dwLastBufferTime = t;
}

int CToneDecoder::WatchForStart(const std::uint8_t* pBytes)
{
    const int n = m_nBufferLength;
    AnalyseWindow(pBytes);
    const bool present =
        m_anSpectrum[kStartLowBin] >= m_nThreshold && m_anSpectrum[kStartHighBin] >= m_nThreshold;
    if (m_nRingPos >= kRingLength)
        m_nRingPos = 0;
    m_abRing[m_nRingPos++] = present ? 1 : 0;

    int ones = 0;
    for (int i = 0; i < kRingLength; ++i)
        ones += m_abRing[i];
    if (ones <= 2)
        return kNothing;
    m_nRingPos = 0;
    std::memset(m_abRing, 0, sizeof m_abRing);
    m_bInCode = true;
    m_strSymbols.clear();
    std::memset(m_abWindow, 0, n);
    std::memcpy(m_abWindow + n, pBytes, n);
    return kStartRecognised;
}

int CToneDecoder::CollectSymbols(const std::uint8_t* pBytes)
{
    const int n = m_nBufferLength;
    std::memcpy(m_abWindow + n, pBytes, n);
    for (int o = 0; o < n; o += 64)
    {
        AnalyseWindow(m_abWindow + o);
        m_strSymbols.push_back(Classify());
        if (m_anSpectrum[kEndLowBin] >= m_nThreshold && m_anSpectrum[kEndHighBin] >= m_nThreshold)
        {
            m_strLastCode = CleanUp(m_strSymbols);
            m_strSymbols.clear();
            m_bInCode = false;
            ResetWindow();
            return m_strLastCode.empty() ? kNothing : kCodeComplete;
        }
    }

    if (m_strSymbols.size() > kMaxSymbolText)
    {
        m_strSymbols.clear();
        m_bInCode = false;
        ResetWindow();
    }
    else
    {
        std::memcpy(m_abWindow, m_abWindow + n, n);
    }
    return kNothing;
}

char CToneDecoder::Classify() const
{
    auto strongest = [this](const int(&group)[4])
    {
        int index = 0;
        int best = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (m_anSpectrum[group[i]] > best)
            {
                best = m_anSpectrum[group[i]];
                index = i;
            }
        }
        return group[index];
    };
    const int low = strongest(kLowGroup);
    const int high = strongest(kHighGroup);
    for (const SToneSymbol& row : kSymbolTable)
    {
        if (row.nLowBin == low && row.nHighBin == high)
            return row.chSymbol;
    }
    return '?';
}

std::string CToneDecoder::CleanUp(const std::string& strText)
{
    // Pass 1: a character counts once for every repetition beyond its third.
    std::string runs;
    char previous = 64;
    int run = 0;
    for (char c : strText)
    {
        if (c == previous)
        {
            if (++run >= 3)
                runs.push_back(c);
        }
        else
        {
            run = 0;
        }
        previous = c;
    }

    // Pass 2: drop the framing and unknown symbols, stop at the end pair, merge neighbours.
    std::string merged;
    previous = 64;
    for (char c : runs)
    {
        if (c == 'S' || c == '?')
            continue;
        if (c == 'E')
            break;
        if (c == previous)
            continue;
        merged.push_back(c);
        previous = c;
    }

    // Pass 3: the repeat marker stands for the character before it.
    previous = '?';
    for (char& c : merged)
    {
        const char original = c;
        if (c == 'A')
            c = previous;
        previous = original;
    }
    return merged;
}
