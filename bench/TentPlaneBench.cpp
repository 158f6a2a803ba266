// Sixty seconds of the robot head's air battle: the tent plane circling above the rolling
// ground with its gun held (15 tracers a second, each swept every frame until it strikes
// something or runs out), and twenty clown missiles homing on the hero in it. A missile
// that blows up (on the ground, on a tracer's hit, or by running into the hero) is
// replaced by a fresh one from the head's silos, so twenty always fly. The counters give
// the missiles' scripts against the raw collision sweeps their moves issue (the same
// missiles, the same poses, without the scripts), the whole battle frame, and its share
// of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "levels/carnival/bumpoff/ClownMissileMain.h"
#include "levels/carnival/bumpoff/TentPlaneMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kTentStep = 1.0f / 60.0f;
constexpr int kTentFrames = 60 * 60;
constexpr int kTentMissiles = 20;
constexpr float kTentMissileRadius = 0.15f;
constexpr float kTentMissileHeight = 0.3f;
// The plane's circle: centre, radius and speed.
const Vector3 kTentCircleCentre(0.0f, 22.0f, 0.0f);
constexpr float kTentCircleRadius = 14.0f;
constexpr float kTentPlaneSpeed = 9.0f;
// The head, where the silos are, and how far out a missile may stray before the head
// sends another.
const Vector3 kTentHead(0.0f, 14.0f, 24.0f);
constexpr float kTentArenaHalf = 40.0f;

void SetTentPlaneTuning() {
  Globals& g = GetGlobals();
  g.systemGravity = 9.8f;
  g.vexmobotMissileSpeed = 7.0f;
  g.vexmobotMissileManeuverability = 4.0f;
  g.vexmobotMissileMaxTurnRate = 3.0f;
  g.vexmobotMissileStartSeekAge = 0.5f;
  g.vexmobotMissileEndSeekDistance = 2.0f;
  g.vexmobotMissileDamageRange = 0.75f;
}

// A missile as the head launches it: the model's cylinder, out of one of three silos,
// heading up and out towards the arena.
ClownMissileMain* LaunchTentMissile(CritterManager& manager, SceneManager& scene, bench_terrain::Random& random,
                                    int number) {
  auto* missile = new Critter();
  const std::string name = FormatString("clownmissile%02d", number);
  missile->SetName(name);
  missile->SetTypeName("clownmissile");
  missile->SetRadius(kTentMissileRadius);
  missile->SetHeight(kTentMissileHeight);
  missile->health = missile->maxHealth = 1;
  const float silo = static_cast<float>(number % 3) - 1.0f;
  missile->SetPosition(kTentHead + Vector3(silo * 1.5f, 1.0f, 0.0f));
  missile->SetRotationFromDirection(Vector3(random.Uniform(-0.5f, 0.5f), 0.6f, -1.0f));
  scene.AddNode(missile, 0);
  manager.RegisterCritter(name, missile);
  auto* script = new ClownMissileMain(missile);
  missile->AttachScript(script);
  return script;
}

// The collision queries one missile's move issues from its pose: the horizontal capsule
// sweep and the vertical one, as the move makes them for a flyer (no slope step).
void RawMissileSweeps(Critter& missile, const Vector3& start, const Vector3& velocity) {
  const float radius = missile.GetRadius();
  const float height = missile.GetHeight();
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  CollideCapsule(hit, start, height, radius, Vector3(velocity.x * kTentStep, 0.0f, velocity.z * kTentStep), &missile,
                 0);
  benchmark::DoNotOptimize(hit->fraction);
  const Vector3 across = start + Vector3(velocity.x * kTentStep, 0.0f, velocity.z * kTentStep) * hit->fraction;
  RefHandle<CollisionHit> hitV;
  CollideCapsuleVertical(hitV, across, height, velocity.y * kTentStep, radius * 0.25f, &missile, 0);
  benchmark::DoNotOptimize(hitV->fraction);
}

void BM_TentPlaneBattle(benchmark::State& state) {
  SetTentPlaneTuning();
  bench_terrain::GroundWorld world(40, kTentStep);
  SceneManager& scene = *world.engine->GetSceneManager();
  InputManager* input = world.engine->GetInputManager();
  if (input == nullptr) {
    state.SkipWithError("no input manager");
    return;
  }
  {
    CritterManager manager;
    auto* hero = new Taddo();
    hero->SetName("taddo");
    scene.GetRoot()->AddChild(hero);
    manager.SetHero(hero);
    auto* plane = new Critter();
    plane->SetName("tentplane");
    plane->SetRadius(0.3f);
    plane->SetHeight(0.2f);
    scene.AddNode(plane, 0);
    manager.RegisterCritter("tentplane", plane);
    auto* gun = new TentPlaneMain(plane);
    plane->AttachScript(gun);
    // The attack key held for the whole battle.
    input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = true;

    bench_terrain::Random random(29);
    using Clock = std::chrono::steady_clock;
    Clock::duration frameTime{};
    Clock::duration missileTime{};
    Clock::duration rawTime{};
    double launched = 0.0;
    double shots = 0.0;
    double swept = 0.0;
    int serial = 0;
    for (auto _ : state) {
      state.PauseTiming();
      std::vector<ClownMissileMain*> missiles;
      for (int i = 0; i < kTentMissiles; ++i) {
        missiles.push_back(LaunchTentMissile(manager, scene, random, ++serial));
        // Staggered, as the head fires them one after another.
        missiles.back()->age = 0.15f * static_cast<float>(i);
      }
      gun->CancelTimedMessage(TentPlaneMain::kTimerGun);
      gun->PostTimedMessage(TentPlaneMain::kTimerGun, TentPlaneMain::kGunInterval, true);
      state.ResumeTiming();
      std::vector<Vector3> starts(kTentMissiles);
      std::vector<Vector3> velocities(kTentMissiles);
      std::vector<char> sweeps(kTentMissiles);
      for (int frame = 0; frame < kTentFrames; ++frame) {
        world.clock.time += kTentStep;
        ++world.clock.frame;
        input->gameTimeF += kTentStep;
        const float angle = world.clock.time * kTentPlaneSpeed / kTentCircleRadius;
        const Vector3 at = kTentCircleCentre + Vector3(kTentCircleRadius * std::cos(angle), 0.0f,
                                                       kTentCircleRadius * std::sin(angle));
        plane->SetWorldPosition(at);
        plane->SetRotationFromDirection(Vector3(-std::sin(angle), 0.0f, std::cos(angle)));
        hero->SetWorldPosition(at);
        const Clock::time_point start = Clock::now();
        // The gun's timer, then every tracer's sweep.
        ScriptManager::Instance().DispatchTimedMessages();
        for (TorvaSceneNode* node : scene.GetRoot()->GetChildren()) {
          auto* tracer = node->IsAlive() ? dynamic_cast<TracerMain*>(node->GetScript()) : nullptr;
          if (tracer != nullptr && tracer->IsAlive()) tracer->Update();
        }
        const Clock::time_point traced = Clock::now();
        for (int i = 0; i < kTentMissiles; ++i) {
          Critter* node = missiles[i]->IsAlive() ? missiles[i]->GetCritter() : nullptr;
          sweeps[i] = node != nullptr && missiles[i]->age >= ClownMissileMain::kArmAge;
          if (node != nullptr) starts[i] = node->GetWorldPosition();
        }
        for (ClownMissileMain* missile : missiles) {
          if (missile->IsAlive()) missile->Update();
        }
        const Clock::time_point flown = Clock::now();
        frameTime += flown - start;
        missileTime += flown - traced;
        // The same missiles' sweeps alone, from the poses they moved from.
        for (int i = 0; i < kTentMissiles; ++i) {
          if (Critter* node = missiles[i]->IsAlive() ? missiles[i]->GetCritter() : nullptr) {
            velocities[i] = node->velocity;
          }
        }
        const Clock::time_point rawStart = Clock::now();
        for (int i = 0; i < kTentMissiles; ++i) {
          if (!sweeps[i] || !missiles[i]->IsAlive()) continue;
          RawMissileSweeps(*missiles[i]->GetCritter(), starts[i], velocities[i]);
          swept += 1.0;
        }
        rawTime += Clock::now() - rawStart;
        // The head sends a new missile for each one gone or strayed off the arena.
        for (ClownMissileMain*& missile : missiles) {
          if (missile->IsAlive()) {
            const Vector3 p = missile->GetCritter()->GetWorldPosition();
            if (std::fabs(p.x) < kTentArenaHalf && std::fabs(p.z) < kTentArenaHalf && p.y > -20.0f) continue;
            missile->Kill();
          }
          missile = LaunchTentMissile(manager, scene, random, ++serial);
          launched += 1.0;
        }
        scene.GetRoot()->QueueIfDead();
        ScriptManager::Instance().FlushDeletes();
        NodeTypeRegistry::Instance().FlushPendingDeletes();
      }
      state.PauseTiming();
      for (ClownMissileMain* missile : missiles) {
        if (missile->IsAlive()) missile->Kill();
      }
      for (TorvaSceneNode* node : scene.GetRoot()->GetChildren()) {
        if (dynamic_cast<TracerMain*>(node->GetScript()) != nullptr) {
          node->Destroy();
          shots += 1.0;
        }
      }
      scene.GetRoot()->QueueIfDead();
      ScriptManager::Instance().FlushDeletes();
      NodeTypeRegistry::Instance().FlushPendingDeletes();
      state.ResumeTiming();
    }
    const double battles = static_cast<double>(state.iterations());
    const double frames = battles * kTentFrames;
    const double frameMs = std::chrono::duration<double, std::milli>(frameTime).count() / frames;
    const double missileMs = std::chrono::duration<double, std::milli>(missileTime).count() / frames;
    const double rawMs = std::chrono::duration<double, std::milli>(rawTime).count() / frames;
    state.counters["frame_ms"] = frameMs;
    state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
    state.counters["missiles_ms"] = missileMs;
    state.counters["raw_sweeps_ms"] = rawMs;
    state.counters["missiles_vs_raw_ratio"] = rawMs > 0.0 ? missileMs / rawMs : 0.0;
    state.counters["missiles_launched_per_battle"] = launched / battles;
    state.counters["sweeping_missiles_per_frame"] = swept / frames;
    state.counters["tracers_alive_at_end"] = shots / battles;
    input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = false;
    plane->Destroy();
    hero->Destroy();
  }
}
BENCHMARK(BM_TentPlaneBattle)->Unit(benchmark::kMillisecond);

}  // namespace
