// The doll-boss arena's busiest frame, headless through the test kit: 200 of her bullets
// and 40 homing poodle grenades in flight, kept at that count each frame. The counters give
// the frame's milliseconds and its share of a 60 Hz frame, and, after each frame, the
// grenades' moves made again from where the frame left them against the raw sweeps those
// moves issue.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/DollyBossProjectiles.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kArenaSettleFrames = 60;
constexpr int kArenaTimedFrames = 300;
constexpr int kArenaMoveRounds = 5;
constexpr int kArenaBullets = 200;
constexpr int kArenaGrenades = 40;

void ArenaStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The grenades move themselves without gravity, with flags 3.
bool ArenaMoveOf(Critter& /*critter*/, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<PoodleGrenadeMain*>(&script) == nullptr) return false;
  gravity = 0.0f;
  flags = 3;
  return true;
}

int ArenaCount(const char* prefix) {
  std::vector<Critter*> found;
  GetCritterManager()->CollectCrittersByPrefix(found, prefix, 0);
  return static_cast<int>(found.size());
}

// Spawned by hand as the doll fires and throws them, from a ring round her at head height,
// so the arena holds its full count each frame.
void ArenaTopUp(int frame) {
  CritterManagerInterface& critters = GetCritterManagerInterface();
  const ModelHandle bullet = level_common::Model("bullet_base");
  const ModelHandle grenade = level_common::Model("poodlegrenade_base");
  for (int i = ArenaCount("bullet"); i < kArenaBullets; ++i) {
    const float a = 0.37f * static_cast<float>(i + frame * 7);
    const Vector3 at(std::sin(a) * 0.6f, 0.6f, -2.0f + std::cos(a) * 0.6f);
    critters.SpawnCritter("bullet", "bullet", "bullet", bullet, at,
                          Quaternion::FromDirection(Vector3(std::sin(a), -0.1f, std::cos(a))), 1);
  }
  for (int i = ArenaCount("poodlegrenade"); i < kArenaGrenades; ++i) {
    const float a = 0.9f * static_cast<float>(i + frame * 3);
    const Vector3 at(std::sin(a) * 0.8f, 0.8f, -2.0f + std::cos(a) * 0.8f);
    critters.SpawnCritter("poodlegrenade", "poodlegrenade", "poodlegrenade", grenade, at,
                          Quaternion::FromDirection(Vector3(0.0f, 1.0f, 0.0f)), 1);
  }
}

void BM_ManorArenaBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double bulletsPerFrame = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the arena's frame alone.
    if (!kit.Start() || !kit.LoadLevel("manorhouse", "boltroidbattle") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("the arena did not load: " + kit.Error()).c_str());
      break;
    }
    ArenaStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    if (hero == nullptr || !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the hero did not arrive: " + kit.Error()).c_str());
      break;
    }
    // placed by hand: the hero in the open before the switches, where the shots fly
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, 2.0f));
    const int32_t fullHealth = hero->health;
    // Set by hand each frame: his health, so the shots never end his life.
    const auto step = [&] {
      hero->health = fullHealth;
      return kit.Step(1);
    };
    bool ok = true;
    for (int i = 0; i < kArenaSettleFrames && ok; ++i) {
      ArenaTopUp(i);
      ok = step();
    }
    if (!ok) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    const float dt = GatorNode::GetClock().GetStep();
    double bulletCount = 0.0;
    creature_moves::FrameFigures figures;
    ok = creature_moves::TimeFrames<Clock>(
        kArenaTimedFrames, kArenaMoveRounds, dt, ArenaMoveOf, step,
        [&](int i) {
          ArenaTopUp(kArenaSettleFrames + i);
          bulletCount += ArenaCount("bullet");
        },
        [](const std::vector<creature_moves::Mover>&) {}, figures);
    if (!ok) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    bulletsPerFrame = bulletCount / kArenaTimedFrames;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["grenade_moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["grenades_per_frame"] = moversPerFrame;
  state.counters["bullets_per_frame"] = bulletsPerFrame;
}

BENCHMARK(BM_ManorArenaBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
