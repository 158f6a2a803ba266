#pragma once

// The bump-off arena in a small scene: the shared switch fixture's engine, clock, critter
// manager and hero, the bumper car's tuning at its shipped values, short clips for the
// car, the hero in it, the switches, blocks and targets, a camera manager (with the hero
// camera unless a test removes it) and an interface that records its on-screen lines.

#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "levels/carnival/bumpoff/BumperCarMain.h"
#include "objects/CameraManager.h"
#include "player/TaddoCam.h"
#include "shared/SwitchTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace bumper_test {

constexpr float kCarRadius = 0.5f;
constexpr float kCarHeight = 0.5f;

class LineRecordingUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t /*tag*/) override { lines.push_back(key); }
  std::vector<std::string> lines;
};

class BumperFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // The car's collision move reads the clock's step: tests that drive it directly use the same.
    clock.step = switch_test::kStep;
    Globals& g = GetGlobals();
    for (float* row : Rows()) saved_.push_back(*row);
    g.systemGravity = 0.0f;
    g.bumpercarTopSpeed = 8.5f;
    g.bumpercarAcceleration = 6.0f;
    g.bumpercarTurnRate = 3.0f;
    g.bumpercarDragMultiplier = 0.5f;
    g.bumpercarMaxRampAngle = 40.0f;
    g.bumpercarMomentumKeep = 0.95f;
    g.bumpercarSwitchTimer1 = 10.0f;
    g.bumpercarSwitchTimer2 = 10.0f;
    g.bumpercarSwitchTimer3 = 10.0f;
    g.camOrbitradius = 2.0f;
    g.camElevation = 0.2f;
    g.camLookahead = 0.5f;
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name :
         {"bumpercar_idle001", "bumpercar_crashhard_fwd", "bumpercar_crashhard_bkwd", "taddo_bumperidle001",
          "taddo_bumperforward", "taddo_bumperbackward", "taddo_bumpercrashmed_fwd", "taddo_bumpercrashmed_bkwd",
          "BumperSwitch_activate", "bumperblock_activate", "bumpertarget_impact"}) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    CreateCameraManager();
    cameras = GetCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    cameras->AddCamera("taddocam", heroCamera);
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    CoreServices::SetGameUi(&ui);
  }

  void TearDown() override {
    CoreServices::SetGameUi(nullptr);
    DestroyCameraManager();
    size_t i = 0;
    for (float* row : Rows()) *row = saved_[i++];
    SwitchFixture::TearDown();
  }

  // The car "bumpercar" at the point facing +z, its home there.
  BumperCarMain* MakeCar(const Vector3& at = Vector3()) {
    car = new Critter();
    car->SetName("bumpercar");
    car->SetRadius(kCarRadius);
    car->SetHeight(kCarHeight);
    car->SetPosition(at);
    car->homePosition = at;
    Scene().AddNode(car, 0);
    manager.RegisterCritter("bumpercar", car);
    carMain = new BumperCarMain(car);
    car->AttachScript(carMain);
    return carMain;
  }

  // A use pad linked to the car, as a pad links itself at the zone load.
  Critter* MakePad(const std::string& name = "activator_bumpercar") {
    auto* pad = Make<CritterMain>(name, Vector3(5.0f, 0.0f, 5.0f));
    carMain->HandleMessage(pad, BumperCarMain::kMessageLink, 0);
    return pad->GetCritter();
  }

  void Board() { carMain->HandleMessage(nullptr, BumperCarMain::kMessageBoard, 0); }

  // A floor under the whole arena, solid from above.
  void Floor() {
    BspBuilder builder;
    collision_test::AddQuad(builder, {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  // The hero camera gone, as in a scene that has none.
  void RemoveHeroCamera() {
    cameras->RemoveCamera("taddocam");
    heroCamera = nullptr;
  }

  Critter* car = nullptr;
  BumperCarMain* carMain = nullptr;
  CameraManager* cameras = nullptr;
  TaddoCam* heroCamera = nullptr;
  LineRecordingUi ui;

 private:
  static std::vector<float*> Rows() {
    Globals& g = GetGlobals();
    return {&g.systemGravity, &g.bumpercarTopSpeed, &g.bumpercarAcceleration, &g.bumpercarTurnRate,
            &g.bumpercarDragMultiplier, &g.bumpercarMaxRampAngle, &g.bumpercarMomentumKeep,
            &g.bumpercarSwitchTimer1, &g.bumpercarSwitchTimer2, &g.bumpercarSwitchTimer3,
            &g.camOrbitradius, &g.camElevation, &g.camLookahead};
  }
  std::vector<float> saved_;
};

}  // namespace bumper_test
