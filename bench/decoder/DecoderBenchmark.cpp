// Speed of the tone decoder: the transform alone, and ProcessBuffer while waiting for a start
// and while collecting a code. "audio_x" is seconds of sound handled per second, i.e. how many
// times faster than real time; "samples" is samples per second. When SpanDSP is installed
// (libspandsp-dev), its DTMF receiver runs in the same program as the yardstick.
#include "CSignalEncoder.h"
#include "CSpectrumAnalyzer.h"
#include "CToneDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef ZEPHRA_HAVE_SPANDSP
#include <spandsp.h>
#endif

namespace
{

constexpr double kBufferSeconds = 256.0 / 11025.0;

// Engine-format bytes of the given symbols (start pair, symbols, end pair), without lead-in.
std::vector<std::uint8_t> Broadcast(const std::string& strSymbols, double dNoiseDb)
{
    zephra::SSignalTiming timing;
    timing.dLead = 0;
    timing.dTrail = 0;
    const zephra::CSignalEncoder encoder(timing, 11025, 0.5);
    std::vector<float> sound;
    encoder.AppendBroadcast({strSymbols}, sound);
    if (dNoiseDb > -200)
        zephra::CSignalEncoder::AddNoise(sound, std::pow(10.0, dNoiseDb / 20), 9);
    return zephra::CSignalEncoder::ToWave(sound, 11025, 8, 1).data;
}

void SetRate(benchmark::State& state)
{
    state.counters["audio_x"] = benchmark::Counter(double(state.iterations()) * kBufferSeconds,
                                                   benchmark::Counter::kIsRate);
    state.counters["samples"] =
        benchmark::Counter(double(state.iterations()) * 256, benchmark::Counter::kIsRate);
}

void BM_Transform(benchmark::State& state)
{
    CSpectrumAnalyzer analyzer(256, 8, 15, 47);
    const std::vector<std::uint8_t> sound = Broadcast("5", -30);
    const std::uint8_t* pBuffer = sound.data() + 2048;
    for (auto _ : state)
    {
        analyzer.Transform(pBuffer);
        benchmark::DoNotOptimize(analyzer.GetMagnitudes()[21]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Transform);

// Noise without a start pair: one transform per buffer.
void BM_ProcessBufferWaiting(benchmark::State& state)
{
    std::vector<float> noise(256 * 64, 0.0f);
    zephra::CSignalEncoder::AddNoise(noise, 0.1, 5);
    const std::vector<std::uint8_t> sound = zephra::CSignalEncoder::ToWave(noise, 11025, 8, 1).data;
    CToneDecoder decoder(256, 11025, 8, 15 * 65536, [] { return 0u; });
    std::uint8_t buffer[256];
    std::size_t pos = 0;
    for (auto _ : state)
    {
        std::memcpy(buffer, sound.data() + pos, 256);
        pos = (pos + 256) % sound.size();
        benchmark::DoNotOptimize(decoder.ProcessBuffer(buffer));
    }
    SetRate(state);
}
BENCHMARK(BM_ProcessBufferWaiting);

// A long run of symbols after a start pair: four transforms and classifications per buffer.
// When the symbol text reaches its limit the decoder gives up; the start pair, fed untimed,
// brings it back to collecting.
void BM_ProcessBufferCollecting(benchmark::State& state)
{
    const std::vector<std::uint8_t> start = Broadcast("", -200);
    const std::vector<std::uint8_t> symbols =
        Broadcast("1234567890123456789012345678901234567890", -30);
    // The symbols alone, without their own start and end pairs.
    const std::size_t first = 256 * 8, last = symbols.size() - 256 * 8;
    CToneDecoder decoder(256, 11025, 8, 15 * 65536, [] { return 0u; });
    std::uint8_t buffer[256];
    auto enterCode = [&]
    {
        for (std::size_t p = 0; !decoder.IsInCode() && p + 256 <= start.size(); p += 256)
        {
            std::memcpy(buffer, start.data() + p, 256);
            decoder.ProcessBuffer(buffer);
        }
    };
    enterCode();
    std::size_t pos = first;
    for (auto _ : state)
    {
        std::memcpy(buffer, symbols.data() + pos, 256);
        pos = pos + 512 < last ? pos + 256 : first;
        benchmark::DoNotOptimize(decoder.ProcessBuffer(buffer));
        if (!decoder.IsInCode())
        {
            state.PauseTiming();
            enterCode();
            state.ResumeTiming();
        }
    }
    SetRate(state);
}
BENCHMARK(BM_ProcessBufferCollecting);

// The robust receiver on codes back to back: four windows of eight detectors per buffer in
// either state.
void BM_RobustReceiver(benchmark::State& state)
{
    const std::vector<std::uint8_t> sound = Broadcast("1234567890123456789", -30);
    CToneDecoder decoder(256, 11025, 8, 15 * 65536, [] { return 0u; });
    decoder.SetRobustReceiver(true);
    std::uint8_t buffer[256];
    std::size_t pos = 0;
    for (auto _ : state)
    {
        std::memcpy(buffer, sound.data() + pos, 256);
        pos = pos + 512 <= sound.size() ? pos + 256 : 0;
        benchmark::DoNotOptimize(decoder.ProcessBuffer(buffer));
    }
    SetRate(state);
}
BENCHMARK(BM_RobustReceiver);

#ifdef ZEPHRA_HAVE_SPANDSP
// SpanDSP's DTMF receiver on its own generator's digits (50 ms on, 55 ms off, all sixteen),
// at 8000 Hz in blocks of 256 16-bit samples, as its users feed it.
void BM_SpanDspDtmfReceiver(benchmark::State& state)
{
    dtmf_tx_state_t* pTx = dtmf_tx_init(nullptr);
    std::vector<std::int16_t> sound;
    for (int i = 0; i < 40; ++i)
    {
        dtmf_tx_put(pTx, "0123456789*#ABCD", -1);
        std::int16_t block[256];
        for (int n; (n = dtmf_tx(pTx, block, 256)) > 0;)
            sound.insert(sound.end(), block, block + n);
    }
    dtmf_tx_free(pTx);
    sound.resize(sound.size() / 256 * 256);
    long nDigits = 0;
    dtmf_rx_state_t* pRx = dtmf_rx_init(
        nullptr,
        [](void* pUser, const char*, int nLength) { *static_cast<long*>(pUser) += nLength; },
        &nDigits);
    std::size_t pos = 0;
    for (auto _ : state)
    {
        dtmf_rx(pRx, sound.data() + pos, 256);
        pos = (pos + 256) % sound.size();
    }
    dtmf_rx_free(pRx);
    state.counters["samples"] =
        benchmark::Counter(double(state.iterations()) * 256, benchmark::Counter::kIsRate);
    // Digits heard per second of sound, a check that it really decoded (about 9.5).
    state.counters["digits_per_s"] = double(nDigits) / (double(state.iterations()) * 256 / 8000);
}
BENCHMARK(BM_SpanDspDtmfReceiver);
#endif

} // namespace

BENCHMARK_MAIN();
