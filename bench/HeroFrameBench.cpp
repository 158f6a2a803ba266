// One hero frame on rolling ground, running a wide circle as if the stick were held: his
// movement input, the jump input of his state, the motion step with its collision move and
// his late update. Timed against one plain critter wandering over the same ground with the
// framework's steering and collision move. The counters give the milliseconds of each
// frame, the hero's share of a 60 Hz frame and the ratio of the two.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Ground;
using bench_terrain::GroundWorld;

constexpr float kHeroStep = 1.0f / 60.0f;
constexpr double kHeroFrameBudgetMs = 1000.0 / 60.0;

// The jump tuning a settings file gives, kept for the run and put back after.
class JumpTuning {
 public:
  JumpTuning() : saved_{g_.systemGravity, g_.taddoStandingJumpHeight, g_.taddoRunningJumpHeight,
                        g_.taddoRunningJumpDist, g_.taddoDoubleJump} {
    g_.systemGravity = 6.5f;
    g_.taddoStandingJumpHeight = 0.9f;
    g_.taddoRunningJumpHeight = 0.9f;
    g_.taddoRunningJumpDist = 0.9f;
    g_.taddoDoubleJump = 0.5f;
  }
  ~JumpTuning() {
    g_.systemGravity = saved_[0];
    g_.taddoStandingJumpHeight = saved_[1];
    g_.taddoRunningJumpHeight = saved_[2];
    g_.taddoRunningJumpDist = saved_[3];
    g_.taddoDoubleJump = saved_[4];
  }

 private:
  Globals& g_ = GetGlobals();
  float saved_[5];
};

void BM_HeroFrame(benchmark::State& state) {
  GroundWorld world(60, kHeroStep);
  FixedStepClock& clock = world.clock;
  ScriptManager::Instance().RegisterClass("benchwandererMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CritterMain(node);
  });
  {
    const JumpTuning tuning;
    CritterManager manager;
    auto* hero = new Taddo();
    hero->SetName("taddo");
    hero->SetHeight(0.25f);
    hero->SetRadius(0.04f);
    hero->SetWorldPosition(Vector3(10.0f, Ground(10.0f, 0.0f) + 0.01f, 0.0f));
    world.engine->GetSceneManager()->GetRoot()->AddChild(hero);
    auto* main = static_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    hero->AttachScript(main);

    const Vector3 start(-10.0f, Ground(-10.0f, 0.0f) + 0.05f, 0.0f);
    Critter* critter = manager.SpawnCritter("wanderer", "benchwanderer", nullptr, ModelHandle(), start, Quaternion(), 0);
    critter->SetHeight(0.25f);
    critter->SetRadius(0.04f);
    critter->slopeLimit = 0.87f;
    auto* wanderer = static_cast<CritterMain*>(critter->GetScript());
    wanderer->home = start;
    wanderer->patrolRadius = 8.0f;
    wanderer->speed = 0.855f;
    wanderer->turnRate = 3.0f;
    wanderer->mode = CritterMain::kModeWander;

    using Clock = std::chrono::steady_clock;
    Clock::duration heroTime{};
    Clock::duration critterTime{};
    float heading = 0.0f;
    for (auto _ : state) {
      clock.time += kHeroStep;
      ++clock.frame;
      heading += 0.5f * kHeroStep;
      const Clock::time_point begin = Clock::now();
      hero->UpdateMovement(kHeroStep);
      // The stick held: full speed toward a heading that keeps turning.
      hero->currentSpeed = hero->runSpeed;
      hero->targetRotation = Quaternion::FromDirection(Vector3(std::cos(heading), 0.0f, std::sin(heading)));
      main->UpdateJumpAndHits();
      main->UpdateMotion();
      hero->LateUpdate();
      const Clock::time_point middle = Clock::now();
      wanderer->UpdateSteering();
      wanderer->MoveNode(6.5f);
      critterTime += Clock::now() - middle;
      heroTime += middle - begin;
    }
    const double frames = static_cast<double>(state.iterations());
    const double heroMs = std::chrono::duration<double, std::milli>(heroTime).count() / frames;
    const double critterMs = std::chrono::duration<double, std::milli>(critterTime).count() / frames;
    state.counters["hero_ms_per_frame"] = heroMs;
    state.counters["hero_percent_of_budget"] = 100.0 * heroMs / kHeroFrameBudgetMs;
    state.counters["critter_ms_per_frame"] = critterMs;
    state.counters["hero_to_critter"] = critterMs > 0.0 ? heroMs / critterMs : 0.0;
    hero->Destroy();
    manager.Clear();
  }
}
BENCHMARK(BM_HeroFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
