#pragma once

// The hurricane arena's objects without their zone: the shared switch fixture (a
// clocked engine, a critter manager, the hero) with the arena's clips, a sound manager
// holding the fans' motor, the arena's cameras, a locator manager, a recording voice
// for the hero's lines and recorded achievements. Hannah is a recording critter named
// "hannah".

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "core/HeroTestSupport.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"

namespace hurricane_test {

using VoiceHero = hero_test::VoiceHero;

using Achievements = achievements_test::RecordingAchievements;

class HurricaneFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"fanHurricane_on", "lighthouse_spin", "SwitchTorva_down", "entrancewall_fall",
                             "taddo_HH_windmillDeath", "taddo_giblets_HH_windmillDeath", "taddo_FR_HH_dropIn",
                             "taddo_idle01", "hannah_death"}) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    auto wave = std::make_unique<WaveAsset>(sound->NormaliseName("bhh_fbrun"));
    ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
    sound->Insert(std::move(wave));

    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_windmill", "camera_hi01", "camera_hi02", "camera_hiend",
                             "camera_hd01", "camera_hdend"}) {
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, new GameCam()));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    // The game's own hero interface is installed at start-up: it comes back afterwards.
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    CreateCutsceneMusicStreamer();
  }

  void TearDown() override {
    DestroyCutsceneMusicStreamer();
    AchievementsManager::Install(nullptr);
    CoreServices::SetHero(previousHero_);
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    sound.reset();
    SwitchFixture::TearDown();
  }

  void ReadLocators(const char* text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);
  }

  switch_test::RecordingTarget* MakeHannah() { return hannah = Make<switch_test::RecordingTarget>("hannah"); }

  // The messages Hannah heard with that number.
  long HannahHeard(const std::string& entry) const {
    return hannah == nullptr ? 0 : std::count(hannah->log.begin(), hannah->log.end(), entry);
  }

  // The music the cutscene stream was last told to play.
  static std::string PreparedMusic() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? stream->GetName() : "";
  }

  bool HeroHidden() const { return (hero->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  std::shared_ptr<Achievements> achievements;
  switch_test::RecordingTarget* hannah = nullptr;

 private:
  HeroInterface* previousHero_ = nullptr;
};

}  // namespace hurricane_test
