#pragma once

// Flying creatures over a synthetic world: the critter manager's real spawns, a
// hero node of the hero's size that the manager knows, a hero service that
// records the hits it takes, frames that advance the clocks and fire the timed
// messages, and the core generator seeded for the test and put back after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CoreSystem.h"
#include "objects/CritterWorldSupport.h"
#include "objects/HitInfo.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"

namespace creature_test {

class HitHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  void ReceiveHit(TorvaScript* sender, const HitInfo& hit) override {
    senders.push_back(sender);
    hits.push_back(hit.source + " " + hit.attackKind);
  }
  bool damageable = true;
  std::vector<TorvaScript*> senders;
  std::vector<std::string> hits;
};

class CreatureWorld : public critter_test::CritterWorld {
 protected:
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    CritterWorld::SetUp();
    savedRandom_ = CoreSystem::Instance().GetRandomState();
    Seed(42);
    CoreServices::SetHero(&heroService);
    heroNode = manager.SpawnCritter("taddo", "plain", nullptr, ModelHandle(), Vector3(0.0f, 0.0f, 0.0f),
                                    Quaternion(), 0);
    heroNode->kind = kCritterCreature;
    heroNode->SetHeight(0.25f);
    heroNode->SetRadius(0.04f);
    manager.SetHero(heroNode);
  }

  void TearDown() override {
    manager.SetHero(nullptr);
    CoreSystem::Instance().SetRandomState(savedRandom_);
    CritterWorld::TearDown();
  }

  static void Seed(uint64_t seed) { CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed)); }

  // A critter of the type with the script the manager gives it, as that class.
  template <class Script>
  Script* SpawnScript(const std::string& name, const std::string& type, const Vector3& at,
                      const Quaternion& rotation = Quaternion()) {
    Critter* critter = manager.SpawnCritter(name, type, nullptr, ModelHandle(), at, rotation, 0);
    return critter != nullptr ? dynamic_cast<Script*>(critter->GetScript()) : nullptr;
  }

  // One frame: the clocks, the timed messages, then the scripts' updates while they live.
  template <class... Scripts>
  void Frame(Scripts*... scripts) {
    clock.step = kStep;
    clock.time += kStep;
    ++clock.frame;
    engine->GetInputManager()->gameTimeF += kStep;
    ScriptManager::Instance().DispatchTimedMessages();
    (UpdateIfAlive(scripts), ...);
  }

  HitHero heroService;
  Critter* heroNode = nullptr;

 private:
  template <class Script>
  static void UpdateIfAlive(Script* script) {
    if (script != nullptr && script->IsAlive()) script->Update();
  }
  RandomState savedRandom_{};
};

}  // namespace creature_test
