#pragma once

// Critters for tests: a stand-in critter manager and hero that record what they are
// asked, a model-node clock the test drives, and a fixture that leaves no node, script
// or installed service behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/ModelClockTestSupport.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneServices.h"

namespace critter_test {

using model_clock_test::TestNodeClock;

struct SpawnRequest {
  std::string name;
  std::string type;
  std::string typeName;  // "(null)" for no override
  bool hasModel = false;
  Vector3 position;
  Quaternion rotation;
  int32_t zone = 0;
};

class RecordingManager final : public CritterManagerInterface {
 public:
  Critter* GetHero() const override { return hero; }
  void UnregisterCritter(const std::string& name, const Critter*) override { unregistered.push_back(name); }
  Critter* SpawnCritter(const std::string& name, const std::string& type, const char* typeNameOverride,
                        const ModelHandle& model, const Vector3& position, const Quaternion& rotation,
                        int32_t zone) override {
    spawns.push_back({name, type, typeNameOverride != nullptr ? typeNameOverride : "(null)",
                      static_cast<bool>(model), position, rotation, zone});
    return nullptr;
  }

  Critter* hero = nullptr;
  std::vector<std::string> unregistered;
  std::vector<SpawnRequest> spawns;
};

class RecordingHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  std::string GetVehicleName() const override { return vehicle; }
  void SendMessageToTopScript(int32_t number, MessageArgument argument) override {
    messages.push_back(FormatString("%d %ld", number, static_cast<long>(argument.AsInt())));
  }

  bool damageable = false;
  std::string vehicle;
  std::vector<std::string> messages;
};

class CritterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCritterManagerInterface(&manager);
    CoreServices::SetHero(&hero);
    GatorNode::SetClock(&clock);
    root_ = new RootNode();
  }

  void TearDown() override {
    scene_delete_test::DeleteRootNow(root_);
    GatorNode::SetClock(nullptr);
    CoreServices::SetHero(nullptr);
    SetCritterManagerInterface(nullptr);
  }

  // A critter under the fixture's root, deleted at the end of the test.
  Critter* MakeCritter(const std::string& name, int32_t kind = kCritterPlain) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->kind = kind;
    root_->AddChild(critter);
    return critter;
  }

  // The hero's node, known to the stand-in manager.
  Critter* MakeHero() {
    manager.hero = MakeCritter("taddo", kCritterCreature);
    return manager.hero;
  }

  RecordingManager manager;
  RecordingHero hero;
  TestNodeClock clock;

 private:
  RootNode* root_ = nullptr;
};

}  // namespace critter_test
