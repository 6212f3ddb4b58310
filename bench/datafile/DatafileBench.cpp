// Loading a datafile of 100 000 entries and looking codes up in it.

#include "CDatafileWriter.h"
#include "CUrlTable.h"
#include "messages/MessageService.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int kEntries = 100000;

// Entries like a publisher's: six-digit keys, varied URLs and titles.
// The code of the entry with key nKey: "9" + key + any last digit.
std::string CodeOfKey(long nKey)
{
    std::string strCode(1, '9');
    strCode += std::to_string(nKey);
    strCode += '0';
    return strCode;
}

std::vector<CUrlEntry> MakeEntries()
{
    std::vector<CUrlEntry> entries(kEntries);
    for (int i = 0; i < kEntries; ++i)
    {
        CUrlEntry& entry = entries[static_cast<std::size_t>(i)];
        entry.m_strCode = std::to_string(100000 + i);
        entry.m_strTarget = "https://www.example.com/programme/" +
                            std::to_string(i * 7919 % 100003) + "/episode-" +
                            std::to_string(i % 365) + ".html";
        entry.m_strTitle =
            "Programme " + std::to_string(i / 100) + ", item " + std::to_string(i % 100);
        entry.m_strExtra = i % 10 == 0 ? "https://www.example.com/alt/" + std::to_string(i) : "";
        entry.m_nKind = i % 10 == 0 ? ENTRY_AOLURL : ENTRY_URL;
        entry.m_nGender = i % 3;
        entry.m_nValue = i;
    }
    return entries;
}

struct SFixture
{
    std::vector<std::uint8_t> file;
    std::string strPath;

    SFixture()
    {
        std::string strError;
        if (!CDatafileWriter::Compose(CDatafileWriter::BuildImage(MakeEntries()), 0x00020001, file,
                                      strError))
            std::abort();
        strPath = (std::filesystem::temp_directory_path() / "zephra-bench-URLDAT10.ZPR").string();
        std::ofstream(strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    ~SFixture() { std::remove(strPath.c_str()); }
};

SFixture& Fixture()
{
    static SFixture fixture;
    return fixture;
}

void BM_LoadFile(benchmark::State& state)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    const std::string& strPath = Fixture().strPath;
    CUrlTable table;
    for (auto _ : state)
    {
        table.Load(strPath.c_str());
        benchmark::DoNotOptimize(table.GetCount());
    }
    if (table.GetCount() != kEntries || !messages.Entries().empty())
        state.SkipWithError("the datafile did not load");
    state.counters["entries"] = static_cast<double>(table.GetCount());
    state.counters["file_bytes"] = static_cast<double>(Fixture().file.size());
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_ParseInMemory(benchmark::State& state)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    const std::vector<std::uint8_t>& file = Fixture().file;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::uint8_t> body(file.begin() + 4, file.end());
        CUrlTable table;
        state.ResumeTiming();
        benchmark::DoNotOptimize(table.Parse(body.data(), body.size(), 0x00020001));
        state.PauseTiming();
        table.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseInMemory)->Unit(benchmark::kMillisecond);

// Look-ups scan in file order: the first entry, the middle one, the last one and a miss.
void BM_Lookup(benchmark::State& state)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    static CUrlTable table;
    if (table.GetCount() == 0)
        table.Load(Fixture().strPath.c_str());
    const int nIndex = static_cast<int>(state.range(0));
    // Entry i has key 100000 + i and gender i % 3; a code is "9" + key + any last digit.
    const std::string strCode = CodeOfKey(100000 + nIndex);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Lookup(strCode.c_str(), -1, 2));
}
BENCHMARK(BM_Lookup)
    ->Arg(2)
    ->Arg(kEntries / 2 + 2)
    ->Arg(kEntries - 1)
    ->Arg(kEntries + 5)
    ->Unit(benchmark::kMicrosecond);

// The scan that the index replaces, for comparison.
void BM_LookupByScan(benchmark::State& state)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    static CUrlTable table;
    if (table.GetCount() == 0)
        table.Load(Fixture().strPath.c_str());
    const std::string strCode = CodeOfKey(static_cast<long>(100000 + state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(table.LookupByScan(strCode.c_str(), -1, 2));
}
BENCHMARK(BM_LookupByScan)
    ->Arg(2)
    ->Arg(kEntries / 2 + 2)
    ->Arg(kEntries + 5)
    ->Unit(benchmark::kMicrosecond);

// Loading plus the first look-up, which builds the index.
void BM_LoadAndFirstLookup(benchmark::State& state)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    CUrlTable table;
    for (auto _ : state)
    {
        table.Load(Fixture().strPath.c_str());
        benchmark::DoNotOptimize(table.Lookup("91000020", -1, 2));
    }
}
BENCHMARK(BM_LoadAndFirstLookup)->Unit(benchmark::kMillisecond);

// The worst case for an index by key: every entry under one key, with bounds and genders that
// change the first match along the value line; values and genders vary per look-up.
void BM_LookupOneKey(benchmark::State& state)
{
    static CUrlTable table;
    if (table.GetCount() == 0)
    {
        for (int i = 0; i < kEntries; ++i)
        {
            const int nLow = i * 37 % 1000 - 1;
            table.AddEntry("12345", "", "", 0, "", nLow, nLow + i % 50, i % 4, false, i);
        }
        table.Lookup("9123454", -1, 2);
    }
    std::int32_t nValue = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table.Lookup("9123454", nValue, nValue & 3));
        nValue = (nValue + 389) % 1100 - 50;
    }
}
BENCHMARK(BM_LookupOneKey)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
