// The sewers' trials' busiest frames, headless through the test kit. The main tunnel with
// four open chutes releasing their armadillos round the hero; the rocket lab with twenty
// flame-pipe banks firing while the hero and the canister stand in their reach. The counters
// give each frame's milliseconds and its share of a 60 Hz frame, and for the tunnel the
// armadillos' moves made again from where the frame left them against the raw sweeps those
// moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "kit/GameKit.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/maintunnel/ArmorDilloChutes.h"
#include "levels/sewers/rocketlab/RocketLab.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/MonsterMain.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kTrialsSettleFrames = 60 * 8;
constexpr int kTrialsTimedFrames = 300;
constexpr int kTrialsMoveRounds = 5;
constexpr int kTrialsChutes = 4;
constexpr int kTrialsPipeBanks = 20;

void TrialsStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

bool TrialsDilloMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<ChuteKillerDilloMain*>(&script) == nullptr) return false;
  gravity = critter.GetGravity();
  flags = 0;
  return true;
}

bool TrialsNoMoves(Critter&, TorvaScript&, float&, int32_t&) { return false; }

// The zone loaded and settled, with the hero kept alive through every frame.
bool TrialsLoad(GameKit& kit, const char* zone, benchmark::State& state, Taddo*& hero) {
  // Loaded by hand: this measures the zone's frame alone.
  if (!kit.Start() || !kit.LoadLevel("sewers", zone) || !kit.StepUntilLoaded()) {
    state.SkipWithError((std::string("the zone did not load: ") + kit.Error()).c_str());
    return false;
  }
  TrialsStopRecordingDraws();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  if (hero == nullptr) {
    state.SkipWithError("no hero");
    return false;
  }
  return true;
}

void BM_MainTunnelFourChutesFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  creature_moves::FrameFigures last;
  double dillos = 0.0;
  for (auto _ : state) {
    GameKit kit;
    Taddo* hero = nullptr;
    if (!TrialsLoad(kit, "maintunnel", state, hero)) break;
    CritterManager* critters = GetCritterManager();
    Critter* first = kit.FindCritter("ChuteA");
    if (first == nullptr) {
      state.SkipWithError("the main tunnel has no chute");
      break;
    }
    // Three more chutes spawned by hand beside the zone's own, and all four opened by hand:
    // four chutes' worth of armadillos round the hero.
    for (int i = 1; i < kTrialsChutes; ++i) {
      critters->SpawnCritter(FormatString("Chute%c", 'A' + i), "armordilloChute", nullptr,
                             level_common::Model("armordilloChute_base"), Vector3(1.5f + 2.5f * i, 0.0f, 8.0f),
                             Quaternion(), first->GetZoneId());
    }
    std::vector<Critter*> chutes;
    critters->CollectCrittersByPrefix(chutes, "chute", 0);
    for (Critter* chute : chutes) {
      if (auto* script = dynamic_cast<ArmorDilloChuteMain*>(chute->GetScript())) script->Activate();  // opened by hand
    }
    hero->SetWorldPosition(Vector3(6.0f, 0.0f, 5.0f));  // placed by hand: among the chutes
    const int32_t fullHealth = hero->health;
    const auto step = [&] {
      hero->health = fullHealth;  // set by hand: the armadillos never end his life
      return kit.Step(1);
    };
    bool settled = true;
    for (int i = 0; i < kTrialsSettleFrames && settled; ++i) settled = step();
    std::vector<Critter*> out;
    critters->CollectCrittersByPrefix(out, ArmorDilloChuteMain::kDilloName, 0);
    if (!settled) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kTrialsTimedFrames, kTrialsMoveRounds, dt, TrialsDilloMoveOf, step, [](int) {},
            [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    last = figures;
    dillos = static_cast<double>(out.size());
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = last.frameMs;
  state.counters["share_of_60hz_frame_pct"] = last.frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["moves_ms"] = last.moveMs;
  state.counters["raw_sweeps_ms"] = last.rawMs;
  state.counters["moves_vs_raw_ratio"] = last.rawMs > 0.0 ? last.moveMs / last.rawMs : 0.0;
  state.counters["movers_per_frame"] = last.moversPerFrame;
  state.counters["armadillos_out"] = dillos;
}

void BM_RocketLabTwentyFlameBanksFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  creature_moves::FrameFigures last;
  double banks = 0.0;
  for (auto _ : state) {
    GameKit kit;
    Taddo* hero = nullptr;
    if (!TrialsLoad(kit, "rocketLab", state, hero)) break;
    CritterManager* critters = GetCritterManager();
    Critter* first = kit.FindCritter("flamePipes1");
    if (first == nullptr) {
      state.SkipWithError("the rocket lab has no flame pipes");
      break;
    }
    // Nineteen more banks spawned by hand in rows over the floor, each given its clips and set
    // up by hand as the zone's load does for its own.
    const std::unique_ptr<TextData> data = TextData::CreateFromText("[b] { animname = flamePipes_burn; }", "bench");
    for (int i = 1; i < kTrialsPipeBanks; ++i) {
      Critter* bank = critters->SpawnCritter(FormatString("flamePipesBench%02d", i), "flamePipes", nullptr,
                                             level_common::Model("flamePipes_base"),
                                             Vector3(1.0f + static_cast<float>(i % 5) * 2.0f, 0.0f,
                                                     1.0f + static_cast<float>(i / 5) * 1.5f),
                                             *first->GetRotation(), first->GetZoneId());
      TorvaScript* script = bank != nullptr ? bank->GetScript() : nullptr;
      if (script == nullptr) continue;
      script->LoadVariables(*data->FindSection("b"));  // loaded by hand: the zone's line for its banks
      script->HandleMessage(nullptr, 6, 0);           // set up by hand, as the zone load does
    }
    hero->SetWorldPosition(Vector3(4.5f, 0.0f, 6.6f));  // placed by hand: in the jets' reach
    const int32_t fullHealth = hero->health;
    const auto step = [&] {
      hero->health = fullHealth;  // set by hand: the fire never ends his life
      return kit.Step(1);
    };
    bool settled = true;
    for (int i = 0; i < 60 && settled; ++i) settled = step();
    std::vector<Critter*> found;
    critters->CollectCrittersByPrefix(found, "flamepipes", 0);
    const float dt = GatorNode::GetClock().GetStep();
    creature_moves::FrameFigures figures;
    if (!settled || !creature_moves::TimeFrames<Clock>(
                        kTrialsTimedFrames, 1, dt, TrialsNoMoves, step, [](int) {},
                        [](const std::vector<creature_moves::Mover>&) {}, figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    last = figures;
    banks = static_cast<double>(found.size());
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = last.frameMs;
  state.counters["share_of_60hz_frame_pct"] = last.frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["flame_banks"] = banks;
}

BENCHMARK(BM_MainTunnelFourChutesFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_RocketLabTwentyFlameBanksFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
