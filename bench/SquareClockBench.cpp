// The square's clock frame, headless through the test kit: the hero riding the clock
// platform and walking it round by the pad, with a clock figure out, so that every frame
// moves the time, the figure, the hands, the store doors, the sky and the clock on the HUD;
// and the same frame with the platform at rest. The counters give the frame's milliseconds
// and its share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "levels/frenchquarter/thesquare/ClockFigures.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "objects/Critter.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kSquareSettleFrames = 30;
constexpr int kSquareTimedFrames = 300;

void SquareStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

void BM_SquareClockFrame(benchmark::State& state) {
  const bool spinning = state.range(0) != 0;
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double hours = 0.0;
  double riding = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the square's clock frame alone.
    if (!kit.Start() || !kit.NewGame() || !kit.LoadLevel("frenchQuarter", "thesquare") || !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the square did not load: " + kit.Error()).c_str());
      break;
    }
    SquareStopRecordingDraws();
    Critter* platformNode = kit.FindCritter("ClockPlatform");
    auto* platform = platformNode != nullptr ? dynamic_cast<ClockPlatformMain*>(platformNode->GetScript()) : nullptr;
    Critter* figure = kit.FindCritter("ClockFigureDay");
    if (platform == nullptr || figure == nullptr) {
      state.SkipWithError("the square lacks its clock");
      break;
    }
    // Onto the turntable by the pad.
    if (!kit_autopilot::Walk(kit, {Vector3(5.5f, 0.0f, 4.0f)}, [&] { return platform->heroRiding; }, 900)) {
      state.SkipWithError("the hero did not reach the clock platform");
      break;
    }
    kit.Step(kSquareSettleFrames);
    const float before = platform->timeOfDay;
    const auto start = Clock::now();
    for (int frame = 0; frame < kSquareTimedFrames; ++frame) {
      kit.Pad(0, spinning ? kit_autopilot::StickToward(kit, 0.0f, -1.0f) : platform::GamePadState{});
      // A figure out all the while: called out again by hand each time it goes home.
      if (auto* out = dynamic_cast<ClockFigureMain*>(figure->GetScript()); out != nullptr && out->figureActive == 0) {
        TorvaScript::Deliver(*out, platform, ClockFigureMain::kMessageComeOut, 0);
      }
      if (!kit.Step(1)) {
        state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
        break;
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    frameMs = seconds * 1000.0 / kSquareTimedFrames;
    hours = platform->timeOfDay - before;
    riding = platform->heroRiding ? 1.0 : 0.0;
    state.SetIterationTime(seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["hours_turned"] = hours;
  state.counters["hero_riding"] = riding;
}

BENCHMARK(BM_SquareClockFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
