// Benchmarks of the hot paths: reading a 1,000,000-row log beside a plain scan of the same
// file, writing its export, small logs on the converter's two routes, and a settings file of
// 100,000 keys.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "log_header.h"
#include "bench_files.h"
#include "channel_settings.h"
#include "conversion.h"
#include "conversion_tuning.h"
#include "dif_export.h"
#include "input_file.h"
#include "generate_log.h"
#include "log_reader.h"
#include "log_traces.h"
#include "trace_scanner.h"

namespace quorvel {
namespace {

// The run's files: a fresh folder, and the 1,000,000-row log (set up by main).
BenchFiles* files = nullptr;

const std::string& benchLog() { return files->log(); }

// The baseline: read the file whole and count its line ends.
void BM_PlainScan(benchmark::State& state) {
  const std::string& path = benchLog();
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::string content(std::filesystem::file_size(path), '\0');
    size_t got = 0;
    while (got < content.size()) {
      ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(std::count(content.begin(), content.end(), '\n'));
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_ReadLog(benchmark::State& state) {
  const std::string& path = benchLog();
  for (auto _ : state) {
    InputFile file;
    std::string err;
    openLog(path, &file, &err);
    LogData log;
    readLog(file, log, &err);
    benchmark::DoNotOptimize(log.dataRows.size());
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_ReadLog)->Unit(benchmark::kMillisecond);

// The window's reading of the 1,000,000-row log: the count alone (surveyLogFile, the
// converter's first reading too), and the count with every channel's trace (traceLogFile, in
// 512 buckets each; the rows read whole where the processor has the instructions for it).
void BM_WindowReading(benchmark::State& state, bool traced) {
  const std::string& path = benchLog();
  for (auto _ : state) {
    OpenedLog opened;
    std::string err;
    const bool read = traced ? traceLogFile(path, ChannelTable{}, 512, nullptr, &opened, &err)
                             : surveyLogFile(path, ChannelTable{}, &opened, &err);
    if (!read) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(opened.rows);
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK_CAPTURE(BM_WindowReading, counted, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowReading, traced, true)->Unit(benchmark::kMillisecond);

// The traced reading as the window's does it, with every row read field by field: what a
// processor without the whole-row reader (short_rows.h) does, and the Windows build.
void BM_WindowReadingFieldByField(benchmark::State& state) {
  const std::string& path = benchLog();
  std::string block(LogRowsTuning().readBlock, '\0');
  for (auto _ : state) {
    InputFile file;
    std::string err;
    if (!openLog(path, &file, &err)) state.SkipWithError(err.c_str());
    LogData log;
    LogReader reader(log);
    LogTraces traces(512);
    std::optional<TraceScanner> scanner;
    size_t got = 0;
    while (file.read(block.data(), block.size(), &got, &err) && got > 0) {
      size_t used = 0;
      if (!log.headerFound) {
        used = reader.feedToHeader(block.data(), got);
        if (log.headerFound) {
          startTraces(traces, log.fieldCount);
          scanner.emplace(traces, /*wholeRows=*/false);
        }
      }
      if (scanner) scanner->feed(block.data() + used, got - used);
    }
    if (scanner) scanner->finish();
    benchmark::DoNotOptimize(scanner ? scanner->rows() : 0);
  }
  state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_WindowReadingFieldByField)->Unit(benchmark::kMillisecond);

void BM_WriteExport(benchmark::State& state) {
  InputFile file;
  std::string err;
  openLog(benchLog(), &file, &err);
  LogData log;
  ChannelTable table{};
  applyChannelDefaults(table);
  readLog(file, log, &err);
  nameChannelsFromHeader(log, table);
  table[9].enabled = 1;
  deriveLabels(table, log.fieldCount);
  const std::string out = files->file("log1m.dif");
  // Helper threads: the argument; -1 lets the export choose (by the hardware).
  PipelineTuning tuning;
  tuning.helpers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    writeExport(
        benchLog(), out, table, log.fieldCount, log.dataRows, [](int32_t) {}, &err, tuning);
  }
  std::filesystem::remove(out);
}
BENCHMARK(BM_WriteExport)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Small logs on the converter's two routes: read whole (below ConversionTuning::streamFrom,
// 4 MiB) and counted, then streamed (every larger log). Argument 0: one 3,000-row log;
// argument 1: a batch of 300 such logs (a season of short runs), one conversion each.
void BM_ConvertSmallLogs(benchmark::State& state, bool streamed) {
  const int logs = state.range(0) == 0 ? 1 : 300;
  const std::string folder = files->file(streamed ? "small-streamed" : "small-whole");
  std::filesystem::create_directories(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < logs; ++i) {
    paths.push_back(folder + "/run" + std::to_string(i) + ".csv");
    generateLog(paths.back(), 3000);
  }
  ConversionTuning tuning;
  if (streamed) tuning.streamFrom = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      ConversionRequest request;
      request.logPath = path;
      applyChannelDefaults(request.channelTable);
      const ConversionResult result = convertLogFile(request, tuning);
      if (result.failure != ConversionFailure::kNone) state.SkipWithError(result.error.c_str());
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK_CAPTURE(BM_ConvertSmallLogs, whole, false)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertSmallLogs, streamed, true)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Load and rewrite of a settings file with 100,000 keys in 10,000 groups.
void BM_SettingsFile100k(benchmark::State& state) {
  const std::string path = files->file("100k.ini");
  std::string text;
  for (int g = 0; g < 10000; ++g) {
    text += "[Group" + std::to_string(g) + "]\n";
    for (int k = 0; k < 10; ++k)
      text += "Key" + std::to_string(k) + " = value " + std::to_string(g) + "\n";
  }
  ChannelTable table{};
  applyChannelDefaults(table);
  for (auto _ : state) {
    state.PauseTiming();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    state.ResumeTiming();
    SettingsFile settings;
    loadChannelSettings(settings, path, table, 10);
    saveChannelSettings(settings, table, 10);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_SettingsFile100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

// --log=PATH uses that log instead of generating one.
int main(int argc, char** argv) {
  quorvel::BenchFiles benchFiles(quorvel::takeArgument(&argc, argv, "log"));
  quorvel::files = &benchFiles;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
