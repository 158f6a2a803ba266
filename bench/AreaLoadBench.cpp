// Loading a 200 MB area into bundle memory through the background loader and the
// read scheduler, against reading the same files with plain reads: the loader should
// cost little beyond the reads themselves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/ReadScheduler.h"
#include "foundation/bundles/AreaLoad.h"
#include "foundation/bundles/BundleArena.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

constexpr uint64_t kArenaSize = 256u << 20;

struct AreaFile {
  const char* name;
  uint32_t megabytes;
};
// 200 MB over the area's bundles, as a big textured area spreads it.
constexpr AreaFile kFiles[] = {
    {"textures.hot", 90}, {"textures_en.hot", 20}, {"sounds.hot", 50},
    {"AnimatedTextures.hot", 20}, {"particles.hot", 12}, {"rumbles.hot", 8},
};

class BenchCache : public AssetCache {
 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string&) override { return nullptr; }
};

// The level folder, written once and removed at exit.
class SyntheticArea {
 public:
  SyntheticArea() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-area-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    level_ = pattern;
    std::filesystem::create_directories(level_ + "/Area_Bench");
    uint32_t seed = 99;
    for (const AreaFile& file : kFiles) {
      HotBuilder builder;
      const uint32_t entries = file.megabytes * 4;  // 256 KiB each
      for (uint32_t i = 0; i < entries; ++i) {
        std::vector<uint8_t> bytes(256 * 1024);
        for (uint8_t& byte : bytes) {
          seed = seed * 1664525u + 1013904223u;
          byte = static_cast<uint8_t>(seed >> 24);
        }
        builder.AddStored("entry" + std::to_string(i) + ".bin", std::move(bytes));
      }
      const std::string path = level_ + "/Area_Bench/" + file.name;
      builder.WriteFile(path);
      paths_.push_back(path);
      bytes_ += std::filesystem::file_size(path);
    }
  }
  ~SyntheticArea() {
    std::error_code ignored;
    if (!level_.empty()) std::filesystem::remove_all(level_, ignored);
  }

  const std::string& Level() const { return level_; }
  const std::vector<std::string>& Paths() const { return paths_; }
  uint64_t Bytes() const { return bytes_; }

 private:
  std::string level_;
  std::vector<std::string> paths_;
  uint64_t bytes_ = 0;
};

const SyntheticArea& Area() {
  static const SyntheticArea area;
  return area;
}

// One whole load; false when a bundle did not arrive.
bool LoadArea(const SyntheticArea& area, ReadScheduler& scheduler) {
  BenchCache textures, sounds, particles, rumbles;
  AreaLoadTargets targets;
  targets.device = &scheduler.GetDvdDrive();
  targets.textureCache = &textures;
  targets.soundCache = &sounds;
  targets.particleCache = &particles;
  targets.rumbleCache = &rumbles;
  targets.language = "en";
  AreaLoad load(area.Level(), "Bench", false, std::move(targets));
  while (true) {
    scheduler.Update();
    if (load.Poll()) break;
    std::this_thread::yield();
  }
  // Animated textures go to the texture cache too.
  return textures.GetBundles().size() == 3 && sounds.GetBundles().size() == 1;
}

void BM_AreaLoadIntoArena(benchmark::State& state) {
  const SyntheticArea& area = Area();
  // The game's arena lives for the whole run; its pages are touched once.
  SetBundleArenaSize(kArenaSize);
  GetBundleArena();
  ReadScheduler scheduler;
  LoadArea(area, scheduler);
  for (auto _ : state) {
    if (!LoadArea(area, scheduler)) state.SkipWithError("bundles missing");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * area.Bytes()));
}
BENCHMARK(BM_AreaLoadIntoArena)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadsOfTheSameFiles(benchmark::State& state) {
  const SyntheticArea& area = Area();
  // Memory the reads reuse, touched once as the arena's is.
  static std::vector<std::vector<uint8_t>> buffers = [&] {
    std::vector<std::vector<uint8_t>> made;
    for (const std::string& path : area.Paths()) made.emplace_back(std::filesystem::file_size(path), 1);
    return made;
  }();
  for (auto _ : state) {
    for (size_t i = 0; i < area.Paths().size(); ++i) {
      const int fd = open(area.Paths()[i].c_str(), O_RDONLY);
      size_t done = 0;
      while (fd >= 0 && done < buffers[i].size()) {
        const ssize_t got = read(fd, buffers[i].data() + done, buffers[i].size() - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
      }
      if (fd >= 0) close(fd);
      if (done != buffers[i].size()) state.SkipWithError("short read");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * area.Bytes()));
}
BENCHMARK(BM_PlainReadsOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
