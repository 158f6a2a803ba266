#pragma once

// The robot in a small scene: the shared switch fixture (clocked engine, critter
// manager, the hero on a base script of his own) with the robot's clips of known
// lengths, the hero camera and the battle's cameras, the two regions the robot
// switches, recording stand-ins for the control room, the tent plane and the exit
// door, and models whose named bones stand where the test says. Every delivered
// message is logged.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "levels/carnival/bumpoff/VexmoBotHeadMain.h"
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"
#include "levels/carnival/bumpoff/VexmoBotMidriffMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/TaddoCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundNode.h"
#include "shared/SwitchTestSupport.h"

namespace vexmobot_test {

constexpr float kRobotClipSeconds = 0.5f;

inline float RobotDistance(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

// "<sender node> > <receiver node> <number>", "-" for a missing sender.
inline std::string RobotDescribe(const DeliveredMessage& m) {
  const auto nodeName = [](const TorvaScript* s) {
    return s != nullptr && s->GetNode() != nullptr ? s->GetNode()->GetName() : std::string("-");
  };
  if (m.timed) return "timer " + nodeName(m.receiver) + " " + std::to_string(m.number);
  return nodeName(m.sender) + " > " + nodeName(m.receiver) + " " + std::to_string(m.number);
}

using BoneList = std::vector<std::pair<std::string, Vector3>>;

class RobotFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name :
         {"vexmobotlegs_legsattack001", "vexmobotlegs_legsattack002", "vexmobotlegs_legsdamage001",
          "vexmobotlegs_legsdie001", "vexmobotlegs_ambientdefeatedidle001", "vexmoBotLegs_doorOpen",
          "vexmobotshadow_attack001", "vexmobotshadow_dies001", "vexmobotshadow_defeatedidle001",
          "vexmobothead_ambientheadidle001", "vexmobothead_headattack001", "vexmobothead_headdamage001",
          "vexmobothead_headdie001", "VexmoBotHead_missleLoad", "vexmobothead_legsattack001",
          "vexmobothead_legsdie001", "vexmobotmidriff_ambientmidriffidle001", "vexmobotmidriff_armsattack001",
          "vexmobotmidriff_legsattack001", "vexmobotmidriff_legsdie001"}) {
      AnimBuilder builder;
      builder.duration = kRobotClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    CreateCameraManager();
    cameras = GetCameraManager();
    heroCamera = new TaddoCam();
    AddCamera("taddocam", heroCamera);
    for (const char* name : {"camera_vexmodamageA", "camera_vexmodamageB", "camera_legsDie", "camera_vexmoFootDoor",
                             "camera_elevator", "camera_MissleLoad", "camera_vexmoBotHeadDie", "camera_exithatch"}) {
      AddCamera(name, new GameCam());
    }
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);

    heroBase = new CritterMain(hero);
    hero->AttachScript(heroBase);
    hero->health = 3;
    hero->maxHealth = 3;

    TorvaScript::SetMessageObserver(
        [](void* self, const DeliveredMessage& m) { static_cast<RobotFixture*>(self)->log.push_back(RobotDescribe(m)); },
        this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    DestroyCameraManager();
    SetSavedCameraName("");
    if (RegionManager* regions = engine->GetRegionManager()) regions->Clear();
    SwitchFixture::TearDown();
    models_.clear();
  }

  void AddCamera(const char* name, GameCam* camera) {
    Scene().AddNode(camera, 0);
    EXPECT_TRUE(cameras->AddCamera(name, camera));
  }

  // A model of a root bone and the named bones placed so in model space.
  ModelHandle RobotModel(const BoneList& bones) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    for (const auto& [name, at] : bones) {
      ModelBuilder::Bone b;
      b.name = name;
      b.parent = 0xFFFF;
      b.bind = Matrix4::FromTranslation(at);
      b.inverseBind = Matrix4::FromTranslation(Vector3() - at);
      m.bones.push_back(b);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>(FormatString("game:/models/robot%zu.gator", models_.size())));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // A robot part on its model, placed and turned, with its script.
  template <class Script>
  Script* MakePart(const std::string& name, const BoneList& bones, const Vector3& at = Vector3(),
                   const Quaternion& turn = Quaternion()) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetModel(RobotModel(bones));
    critter->SetPosition(at);
    critter->SetRotation(turn);
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(name, critter);
    auto* script = new Script(critter);
    critter->AttachScript(script);
    return script;
  }

  // A region the level knows by name, switched off as the factory leaves it.
  RegionTrigger* AddRegion(const std::string& name) {
    RegionTrigger* region = engine->GetRegionManager()->CreateRegion(name, name, nullptr);
    EXPECT_NE(region, nullptr);
    if (region != nullptr) region->SetEnabled(false);
    return region;
  }
  bool RegionOn(const std::string& name) const {
    const RegionTrigger* region = engine->GetRegionManager()->FindRegion(name);
    return region != nullptr && region->IsEnabled();
  }

  // The hero in a vehicle of the name, standing where it says.
  switch_test::RecordingTarget* SeatHeroIn(const std::string& name, const Vector3& at) {
    auto* car = Make<switch_test::RecordingTarget>(name, at);
    hero->SetVehicleName(name);
    return car;
  }

  // The names of the sound nodes under the node, in order.
  static std::vector<std::string> SoundsOn(const TorvaSceneNode* node) {
    std::vector<std::string> names;
    if (node == nullptr) return names;
    for (const TorvaSceneNode* child : node->GetChildren()) {
      if (dynamic_cast<const SoundNode*>(child) != nullptr) names.push_back(child->GetName());
    }
    return names;
  }

  bool Logged(const std::string& line) const {
    for (const std::string& entry : log) {
      if (entry == line) return true;
    }
    return false;
  }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& entry : log) n += entry == line ? 1 : 0;
    return n;
  }

  const std::string& CurrentCamera() const { return cameras->GetCurrentName(); }
  std::string HeroTop() const {
    const TorvaScript* top = hero->GetScript();
    return top == nullptr ? "(none)" : top->GetClassName();
  }

  CameraManager* cameras = nullptr;
  TaddoCam* heroCamera = nullptr;
  CritterMain* heroBase = nullptr;
  std::vector<std::string> log;

 private:
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace vexmobot_test
