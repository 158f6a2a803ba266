#pragma once

// Creatures for tests: an engine whose animation cache holds the clips the test names
// (each 0.5 s long), a game clock the test drives for the timers, the nodes and the
// animations, flat ground at y = 0, a critter manager of the test's own with a damage
// table, the hero's node (0.25 high, radius 0.04) and a hero service that records the
// hits and messages he gets. Tuning values a test changes are put back after it, and
// the core generator is seeded so every draw is the same in every run.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HeroInterface.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "objects/CameraTestSupport.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"
#include "tools/animbuild/AnimBuilder.h"
#include "tools/hotbuild/HotBuilder.h"
#include "world/CollideTestSupport.h"

namespace creature_test {

constexpr float kClipSeconds = 0.5f;
constexpr float kStep = 1.0f / 30.0f;

// A clip's name as the cache keys it (lower case), without its extension; "(none)" for none.
inline std::string ClipName(const AssetHandle<AnimationClip>& clip) {
  if (!clip) return "(none)";
  const std::string& name = clip->name;
  const size_t dot = name.rfind(".anim");
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The hero as the creatures meet him: whether he may be hurt, the hits he takes
// ("<source> <kind>") and the messages his top script gets.
class CreatureHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  void SendMessageToTopScript(int32_t number, MessageArgument) override { messages.push_back(number); }
  void ReceiveHit(TorvaScript*, const HitInfo& hit) override { hits.push_back(hit.source + " " + hit.attackKind); }

  bool damageable = true;
  std::vector<std::string> hits;
  std::vector<int32_t> messages;
};

class CreatureFixture : public ::testing::Test {
 protected:
  // The clips the animation cache holds, by name.
  virtual std::vector<std::string> ClipNames() const { return {}; }
  // The damage table's text.
  virtual const char* DamageText() const { return "[test] { }"; }

  void SetUp() override {
    engine = camera_test::CreateClockedEngine(services_, clock);
    ASSERT_NE(engine, nullptr);
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const std::string& name : ClipNames()) {
      AnimBuilder builder;
      builder.duration = kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(name + ".anim", builder.Build());
    }
    if (!ClipNames().empty()) anims->AddBundle(MakeBundle(bundle), false);
    engine->SetWorldCollisionTree(CollisionTreeOwner(new CollisionBsp(collide_test::MakeFloor(0.0f, 50.0f, 1)),
                                                     [](CollisionBsp* p) { delete p; }));
    const std::unique_ptr<TextData> damage = TextData::CreateFromText(DamageText(), "damage");
    manager.LoadDamageTable(*damage, "test");
    CoreServices::SetHero(&heroService);
    heroNode = new Taddo();
    heroNode->SetName("taddo");
    heroNode->SetHeight(0.25f);
    heroNode->SetRadius(0.04f);
    // A creature's kill tells the hero only when he has a script.
    heroNode->AttachScript(new TorvaScript(heroNode));
    Scene().AddNode(heroNode, 0);
    manager.RegisterCritter("taddo", heroNode);
    manager.SetHero(heroNode);
    Seed(7);
  }

  void TearDown() override {
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
    CoreServices::SetHero(nullptr);
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    camera_test::DestroyClockedEngine();
  }

  SceneManager& Scene() { return *engine->GetSceneManager(); }

  static void Seed(uint64_t seed) { CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed)); }

  // Sets a tuning value for this test only.
  template <class T>
  void Tune(T& field, T value) {
    const T old = field;
    restore_.push_back([&field, old] { field = old; });
    field = value;
  }

  // A creature spawned by the manager as the level would (its script from the type name).
  Critter* Spawn(const std::string& name, const std::string& type, const Vector3& at,
                 const Quaternion& rotation = Quaternion()) {
    Critter* critter = manager.SpawnCritter(name, type, nullptr, ModelHandle(), at, rotation, 0);
    return critter;
  }

  // One frame: the clock, the timers, then every enabled script of the listed nodes,
  // the node's animation and its messages.
  void Frame(const std::vector<Critter*>& critters) {
    clock.step = kStep;
    clock.time += kStep;
    ++clock.frame;
    ScriptManager::Instance().DispatchTimedMessages();
    for (Critter* critter : critters) {
      if (critter == nullptr || !critter->IsAlive()) continue;
      TorvaScript* script = critter->GetScript();
      if (script != nullptr && script->GetUpdateCount() > 0 && script->IsAlive()) script->Update();
      if (!critter->IsAlive()) continue;
      critter->Update(0);
      if (TorvaScript* top = critter->GetScript()) top->PumpMessages();
    }
  }

  void Run(float seconds, const std::vector<Critter*>& critters) {
    for (float t = 0.0f; t < seconds - kStep * 0.5f; t += kStep) Frame(critters);
  }

  static HitInfo Hit(const std::string& source, const std::string& kind, int blockable = 1) {
    HitInfo hit;
    hit.source = source;
    hit.attackKind = kind;
    hit.blockable = blockable;
    return hit;
  }

  ScopedBundleArena arena_{4};
  camera_test::CameraEngineServices services_;
  TorvaEngine* engine = nullptr;
  camera_test::TestGameClock clock;
  CritterManager manager;
  CreatureHero heroService;
  Taddo* heroNode = nullptr;

 private:
  std::vector<std::function<void()>> restore_;
};

}  // namespace creature_test
