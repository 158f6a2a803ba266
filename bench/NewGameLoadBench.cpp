// A new game from the shop up to its first level frame, against the area load of that
// level's first zone alone (its bundles and its world, common bundles included, as the
// new game reads them), in one run of the game through the test kit. Both are CPU time of
// the whole process: the reads run on the loader's threads. The new game is repeated from
// the shop; its first one in the process is reported on its own, for whatever is read
// once a process. Run with --benchmark_repetitions=N and read the medians.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>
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
    const double start = ProcessCpuSeconds();
    if (!kit.NewGame() || !kit.Step(1)) {
      state.SkipWithError(("the new game did not load: " + kit.Error()).c_str());
      return;
    }
    const double seconds = ProcessCpuSeconds() - start;
    if (first < 0.0) {
      first = seconds;
    } else {
      newGames.push_back(seconds);
    }
  }
  // The area alone, on the engine the game leaves once its level is gone.
  if (LevelManager* levels = LevelManager::Get()) levels->UnloadLevel();
  std::vector<double> areas;
  for (int i = 0; i < kAreaLoads; ++i) {
    ResetLightLists();
    FlushAssetCaches(false);
    const double start = ProcessCpuSeconds();
    const std::unique_ptr<TextData> world =
        LoadAreaWithLoadScreen(kGameFileNames.firstLevel, kGameFileNames.firstZone, nullptr, true);
    areas.push_back(ProcessCpuSeconds() - start);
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
}
BENCHMARK(BM_NewGameAgainstAreaLoad)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
