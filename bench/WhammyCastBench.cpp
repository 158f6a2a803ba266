// A whammy cast over 50 held monsters on rolling ground: each frame the prop's death area
// grows, catches the monsters it reaches and fires their skulls, the skulls fly and the
// caught monsters are pushed back, through the scene's own update and deletes. Casts are
// repeated (the monsters held again between them, untimed). The counters give the
// milliseconds of a cast frame and its share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "objects/CritterManager.h"
#include "objects/MonsterMain.h"
#include "player/TaddoWhammy.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"

namespace {

using bench_terrain::Ground;
using bench_terrain::GroundWorld;

constexpr float kWhammyStep = 1.0f / 60.0f;
constexpr double kWhammyFrameBudgetMs = 1000.0 / 60.0;
constexpr int kWhammyMonsters = 50;
// The area reaches 6 units in a second; the last skulls land within the cast.
constexpr int kCastFrames = 200;
constexpr float kGrowthPerFrame = 0.1f;

int g_castFrame = 0;

class SceneClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return false; }
  float time = 1.0f;
};

// The skull tuning, kept for the run and put back after.
class SkullTuning {
 public:
  SkullTuning() : saved_{g_.whammyProjectileSpeed, g_.whammyProjectileDelay, g_.whammyKnockbackDuration,
                         g_.whammyKnockbackInitialSpeed, g_.systemGravity} {
    g_.whammyProjectileSpeed = 4.0f;
    g_.whammyProjectileDelay = 0.5f;
    g_.whammyKnockbackDuration = 0.25f;
    g_.whammyKnockbackInitialSpeed = 2.0f;
    g_.systemGravity = 6.5f;
  }
  ~SkullTuning() {
    g_.whammyProjectileSpeed = saved_[0];
    g_.whammyProjectileDelay = saved_[1];
    g_.whammyKnockbackDuration = saved_[2];
    g_.whammyKnockbackInitialSpeed = saved_[3];
    g_.systemGravity = saved_[4];
  }

 private:
  Globals& g_ = GetGlobals();
  float saved_[5];
};

void BM_WhammyCastFrame(benchmark::State& state) {
  GroundWorld world(60, kWhammyStep);
  SceneClock sceneClock;
  SceneServices::SetGameClock(&sceneClock);
  WhammyPropMain::SetDeathRadiusReader(
      [](FireFlyNode*) { return std::fmin(6.0f, kGrowthPerFrame * static_cast<float>(g_castFrame)); });
  {
    const SkullTuning tuning;
    CritterManager manager;
    SceneManager& scene = *world.engine->GetSceneManager();
    auto* hero = new Critter();
    hero->SetName("taddo");
    hero->SetHeight(0.25f);
    hero->SetRadius(0.04f);
    hero->kind = kCritterCreature;
    hero->SetWorldPosition(Vector3(0.0f, Ground(0.0f, 0.0f), 0.0f));
    scene.AddNode(hero, 0);
    manager.RegisterCritter("taddo", hero);
    manager.SetHero(hero);

    std::vector<Critter*> monsters;
    for (int i = 0; i < kWhammyMonsters; ++i) {
      const float angle = 2.39996f * static_cast<float>(i);
      const float distance = 1.0f + 4.5f * static_cast<float>(i) / kWhammyMonsters;
      const float x = distance * std::cos(angle);
      const float z = distance * std::sin(angle);
      auto* node = new Critter();
      const std::string name = "crab" + std::to_string(i);
      node->SetName(name);
      node->SetHeight(0.3f);
      node->SetRadius(0.1f);
      node->health = node->maxHealth = 3;
      node->slopeLimit = 0.87f;
      node->homePosition = Vector3(x, Ground(x, z) + 0.01f, z);
      node->SetWorldPosition(node->homePosition);
      scene.AddNode(node, 0);
      manager.RegisterCritter(name, node);
      node->AttachScript(new MonsterMain(node));
      monsters.push_back(node);
    }
    Critter* prop = manager.SpawnCritter("spell", "WhammyProp", "spell", ModelHandle(), Vector3(), Quaternion(), 0);
    prop->Detach();
    hero->AddChild(prop);
    auto* propScript = dynamic_cast<WhammyPropMain*>(prop->GetScript());
    propScript->OnAnimationEvent("monster_react_frozen", 1.0f, 0.0f, 0);

    using Clock = std::chrono::steady_clock;
    Clock::duration castTime{};
    int64_t castFrames = 0;
    int64_t skullsFired = 0;
    for (auto _ : state) {
      if (g_castFrame == 0) {
        // A new cast: every monster back on its own script and held.
        for (Critter* monster : monsters) {
          monster->PopScriptsToBase();
          monster->SetWorldPosition(monster->homePosition);
          monster->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        }
        ScriptManager::Instance().FlushDeletes();
        NodeTypeRegistry::Instance().FlushPendingDeletes();
        manager.BroadcastMessage(nullptr, MonsterMain::kMessageWhammyHold, 0);
      }
      const size_t before = manager.GetRegisteredCount();
      const Clock::time_point begin = Clock::now();
      world.clock.time += kWhammyStep;
      ++world.clock.frame;
      sceneClock.time += kWhammyStep;
      scene.Update();
      ScriptManager::Instance().FlushDeletes();
      NodeTypeRegistry::Instance().FlushPendingDeletes();
      castTime += Clock::now() - begin;
      if (manager.GetRegisteredCount() > before) skullsFired += static_cast<int64_t>(manager.GetRegisteredCount() - before);
      ++castFrames;
      g_castFrame = (g_castFrame + 1) % kCastFrames;
    }
    const double ms = std::chrono::duration<double, std::milli>(castTime).count() / static_cast<double>(castFrames);
    state.counters["cast_ms_per_frame"] = ms;
    state.counters["cast_percent_of_budget"] = 100.0 * ms / kWhammyFrameBudgetMs;
    state.counters["skulls_per_cast"] =
        static_cast<double>(skullsFired) * kCastFrames / static_cast<double>(castFrames);
    hero->Destroy();
    manager.Clear();
  }
  WhammyPropMain::SetDeathRadiusReader(nullptr);
  SceneServices::SetGameClock(nullptr);
  g_castFrame = 0;
}
BENCHMARK(BM_WhammyCastFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
