// The docks' busiest frame and the big pig's moves, headless through the test kit: the pig
// charging at the switch with the hero riding its back, the switch dropping the safe and the
// safe landing with its ring of dust while the pig still leans on the switch; the counters
// give the frame's milliseconds and its share of a 60 Hz frame, and the pig's moves made
// again from where each frame left it against the raw sweeps they issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "levels/frenchquarter/docks/BigPigMain.h"
#include "levels/frenchquarter/docks/SafeHookRopeMain.h"
#include "objects/Critter.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

// From this far short of the switch (about two strides) the timed frames take in the last of
// the charge, the press, the safe's fall and its dust.
constexpr float kDocksTimedFromSwitch = 2.0f;
constexpr int kDocksTimedFrames = 150;
constexpr int kDocksMoveRounds = 5;

void DocksStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

template <class Script>
Script* DocksScriptOf(GameKit& kit, const char* name) {
  Critter* node = kit.FindCritter(name);
  return node != nullptr ? dynamic_cast<Script*>(node->GetScript()) : nullptr;
}

// Only the charge moves the pig with collision; backing up it is set along its way.
bool DocksPigMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  const auto* pig = dynamic_cast<BigPigMain*>(&script);
  if (pig == nullptr || pig->state != BigPigMain::kStateCharge) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

float DocksFlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void BM_DocksBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double heroAboardPct = 0.0;
  double chargingPct = 0.0;
  double safeLanded = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // by hand: the docks alone; the way onto them is played in KitFrenchQuarterDocks.
    if (!kit.Start() || !kit.LoadLevel("frenchQuarter", "bigpig") || !kit.StepUntilLoaded() ||
        !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the docks did not load: " + kit.Error()).c_str());
      break;
    }
    DocksStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    auto* pig = DocksScriptOf<BigPigMain>(kit, "bigpig");
    auto* rope = DocksScriptOf<SafeHookRopeMain>(kit, "SafeHookRope");
    Critter* aim = kit.FindCritter("switchSafe");
    if (hero == nullptr || pig == nullptr || rope == nullptr || aim == nullptr || pig->GetCritter() == nullptr) {
      state.SkipWithError("the docks lack their hero, pig, safe or switch");
      break;
    }
    Critter* pigNode = pig->GetCritter();
    kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 20);
    // by hand: the clash's charge alone; the clash on the pad is played in KitFrenchQuarterDocks.
    TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageCymbals, 0);
    if (!kit.StepUntil([&] { return pig->state == BigPigMain::kStateCharge; }, 60 * 5)) {
      state.SkipWithError(("the pig did not charge: " + kit.Error()).c_str());
      break;
    }
    // placed by hand: just above its back, so he drops onto it and rides; the jump onto it is
    // played in KitFrenchQuarterDocks.
    hero->SetWorldPosition(pigNode->GetWorldPosition() + Vector3(0.0f, BigPigMain::kHeight + 0.05f, 0.0f));
    hero->velocity = Vector3();
    const Vector3 switchAt = aim->GetWorldPosition();
    if (!kit.StepUntil(
            [&] {
              return pig->state != BigPigMain::kStateCharge ||
                     DocksFlatDistance(pigNode->GetWorldPosition(), switchAt) <= kDocksTimedFromSwitch;
            },
            60 * 12) ||
        pig->state != BigPigMain::kStateCharge) {
      state.SkipWithError(("the charge ended short of the switch: " + kit.Error()).c_str());
      break;
    }
    int charging = 0;
    int aboard = 0;
    bool landed = false;
    const auto afterFrame = [&](const std::vector<creature_moves::Mover>& movers) {
      if (!movers.empty()) ++charging;
      if (rope->state == SafeHookRopeMain::kStateLifting) landed = true;
      if (pigNode->IsAlive() && hero->GetWorldPosition().y > pigNode->GetWorldPosition().y + 0.7f &&
          DocksFlatDistance(hero->GetWorldPosition(), pigNode->GetWorldPosition()) < BigPigMain::kRadius) {
        ++aboard;
      }
    };
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kDocksTimedFrames, kDocksMoveRounds, dt, DocksPigMoveOf, [&] { return kit.Step(1); }, [](int) {},
            afterFrame, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    heroAboardPct = 100.0 * aboard / kDocksTimedFrames;
    chargingPct = 100.0 * charging / kDocksTimedFrames;
    safeLanded = landed ? 1.0 : 0.0;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["hero_aboard_pct"] = heroAboardPct;
  state.counters["pig_charging_pct"] = chargingPct;
  state.counters["safe_landed"] = safeLanded;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
}

BENCHMARK(BM_DocksBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
