// Opening compressed bundle entries through the directory against plain zlib
// uncompress of the same bytes into a fresh buffer: the directory look-up and the
// memory file should cost little beyond the inflation itself.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EngineAllocator.h"
#include "foundation/File.h"
#include "foundation/bundles/BundleDirectory.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

constexpr int kEntries = 8;

// Model-like bytes: runs of structured records with some noise, about 3:1 under zlib.
std::vector<uint8_t> EntryBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = (i % 16 < 10) ? static_cast<uint8_t>(i / 16 % 64) : static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

struct Bundle {
  std::vector<uint8_t> image;
  std::vector<std::string> names;
};

const Bundle& BundleOf(size_t entrySize) {
  static std::map<size_t, Bundle> bundles;
  Bundle& bundle = bundles[entrySize];
  if (bundle.image.empty()) {
    HotBuilder builder;
    for (int i = 0; i < kEntries; ++i) {
      bundle.names.push_back("Entry" + std::to_string(i) + ".GATOR");
      builder.AddCompressed(bundle.names.back(), EntryBytes(entrySize, i + 1));
    }
    bundle.image = builder.Build();
  }
  return bundle;
}

void BM_BundleOpenEntry(benchmark::State& state) {
  const Bundle& bundle = BundleOf(static_cast<size_t>(state.range(0)));
  const BundleDirectory directory(bundle.image.data(), bundle.image.size());
  int next = 0;
  for (auto _ : state) {
    std::unique_ptr<File> file = directory.OpenEntry(bundle.names[next]);
    if (file == nullptr) state.SkipWithError("entry did not open");
    benchmark::DoNotOptimize(file.get());
    next = (next + 1) % kEntries;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BundleOpenEntry)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20);

void BM_BundlePlainUncompress(benchmark::State& state) {
  const Bundle& bundle = BundleOf(static_cast<size_t>(state.range(0)));
  const BundleDirectory directory(bundle.image.data(), bundle.image.size());
  std::vector<BundleEntry> entries;
  for (const std::string& name : bundle.names) entries.push_back(*directory.Find(name));
  int next = 0;
  for (auto _ : state) {
    const BundleEntry& entry = entries[next];
    // The same work a memory file of the entry needs: a buffer, then the inflation.
    uint8_t* buffer = static_cast<uint8_t*>(AllocateMemory(entry.size + 1));
    uLongf produced = entry.size;
    if (uncompress(buffer, &produced, bundle.image.data() + entry.dataOffset, entry.compressedSize) != Z_OK) {
      state.SkipWithError("uncompress failed");
    }
    benchmark::DoNotOptimize(buffer);
    FreeMemory(buffer);
    next = (next + 1) % kEntries;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BundlePlainUncompress)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20);

}  // namespace
