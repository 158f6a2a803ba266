// The playroom's busiest egg frame, headless through the test kit: 20 Vexmo eggs and their
// 100 fire bugs and imps, one monster killed every quarter second so its egg makes a
// replacement and hatches it, against the same frames of 100 plain fire bugs and imps killed
// and put back at the same rate. The counters give the egg frame's milliseconds, its share of a 60 Hz
// frame and its ratio to the plain crowd's frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kEggsSettleFrames = 60;
constexpr int kEggsTimedFrames = 300;
constexpr int kEggs = 20;
constexpr int kMonstersPerEgg = 5;
// One death every quarter second: about the rate 20 eggs hatch at (one each every 3 to 5 s
// and the half second of opening), so the egg crowd stays near its hundred.
constexpr int kEggsFramesPerKill = 15;

void EggsStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The spot of the n-th of the crowd on the far side of the chasm.
Vector3 EggsSpot(int n) {
  return Vector3(-3.5f + 0.35f * static_cast<float>(n % 20), 0.0f, -4.0f - 0.6f * static_cast<float>(n / 20));
}

// The live critters whose name begins with the prefix.
std::vector<Critter*> EggsLive(const char* prefix) {
  std::vector<Critter*> found;
  GetCritterManager()->CollectCrittersByPrefix(found, prefix, 0);
  return found;
}

// Kills the next live, shown monster of the prefixes; the egg monsters tell their eggs.
bool EggsKillOne(int frame) {
  std::vector<Critter*> all = EggsLive("eggfirebug");
  const std::vector<Critter*> imps = EggsLive("eggimp");
  all.insert(all.end(), imps.begin(), imps.end());
  if (all.empty()) all = EggsLive("firebug");
  if (all.empty()) all = EggsLive("imp");
  for (size_t i = 0; i < all.size(); ++i) {
    Critter* monster = all[(static_cast<size_t>(frame) + i) % all.size()];
    if (monster->TestFlags(TorvaSceneNode::kFlagHidden) || monster->GetScript() == nullptr) continue;
    monster->GetScript()->Kill();
    return true;
  }
  return false;
}

// Set up by hand: the eggs and their monsters spawned and started as the zone's load does.
void EggsSpawnEggCrowd() {
  CritterManagerInterface& critters = GetCritterManagerInterface();
  const ModelHandle eggModel = level_common::Model("vexmoegg_base");
  for (int e = 0; e < kEggs; ++e) {
    Critter* egg = critters.SpawnCritter("vexmoeggbench", "vexmoegg", "vexmoegg", eggModel, EggsSpot(e * 5),
                                         Quaternion(), 1);
    if (egg == nullptr || egg->GetScript() == nullptr) continue;
    TorvaScript& eggScript = *egg->GetScript();
    TorvaScript::Deliver(eggScript, nullptr, 6, 0);
    for (int m = 0; m < kMonstersPerEgg; ++m) {
      const bool bug = m % 2 == 0;
      Critter* monster = critters.SpawnCritter(bug ? "EggFireBug" : "EggImp", bug ? "EggFireBug" : "EggImp",
                                               bug ? "firebug" : "imp",
                                               level_common::Model(bug ? "firebug_base" : "imp_base"),
                                               EggsSpot(e * 5 + m) + Vector3(0.0f, bug ? 0.3f : 0.0f, 0.3f), Quaternion(), 1);
      if (monster == nullptr || monster->GetScript() == nullptr) continue;
      TorvaScript::Deliver(*monster->GetScript(), &eggScript, 7, 0);
      TorvaScript::Deliver(*monster->GetScript(), nullptr, 6, 0);
    }
  }
}

// Set up by hand: the plain crowd, and one put back for each killed.
void EggsTopUpPlainCrowd(int frame) {
  CritterManagerInterface& critters = GetCritterManagerInterface();
  const int total = kEggs * kMonstersPerEgg;
  const int bugs = static_cast<int>(EggsLive("firebug").size());
  const int imps = static_cast<int>(EggsLive("imp").size());
  for (int i = bugs; i < total / 2; ++i) {
    Critter* bug = critters.SpawnCritter("firebug", "firebug", "firebug", level_common::Model("firebug_base"),
                                         EggsSpot((i * 2 + frame) % total) + Vector3(0.0f, 0.3f, 0.3f), Quaternion(), 1);
    if (bug != nullptr && bug->GetScript() != nullptr) TorvaScript::Deliver(*bug->GetScript(), nullptr, 6, 0);
  }
  for (int i = imps; i < total / 2; ++i) {
    Critter* imp = critters.SpawnCritter("imp", "imp", "imp", level_common::Model("imp_base"),
                                         EggsSpot((i * 2 + 1 + frame) % total) + Vector3(0.0f, 0.0f, 0.3f), Quaternion(), 1);
    if (imp != nullptr && imp->GetScript() != nullptr) TorvaScript::Deliver(*imp->GetScript(), nullptr, 6, 0);
  }
}

// The average milliseconds of the timed frames of the playroom with the crowd the set-up
// makes and the top-up keeps; negative when the level did not run.
double EggsFrameMs(bool eggs, int& liveAtEnd) {
  using Clock = std::chrono::steady_clock;
  GameKit kit;
  // Loaded by hand: this measures the playroom's frame alone.
  if (!kit.Start() || !kit.LoadLevel("manorhouse", "playroom") || !kit.StepUntilLoaded() || !kit.StepUntilHeroArrived()) {
    return -1.0;
  }
  EggsStopRecordingDraws();
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  if (hero == nullptr) return -1.0;
  const int32_t fullHealth = hero->health;
  if (eggs) {
    EggsSpawnEggCrowd();
  } else {
    EggsTopUpPlainCrowd(0);
  }
  double seconds = 0.0;
  for (int i = 0; i < kEggsSettleFrames + kEggsTimedFrames; ++i) {
    // Set by hand each frame: his health, and now and then one monster killed (and a plain
    // one put back).
    hero->health = fullHealth;
    if (i % kEggsFramesPerKill == 0) {
      EggsKillOne(i);
      if (!eggs) EggsTopUpPlainCrowd(i);
    }
    const Clock::time_point start = Clock::now();
    if (!kit.Step(1)) return -1.0;
    if (i >= kEggsSettleFrames) seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  liveAtEnd = 0;
  for (const char* prefix : {"eggfirebug", "eggimp", "firebug", "imp"}) {
    for (Critter* critter : EggsLive(prefix)) liveAtEnd += critter->TestFlags(TorvaSceneNode::kFlagHidden) ? 0 : 1;
  }
  return seconds * 1000.0 / kEggsTimedFrames;
}

void BM_PlayroomEggFrameAgainstPlainCrowd(benchmark::State& state) {
  double eggMs = 0.0;
  double plainMs = 0.0;
  int liveAtEnd = 0;
  for (auto _ : state) {
    int plainLive = 0;
    eggMs = EggsFrameMs(true, liveAtEnd);
    plainMs = EggsFrameMs(false, plainLive);
    if (eggMs < 0.0 || plainMs < 0.0) {
      state.SkipWithError("the playroom did not run");
      break;
    }
    state.SetIterationTime((eggMs + plainMs) * kEggsTimedFrames / 1000.0);
  }
  state.counters["egg_frame_ms"] = eggMs;
  state.counters["share_of_60hz_frame_pct"] = eggMs / (1000.0 / 60.0) * 100.0;
  state.counters["plain_frame_ms"] = plainMs;
  state.counters["egg_crowd_live_at_end"] = static_cast<double>(liveAtEnd);
  state.counters["eggs_vs_plain_ratio"] = plainMs > 0.0 ? eggMs / plainMs : 0.0;
}

BENCHMARK(BM_PlayroomEggFrameAgainstPlainCrowd)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
