// The optimised analyser and decoder against a literal rendering of their arithmetic: the plain
// transform (every block of every stage, every bin) and a decoder that analyses the whole band of
// every window. Both must agree bit for bit on random, extreme and signal buffers.
#include "CSpectrumAnalyzer.h"
#include "CToneDecoder.h"
#include "ToneSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

// The transform step by step: signed samples times 256, eight stages of butterflies over all
// groups, magnitudes of every bin of the band.
class CLiteralTransform
{
public:
    CLiteralTransform()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Mirrors the eight bits of i: 1 becomes 128, and 3 becomes 192. The same table serves
            // for the factors of the stages and for finding a bin in the result.
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((i >> b) & 1) << (7 - b);
            m_rev[i] = r;
            // The cast below cuts off the fraction, so even a tiny difference in the angle can
            // change a table entry. Keep the grouping of this product as it is.
            const double angle = (1.0 / 256 * CSpectrumAnalyzer::kTwoPi) * i;
            // The scale of 65536 is reduced by 5 bits at once, so the cosine of 0 is stored as
            // 2048. The cast cuts toward zero while the shift rounds down, so the two steps cannot
            // be merged for negative values.
            m_wr[i] = static_cast<int>(std::cos(angle) * 65536) >> 5;
            m_wi[i] = static_cast<int>(std::sin(angle) * -65536) >> 5;
        }
    }

    void Run(const std::uint8_t* p, int* pMagnitude) const
    {
        int re[256], im[256];
        for (int i = 0; i < 256; ++i)
        {
            // The byte is taken as signed: 0x7F becomes 32512 and 0x80 becomes -32768.
            re[i] = static_cast<std::int8_t>(p[i]) * 256;
            im[i] = 0;
        }
        // The block size halves from 128 to 1 while the number of groups doubles from 1 to 128,
        // which makes eight stages. The samples go in in their natural order, so the results come
        // out in bit-reversed order.
        for (int half = 128, groups = 1; half >= 1; half /= 2, groups *= 2)
        {
            for (int g = 0; g < groups; ++g)
            {
                const int start = g * 2 * half;
                // start / half is twice the group number, so all butterflies of a group share one
                // factor. Group 0 uses entry 0 and group 1 uses m_rev[2], which is 64.
                const int t = m_rev[start / half];
                for (int j = start; j < start + half; ++j)
                {
                    const int q = j + half;
                    // The values lose 5 bits here, the factors lost 5 in the table and the
                    // products lose 6 below, together the 16 bits of the scale of 65536. Each
                    // shift drops low bits, so another split would give other results.
                    const int a = re[q] >> 5, b = im[q] >> 5;
                    const int tr = (a * m_wr[t] - b * m_wi[t]) >> 6;
                    const int ti = (a * m_wi[t] + b * m_wr[t]) >> 6;
                    // The element at q is written first because it needs the old value at j, which
                    // the next line replaces.
                    re[q] = re[j] - tr;
                    re[j] = re[j] + tr;
                    im[q] = im[j] - ti;
                    im[j] = im[j] + ti;
                }
            }
        }
        for (int k = 15; k <= 47; ++k)
        {
            // The result of bin k stands at its mirrored index, so bin 18 is read from position
            // 72. The squares are added in 64 bits. The root is cut to a whole number before it is
            // multiplied, so magnitudes are multiples of 256.
            const long long x = re[m_rev[k]] >> 8, y = im[m_rev[k]] >> 8;
            pMagnitude[k] = static_cast<int>(std::sqrt(static_cast<double>(x * x + y * y))) * 256;
        }
    }

private:
    int m_rev[256], m_wr[256], m_wi[256];
};

// Buffers of every kind that matters: uniform noise, the extremes (0x7F/0x80 patterns, constant
// bytes), quiet noise around 128, and tone pairs of the code bins at various levels.
std::vector<std::vector<std::uint8_t>> TestBuffers(int nRandom)
{
    // A fixed seed gives the same buffers in every run, so a mismatch can be repeated.
    std::mt19937 random(4711);
    std::vector<std::vector<std::uint8_t>> buffers;
    for (int i = 0; i < nRandom; ++i)
    {
        std::vector<std::uint8_t> b(256);
        const int kind = i % 4;
        // The third kind holds the bytes 125 to 131. Read as signed numbers they jump between
        // about 127 and -128, so noise that is quiet for the unsigned reading drives the transform
        // close to its limits.
        for (auto& v : b)
        {
            if (kind == 0)
                v = static_cast<std::uint8_t>(random());
            else if (kind == 1)
                v = random() % 2 ? 0x7F : 0x80;
            else if (kind == 2)
                v = static_cast<std::uint8_t>(128 + static_cast<int>(random() % 7) - 3);
            else
                v = random() % 2 ? 0x00 : 0xFF;
        }
        buffers.push_back(b);
    }
    for (int value : {0, 0x7F, 0x80, 0xFF, 128, 1})
        buffers.emplace_back(256, static_cast<std::uint8_t>(value));
    // Four low and four high bins make 16 pairs. With three levels and two sample forms each, they
    // add 96 buffers.
    const int low[] = {18, 21, 24, 27}, high[] = {31, 35, 39, 44};
    for (int l : low)
        for (int h : high)
            for (double amplitude : {1.0, 20.0, 127.0})
            {
                buffers.push_back(tonesignal::Signed({{l, amplitude}, {h, amplitude}}));
                buffers.push_back(tonesignal::Unsigned({{l, amplitude}, {h, amplitude}}, 37, 256));
            }
    return buffers;
}

TEST(BitExact, TransformAndSelectedBinsEqualTheLiteralTransform)
{
    const CLiteralTransform literal;
    CSpectrumAnalyzer band(256, 8, 15, 47);
    // A second analyser for the selected bins, so that a bin left out by TransformSelected cannot
    // pass on a value that the full transform stored.
    CSpectrumAnalyzer selected(256, 8, 15, 47);
    // The sets are the eight code bins, the pair that marks the start of a code, a single bin at
    // the lower edge of the band, and three bins out of order that include both edges.
    const std::vector<std::vector<int>> selections = {
        {18, 21, 24, 27, 31, 35, 39, 44}, {27, 39}, {15}, {47, 15, 33}};
    for (const auto& buffer : TestBuffers(20000))
    {
        int expected[256] = {};
        literal.Run(buffer.data(), expected);
        band.Transform(buffer.data());
        for (int k = 15; k <= 47; ++k)
            ASSERT_EQ(band.GetMagnitudes()[k], expected[k]) << "bin " << k;
        for (const auto& bins : selections)
        {
            // The same analyser goes through sets of different sizes again and again, so anything
            // left over from an earlier selection would show up as a wrong magnitude.
            selected.SelectBins(bins.data(), static_cast<int>(bins.size()));
            selected.TransformSelected(buffer.data());
            for (int k : bins)
                ASSERT_EQ(selected.GetMagnitudes()[k], expected[k]) << "selected bin " << k;
        }
    }
}

// The decoder as the algorithm reads, analysing the whole band of every window.
class CLiteralDecoder
{
public:
    explicit CLiteralDecoder(int nThreshold) : m_nThreshold(nThreshold) {}

    // Takes one buffer of 256 samples and changes it in place by removing the offset. Returns 2
    // when the start of a code is recognised, 1 when a code has ended with usable text, and 0
    // otherwise.
    int Process(std::uint8_t* p)
    {
        for (int i = 0; i < 256; ++i)
            m_nSum += p[i];
        // The offset is renewed after every 50 buffers and already applies to the fiftieth. Both
        // divisions cut: a mean of 130 gives a sum of 1664000, then 33280, then 130, and so an
        // offset of 2.
        if (++m_nCount == 50)
        {
            m_nCount = 0;
            m_nDc = (m_nSum / 50) / 256 - 128;
            m_nSum = 0;
        }
        // The subtraction wraps around within the byte. With an offset of 2 a sample of 1 becomes
        // 255, and an offset of -3 is masked to 253, which adds 3.
        for (int i = 0; i < 256; ++i)
            p[i] = static_cast<std::uint8_t>(p[i] - (m_nDc & 0xFF));
        if (!m_bInCode)
        {
            Analyse(p);
            if (m_nRingPos >= 4)
                m_nRingPos = 0;
            m_ring[m_nRingPos++] =
                m_spectrum[27] >= m_nThreshold && m_spectrum[39] >= m_nThreshold ? 1 : 0;
            // The start tone must be found in at least three of the last four buffers, so one
            // disturbed buffer does not hide it and two hits are not enough.
            if (m_ring[0] + m_ring[1] + m_ring[2] + m_ring[3] <= 2)
                return 0;
            // The old hits are dropped, so that the search after this code needs three new ones.
            m_nRingPos = 0;
            std::memset(m_ring, 0, sizeof m_ring);
            m_bInCode = true;
            m_strSymbols.clear();
            std::memset(m_window, 0, 256);
            std::memcpy(m_window + 256, p, 256);
            return 2;
        }
        // The first half of the window holds the previous buffer, or zeros right after a start, so
        // the windows below can reach across the border between two buffers.
        std::memcpy(m_window + 256, p, 256);
        // Four overlapping windows start at 0, 64, 128 and 192, so each buffer adds up to four
        // symbols. The last window ends at 447, and the samples behind it are covered in the next
        // call.
        for (int o = 0; o < 256; o += 64)
        {
            Analyse(m_window + o);
            m_strSymbols.push_back(Classify());
            // The end tone is checked after the symbol has been stored, so CleanUp also gets the
            // symbol of this window. The remaining windows of the buffer are not analysed.
            if (m_spectrum[27] >= m_nThreshold && m_spectrum[44] >= m_nThreshold)
            {
                m_strLastCode = CToneDecoder::CleanUp(m_strSymbols);
                m_strSymbols.clear();
                m_bInCode = false;
                std::memset(m_window, 0, sizeof m_window);
                // The decoder leaves the code state in either case. Text that cleans up to nothing
                // is not reported as a code, though it has replaced the last one.
                return m_strLastCode.empty() ? 0 : 1;
            }
        }
        // Gives up on a code whose end does not come. At four symbols per buffer, 1250 buffers
        // give exactly 5000 and pass, and the next one reaches 5004. The last code stays as it
        // was.
        if (m_strSymbols.size() > 5000)
        {
            m_strSymbols.clear();
            m_bInCode = false;
            std::memset(m_window, 0, sizeof m_window);
        }
        else
            std::memcpy(m_window, m_window + 256, 256);
        return 0;
    }

    int m_spectrum[256] = {};
    int m_nDc = 0;
    bool m_bInCode = false;
    std::string m_strSymbols, m_strLastCode;

    char Classify() const
    {
        auto strongest = [this](const int(&group)[4])
        {
            // A later bin must be strictly stronger to win, so a tie goes to the earlier bin of
            // the group, and a group of zeros gives its first bin.
            int index = 0, best = 0;
            for (int i = 0; i < 4; ++i)
                if (m_spectrum[group[i]] > best)
                    best = m_spectrum[group[i]], index = i;
            return group[index];
        };
        const int low = strongest(CToneDecoder::kLowGroup);
        const int high = strongest(CToneDecoder::kHighGroup);
        // The strongest bins of both groups must form a listed pair. Any other pair becomes '?',
        // which is stored like a symbol and left for CleanUp.
        for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
            if (row.nLowBin == low && row.nHighBin == high)
                return row.chSymbol;
        return '?';
    }

private:
    void Analyse(const std::uint8_t* p)
    {
        int magnitudes[256] = {};
        m_transform.Run(p, magnitudes);
        // The transform also works out bin 47, but the spectrum takes bins 15 to 46, the same
        // range that the stream test compares.
        for (int k = 15; k <= 46; ++k)
            m_spectrum[k] = magnitudes[k];
    }
    CLiteralTransform m_transform;
    int m_nThreshold;
    int m_nSum = 0, m_nCount = 0, m_nRingPos = 0;
    std::uint8_t m_ring[4] = {};
    std::uint8_t m_window[512] = {};
};

// A stream of tone-pair symbols (start, digits with the repeat marker, end) at random lengths
// and levels, buried in noise and interleaved with random buffers; the spectrum is read after
// every buffer, or only now and then (it is worked out when asked for).
TEST(BitExact, DecoderEqualsTheLiteralDecoderOnLongStreams)
{
    std::mt19937 random(20261218);
    int nCodes = 0;
    for (int nRun = 0; nRun < 6; ++nRun)
    {
        SCOPED_TRACE(nRun);
        // Runs 0 and 3 use 15, and runs 1, 2, 4 and 5 use 12, 19, 33 and 40, each times 65536. The
        // start and end tones are thus judged at low and high limits.
        const int nThreshold = (nRun % 3 == 0 ? 15 : 5 + nRun * 7) * 65536;
        CToneDecoder decoder(256, 11025, 8, nThreshold, [] { return 0u; });
        CLiteralDecoder literal(nThreshold);
        // Odd runs read the spectrum at every seventh buffer, so a decoder that puts this work off
        // must still give the values of the latest window after several unread ones.
        const int nReadEvery = nRun % 2 == 0 ? 1 : 7;
        std::vector<double> sound;
        const auto symbol = [&](char ch, int nSamples, double dAmplitude)
        {
            for (const SToneSymbol& row : CToneDecoder::kSymbolTable)
            {
                if (row.chSymbol != ch)
                    continue;
                for (int i = 0; i < nSamples; ++i)
                {
                    // The time is the position in the whole stream and not in the symbol, so equal
                    // tones in neighbouring symbols run on without a jump.
                    const double t = static_cast<double>(sound.size());
                    sound.push_back(dAmplitude *
                                    (std::sin(2 * std::numbers::pi * row.nLowBin * t / 256) +
                                     std::sin(2 * std::numbers::pi * row.nHighBin * t / 256 + 1)));
                }
            }
        };
        for (int nCode = 0; nCode < 40; ++nCode)
        {
            const double dAmplitude = 2 + random() % 60;
            // The start tone lasts at least 1200 samples. Up to 255 of them can be lost before the
            // next buffer begins, and the remaining 945 still fill three whole buffers, the number
            // of hits a start needs.
            symbol('S', 1200 + static_cast<int>(random() % 1500), dAmplitude);
            // Puts three random digits into the code, each followed by an 'A'.
            for (int d = 0; d < 6; ++d)
                symbol(static_cast<char>(d % 2 ? 'A' : '0' + random() % 10),
                       300 + static_cast<int>(random() % 600), dAmplitude);
            symbol('E', 500 + static_cast<int>(random() % 800), dAmplitude);
            // Silence between the codes, so that one has ended before the next start tone begins.
            for (int i = 0; i < 3000; ++i)
                sound.push_back(0);
        }
        std::size_t nBuffer = 0;
        for (std::size_t pos = 0; pos + 256 <= sound.size(); pos += 256, ++nBuffer)
        {
            std::uint8_t a[256], b[256];
            // About one buffer in 50 is replaced by random bytes, wherever it falls, so codes are
            // also interrupted in the middle.
            const bool bRandom = random() % 50 == 0;
            for (int i = 0; i < 256; ++i)
            {
                const double noise = static_cast<double>(random() % 2001) / 100 - 10;
                // Noise lies between -10 and 10 and is multiplied by 0, 1 or 2 depending on the
                // run, so runs 0 and 3 have none. Two tones at the highest level of 61 plus this
                // noise can leave the range of a byte, hence the clamp below.
                const long v = bRandom
                                   ? static_cast<long>(random() % 256)
                                   : std::lround(128 + sound[pos + static_cast<std::size_t>(i)] +
                                                 noise * (nRun % 3));
                // Both decoders get the same samples in buffers of their own, because each one
                // changes its buffer while removing the offset. The memcmp below then compares the
                // results of that step.
                a[i] = b[i] = static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255));
            }
            const int nExpected = literal.Process(a);
            ASSERT_EQ(decoder.ProcessBuffer(b), nExpected) << "buffer " << nBuffer;
            ASSERT_EQ(0, std::memcmp(a, b, 256));
            ASSERT_EQ(decoder.IsInCode(), literal.m_bInCode);
            ASSERT_EQ(decoder.GetSymbolText(), literal.m_strSymbols);
            ASSERT_EQ(decoder.GetLastCode(), literal.m_strLastCode);
            ASSERT_EQ(decoder.GetDcOffset(), literal.m_nDc);
            ASSERT_EQ(decoder.Classify(), literal.Classify());
            // Counts the codes that ended with usable text, for the check after the loops.
            nCodes += nExpected == 1;
            if (nBuffer % static_cast<std::size_t>(nReadEvery) != 0)
                continue;
            for (int k = 15; k <= 46; ++k)
            {
                ASSERT_EQ(decoder.GetSpectrum()[k], literal.m_spectrum[k])
                    << "buffer " << nBuffer << " bin " << k;
            }
        }
    }
    // The streams really held codes, and the noisier ones lost some.
    EXPECT_GT(nCodes, 120);
}

} // namespace
