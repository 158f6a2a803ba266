#pragma once

// Shared objects for tests: an engine whose animation cache holds short "Switch_down",
// "Switch_up" and "wallSwitch_down" clips, one game clock the test drives for the
// timers, the nodes and the animations, a world collision tree the test may set, a
// critter manager of the test's own and the hero's node. Frames update only the nodes the test names, so no hero logic runs.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/BundleTestSupport.h"
#include "objects/CameraTestSupport.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"
#include "tools/animbuild/AnimBuilder.h"
#include "tools/hotbuild/HotBuilder.h"
#include "world/collision/CollisionBsp.h"

namespace switch_test {

// Every clip of the fixture lasts this long.
constexpr float kClipSeconds = 0.5f;
constexpr float kStep = 1.0f / 30.0f;

// A critter script that records "<sender node> <number>" for each message and "activate"
// for each use.
class RecordingTarget : public CritterMain {
 public:
  explicit RecordingTarget(TorvaSceneNode* node) : CritterMain(node) {}
  void Activate() override { log.push_back("activate"); }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    const std::string from = sender != nullptr && sender->GetNode() != nullptr ? sender->GetNode()->GetName() : "-";
    log.push_back(from + " " + std::to_string(number));
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

class SwitchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = camera_test::CreateClockedEngine(services_, clock);
    ASSERT_NE(engine, nullptr);
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"Switch_down.anim", "Switch_up.anim", "wallSwitch_down.anim"}) {
      AnimBuilder builder;
      builder.duration = kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(name, builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    hero = new Taddo();
    hero->SetName("taddo");
    Scene().AddNode(hero, 0);
    manager.RegisterCritter("taddo", hero);
    manager.SetHero(hero);
  }

  void TearDown() override {
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    camera_test::DestroyClockedEngine();
  }

  SceneManager& Scene() { return *engine->GetSceneManager(); }

  // The world's collision tree.
  void SetWorld(const CollisionBsp& tree) {
    engine->SetWorldCollisionTree(CollisionTreeOwner(new CollisionBsp(tree), [](CollisionBsp* p) { delete p; }));
  }

  // A critter of the manager's in the scene, with a script of the class.
  template <class Script>
  Script* Make(const std::string& name, const Vector3& at = Vector3()) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetPosition(at);
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(name, critter);
    auto* script = new Script(critter);
    critter->AttachScript(script);
    return script;
  }

  // Clips of one track, each of its length, in one bundle of the animation cache.
  void AddClips(const std::vector<std::pair<std::string, float>>& clips) {
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const auto& [name, seconds] : clips) {
      AnimBuilder builder;
      builder.duration = seconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(name + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
  }

  // One frame of `dt` seconds: the clock, the timers, then each named script's update (when
  // enabled), its node's animation and its messages.
  void Frame(const std::vector<TorvaScript*>& scripts, float dt = kStep) {
    clock.step = dt;
    clock.time += dt;
    ++clock.frame;
    ScriptManager::Instance().DispatchTimedMessages();
    for (TorvaScript* script : scripts) {
      if (script->GetUpdateCount() > 0 && script->IsAlive()) script->Update();
      if (auto* critter = dynamic_cast<Critter*>(script->GetNode())) critter->Update(0);
      script->PumpMessages();
    }
  }

  // Frames until the seconds have passed.
  void Run(float seconds, const std::vector<TorvaScript*>& scripts) {
    for (float t = 0.0f; t < seconds - kStep * 0.5f; t += kStep) Frame(scripts);
  }

  ScopedBundleArena arena_{4};
  camera_test::CameraEngineServices services_;
  TorvaEngine* engine = nullptr;
  camera_test::TestGameClock clock;
  CritterManager manager;
  Taddo* hero = nullptr;
};

}  // namespace switch_test
