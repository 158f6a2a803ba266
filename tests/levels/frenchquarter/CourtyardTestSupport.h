#pragma once

// The courtyard's objects without their zone: the shared switch fixture (a clocked
// engine, a critter manager, the hero) with the frogs', doors' and cutscenes' clips,
// a damage row for the training frogs, the cutscenes' cameras, a locator manager,
// the cutscene music stream, and recordings of the hero's voice lines and the
// on-screen texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/HeroTestSupport.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/LocatorManager.h"
#include "scene/SoundStreamer.h"
#include "shared/SwitchTestSupport.h"

namespace courtyard_test {

using VoiceHero = hero_test::VoiceHero;

class TextUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    log.push_back("add " + key + " " + std::to_string(tag));
  }
  void ClearOnScreenText(bool destroyEffects) override { log.push_back(destroyEffects ? "clear all" : "clear"); }
  std::vector<std::string> log;
};

// A camera that counts the times it was made current.
class ShotCam final : public GameCam {
 public:
  void Activate() override {
    ++activations;
    GameCam::Activate();
  }
  int activations = 0;
};

// Clips of the fixture last this long, but for those named in kLongClips.
constexpr float kClipSeconds = 0.5f;

class CourtyardFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    if (HasFatalFailure()) return;
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name :
         {"pitfrog_idle01", "pitfrog_walk", "pitfrog_damageflipkick", "pitfrog_damagedeathpunch",
          "doorscourtyard_open", "doorshallway_open", "taddo_absorbPowerIcon", "taddo_walkcourtyard",
          "taddo_sidestep_right", "vexmoHead_tremble", "vexmoHead_longlaugh", "vexmoHead_madam",
          "vexmoHandR_slapjeb", "jebHead_wherePickles", "jebHead_bonkPop", "vexmoHead_ohYeahFool"}) {
      AnimBuilder builder;
      builder.duration = kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    const std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [trainingfrog] { startHealth = 2; [punch1] { damage = 1; } [punch3] { damage = 2; } }"
        " [pitfrog] { startHealth = 5; } }",
        "damage");
    manager.GetDamageTable().Load(*damage, "test");
    variance_ = GetGlobals().pitfrogSizeVariance;
    GetGlobals().pitfrogSizeVariance = 0.0f;
    scale_ = GetGlobals().trainingfrogScale;
    GetGlobals().trainingfrogScale = 0.6f;

    CreateCameraManager();
    ASSERT_TRUE(GetCameraManager()->AddCamera("taddocam", new GameCam()));
    for (const std::string& name : CameraNames()) {
      auto* camera = new ShotCam();
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
      shots.push_back(camera);
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    const std::unique_ptr<TextData> world = TextData::CreateFromText(
        "[Locators]{ [locator_taddoFZIend]{ Location = 3 0 4; K = 1 0 0; }"
        " [locator_taddoEndPosition]{ Location = 5 0 6; K = 0 0 -1; }"
        " [locator_vexmoJebHead]{ Location = 1 2 3; K = 1 0 0; } }",
        "world");
    locators->ReadLocators(*world, nullptr);
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    previousUi_ = &CoreServices::GetGameUi();
    CoreServices::SetGameUi(&ui);
    CreateCutsceneMusicStreamer();
  }

  void TearDown() override {
    DestroyCutsceneMusicStreamer();
    CoreServices::SetGameUi(previousUi_);
    CoreServices::SetHero(previousHero_);
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    GetGlobals().pitfrogSizeVariance = variance_;
    GetGlobals().trainingfrogScale = scale_;
    SwitchFixture::TearDown();
  }

  static std::vector<std::string> CameraNames() {
    std::vector<std::string> names = {"camera_FZI01", "camera_FZI02"};
    for (int n = 1; n <= 22; ++n) names.push_back((n < 10 ? "camera_0" : "camera_") + std::to_string(n));
    return names;
  }

  ShotCam* Shot(const std::string& name) const {
    return dynamic_cast<ShotCam*>(GetCameraManager()->FindCamera(name));
  }

  // A critter of the type, named, with its script of the class, as the zone's data makes it.
  template <class Script>
  Script* MakeCritter(const std::string& name, const std::string& type) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetTypeName(type);
    critter->health = critter->maxHealth = manager.GetStartHealth(type);
    critter->SetRadius(0.1f);
    critter->SetHeight(0.2f);
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(name, critter);
    auto* script = new Script(critter);
    critter->AttachScript(script);
    return script;
  }

  static void Hit(TorvaScript* target, const char* attack) {
    HitInfo info;
    info.source = "taddo";
    info.attackKind = attack;
    // sent by hand: this test covers this one behaviour alone
    target->HandleMessage(nullptr, 0, &info);
  }

  // The music the cutscene stream was last told to play.
  static std::string PreparedMusic() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? stream->GetName() : "";
  }

  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  TextUi ui;
  std::vector<ShotCam*> shots;

 private:
  HeroInterface* previousHero_ = nullptr;
  GameUiInterface* previousUi_ = nullptr;
  float variance_ = 0.0f;
  float scale_ = 0.0f;
};

}  // namespace courtyard_test
