#pragma once

// The evil hero in a small scene: the creature fixture (clocked engine, flat ground, a
// critter manager with a damage table, the hero's node and a hero service recording his
// hits) with the boss's clips, a particle manager whose rings read a radius the test sets,
// a camera manager holding the hero camera, a locator manager and recorded achievements.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/carnival/houseomirrors/EvilTaddoMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/ScriptManager.h"
#include "shared/CreatureTestSupport.h"

namespace evil_taddo_test {

// The radius value every ring's emitter reports (before the boss's scale).
inline float& RingValue() {
  static float value = 0.0f;
  return value;
}
inline bool ScriptedRingValue(const FireFlyNode& /*effect*/, float& value) {
  value = RingValue();
  return true;
}

using RecordedAchievements = achievements_test::RecordingAchievements;

// A controller that records the numbers it hears.
class RecordingController : public TorvaScript {
 public:
  explicit RecordingController(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    heard.push_back(number);
  }
  std::vector<int32_t> heard;
};

class EvilTaddoFixture : public creature_test::CreatureFixture {
 protected:
  std::vector<std::string> ClipNames() const override {
    return {"evilTaddo_taunt",      "evilTaddo_prePinAttack01", "evilTaddo_pinAttack01", "evilTaddo_idle01",
            "evilTaddo_whammy",     "evilTaddo_death05",        "evilTaddo_celebrate",   "evilTaddo_damage01",
            "evilTaddo_damageknockback01", "evilTaddo_damageHeadSlam01"};
  }
  const char* DamageText() const override {
    return "[test] { [eviltaddo] { startHealth = 3; [punch1] { damage = 1; } [headslam] { damage = 1; } } }";
  }

  void SetUp() override {
    CreatureFixture::SetUp();
    particles_ = std::make_unique<TorvaParticleManager>();
    previousParticles_ = CoreSystem::Instance().GetParticleManager();
    CoreSystem::Instance().SetParticleManager(particles_.get());
    EvilTaddoMain::SetEmitterValueReader(&ScriptedRingValue);
    RingValue() = 0.0f;
    CreateCameraManager();
    auto* hero = new GameCam();
    Scene().AddNode(hero, 0);
    GetCameraManager()->AddCamera("taddocam", hero);
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    achievements = std::make_shared<RecordedAchievements>();
    AchievementsManager::Install(achievements);
    heroNode->health = 3;
    heroNode->maxHealth = 3;
    heroNode->SetPosition(Vector3(0.0f, 0.0f, 5.0f));
  }

  void TearDown() override {
    AchievementsManager::Install(nullptr);
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    EvilTaddoMain::SetEmitterValueReader(nullptr);
    CreatureFixture::TearDown();
    CoreSystem::Instance().SetParticleManager(previousParticles_);
    particles_.reset();
  }

  // The boss at the point facing +z, health 3 of 3, waiting for his intro.
  EvilTaddoMain* MakeBoss(const Vector3& at = Vector3()) {
    auto* node = new Critter();
    node->SetName("evilTaddo");
    node->SetTypeName("eviltaddo");
    node->SetPosition(at);
    node->homePosition = at;
    node->health = 3;
    node->maxHealth = 3;
    Scene().AddNode(node, 0);
    manager.RegisterCritter("evilTaddo", node);
    auto* boss = new EvilTaddoMain(node);
    node->AttachScript(boss);
    bossNode = node;
    return boss;
  }

  // An engaged boss in the state, updating.
  EvilTaddoMain* MakeEngagedBoss(int32_t state, const Vector3& at = Vector3()) {
    EvilTaddoMain* boss = MakeBoss(at);
    boss->engaged = true;
    boss->EnableUpdate();
    boss->SetState(state);
    return boss;
  }

  void Frames(float seconds) { Run(seconds, {bossNode}); }

  void SendHit(EvilTaddoMain* boss, const char* kind) {
    HitInfo hit = Hit("taddo", kind);
    boss->HandleMessage(nullptr, EvilTaddoMain::kMessageHit, &hit);
  }

  // Ring effects in the scene; with held, only those a ring still holds (not left to fade).
  size_t LiveRingEffects(bool held = true) const {
    size_t count = 0;
    for (const auto& [name, node] : particles_->GetLiveEffects()) {
      if (ToLower(name).rfind("etwhammy", 0) != 0 || node == nullptr || !node->IsAlive()) continue;
      if (!held || !node->GetRemoveWhenDone()) ++count;
    }
    return count;
  }

  std::unique_ptr<LocatorManager> locators;
  std::shared_ptr<RecordedAchievements> achievements;
  Critter* bossNode = nullptr;

 private:
  std::unique_ptr<TorvaParticleManager> particles_;
  TorvaParticleManager* previousParticles_ = nullptr;
};

}  // namespace evil_taddo_test
