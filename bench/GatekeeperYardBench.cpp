// The gatekeeper jam's busiest frame, headless through the test kit: the mole yard shut on
// the hero with all seven gate moles up round him, and the tomb cuts of two beaten moles
// queued. The counters give the frame's milliseconds and its share of a 60 Hz frame, and,
// after each frame, the moles' moves made again from where the frame left them against the
// raw sweeps those moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"
#include "levels/cryptcity/gatekeeperjam/MondoMolePuzzleRegionMain.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/MonsterMain.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kYardSettleFrames = 60 * 8;
constexpr int kYardTimedFrames = 300;
constexpr int kYardMoveRounds = 5;
// In the yard's middle, among the popup cells.
const Vector3 kYardHeroAt(3.1f, 0.0f, 1.0f);

void YardStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

bool YardMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<MonsterMain*>(&script) == nullptr) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

std::vector<GateMoleMain*> YardMoles() {
  std::vector<Critter*> found;
  GetCritterManager()->CollectCrittersByPrefix(found, "gatemole", 0);
  std::vector<GateMoleMain*> moles;
  for (Critter* critter : found) {
    if (auto* mole = dynamic_cast<GateMoleMain*>(critter->GetBaseScript())) moles.push_back(mole);
  }
  return moles;
}

void BM_GatekeeperYardBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double molesUp = 0.0;
  double cutsQueued = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the yard's frame alone.
    if (!kit.Start() || !kit.LoadLevel("cryptcity", "gatekeeperjam") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("the gatekeeper jam did not load: " + kit.Error()).c_str());
      break;
    }
    YardStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    const auto jamming = [&] { return hero != nullptr && dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()) != nullptr; };
    if (hero == nullptr || !kit.StepUntil(jamming, 60 * 40)) {
      state.SkipWithError(("the welcome did not start the jam: " + kit.Error()).c_str());
      break;
    }
    MondoMolePuzzleRegionMain* yard = GetMondoMolePuzzle();
    if (yard == nullptr) {
      state.SkipWithError("the gatekeeper jam has no mole yard");
      break;
    }
    // Set by hand, each for the load it adds: the jam left, the hero put in the yard and the
    // yard shut on him, two of its moles beaten so that their cuts queue.
    hero->PopScriptsToBase();  // popped by hand: the harp is no part of this frame
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    RestorePlayerCamera(0.0f);
    hero->SetWorldPosition(kYardHeroAt);  // placed by hand: the busy frame alone
    yard->OnEnter(hero);                  // entered by hand: the yard's busy frame alone
    const int32_t fullHealth = hero->health;
    const auto step = [&] {
      hero->health = fullHealth;  // set by hand: the moles' swipes never end his life
      return kit.Step(1);
    };
    bool settled = true;
    for (int i = 0; i < kYardSettleFrames && settled; ++i) settled = step();
    std::vector<GateMoleMain*> moles = YardMoles();
    if (!settled || moles.size() != 7) {
      state.SkipWithError(("the yard did not fill with its seven moles: " + kit.Error()).c_str());
      break;
    }
    int up = 0;
    for (GateMoleMain* mole : moles) {
      if (!mole->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden)) ++up;
    }
    for (int i = 0; i < 2; ++i) {
      moles[static_cast<size_t>(i)]->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // beaten by hand
      moles[static_cast<size_t>(i)]->GetCritter()->Kill(true);
    }
    const size_t queued = yard->popups.entries.size();
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kYardTimedFrames, kYardMoveRounds, dt, YardMoveOf, step, [](int) {},
            [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    molesUp = up;
    cutsQueued = static_cast<double>(queued);
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
  state.counters["moles_up_before_cuts"] = molesUp;
  state.counters["cuts_queued"] = cutsQueued;
}

BENCHMARK(BM_GatekeeperYardBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
