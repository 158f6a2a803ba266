// The midway's busiest frame, headless through the test kit: the gator trap sprung on the
// hero with its three gators after him, the trailer open and its frogs awake, the wheel of
// mystery spinning and the fortune teller's booth lit. The counters give the frame's
// milliseconds and its share of a 60 Hz frame, and, after each frame, the creatures' moves
// made again from where the frame left them against the raw sweeps those moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "core/ZoneNameMap.h"
#include "kit/GameKit.h"
#include "levels/carnival/midway/BubbaTrapRegionMain.h"
#include "levels/carnival/midway/FortuneTellerMain.h"
#include "levels/carnival/midway/TrailerFrogsMain.h"
#include "levels/carnival/midway/WheelOfMysteryMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/MonsterMain.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightNode.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kMidwaySettleFrames = 120;
constexpr int kMidwayTimedFrames = 300;
constexpr int kMidwayMoveRounds = 5;
// Fast enough that the wheel still turns at the last timed frame.
constexpr float kMidwayWheelSpeed = 8.0f;
// Inside the trap's region, in the gators' pen.
const Vector3 kMidwayHeroInTheTrap(4.7f, 0.0f, -4.0f);

// A player's device keeps no record of the draws; the kit's does, for the tests.
void MidwayStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The midway's creatures (gators, frogs, armadillos) move themselves as monsters do.
bool MidwayMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<MonsterMain*>(&script) == nullptr) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

int MidwayChasingGators() {
  std::vector<Critter*> gators;
  GetCritterManager()->CollectCrittersByPrefix(gators, "trapbubbagator", 0);
  int chasing = 0;
  for (Critter* gator : gators) {
    const auto* script = dynamic_cast<const BubbaGatorMain*>(gator->GetScript());
    if (script != nullptr && !script->IsPaused() && script->state == BubbaGatorMain::kChase) ++chasing;
  }
  return chasing;
}

int MidwayAwakeFrogs() {
  std::vector<Critter*> frogs;
  GetCritterManager()->CollectCrittersByPrefix(frogs, "trailerfrog", 0);
  int awake = 0;
  for (Critter* frog : frogs) {
    const auto* script = dynamic_cast<const TrailerFrogMain*>(frog->GetScript());
    if (script != nullptr && script->awake && !script->IsPaused()) ++awake;
  }
  return awake;
}

void BM_MidwayBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double chasingMost = 0.0;
  int awake = 0;
  bool wheelTurning = false;
  bool boothLit = false;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the midway's frame alone.
    if (!kit.Start() || !kit.LoadLevel("carnival", "midway") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("the midway did not load: " + kit.Error()).c_str());
      break;
    }
    MidwayStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    if (hero == nullptr || !kit.StepUntilHeroArrived() || !kit.StepUntil([&] { return hero->controlEnabled; }, 600)) {
      state.SkipWithError(("the hero did not take control: " + kit.Error()).c_str());
      break;
    }
    TorvaSceneNode* trap = FindNodeInNameMap("bubbatrap");
    Critter* trailer = kit.FindCritter("trailerFrogs");
    Critter* wheel = kit.FindCritter("WheelOfMystery");
    Critter* teller = kit.FindCritter("Fortuneteller");
    auto* wheelScript = wheel != nullptr ? dynamic_cast<WheelOfMysteryMain*>(wheel->GetScript()) : nullptr;
    auto* tellerScript = teller != nullptr ? dynamic_cast<FortuneTellerMain*>(teller->GetScript()) : nullptr;
    std::string missing;
    if (trap == nullptr || trap->GetScript() == nullptr) missing += " trap";
    if (trailer == nullptr || trailer->GetScript() == nullptr) missing += " trailer";
    if (wheelScript == nullptr) missing += " wheel";
    if (tellerScript == nullptr) missing += " booth";
    if (!missing.empty()) {
      state.SkipWithError(("the midway lacks its" + missing).c_str());
      break;
    }
    // Set by hand, each for the load it adds: the hero put in the gators' pen and the trap
    // sprung on him; the trailer opened as its switch opens it; the booth's
    // light on; the wheel spun as its switch spins it, faster so it turns throughout.
    // placed by hand: the benchmark measures the busy frame alone
    hero->SetWorldPosition(kMidwayHeroInTheTrap);
    trap->GetScript()->OnEnter(hero);  // sprung by hand: the trap's busy frame alone
    // sent by hand: the trailer opens as its switch opens it
    TorvaScript::Deliver(*trailer->GetScript(), nullptr, BasicDoorMain::kMessageOpen, 0);
    if (auto* light = dynamic_cast<LightNode*>(tellerScript->lightNode.Get())) light->Enable();
    const int32_t fullHealth = hero->health;
    // Set by hand each frame: his health, so the gators' bites never end his life.
    const auto step = [&] {
      hero->health = fullHealth;
      return kit.Step(1);
    };
    bool settled = true;
    for (int i = 0; i < kMidwaySettleFrames && settled; ++i) settled = step();
    if (!settled) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    wheelScript->Activate();
    wheel->SetAnimationSpeed(kMidwayWheelSpeed);
    // The view back on the hero, so the gators keep after him while the wheel turns.
    RestorePlayerCamera(0.0f);
    const float dt = GatorNode::GetClock().GetStep();
    int chasing = 0;
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kMidwayTimedFrames, kMidwayMoveRounds, dt, MidwayMoveOf, step, [](int) {},
            [&](const std::vector<creature_moves::Mover>&) { chasing = std::max(chasing, MidwayChasingGators()); },
            figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    chasingMost = chasing;
    awake = MidwayAwakeFrogs();
    wheelTurning = wheel->GetAnimationSpeed() > 0.0f && wheelScript->GetUpdateCount() > 0;
    const auto* light = dynamic_cast<const LightNode*>(tellerScript->lightNode.Get());
    boothLit = light != nullptr && light->IsEnabled();
    // The iteration's time is all the timed frames: a warm-up of that much manual time then
    // takes a few loads of the zone, not thousands.
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
  state.counters["gators_chasing_most"] = chasingMost;
  state.counters["trailer_frogs_awake"] = awake;
  state.counters["wheel_turning_at_end"] = wheelTurning ? 1.0 : 0.0;
  state.counters["booth_lit_at_end"] = boothLit ? 1.0 : 0.0;
}

BENCHMARK(BM_MidwayBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
