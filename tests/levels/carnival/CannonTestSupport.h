#pragma once

// The cannons in a small scene: the shared switch fixture (clocked engine, critter
// manager, the real hero with his main script at the bottom of his stack) with the hero's
// launch clips and the cannon's aiming clip of known lengths, a camera manager holding the
// hero camera (current and default) and the rides cannon's two cameras, the destination
// locator, a HUD that records its fade times, and cannon models whose bone "pitch_master"
// stands where the test says.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HudInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace cannon_test {

constexpr float kShootSeconds = 1.0f;
constexpr float kLandingSeconds = 1.5f;
constexpr float kAimClipSeconds = 1.0f;

inline float Distance(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

class CannonFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    AddClips({{"taddo_cannon_shoot", kShootSeconds},
              {"taddo_hitgroundfromfiring", kLandingSeconds},
              {"cannon_aim", kAimClipSeconds}});
    CreateCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    GetCameraManager()->AddCamera("TADDOCAM", heroCamera);
    GetCameraManager()->SetDefaultCamera("taddocam");
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    hero->health = 3;
    hero->maxHealth = 3;
    hero->AttachScriptByName("TaddoMain");
    CoreServices::SetHud(&hud);
    // A manager of our own, empty until a test gives it locators, so that no manager another
    // test left behind is asked.
    locators_ = std::make_unique<LocatorManager>();
  }

  void TearDown() override {
    CoreServices::SetHud(nullptr);
    locators_.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    SwitchFixture::TearDown();
    models_.clear();
  }

  // A plain camera registered and placed in the scene.
  GameCam* AddCamera(const std::string& name, const Vector3& at, const Vector3& facing) {
    auto* camera = new GameCam();
    camera->SetWorldPosition(at);
    camera->SetRotation(Quaternion::FromDirection(facing));
    Scene().AddNode(camera, 0);
    EXPECT_TRUE(GetCameraManager()->AddCamera(name, camera));
    return camera;
  }

  // The locators of the world text, replacing any earlier ones.
  void SetLocators(const std::vector<std::pair<std::string, Vector3>>& locators) {
    locators_.reset();
    locators_ = std::make_unique<LocatorManager>();
    std::string text = "[Locators]{";
    for (const auto& [name, at] : locators) {
      text += FormatString(" [%s]{ Location = %g %g %g; }", name.c_str(), at.x, at.y, at.z);
    }
    text += " }";
    locators_->ReadLocators(*TextData::CreateFromText(text, "world"), nullptr);
  }

  // A model of a root bone and, unless the name is empty, the named bone turned and placed
  // so in model space.
  ModelHandle BarrelModel(const std::string& bone, const Quaternion& turn, const Vector3& at) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    if (!bone.empty()) {
      ModelBuilder::Bone b;
      b.name = bone;
      b.parent = 0xFFFF;
      Matrix4::Multiply(Matrix4::FromQuaternion(turn), Matrix4::FromTranslation(at), b.bind);
      Quaternion back(-turn.x, -turn.y, -turn.z, turn.w);
      Matrix4::Multiply(Matrix4::FromTranslation(Vector3() - at), Matrix4::FromQuaternion(back), b.inverseBind);
      m.bones.push_back(b);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>(FormatString("game:/models/barrel%zu.gator", models_.size())));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // A critter node of the type, named, placed and turned, with the model, in the scene
  // and the manager, carrying a script of the class.
  template <class Node, class Script>
  Script* MakeCannon(const std::string& name, const ModelHandle& model, const Vector3& at, const Quaternion& turn) {
    auto* node = new Node();
    node->SetName(name);
    if (model) node->SetModel(model);
    node->SetPosition(at);
    node->SetRotation(turn);
    node->homePosition = at;
    node->homeRotation = turn;
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // One frame of `step` seconds.
  void Tick(const std::vector<TorvaScript*>& scripts) { Frame(scripts, step); }

  // How many scripts the hero's stack holds.
  int HeroStackDepth() const {
    int depth = 0;
    for (const TorvaScript* s = hero->GetScript(); s != nullptr; s = s->GetScriptBelow()) ++depth;
    return depth;
  }

  std::string HeroTop() const {
    const TorvaScript* top = hero->GetScript();
    return top == nullptr ? "(none)" : top->GetClassName().empty() ? "(plain)" : top->GetClassName();
  }

  bool HeroHidden() const { return (hero->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  static std::string PlayingClip(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  float step = switch_test::kStep;
  camera_test::RecordingHud hud;
  TaddoCam* heroCamera = nullptr;

 private:
  std::unique_ptr<LocatorManager> locators_;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace cannon_test
