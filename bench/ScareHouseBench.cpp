// The scare house's ride, headless through the test kit. Its busiest frame: the car on its
// first path with fire held and the three spawn locators' bursts in the air at once; the
// counters give the frame's milliseconds and its share of a 60 Hz frame. And the needles'
// flight: 200 needles in flight among 20 monsters, each frame's steps made again from where
// they stood against the raw sweeps those steps issue.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr int kScareTimedFrames = 300;
constexpr int kScareNeedles = 200;
constexpr int kScareMonsters = 20;
constexpr int kScareFlightFrames = 60;
constexpr int kScareFlightRounds = 5;
constexpr const char* kScareLocators[] = {"locator_monsterSpawn01", "locator_monsterSpawn02",
                                          "locator_monsterSpawn03"};

// A player's device keeps no record of the draws; the kit's does, for the tests.
void ScareStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The scare house loaded and its ride's own camera current; false with the error set.
bool ScareLoad(GameKit& kit, benchmark::State& state) {
  // Loaded by hand: this measures the ride's frames alone.
  if (!kit.Start() || !kit.LoadLevel("carnival", "scarehouse") || !kit.StepUntilLoaded()) {
    state.SkipWithError(("the scare house did not load: " + kit.Error()).c_str());
    return false;
  }
  ScareStopRecordingDraws();
  const auto rideCamera = [] {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr && ToLower(cameras->GetCurrentName()) == "ridecarcamera";
  };
  if (!kit.StepUntil(rideCamera, 60 * 5)) {
    state.SkipWithError("the ride's camera never came");
    return false;
  }
  return true;
}

std::vector<MonsterSpawnLocatorMain*> ScareSpawners(GameKit& kit) {
  std::vector<MonsterSpawnLocatorMain*> spawners;
  for (const char* name : kScareLocators) {
    const Locator* locator = kit.FindLocator(name);
    if (auto* script = locator != nullptr ? dynamic_cast<MonsterSpawnLocatorMain*>(locator->GetScript()) : nullptr) {
      spawners.push_back(script);
    }
  }
  return spawners;
}

int ScareCount(const char* prefix) {
  std::vector<Critter*> found;
  GetCritterManager()->CollectCrittersByPrefix(found, prefix, 0);
  return static_cast<int>(found.size());
}

void BM_ScareHouseBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double needlesMost = 0.0;
  double monstersMost = 0.0;
  for (auto _ : state) {
    GameKit kit;
    if (!ScareLoad(kit, state)) break;
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    const std::vector<MonsterSpawnLocatorMain*> spawners = ScareSpawners(kit);
    if (hero == nullptr || spawners.size() != std::size(kScareLocators)) {
      state.SkipWithError("the ride lacks its hero or its spawn locators");
      break;
    }
    // Fire held on the pad, as a player holds it through the ride.
    platform::GamePadState fire;
    fire.buttons = 1u << PadButtonNumber::X;
    kit.Pad(0, fire);
    const int32_t fullHealth = hero->health;
    Clock::duration frame{};
    int needles = 0;
    int monsters = 0;
    bool ended = false;
    for (int i = 0; i < kScareTimedFrames && !ended; ++i) {
      // Sent by hand, each as the car's path event sends it: every burst kept in the air at
      // once, and his health kept, so the timed frames are the busiest the ride can make.
      for (MonsterSpawnLocatorMain* spawner : spawners) {
        if (!spawner->active) TorvaScript::Deliver(*spawner, nullptr, MonsterSpawnLocatorMain::kMessageStartBurst, 0);
      }
      hero->health = fullHealth;
      const Clock::time_point start = Clock::now();
      ended = !kit.Step(1);
      frame += Clock::now() - start;
      needles = std::max(needles, ScareCount("sewingbullet"));
      monsters = std::max(monsters, ScareCount("ghost") + ScareCount("bat"));
    }
    if (ended) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = std::chrono::duration<double, std::milli>(frame).count() / kScareTimedFrames;
    needlesMost = needles;
    monstersMost = monsters;
    // The iteration's time is all the timed frames: a warm-up then takes a few loads, not thousands.
    state.SetIterationTime(std::chrono::duration<double>(frame).count());
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["needles_in_flight_most"] = needlesMost;
  state.counters["monsters_up_most"] = monstersMost;
}

BENCHMARK(BM_ScareHouseBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

// A needle as its frame found it, to make the same step again.
struct ScareNeedle {
  SewingBulletMain* script = nullptr;
  Vector3 position;
  float age = 0.0f;
};

void BM_ScareHouseNeedlesAmongMonsters(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double stepsMs = 0.0;
  double rawMs = 0.0;
  double alive = 0.0;
  for (auto _ : state) {
    GameKit kit;
    if (!ScareLoad(kit, state)) break;
    const std::vector<MonsterSpawnLocatorMain*> spawners = ScareSpawners(kit);
    if (spawners.empty()) {
      state.SkipWithError("the ride lacks its spawn locators");
      break;
    }
    // Made by hand: 20 monsters in a grid over the west room, and 200 needles flying slowly
    // among them, so none strikes anything in the measured frames.
    std::vector<Critter*> monsters;
    for (int i = 0; i < kScareMonsters; ++i) {
      ScareHouseMonsterMain* monster = spawners.front()->SpawnMonster();
      Critter* critter = monster != nullptr ? monster->GetCritter() : nullptr;
      if (critter == nullptr) break;
      // placed by hand: the monsters spread over the room
      critter->SetWorldPosition(Vector3(-5.0f + static_cast<float>(i % 5) * 0.8f, 0.0f,
                                        2.0f + static_cast<float>(i / 5) * 1.2f));
      critter->SetAnimationSpeed(0.0f);
      monsters.push_back(critter);
    }
    std::vector<ScareNeedle> needles;
    for (int i = 0; i < kScareNeedles; ++i) {
      const Vector3 at(-5.4f + static_cast<float>(i % 20) * 0.2f, 0.5f + static_cast<float>(i / 20) * 0.08f, 1.5f);
      Critter* needle = GetCritterManager()->SpawnCritter("sewingbullet", "sewingbullet", SewingBulletMain::kBulletType,
                                                          ModelHandle(), at, Quaternion::FromDirection(Vector3(0, 0, 1)),
                                                          0);
      auto* script = needle != nullptr ? dynamic_cast<SewingBulletMain*>(needle->GetScript()) : nullptr;
      if (script == nullptr) break;
      script->speed = 0.6f;
      script->DisableUpdate();
      needles.push_back({script, at, 0.0f});
    }
    if (monsters.size() != kScareMonsters || needles.size() != kScareNeedles) {
      state.SkipWithError("the monsters or the needles were not made");
      break;
    }
    const float dt = GatorNode::GetClock().GetStep();
    Clock::duration steps{};
    Clock::duration raw{};
    bool ended = false;
    for (int frame = 0; frame < kScareFlightFrames && !ended; ++frame) {
      auto fastestSteps = Clock::duration::max();
      auto fastestRaw = Clock::duration::max();
      for (int round = 0; round < kScareFlightRounds; ++round) {
        const auto stepStart = Clock::now();
        for (ScareNeedle& n : needles) n.script->Step(dt);
        fastestSteps = std::min(fastestSteps, Clock::now() - stepStart);
        // placed by hand: back where the frame left each, so every round flies the same step
        for (ScareNeedle& n : needles) {
          n.script->GetNode()->SetWorldPosition(n.position);  // placed by hand: this case tests one behaviour alone
          n.script->age = n.age;
        }
        const auto rawStart = Clock::now();
        for (ScareNeedle& n : needles) {
          const Vector3 velocity = n.script->GetNode()->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * 0.6f;
          RefHandle<CollisionHit> hit = CollisionHit::Acquire();
          Collide(hit, n.position, n.position + velocity * dt, SewingBulletMain::kRadius, n.script->GetNode(), 0);
          benchmark::DoNotOptimize(hit->fraction);
        }
        fastestRaw = std::min(fastestRaw, Clock::now() - rawStart);
      }
      steps += fastestSteps;
      raw += fastestRaw;
      // The flight goes on: each needle a step further, then the rest of the frame.
      for (ScareNeedle& n : needles) {
        n.script->Step(dt);
        n.position = n.script->GetNode()->GetWorldPosition();
        n.age = n.script->age;
      }
      ended = !kit.Step(1);
    }
    if (ended) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    int flying = 0;
    for (const ScareNeedle& n : needles) flying += n.script->IsAlive() ? 1 : 0;
    stepsMs = std::chrono::duration<double, std::milli>(steps).count() / kScareFlightFrames;
    rawMs = std::chrono::duration<double, std::milli>(raw).count() / kScareFlightFrames;
    alive = flying;
    state.SetIterationTime(std::chrono::duration<double>(steps + raw).count());
  }
  state.counters["needle_steps_ms"] = stepsMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["steps_vs_raw_ratio"] = rawMs > 0.0 ? stepsMs / rawMs : 0.0;
  state.counters["needles_flying_at_end"] = alive;
}

BENCHMARK(BM_ScareHouseNeedlesAmongMonsters)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
