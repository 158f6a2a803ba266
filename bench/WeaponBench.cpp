// One frame of a firing area weapon's hit test (WeaponMain::Update: the critters near its
// node, the monsters not yet hit) over 500 monsters, against a plain loop that measures the
// same monsters' distances to the sphere. Both are timed in the same run; the counters give
// the microseconds of a frame of each and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchTerrain.h"
#include "objects/CritterManager.h"
#include "objects/Weapon.h"
#include "objects/WeaponMain.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"

namespace {

using bench_terrain::GroundWorld;
using bench_terrain::Random;

constexpr int kMonsters = 500;
constexpr float kWeaponStep = 1.0f / 30.0f;
constexpr float kReach = 8.0f;

// A monster that takes its hits without a damage table.
class Target final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript*, int32_t, MessageArgument) override {}
};

// The monsters whose cylinder meets the sphere's, as a plain loop would find them.
int CountInReach(const std::vector<Critter*>& monsters, const Vector3& centre, float radius) {
  int inside = 0;
  for (Critter* monster : monsters) {
    const Vector3 at = monster->GetWorldPosition();
    const float dy = centre.y - at.y;
    if (!(-radius < dy && dy < std::max(radius, monster->GetHeight()))) continue;
    const float dx = centre.x - at.x;
    const float dz = centre.z - at.z;
    const float reach = monster->GetRadius() + radius;
    if (dx * dx + dz * dz <= reach * reach) ++inside;
  }
  return inside;
}

void BM_WeaponHitTest500(benchmark::State& state) {
  GroundWorld world(60, kWeaponStep);
  ScriptManager::Instance().RegisterClass("benchtargetMain",
                                          [](TorvaSceneNode* node) -> TorvaScript* { return new Target(node); });
  {
    CritterManager manager;
    Random random(23);
    std::vector<Critter*> monsters;
    for (int i = 0; i < kMonsters; ++i) {
      const Vector3 at{random.Uniform(-12.0f, 12.0f), 0.0f, random.Uniform(-12.0f, 12.0f)};
      Critter* monster = manager.SpawnCritter("target", "benchtarget", nullptr, ModelHandle(), at, Quaternion(), 0);
      monster->kind = kCritterCreature;
      monster->SetHeight(1.0f);
      monster->SetRadius(0.3f);
      monsters.push_back(monster);
    }
    auto* node = new Weapon();
    world.engine->GetSceneManager()->GetRoot()->AddChild(node);
    auto* weapon = new WeaponMain(node);
    node->AttachScript(weapon);
    // No rate: it fires until stopped, at a reach covering most of them.
    weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
    weapon->progress = kReach;
    const Vector3 centre = node->GetWorldPosition();

    using Clock = std::chrono::steady_clock;
    Clock::duration weaponTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      weapon->Update();
      const Clock::time_point middle = Clock::now();
      benchmark::DoNotOptimize(CountInReach(monsters, centre, kReach));
      plainTime += Clock::now() - middle;
      weaponTime += middle - start;
    }
    const double frames = static_cast<double>(state.iterations());
    const double weaponUs = std::chrono::duration<double, std::micro>(weaponTime).count() / frames;
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / frames;
    state.counters["weapon_us_per_frame"] = weaponUs;
    state.counters["plain_loop_us_per_frame"] = plainUs;
    state.counters["ratio"] = plainUs > 0.0 ? weaponUs / plainUs : 0.0;
    state.counters["hit"] = static_cast<double>(weapon->hitList.size());
    weapon->Kill();
    manager.Clear();
  }
}
BENCHMARK(BM_WeaponHitTest500)->Unit(benchmark::kMicrosecond);

}  // namespace
