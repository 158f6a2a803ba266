#pragma once

// The land of rides without its zone files: the shared switch fixture (a clocked engine,
// a critter manager, the hero) with the zone's clips, a sound manager holding the rides'
// sounds, the cutscenes' cameras, a locator manager, a level manager whose level main is
// the carnival's, a recording voice for the hero's lines, recorded achievements and a
// texture cache on a headless device holding the textures the dark rides swap.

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
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace landorides_test {

using VoiceHero = hero_test::VoiceHero;

using Achievements = achievements_test::RecordingAchievements;

// Clips of the zone and their length.
constexpr float kWalkSeconds = 1.0f;
inline const char* const kLandORidesClips[] = {
    "taddo_walkstop_short", "vexmoHead_landRides001", "taddo_idle01",           "taddo_idle02",
    "taddo_idle04",         "taddo_idle12",           "taddo_LOR_chopperRide", "chopper_LOR_chopperRide",
    "doorservice_open",     "ride_spin"};
inline const char* const kLandORidesSounds[] = {"clr_ride01", "clr_ride02", "clr_ride03", "clr_ride05",
                                                "clr_ride07"};
inline const char* const kLandORidesCameras[] = {"taddocam",      "camera_00",     "camera_01",    "camera_02",
                                                 "camera_03",     "camera_04",     "camera_LOR_01", "camera_LOR_02",
                                                 "camera_LOR_03"};

class LandORidesFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : kLandORidesClips) {
      AnimBuilder builder;
      builder.duration = kWalkSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    for (const char* name : kLandORidesSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }

    // His own state below whatever a cutscene puts on him: popping theirs leaves him be.
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    // A whammy of his own, so his whammy-ready flag can be set.
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    CreateCameraManager();
    for (const char* name : kLandORidesCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    CreateCutsceneMusicStreamer();

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new CarnivalLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;

    textures = std::make_unique<TextureCache>(&device);
    const uint8_t lit[4] = {0x80, 0xC0, 0xFF, 0xFF};
    for (const char* name : {"Ride_FerrisWheel001", "wharfLight_jb", "lights"}) {
      litTextures.push_back(textures->GetOrCreateCustomTexture(name, lit, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm));
      ASSERT_TRUE(litTextures.back());
    }
  }

  void TearDown() override {
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    DestroyCutsceneMusicStreamer();
    AchievementsManager::Install(nullptr);
    CoreServices::SetHero(previousHero_);
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    litTextures.clear();
    textures.reset();
    sound.reset();
    SwitchFixture::TearDown();
  }

  void ReadLocators(const char* text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);
  }

  // The carnival's houses: each true one sent to the level main as it would be.
  void SolveHouses(bool scareHouse, bool mirrors) {
    if (scareHouse) level->HandleMessage(nullptr, CarnivalLevelMain::kScareHouseSolved, 0);
    if (mirrors) level->HandleMessage(nullptr, CarnivalLevelMain::kHouseOMirrorsSolved, 0);
  }

  static std::string ClipOf(const GatorNode* node) {
    const AnimationInstanceRef playing = node != nullptr ? node->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  // Whether the cutscene stream was last told to play that song.
  static bool MusicIs(const std::string& song) {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    const std::string name = stream != nullptr ? ToLower(stream->GetName()) : "";
    const std::string file = ToLower(song) + ".wav";
    return name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0;
  }

  std::string CurrentCamera() { return GetCameraManager()->GetCurrentName(); }
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  TorvaScript* heroBase = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  std::shared_ptr<Achievements> achievements;
  LevelManager* levels = nullptr;
  CarnivalLevelMain* level = nullptr;
  platform::HeadlessGpuDevice device;
  std::unique_ptr<TextureCache> textures;
  // The lit textures the rides' model would hold.
  std::vector<TextureHandle> litTextures;

 private:
  HeroInterface* previousHero_ = nullptr;
};

}  // namespace landorides_test
