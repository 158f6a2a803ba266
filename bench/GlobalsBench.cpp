// Loading the 580-row tuning file into the table, against a plain text-data
// parse of the same file: the look-ups and conversions of the table should
// cost little beyond reading and parsing the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"

namespace {

// The file the table writes with every row at its default, made once.
const std::string& TuningFile() {
  static const std::string path = [] {
    CoreSystem::Startup();
    const std::string file =
        (std::filesystem::temp_directory_path() / ("tuning_bench_" + std::to_string(getpid()) + ".tdf")).string();
    Globals globals;
    globals.LoadFile(file);  // missing: every row keeps its default, and the path is kept
    globals.SaveFile();
    std::atexit([] { std::filesystem::remove(TuningFile()); });
    return file;
  }();
  return path;
}

void BM_TuningTableLoad(benchmark::State& state) {
  const std::string& path = TuningFile();
  auto globals = std::make_unique<Globals>();
  for (auto _ : state) {
    globals->LoadFile(path);
    benchmark::DoNotOptimize(globals->systemGravity);
  }
}
BENCHMARK(BM_TuningTableLoad)->Unit(benchmark::kMicrosecond);

void BM_TuningTextDataParse(benchmark::State& state) {
  const std::string& path = TuningFile();
  for (auto _ : state) {
    std::unique_ptr<TextData> data = TextData::CreateFromFile(path);
    benchmark::DoNotOptimize(data.get());
  }
}
BENCHMARK(BM_TuningTextDataParse)->Unit(benchmark::kMicrosecond);

}  // namespace
