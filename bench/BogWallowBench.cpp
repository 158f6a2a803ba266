// A frame of the bog wallow's creatures and its sub: the shrimp sub driven through a slot of
// water a hair wider than itself, so its move bounces through all eight passes, the
// crawdaddy beyond the slot's wall sweeping its sight through it every frame, and twenty
// onions idling and wandering on the bank, with their nodes, scripts and timers. The
// counters give the frame's milliseconds and its share of a 60 Hz frame, and the sub's
// move against the same number of raw sweeps.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "foundation/Strings.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"

namespace {

constexpr float kBogStep = 1.0f / 60.0f;
constexpr int kBogOnions = 20;
constexpr float kBogWater = -0.05f;
// Half the slot's width: a hair wider than the sub.
constexpr float kBogHalfGap = 0.5005f;
const Vector3 kBogSubStart(0.0f, -3.0f, 0.0f);
const Vector3 kBogSubVelocity(600.0f, 0.0f, 6.0f);
// Beyond the slot's left wall, within its sight's length of the sub.
const Vector3 kBogCrawdaddyStart(-1.5f, -3.0f, 0.5f);

void SetBogWallowTuning() {
  Globals& g = GetGlobals();
  g.shrimpsubAccel = 32.0f;
  g.shrimpsubDrift = 4.0f;
  g.shrimpsubSpeedMax = 10.0f;
  g.shrimpsubTurnRate = 3.0f;
  g.shrimpsubBankRate = 3.0f;
  g.shrimpsubBankMax = 1.0f;
  g.shrimpsubPitchRate = 3.0f;
  g.shrimpsubPitchMax = 0.5f;
  g.shrimpsubRecoverTurnRate = 4.0f;
  g.shrimpsubRecoverTurnTime = 0.1f;
  g.crawdaddyLeashRadius = 20.0f;
  g.crawdaddyPatrolRadius = 4.0f;
  g.crawdaddySpeed = 2.0f;
  g.crawdaddyTurnRate = 3.0f;
  g.crawdaddyDepthMin = 0.25f;
  g.crawdaddyAttackRange = 2.0f;
  g.crawdaddyClawSize = 0.45f;
  g.crawdaddyAscentMax = 3.0f;
  g.onionPatrolRadius = 0.25f;
  g.onionTurnRate = 4.0f;
  g.onionIdleTimeMin = 0.5f;
  g.onionIdleTimeMax = 1.0f;
  g.onionPatrolTimeMin = 3.0f;
  g.onionPatrolTimeMax = 5.0f;
  g.onionTrapRange = 0.2f;
  g.onionTrapDownTime = 1.0f;
  g.onionWanderSpeed = 1.0f;
  g.onionScale = 1.0f;
}

void AddBogQuad(BspBuilder& builder, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  builder.AddTriangle(a, b, c, 1);
  builder.AddTriangle(a, c, d, 1);
}

// The bank at y = 0 east of the water, the pool's floor, and the slot's two walls facing
// each other along z under the water.
CollisionBsp* MakeBogWallowWorld() {
  BspBuilder builder;
  const float x = kBogHalfGap;
  AddBogQuad(builder, {2, 0, -20}, {2, 0, 20}, {20, 0, 20}, {20, 0, -20});
  AddBogQuad(builder, {-20, -6, -500}, {-20, -6, 500}, {2, -6, 500}, {2, -6, -500});
  AddBogQuad(builder, {-x, -6, -500}, {-x, -0.5f, -500}, {-x, -0.5f, 500}, {-x, -6, 500});
  AddBogQuad(builder, {x, -6, -500}, {x, -6, 500}, {x, -0.5f, 500}, {x, -0.5f, -500});
  const std::vector<uint8_t> image = builder.Build().Serialize();
  return new CollisionBsp(image.data(), image.size());
}

// The sweeps a move bouncing eight times issues: eight sphere sweeps, each with its
// push-out probe.
void RawSubSweeps(Critter& sub) {
  bench_terrain::BouncingSweeps(sub, sub.GetRadius(), kBogSubStart, ShrimpSubMain::kMaxMovePasses);
}

// A creature's frame as the scene runs it: node, messages and script, then timers, then
// the node's second pass.
void BogCreaturesFrame(const std::vector<Critter*>& creatures) {
  for (Critter* node : creatures) {
    if (node->IsAlive()) node->Update(0);
  }
  for (Critter* node : creatures) {
    TorvaScript* script = node->IsAlive() ? node->GetScript() : nullptr;
    if (script == nullptr || !script->IsAlive() || script->IsPaused()) continue;
    if (script->HasMessages()) script->PumpMessages();
    if (script->GetUpdateCount() > 0 && script->IsAlive()) script->Update();
  }
  ScriptManager::Instance().DispatchTimedMessages();
  for (Critter* node : creatures) {
    if (node->IsAlive()) node->Update(1);
  }
}

void BM_BogWallowFrame(benchmark::State& state) {
  SetBogWallowTuning();
  bench_terrain::GroundWorld world(2, kBogStep);
  world.engine->SetWorldCollisionTree(
      CollisionTreeOwner(MakeBogWallowWorld(), [](CollisionBsp* tree) { delete tree; }));
  {
    CritterManager manager;
    auto* hero = new Taddo();
    hero->SetName("taddo");
    hero->SetHeight(0.25f);
    hero->SetRadius(0.04f);
    hero->health = 12;
    world.engine->GetSceneManager()->GetRoot()->AddChild(hero);
    hero->SetWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
    manager.SetHero(hero);

    Critter* sub = manager.SpawnCritter("shrimpsub", "ShrimpSub", nullptr, ModelHandle(), kBogSubStart, Quaternion(), 0);
    auto* subMain = sub != nullptr ? dynamic_cast<ShrimpSubMain*>(sub->GetScript()) : nullptr;
    Critter* crawdaddy =
        manager.SpawnCritter("crawdaddy", "Crawdaddy", nullptr, ModelHandle(), kBogCrawdaddyStart, Quaternion(), 0);
    if (subMain == nullptr || crawdaddy == nullptr || crawdaddy->GetScript() == nullptr) {
      state.SkipWithError("the sub or the crawdaddy did not spawn");
      return;
    }
    subMain->waterLevel = kBogWater;
    std::vector<Critter*> creatures{crawdaddy};
    bench_terrain::Random random(17);
    for (int i = 0; i < kBogOnions; ++i) {
      const Vector3 at{random.Uniform(4.0f, 16.0f), 0.0f, random.Uniform(-8.0f, 8.0f)};
      Critter* onion = manager.SpawnCritter(FormatString("onion%02d", i + 1), "Onion", nullptr, ModelHandle(), at,
                                            Quaternion::FromEulerAngles(0.0f, random.Uniform(0.0f, 6.28f), 0.0f), 0);
      if (onion == nullptr || dynamic_cast<OnionMain*>(onion->GetScript()) == nullptr) {
        state.SkipWithError("an onion did not spawn");
        return;
      }
      creatures.push_back(onion);
    }
    // The zone's start, then the scripts started as the zone load does.
    manager.SendMessageByPrefix("onion", nullptr, 6, MessageArgument());
    manager.SendMessageByPrefix("crawdaddy", nullptr, 6, MessageArgument());
    manager.StartScriptsByPrefix("onion", 0);
    manager.StartScriptsByPrefix("crawdaddy", 0);

    InputManager* input = world.engine->GetInputManager();
    std::vector<Vector3> spawned;
    for (size_t i = 1; i < creatures.size(); ++i) spawned.push_back(creatures[i]->GetWorldPosition());
    using Clock = std::chrono::steady_clock;
    Clock::duration frame{};
    Clock::duration moves{};
    Clock::duration raw{};
    for (auto _ : state) {
      world.clock.time += kBogStep;
      ++world.clock.frame;
      // The timers run on the input manager's game time.
      if (input != nullptr) input->gameTimeF += kBogStep;
      hero->health = 12;
      hero->invincibilityTime = 0.0f;
      sub->SetWorldPosition(kBogSubStart);
      sub->velocity = kBogSubVelocity;
      crawdaddy->SetWorldPosition(kBogCrawdaddyStart);
      const Clock::time_point start = Clock::now();
      subMain->Move(kBogStep);
      const Clock::time_point moved = Clock::now();
      BogCreaturesFrame(creatures);
      const Clock::time_point done = Clock::now();
      RawSubSweeps(*sub);
      const Clock::time_point swept = Clock::now();
      frame += done - start;
      moves += moved - start;
      raw += swept - done;
    }
    const double frames = static_cast<double>(state.iterations());
    const double frameMs = std::chrono::duration<double, std::milli>(frame).count() / frames;
    const double moveMs = std::chrono::duration<double, std::milli>(moves).count() / frames;
    const double rawMs = std::chrono::duration<double, std::milli>(raw).count() / frames;
    state.counters["frame_ms"] = frameMs;
    state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
    state.counters["sub_move_ms"] = moveMs;
    state.counters["raw_sweeps_ms"] = rawMs;
    state.counters["move_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
    // How many onions wandered off their spawn point: the run measured them moving.
    double wandered = 0.0;
    for (size_t i = 1; i < creatures.size(); ++i) {
      if ((creatures[i]->GetWorldPosition() - spawned[i - 1]).LengthSquared() > 1e-4f) ++wandered;
    }
    state.counters["onions_wandered"] = wandered;
    for (Critter* node : creatures) node->Destroy();
    sub->Destroy();
  }
}
BENCHMARK(BM_BogWallowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
