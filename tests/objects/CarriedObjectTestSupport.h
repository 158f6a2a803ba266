#pragma once

// Carried objects in a running engine: a synthetic collision world, a carrier that is
// the critter manager's hero, model and clip assets made in memory, and a frame step
// that runs a script's update only while it is enabled, as the scene update does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/HeroInterface.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "render/GatorNodeTestSupport.h"

namespace carried_test {

// Answers AcceptScript as told and records what it was asked.
class HeroStateScript : public TorvaScript {
 public:
  explicit HeroStateScript(TorvaSceneNode* node) : TorvaScript(node) {}
  bool AcceptScript(const std::string& className) override {
    asked.push_back(className);
    return accepts;
  }

  bool accepts = true;
  std::vector<std::string> asked;
};

// The hero interface as the hero subsystem answers it: his node, and his state
// scripts pushed on it by name (his top script may refuse them).
class CarrierHero : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  TorvaSceneNode* GetHeroNode() const override { return node; }
  bool PushStateScript(const std::string& className) override {
    if (node == nullptr) return false;
    const TorvaScript* before = node->GetScript();
    node->AttachScriptByName(className);
    return node->GetScript() != before;
  }

  TorvaSceneNode* node = nullptr;
};

class CarriedWorld : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    AnimationInstance::SetClock(&animClock);
  }

  void TearDown() override {
    CoreServices::SetHero(nullptr);
    CritterWorld::TearDown();
    AnimationInstance::SetClock(nullptr);
    models_.clear();
    clips_.clear();
  }

  // An object 0.5 high with radius 0.25 at the point, home there, with the script S.
  template <class Script = CarriedObjectMain, class Node = CarriedObject>
  Script* AddObject(const std::string& name, const Vector3& at) {
    auto* node = Add(new Node(), name, at);
    node->SetHeight(0.5f);
    node->SetRadius(0.25f);
    node->homePosition = at;
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // The hero, 2 high with radius 0.5, facing +z at the point, with a state script on top.
  Critter* AddCarrier(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f)) {
    auto* hero = Add(new Critter(), "taddo", at);
    hero->kind = kCritterCreature;
    hero->SetHeight(2.0f);
    hero->SetRadius(0.5f);
    heroScript = new HeroStateScript(hero);
    hero->AttachScript(heroScript);
    manager.SetHero(hero);
    carrierHero.node = hero;
    CoreServices::SetHero(&carrierHero);
    return hero;
  }

  // What the hero's pick-up does: the object moves under him, then hears message 20.
  void PickUp(CarriedObjectMain* script, Critter* hero) {
    auto* object = static_cast<CarriedObject*>(script->GetNode());
    hero->AddChild(object);
    object->SetPosition(Vector3());
    object->SetRotation(Quaternion());
    object->attached = true;
    script->HandleMessage(hero->GetScript(), CarriedObjectMain::kMessagePickedUp, 0);
  }

  // The script's update when it is enabled; true when it ran.
  static bool Frame(CarriedObjectMain* script) {
    if (script->GetUpdateCount() <= 0) return false;
    script->Update();
    return true;
  }

  // A model whose bones are bone0 and the given one, one unit above it.
  ModelHandle ModelWithBone(const std::string& bone) {
    ModelBuilder builder = gator_node_test::ChainModel(2);
    builder.bones[1].name = bone;
    models_.push_back(std::make_unique<GatorModel>("carrier.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(builder.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  AssetHandle<AnimationClip> Clip(const std::string& name) {
    clips_.push_back(std::make_unique<AnimationClip>(name, gator_node_test::MovingClip(2).Build()));
    return AssetHandle<AnimationClip>(clips_.back().get());
  }

  static std::string PlayingClip(const GatorNode* node) {
    const AnimationInstanceRef instance = node->GetAnimation();
    if (!instance || !instance->GetClip()) return "(none)";
    return instance->GetClip()->name + (instance->IsLooping() ? " looped" : " once");
  }

  gator_node_test::TestAnimClock animClock;
  HeroStateScript* heroScript = nullptr;
  CarrierHero carrierHero;

 private:
  std::vector<std::unique_ptr<GatorModel>> models_;
  std::vector<std::unique_ptr<AnimationClip>> clips_;
};

}  // namespace carried_test
