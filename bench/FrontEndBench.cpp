// One headless frame of the front end, run through the test kit on our data: the shop's
// level script and menu, the front end's lines and arrows and the HUD, drawn on the
// recorder. "budget_pct" is the frame's share of a 60 Hz frame (16.7 ms); the goal is
// under 2 %. No workers: all of a frame's work is on the measured thread.

#include <benchmark/benchmark.h>

#include <chrono>

#include "kit/GameKit.h"
#include "platform/VirtualKeys.h"
#include "ui/FrontEndMenu.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

constexpr double kFrontEndFrameBudget = 1.0 / 60.0;

void BM_FrontEndFrame_MainMenu(benchmark::State& state) {
  FirstTitle() = true;
  GameKit kit;
  if (!kit.Start() || !kit.StepUntilLoaded() ||
      !kit.StepUntil([] { return CurrentMenuState() == ZumboShopLevelMain::kWaitForStart; }, 900)) {
    state.SkipWithError(("the press-start title did not come: " + kit.Error()).c_str());
    return;
  }
  kit.Key(platform::VK_RETURN, true);
  kit.Step(1);
  kit.Key(platform::VK_RETURN, false);
  if (!kit.StepUntil([] { return CurrentMenuState() == ZumboShopLevelMain::kContinue && !MenuCameraMoving(); },
                     120)) {
    state.SkipWithError("the main menu did not open");
    return;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!kit.Step(1)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0) {
    state.counters["budget_pct"] = 100.0 * seconds / static_cast<double>(state.iterations()) / kFrontEndFrameBudget;
  }
}
BENCHMARK(BM_FrontEndFrame_MainMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
