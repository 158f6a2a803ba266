// 500 beads on rolling ground, half bouncing and half sucked towards the hero, each frame
// run through their own update (BeadMain::Update), against 500 plain critters moving with
// collision (CritterMain::MoveNode) on the same ground. Both are timed in the same run; the
// counters give the milliseconds of a frame of each, the beads' share of a 16.7 ms frame
// and their ratio to the plain critters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "BenchTerrain.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"
#include "shared/BeadMain.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Ground;
using bench_terrain::GroundWorld;
using bench_terrain::Random;

constexpr int kCount = 500;
constexpr float kBeadStep = 1.0f / 30.0f;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

Vector3 OnGround(Random& random, float lift) {
  const float x = random.Uniform(-40.0f, 40.0f);
  const float z = random.Uniform(-40.0f, 40.0f);
  return Vector3(x, Ground(x, z) + lift, z);
}

// Keeps the bead in play: a bead that came to rest is launched again, a sucked one that
// came near the hero starts again from afar, and none runs out of lifetime.
void KeepInPlay(BeadMain& bead, const Vector3& hero, Random& random) {
  Critter& node = *bead.GetCritter();
  bead.lifetimeLeft = 20.0f;
  if (bead.sucked) {
    const Vector3 d = hero - node.GetWorldPosition();
    if (d.LengthSquared() < 4.0f) node.SetWorldPosition(hero + Vector3(30.0f, 0.0f, 0.0f));
  } else if (node.velocity.LengthSquared() == 0.0f) {
    node.SetWorldPosition(OnGround(random, 0.5f));
    bead.Launch();
  }
}

void BM_BeadFrame500(benchmark::State& state) {
  GroundWorld world(60, kBeadStep);
  FixedStepClock& clock = world.clock;
  ScriptManager::Instance().RegisterClass("benchplainMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CritterMain(node);
  });
  {
    CritterManager manager;
    Random random(23);
    // The hero stands far off so the sucked beads fly all the way without arriving.
    auto* hero = new Taddo();
    hero->SetName("taddo");
    hero->SetRadius(0.04f);
    hero->health = 12;
    world.engine->GetSceneManager()->GetRoot()->AddChild(hero);
    const Vector3 heroAt(0.0f, Ground(0.0f, 0.0f) + 1.0f, 0.0f);
    hero->SetWorldPosition(heroAt);

    std::vector<BeadMain*> beads;
    for (int i = 0; i < kCount; ++i) {
      Critter* critter = manager.SpawnCritter("", "Bead", nullptr, ModelHandle(), OnGround(random, 0.5f),
                                              Quaternion(), 0);
      auto* bead = static_cast<BeadMain*>(critter->GetScript());
      bead->sucked = (i % 2) == 1;
      beads.push_back(bead);
    }
    std::vector<CritterMain*> plain;
    for (int i = 0; i < kCount; ++i) {
      Critter* critter = manager.SpawnCritter("walker", "benchplain", nullptr, ModelHandle(), OnGround(random, 0.05f),
                                              Quaternion(), 0);
      critter->SetHeight(2.0f);
      critter->SetRadius(0.5f);
      critter->slopeLimit = 50.0f * std::numbers::pi_v<float> / 180.0f;
      const float heading = random.Uniform(0.0f, 6.28f);
      critter->velocity = Vector3(3.0f * std::cos(heading), 0.0f, 3.0f * std::sin(heading));
      plain.push_back(static_cast<CritterMain*>(critter->GetScript()));
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration beadTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
      clock.time += kBeadStep;
      ++clock.frame;
      for (BeadMain* bead : beads) KeepInPlay(*bead, heroAt, random);
      const Clock::time_point start = Clock::now();
      for (BeadMain* bead : beads) bead->Update();
      const Clock::time_point middle = Clock::now();
      for (CritterMain* script : plain) script->MoveNode(10.0f);
      plainTime += Clock::now() - middle;
      beadTime += middle - start;
      state.PauseTiming();
      for (CritterMain* script : plain) {
        Critter& node = *script->GetCritter();
        const Vector3 p = node.GetWorldPosition();
        if (std::fabs(p.x) > 45.0f || std::fabs(p.z) > 45.0f) node.velocity = Vector3(-p.x, 0.0f, -p.z) * 0.1f;
      }
      state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    const double beadMs = std::chrono::duration<double, std::milli>(beadTime).count() / frames;
    const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / frames;
    state.counters["beads_ms_per_frame"] = beadMs;
    state.counters["plain_critters_ms_per_frame"] = plainMs;
    state.counters["beads_budget_pct"] = 100.0 * beadMs / kFrameBudgetMs;
    state.counters["beads_to_plain_ratio"] = plainMs > 0.0 ? beadMs / plainMs : 0.0;
    manager.Clear();
  }
}
BENCHMARK(BM_BeadFrame500)->Unit(benchmark::kMillisecond);

}  // namespace
