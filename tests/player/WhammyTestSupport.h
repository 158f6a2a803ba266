#pragma once

// A hero with his main script among monsters on their monster base, in a running scene
// whose clocks the test drives: an animation cache and a model cache of the test's own
// (the power "spell": its prop model "spell_base" and the cast clip "spell_attack001",
// whose event tracks the test writes), the camera manager with the hero camera, the
// whammy tuning values set (and put back after), and a death area whose radius the
// test sets instead of reading the effect.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "objects/CameraManager.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoCam.h"
#include "player/TaddoWhammy.h"
#include "render/GatorModelTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/EngineServices.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"
#include "world/CollisionTestHelpers.h"

namespace whammy_test {

constexpr float kStep = 1.0f / 30.0f;
constexpr float kFov = 1.5f;

class AnimationServices final : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateAnimationCache() override { return std::make_unique<AnimationCache>(); }
};

// The scripts' timers and the animations read the same game time.
class SceneClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return static_cast<float>(time); }
  bool IsPaused() const override { return false; }
  double time = 1.0;
};

class AnimClock final : public AnimationClock {
 public:
  explicit AnimClock(const SceneClock& scene) : scene_(scene) {}
  double GetGameTime() const override { return scene_.time; }
  double GetRealTime() const override { return scene_.time; }

 private:
  const SceneClock& scene_;
};

// Remembers the messages it is sent (number and sender's class) before the base handles them.
class LoggingMonster : public MonsterMain {
 public:
  using MonsterMain::MonsterMain;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    log.push_back(std::to_string(number) + " from " + (sender != nullptr ? sender->GetClassName() : "-"));
    MonsterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

inline float g_deathRadius = 0.0f;

class WhammyFixture : public hero_test::HeroMainFixture {
 protected:
  EngineServices* Services() override { return &services_; }

  void SetUp() override {
    HeroMainFixture::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 1));
    SceneServices::SetGameClock(&clocks);
    AnimationInstance::SetClock(&animClock_);
    anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    materials_ = std::make_unique<MaterialCache>();
    models_ = std::make_unique<ModelCache>(nullptr);
    Globals& g = GetGlobals();
    saved_ = {g.camFov,
              g.whammyPctIncreaseFov,
              g.whammyFovChangeTime,
              g.whammyProjectileSpeed,
              g.whammyProjectileDelay,
              g.whammyKnockbackDuration,
              g.whammyKnockbackInitialSpeed,
              g.whammyFrozenEffectDuration};
    g.camFov = kFov;
    g.whammyPctIncreaseFov = 20.0f;
    g.whammyFovChangeTime = 1.0f;
    g.whammyProjectileSpeed = 0.5f;
    g.whammyProjectileDelay = 0.5f;
    g.whammyKnockbackDuration = 0.25f;
    g.whammyKnockbackInitialSpeed = 2.0f;
    g.whammyFrozenEffectDuration = 30.0f;
    CreateCameraManager();
    cameras = GetCameraManager();
    camera = new TaddoCam();
    engine->GetSceneManager()->AddNode(camera, 0);
    cameras->AddCamera("taddocam", camera);
    cameras->SetCurrentCamera("taddocam", 0.0f);
    g_deathRadius = 0.0f;
    WhammyPropMain::SetDeathRadiusReader([](FireFlyNode*) { return g_deathRadius; });
    WhammyProjectileMain::ResetLiveSounds();
    AddModel("spell_base");
    AddModel("projectileSkull_base");
  }

  void TearDown() override {
    WhammyPropMain::SetDeathRadiusReader(nullptr);
    DestroyCameraManager();
    HeroMainFixture::TearDown();
    const std::array<float, 8>& s = saved_;
    Globals& g = GetGlobals();
    g.camFov = s[0];
    g.whammyPctIncreaseFov = s[1];
    g.whammyFovChangeTime = s[2];
    g.whammyProjectileSpeed = s[3];
    g.whammyProjectileDelay = s[4];
    g.whammyKnockbackDuration = s[5];
    g.whammyKnockbackInitialSpeed = s[6];
    g.whammyFrozenEffectDuration = s[7];
    models_.reset();
    materials_.reset();
    AnimationInstance::SetClock(nullptr);
    SceneServices::SetGameClock(nullptr);
  }

  ModelHandle AddModel(const std::string& name) {
    ModelBuilder m = model_test::OneStripModel({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0)},
                                               Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    auto model = std::make_unique<GatorModel>(models_->NormaliseName(name));
    EXPECT_TRUE(model->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(static_cast<GatorModel*>(models_->Insert(std::move(model))));
  }

  // A clip of the length whose event tracks each fire once, at their time, with value 1.
  AssetHandle<AnimationClip> AddClip(const std::string& name, float seconds,
                                     const std::vector<std::pair<std::string, float>>& events = {}) {
    AnimBuilder builder;
    builder.duration = seconds;
    builder.tracks.resize(1);
    for (const auto& [event, at] : events) {
      // Off until its time, so that only the change fires it.
      builder.events.push_back({event, 0, 0, {{0.0f, 0.0f}, {at, 1.0f}}});
    }
    return AssetHandle<AnimationClip>(static_cast<AnimationClip*>(
        anims->Insert(std::make_unique<AnimationClip>(anims->NormaliseName(name), builder.Build()))));
  }

  // A monster of the manager's on the monster base, 0.5 high with radius 0.1.
  LoggingMonster* AddMonster(const std::string& name, const Vector3& at) {
    auto* node = new Critter();
    node->SetName(name);
    node->SetTypeName("crab");
    node->SetPosition(at);
    node->homePosition = at;
    node->SetHeight(0.5f);
    node->SetRadius(0.1f);
    node->health = node->maxHealth = 3;
    engine->GetSceneManager()->AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* monster = new LoggingMonster(node);
    node->AttachScript(monster);
    return monster;
  }

  // The hero casts the named power, as his cast does: the state pushed by name, then 20.
  TaddoWhammyMain* Cast(const std::string& name = "whammyspell") {
    hero->AttachScriptByName("TaddoWhammyMain");
    auto* cast = dynamic_cast<TaddoWhammyMain*>(hero->GetScript());
    EXPECT_NE(cast, nullptr);
    if (cast != nullptr) TorvaScript::Deliver(*cast, nullptr, TaddoWhammyMain::kMessageStart, name.c_str());
    return cast;
  }

  // One frame of the scene on every clock, then the deletes.
  void Frame() {
    clock.step = kStep;
    clock.time += kStep;
    ++clock.frame;
    clocks.time += kStep;
    engine->GetSceneManager()->Update();
    Flush();
  }

  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - kStep * 0.5f; t += kStep) Frame();
  }

  // The live skulls.
  std::vector<Critter*> Skulls() const {
    std::vector<Critter*> out;
    manager.CollectCrittersByPrefix(out, "whammyprojectile", 0);
    return out;
  }

  static std::string TopClass(const TorvaSceneNode* node) {
    const TorvaScript* top = node->GetScript();
    return top != nullptr ? top->GetClassName() : "(none)";
  }

  SceneClock clocks;
  AnimationCache* anims = nullptr;
  CameraManager* cameras = nullptr;
  TaddoCam* camera = nullptr;

 private:
  AnimationServices services_;
  AnimClock animClock_{clocks};
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<ModelCache> models_;
  std::array<float, 8> saved_{};
};

}  // namespace whammy_test
