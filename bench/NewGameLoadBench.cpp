// A new game from the shop up to its first level frame, against the area load of that
// level's first zone alone (its bundles and its world, common bundles included, as the
// new game reads them), in one run of the game through the test kit. Both are CPU time of
// the whole process: the reads run on the loader's threads. The new game is repeated from
// the shop; its first one in the process is reported on its own, for whatever is read
// once a process. Run with --benchmark_repetitions=N and read the medians.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/TextData.h"
#include "kit/GameKit.h"
#include "render/lights/LightLists.h"
#include "scene/AreaLoading.h"

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the process spent, split: user and kernel CPU, page faults, context switches.
struct Usage {
  double user = 0.0;
  double kernel = 0.0;
  double faults = 0.0;
  double switches = 0.0;
};

Usage ProcessUsage() {
  rusage now{};
  getrusage(RUSAGE_SELF, &now);
  Usage usage;
  usage.user = static_cast<double>(now.ru_utime.tv_sec) + static_cast<double>(now.ru_utime.tv_usec) * 1e-6;
  usage.kernel = static_cast<double>(now.ru_stime.tv_sec) + static_cast<double>(now.ru_stime.tv_usec) * 1e-6;
  usage.faults = static_cast<double>(now.ru_minflt + now.ru_majflt);
  usage.switches = static_cast<double>(now.ru_nvcsw + now.ru_nivcsw);
  return usage;
}

Usage Since(const Usage& start) {
  const Usage now = ProcessUsage();
  return Usage{now.user - start.user, now.kernel - start.kernel, now.faults - start.faults,
               now.switches - start.switches};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_NewGameAgainstAreaLoad(benchmark::State& state) {
  constexpr int kAreaLoads = 5;
  GameKit kit;
  if (!kit.Start()) {
    state.SkipWithError(("the shop did not load: " + kit.Error()).c_str());
    return;
  }
  std::vector<double> newGames;
  std::vector<Usage> newGameUsage;
  double first = -1.0;
  for (auto _ : state) {
    if (!newGames.empty() || first >= 0.0) {
      state.PauseTiming();
      const bool back = kit.ReturnToShop() && kit.Step(1);
      state.ResumeTiming();
      if (!back) {
        state.SkipWithError(("the shop did not load again: " + kit.Error()).c_str());
        return;
      }
    }
    const Usage startUsage = ProcessUsage();
    const double start = ProcessCpuSeconds();
    if (!kit.NewGame() || !kit.Step(1)) {
      state.SkipWithError(("the new game did not load: " + kit.Error()).c_str());
      return;
    }
    const double seconds = ProcessCpuSeconds() - start;
    const Usage used = Since(startUsage);
    if (first < 0.0) {
      first = seconds;
    } else {
      newGames.push_back(seconds);
      newGameUsage.push_back(used);
    }
  }
  // The area alone, on the engine the game leaves once its level is gone.
  if (LevelManager* levels = LevelManager::Get()) levels->UnloadLevel();
  std::vector<double> areas;
  std::vector<Usage> areaUsage;
  for (int i = 0; i < kAreaLoads; ++i) {
    ResetLightLists();
    FlushAssetCaches(false);
    const Usage startUsage = ProcessUsage();
    const double start = ProcessCpuSeconds();
    const std::unique_ptr<TextData> world =
        LoadAreaWithLoadScreen(kGameFileNames.firstLevel, kGameFileNames.firstZone, nullptr, true);
    areas.push_back(ProcessCpuSeconds() - start);
    areaUsage.push_back(Since(startUsage));
    if (world == nullptr) {
      state.SkipWithError("the first zone's area did not load");
      return;
    }
  }
  const double area = Median(areas);
  const double again = newGames.empty() ? first : Median(newGames);
  state.counters["first_new_game_cpu_ms"] = first * 1e3;
  state.counters["new_game_cpu_ms"] = again * 1e3;
  state.counters["area_load_cpu_ms"] = area * 1e3;
  state.counters["first_vs_area"] = area > 0.0 ? first / area : 0.0;
  state.counters["new_game_vs_area"] = area > 0.0 ? again / area : 0.0;
  // Where the time goes, for reading beside the ratio (medians). The kernel counts the split
  // between user and kernel time at its tick: read it over several repetitions.
  const auto report = [&state](const char* prefix, const std::vector<Usage>& usages) {
    const auto median = [&usages](double Usage::*field) {
      std::vector<double> values;
      for (const Usage& usage : usages) values.push_back(usage.*field);
      return Median(std::move(values));
    };
    const std::string name(prefix);
    state.counters[name + "_user_ms"] = median(&Usage::user) * 1e3;
    state.counters[name + "_kernel_ms"] = median(&Usage::kernel) * 1e3;
    state.counters[name + "_faults"] = median(&Usage::faults);
    state.counters[name + "_switches"] = median(&Usage::switches);
  };
  if (!newGameUsage.empty()) report("new_game", newGameUsage);
  report("area_load", areaUsage);
}
BENCHMARK(BM_NewGameAgainstAreaLoad)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
