// Janice's battle frame, headless through the test kit: Janice searching with both eye beams
// (their cone tests, their fog volumes following her bones, their looping laser sounds) and
// the hero standing where her beams sweep, against the same zone with Janice hidden. The
// counters give the frame's milliseconds, its share of a 60 Hz frame and the ratio of the two.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kit/GameKit.h"
#include "levels/sewers/wrathofjanice/JaniceMain.h"
#include "objects/Critter.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kJaniceTimedFrames = 300;

void JaniceStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// Milliseconds per frame over the timed frames, the hero kept whole.
double JaniceTimeFrames(GameKit& kit, Taddo& hero) {
  using Clock = std::chrono::steady_clock;
  Clock::duration total{};
  int timed = 0;
  for (int i = 0; i < kJaniceTimedFrames; ++i) {
    hero.health = hero.maxHealth;
    const Clock::time_point start = Clock::now();
    if (!kit.Step(1)) break;
    total += Clock::now() - start;
    ++timed;
  }
  return timed > 0 ? std::chrono::duration<double, std::milli>(total).count() / timed : 0.0;
}

void BM_JaniceBattleFrame(benchmark::State& state) {
  double battleMs = 0.0;
  double hiddenMs = 0.0;
  double hurt = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the battle's frame alone.
    if (!kit.Start() || !kit.LoadLevel("sewers", "wrathofjanice") || !kit.StepUntilLoaded() ||
        !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the arena did not load: " + kit.Error()).c_str());
      break;
    }
    JaniceStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    Critter* janiceNode = kit.FindCritter("janice");
    auto* janice = janiceNode != nullptr ? dynamic_cast<JaniceMain*>(janiceNode->GetScript()) : nullptr;
    if (hero == nullptr || janice == nullptr) {
      state.SkipWithError("no hero or no Janice");
      break;
    }
    // By hand: Ethel gone and the search begun, the hero where her front beam sweeps.
    if (Critter* ethel = kit.FindCritter("professorEthel")) TorvaScript::Deliver(*ethel->GetScript(), nullptr, 21, 0);
    TorvaScript::Deliver(*janice, nullptr, 22, 0);
    TorvaScript::Deliver(*janice, nullptr, 20, 0);
    hero->SetWorldPosition(Vector3(18.0f, 0.0f, 7.0f));
    hero->maxHealth = hero->health = 1000000;
    const int32_t before = hero->fields.lives;
    battleMs = JaniceTimeFrames(kit, *hero);
    hurt = hero->fields.lives == before ? 1.0 : 0.0;
    // The same zone with her hidden and her beams idle.
    janice->SetState(JaniceMain::kStateHidden);
    hiddenMs = JaniceTimeFrames(kit, *hero);
    state.SetIterationTime(battleMs / 1000.0 * kJaniceTimedFrames);
  }
  state.counters["battle_frame_ms"] = battleMs;
  state.counters["share_of_60hz_frame_pct"] = battleMs / (1000.0 / 60.0) * 100.0;
  state.counters["hidden_frame_ms"] = hiddenMs;
  state.counters["battle_vs_hidden_ratio"] = hiddenMs > 0.0 ? battleMs / hiddenMs : 0.0;
  state.counters["hero_kept_his_lives"] = hurt;
}

BENCHMARK(BM_JaniceBattleFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
