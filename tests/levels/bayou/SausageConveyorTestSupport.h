#pragma once

// The sausage works' machines without their zone: the hub fixture (a clocked engine, a
// critter manager, the hero and the bayou's level script) with the machines' clips, a
// camera manager holding the hero's camera and the machines' cameras, the works idle,
// the line sound numbers starting over and the works' tuning restored after each test.
// Belts and catchers get small models whose one bone carries a square floor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JimmyTestSupport.h"
#include "core/Globals.h"
#include "levels/bayou/sausageworks/SausageConveyorBelt.h"
#include "levels/bayou/sausageworks/SausageConveyorMain.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/TaddoCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "world/CollideTestSupport.h"

namespace sausage_test {

constexpr float kSausageStep = switch_test::kStep;
constexpr float kSquirtSeconds = 4.0f;

class SausageWorksFixture : public jimmy_test::JimmyFixture {
 protected:
  void SetUp() override {
    JimmyFixture::SetUp();
    for (float* row : FloatRows()) savedFloats_.push_back(*row);
    savedGooPerSausage_ = GetGlobals().sausageGooPerSausage;
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"pistonline_idle", "switchSausage_down", "sausagemaker_idle", "sausagemaker_catch",
                             "sausagemaker_squirt"}) {
      AnimBuilder builder;
      // The squirt outlasts the maker's timers, as the real one does.
      builder.duration = std::string(name) == "sausagemaker_squirt" ? kSquirtSeconds : switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    CreateCameraManager();
    cameras = GetCameraManager();
    AddCamera("taddocam", new TaddoCam());
    for (const char* name : {"camera_ConveyorA", "camera_ConveyorF", "camera_conveyorh", "camera_bucketline",
                             "camera_trayline", "camera_pistonline", "camera_sausagemaker", "camera_sausagepress",
                             "camera_sausageCatcher"}) {
      AddCamera(name, new GameCam());
    }
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    materials_ = std::make_unique<MaterialCache>();
    ResetSausageWorksIdle();
    SausageConveyorMain::ResetSoundCounter();
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    models_.clear();
    materials_.reset();
    for (size_t i = 0; i < savedFloats_.size(); ++i) *FloatRows()[i] = savedFloats_[i];
    GetGlobals().sausageGooPerSausage = savedGooPerSausage_;
    JimmyFixture::TearDown();
  }

  void AddCamera(const char* name, GameCam* camera) {
    Scene().AddNode(camera, 0);
    EXPECT_TRUE(cameras->AddCamera(name, camera));
  }

  // A model whose one bone carries a floor square of the half-size at its origin.
  ModelHandle FloorModel(float half) {
    ModelBuilder builder = gator_node_test::ChainModel(1);
    BspBuilder tree;
    collision_test::AddQuad(tree, {-half, 0.0f, -half}, {-half, 0.0f, half}, {half, 0.0f, half}, {half, 0.0f, -half}, 1);
    builder.bones.back().tree = tree.Build().Serialize();
    models_.push_back(std::make_unique<GatorModel>("floor.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(builder.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // A node of the type in the scene, filed with the manager, with a script of the class.
  template <class Script, class Node>
  Script* MakeOn(const std::string& name, const Vector3& at = Vector3()) {
    auto* node = new Node();
    node->SetName(name);
    node->SetPosition(at);
    node->homePosition = at;
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  const std::string& CurrentCamera() const { return cameras->GetCurrentName(); }

  CameraManager* cameras = nullptr;

 private:
  // The works' tuning rows the tests may change.
  static std::vector<float*> FloatRows() {
    Globals& g = GetGlobals();
    return {&g.sausageConveyoraScroll, &g.sausageConveyorbScroll, &g.sausageConveyorcScroll,
            &g.sausageConveyordScroll, &g.sausageConveyoreScroll, &g.sausageConveyorfScroll,
            &g.sausageConveyorgScroll, &g.sausageConveyorhScroll, &g.sausageConveyoraSpeed,
            &g.sausageConveyorbSpeed,  &g.sausageConveyorcSpeed,  &g.sausageConveyordSpeed,
            &g.sausageConveyoreSpeed,  &g.sausageConveyorfSpeed,  &g.sausageConveyorgSpeed,
            &g.sausageConveyorhSpeed,  &g.sausageMakerCatchDist,  &g.systemGravity};
  }

  std::vector<float> savedFloats_;
  int32_t savedGooPerSausage_ = 0;
  std::unique_ptr<MaterialCache> materials_;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace sausage_test
