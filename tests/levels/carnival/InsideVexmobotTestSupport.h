#pragma once

// Inside the robot without its zone: the shared-object fixture (a clocked engine, a
// critter manager, the hero on a base script of his own) with the zone's clips, the
// hero camera and the zone's cameras, a level manager with a loaded level, a HUD whose
// fade the test sets, the zone's tuning at its shipped values, and a log of every
// message delivered.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "objects/GameCam.h"
#include "player/TaddoCam.h"
#include "shared/SwitchTestSupport.h"

namespace inside_test {

// Every clip of the fixture lasts this long.
constexpr float kInsideClipSeconds = 0.5f;

class FadingHud final : public HudInterface {
 public:
  bool IsScreenFadeActive() const override { return fading; }
  void SetScreenFadeActive(bool active) override { fading = active; }
  bool fading = false;
};

// One delivered message: "<sender node> > <receiver node> <number> <argument>", with
// "-" for a missing sender or node; timed ones read "timer <receiver node> <id>".
inline std::string InsideDescribe(const DeliveredMessage& m) {
  const auto nodeName = [](const TorvaScript* s) {
    return s != nullptr && s->GetNode() != nullptr ? s->GetNode()->GetName() : std::string("-");
  };
  if (m.timed) return "timer " + nodeName(m.receiver) + " " + std::to_string(m.number);
  return nodeName(m.sender) + " > " + nodeName(m.receiver) + " " + std::to_string(m.number) + " " +
         std::to_string(m.argument.AsInt());
}

class InsideFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"dollSlicer_slice", "taddo_cutvertical_death", "hammers_pound", "cymbalmonkey_crash",
                             "finalBridge_open", "mainbrain_damage"}) {
      AnimBuilder builder;
      builder.duration = kInsideClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    CreateCameraManager();
    cameras = GetCameraManager();
    AddCamera("taddocam", new TaddoCam());
    for (const char* name : {"camera_dollslicer", "camera_hammers", "camera_cymbalmonkey", "camera_finalbridge",
                             "camera_mainbrain"}) {
      AddCamera(name, new GameCam());
    }
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = "game:\\levels\\carnival";
    levels->currentLevel->areaName = "insidevexmobot";

    CoreServices::SetHud(&hud);

    Globals& g = GetGlobals();
    for (float* row : TuningRows()) saved_.push_back(*row);
    g.vexmobotTrickPlatformRiseSpeed = 0.2f;
    g.vexmobotTrickPlatformDropSpeed = 0.05f;
    g.vexmobotTrickPlatformRiseRotSpeed = 0.2f;
    g.vexmobotTrickPlatformDropRotSpeed = 0.05f;
    for (float& speed : g.vexmobotVortexRiseSpeed) speed = 0.05f;

    // His own state at the bottom of his stack, as in play.
    heroBase = new CritterMain(hero);
    hero->AttachScript(heroBase);
    hero->health = 3;
    hero->maxHealth = 3;

    TorvaScript::SetMessageObserver(
        [](void* self, const DeliveredMessage& m) { static_cast<InsideFixture*>(self)->log.push_back(InsideDescribe(m)); },
        this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    size_t i = 0;
    for (float* row : TuningRows()) *row = saved_[i++];
    CoreServices::SetHud(nullptr);
    DestroyCameraManager();
    SetSavedCameraName("");
    levels->currentLevel.reset();
    LevelManager::Destroy();
    SwitchFixture::TearDown();
  }

  void AddCamera(const char* name, GameCam* camera) {
    Scene().AddNode(camera, 0);
    EXPECT_TRUE(cameras->AddCamera(name, camera));
  }

  // Whether a line of the message log reads exactly so.
  bool Logged(const std::string& line) const {
    for (const std::string& entry : log) {
      if (entry == line) return true;
    }
    return false;
  }

  // Whether a contraption's scene holds the hero: a script over his own, and hidden.
  bool HeroHeld() const { return hero->GetTopScript() != heroBase && hero->TestFlags(TorvaSceneNode::kFlagHidden); }

  CameraManager* cameras = nullptr;
  LevelManager* levels = nullptr;
  FadingHud hud;
  CritterMain* heroBase = nullptr;
  std::vector<std::string> log;

 private:
  static std::vector<float*> TuningRows() {
    Globals& g = GetGlobals();
    std::vector<float*> rows = {&g.vexmobotTrickPlatformRiseSpeed, &g.vexmobotTrickPlatformDropSpeed,
                                &g.vexmobotTrickPlatformRiseRotSpeed, &g.vexmobotTrickPlatformDropRotSpeed};
    for (float& speed : g.vexmobotVortexRiseSpeed) rows.push_back(&speed);
    return rows;
  }
  std::vector<float> saved_;
};

}  // namespace inside_test
