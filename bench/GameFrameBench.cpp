// One headless frame of the game (the game update and the render on the recorder), run
// through the test kit: in the demo level's courtyard, and in a shop that is one bare
// quad, so the difference is what the demo level's content costs. No workers: all of a
// frame's work is on the measured thread.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "kit/GameKit.h"
#include "tools/worldbuild/WorldBuilder.h"

namespace {

// A data folder whose shop level is one ground quad and nothing else.
std::string EmptyDataRoot() {
  static const std::string root = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "torva-bench-empty-data";
    WorldDescription world;
    world.name = "zumboshop";
    WorldZoneDescription ground;
    ground.number = 1;
    ground.nodeName = "Ground";
    ground.quads = {{{{0, 0, 0}, {0, 0, 8}, {8, 0, 8}, {8, 0, 0}}, 0}};
    world.zones = {ground};
    const std::string levels = (folder / "levels/zumboshop").string();
    std::filesystem::create_directories(levels);
    return WorldBuilder::WriteArea(world, levels, "") ? folder.string() + "/" : std::string();
  }();
  return root;
}

void RunFrames(benchmark::State& state, GameKit& kit) {
  if (!kit.StepUntilLoaded()) {
    state.SkipWithError("the load screen did not fade");
    return;
  }
  std::size_t draws = 0;
  for (auto _ : state) {
    if (!kit.Step(1)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      return;
    }
    draws = kit.DrawCount();
  }
  state.counters["draws"] = static_cast<double>(draws);
}

void BM_GameFrame_DemoLevel(benchmark::State& state) {
  GameKit kit;
  if (!kit.Start() || !kit.LoadLevel("frenchQuarter", "courtyard")) {
    state.SkipWithError(("the demo level did not load: " + kit.Error()).c_str());
    return;
  }
  RunFrames(state, kit);
}
BENCHMARK(BM_GameFrame_DemoLevel)->Unit(benchmark::kMicrosecond);

void BM_GameFrame_EmptyScene(benchmark::State& state) {
  GameKit kit;
  KitOptions options;
  options.dataRoot = EmptyDataRoot();
  if (options.dataRoot.empty() || !kit.Start(options)) {
    state.SkipWithError(("the empty scene did not load: " + kit.Error()).c_str());
    return;
  }
  RunFrames(state, kit);
}
BENCHMARK(BM_GameFrame_EmptyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
