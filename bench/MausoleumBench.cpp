// The mausoleum's busiest frame and the spring ride's moves, headless through the test kit.
// The mausoleum: three swarms burning in the lantern, so the three urns' beams shine, two urns
// turned onto the bell, which rings, both wild swarms lit and the zone's mole up; the counters
// give the frame's milliseconds and its share of a 60 Hz frame. The spring: the hero riding
// it in the sarcophagus hustle with the jump held, his moves made again from where each frame
// left him against the raw sweeps those moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "levels/cryptcity/mausoleum/BellMain.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/MirrorUrnMain.h"
#include "levels/cryptcity/mausoleum/Net.h"
#include "levels/cryptcity/sarcophagushustle/SpringMain.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/MonsterMain.h"
#include "platform/GamePad.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kMausoleumSettleFrames = 60 * 2;
constexpr int kMausoleumTimedFrames = 300;
constexpr int kSpringTimedFrames = 300;
constexpr int kMoveRounds = 5;

void MausoleumStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

template <class Script>
Script* MausoleumScriptOf(GameKit& kit, const char* name) {
  Critter* node = kit.FindCritter(name);
  return node != nullptr ? dynamic_cast<Script*>(node->GetBaseScript()) : nullptr;
}

bool MausoleumMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<MonsterMain*>(&script) == nullptr) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

bool SpringRideMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<TaddoSpring*>(&script) == nullptr) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

void BM_MausoleumBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double burning = 0.0;
  double aimed = 0.0;
  double beamsShown = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the mausoleum's frame alone.
    if (!kit.Start() || !kit.LoadLevel("cryptcity", "gwistlethorpemausoleum") || !kit.StepUntilLoaded() ||
        !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the mausoleum did not load: " + kit.Error()).c_str());
      break;
    }
    MausoleumStopRecordingDraws();
    auto* net = MausoleumScriptOf<NetMain>(kit, "net");
    auto* lantern = MausoleumScriptOf<LanternMain>(kit, "lantern");
    auto* bell = MausoleumScriptOf<BellMain>(kit, "bell");
    if (net == nullptr || lantern == nullptr || bell == nullptr || net->GetNet() == nullptr) {
      state.SkipWithError("the mausoleum lacks its net, lantern or bell");
      break;
    }
    // Set by hand, each for the load it adds: three swarms caught and put in the lantern, two
    // urns turned onto the bell (the third would solve it).
    for (int i = 0; i < 3; ++i) {
      net->Catch();
      FireFlies* swarm = net->GetNet()->GetHeldSwarm();
      net->GetNet()->SetHeldSwarm(nullptr);
      if (swarm != nullptr) lantern->AddFireflies(swarm);
    }
    const Vector3 bellAt = kit.FindCritter("bell")->GetWorldPosition();
    for (const char* name : {"A", "B"}) {
      Critter* urn = kit.FindCritter(name);
      auto* script = urn != nullptr ? dynamic_cast<MirrorUrnMain*>(urn->GetBaseScript()) : nullptr;
      if (script == nullptr) continue;
      const Vector3 at = urn->GetWorldPosition();
      urn->SetRotation(Quaternion::FromDirection(Vector3(bellAt.x - at.x, 0.0f, bellAt.z - at.z)));  // by hand
      script->CheckAim();
    }
    bool settled = true;
    for (int i = 0; i < kMausoleumSettleFrames && settled; ++i) settled = kit.Step(1);
    if (!settled || lantern->burning < 3 || bell->aimedCount != 2) {
      state.SkipWithError(("the lantern did not light or the bell did not ring: " + kit.Error()).c_str());
      break;
    }
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kMausoleumTimedFrames, kMoveRounds, dt, MausoleumMoveOf, [&] { return kit.Step(1); }, [](int) {},
            [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    burning = lantern->burning;
    aimed = bell->aimedCount;
    int shown = 0;
    for (const char* name : {"A", "B", "C"}) {
      auto* script = MausoleumScriptOf<MirrorUrnMain>(kit, name);
      const TorvaSceneNode* beam = script != nullptr ? script->beam.Get() : nullptr;
      if (beam != nullptr && !beam->TestFlags(TorvaSceneNode::kFlagHidden)) ++shown;
    }
    beamsShown = shown;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["swarms_burning"] = burning;
  state.counters["urns_aimed"] = aimed;
  state.counters["beams_shown"] = beamsShown;
}

BENCHMARK(BM_MausoleumBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_SpringRideMoves(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the ride alone.
    if (!kit.Start() || !kit.LoadLevel("cryptcity", "sarcophagushustle") || !kit.StepUntilLoaded() ||
        !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the sarcophagus hustle did not load: " + kit.Error()).c_str());
      break;
    }
    MausoleumStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    auto* spring = dynamic_cast<CarriedObject*>(kit.FindCritter("spring"));
    if (hero == nullptr || spring == nullptr) {
      state.SkipWithError("the hustle lacks its hero or its spring");
      break;
    }
    kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 20);
    hero->PickUpObject(spring);  // by hand: the ride alone
    const auto riding = [&] { return hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddospring"; };
    if (!riding()) {
      state.SkipWithError("the hero did not get on the spring");
      break;
    }
    // The jump held and the stick forward: the ride bounces higher and on across the crypt.
    platform::GamePadState pad;
    pad.buttons = 1u << TaddoMain::kPadJump;
    pad.thumbLY = 20000;
    kit.Pad(0, pad);
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kSpringTimedFrames, kMoveRounds, dt, SpringRideMoveOf, [&] { return kit.Step(1); }, [](int) {},
            [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
}

BENCHMARK(BM_SpringRideMoves)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
