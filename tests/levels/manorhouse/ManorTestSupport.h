#pragma once

// The manor's rooms without their zone files: the shared switch fixture (a clocked engine,
// a critter manager, the hero) with the clips the tests name, a sound manager holding the
// manor's sounds, cameras, locators, regions, the manor's level main as the current
// level's script, recorded achievements, voice lines and subtitles, and the cutscene music
// stream. Every message a script takes is recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/HeroTestSupport.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "foundation/math/Matrix4.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace manor_test {

using VoiceHero = hero_test::VoiceHero;

class SubtitleUi final : public GameUiInterface {
 public:
  void QueueSubtitle(const std::string& key, float seconds) override { subtitles.emplace_back(key, seconds); }
  std::vector<std::pair<std::string, float>> subtitles;
};

using Achievements = achievements_test::RecordingAchievements;

constexpr float kClipSeconds = 0.5f;

class ManorFixture : public switch_test::SwitchFixture {
 protected:
  // The clips, sounds and cameras a test names before SetUp runs.
  virtual std::vector<std::string> Clips() const { return {}; }
  virtual std::vector<std::string> Sounds() const { return {}; }
  virtual std::vector<std::string> Cameras() const { return {}; }

  void SetUp() override {
    SwitchFixture::SetUp();
    AddClips(Clips(), kClipSeconds);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(32, 1));
    for (const std::string& name : Sounds()) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    hero->SetRadius(0.04f);
    hero->SetHeight(0.25f);
    hero->health = 5;
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    CreateCameraManager();
    std::vector<std::string> cameras = Cameras();
    cameras.push_back("taddocam");
    for (const std::string& name : cameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    CoreServices::SetGameUi(&ui);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    CreateCutsceneMusicStreamer();

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new ManorHouseLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;
    TorvaScript::SetMessageObserver(&ManorFixture::Observe, this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    DestroyCutsceneMusicStreamer();
    AchievementsManager::Install(nullptr);
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(previousHero_);
    if (RegionManager* regions = engine->GetRegionManager()) regions->Clear();
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    models_.clear();
    sound.reset();
    SwitchFixture::TearDown();
  }

  // Clips of the names, each of that length, with one track; events named in `events` are
  // put on every clip at the given times (rising to 1 there).
  struct ClipEvent {
    std::string name;
    float time = 0.0f;
  };
  void AddClips(const std::vector<std::string>& names, float seconds, const std::vector<ClipEvent>& events = {}) {
    if (names.empty()) return;
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const std::string& name : names) {
      AnimBuilder builder;
      builder.duration = seconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      for (const ClipEvent& event : events) {
        AnimBuilder::EventTrack e;
        e.name = event.name;
        e.keys = {{0.0f, 0.0f}, {event.time, 1.0f}, {seconds, 1.0f}};
        builder.events.push_back(e);
      }
      bundle.AddStored(name + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
  }

  void ReadLocators(const std::string& text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    ASSERT_NE(world, nullptr);
    locators->ReadLocators(*world, nullptr);
  }

  // A region of the block name and instance name; its script is the class the names give.
  RegionTrigger* MakeRegion(const std::string& blockName, const std::string& instanceName) {
    RegionManager* regions = engine->GetRegionManager();
    return regions != nullptr ? regions->CreateRegion(blockName, instanceName, nullptr) : nullptr;
  }

  // A critter named so, with the model, in the scene and the manager, with a script of
  // the class.
  template <class Script, class Node = Critter>
  Script* MakeOn(const std::string& name, const ModelHandle& model, const Vector3& at = Vector3()) {
    auto* node = new Node();
    node->SetName(name);
    if (model) node->SetModel(model);
    node->SetPosition(at);  // placed by hand: the test sets up the room itself
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // A model with a root bone and, unless the name is empty, the named bone at `at` in
  // model space.
  ModelHandle BoneModel(const std::string& bone, const Vector3& at) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    if (!bone.empty()) {
      ModelBuilder::Bone b;
      b.name = bone;
      b.parent = 0xFFFF;
      b.bind = Matrix4::FromTranslation(at);
      b.inverseBind = Matrix4::FromTranslation(Vector3() - at);
      m.bones.push_back(b);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    auto model = std::make_unique<GatorModel>(FormatString("game:/models/manor%zu.gator", models_.size()));
    EXPECT_TRUE(model->LoadFromImage(m.Build(), nullptr));
    return Keep(std::move(model));
  }

  // A carried object of that name in the hero's hands (the carry code's work, by hand).
  CarriedObject* GiveHero(const std::string& name) {
    auto* object = new CarriedObject();
    object->SetName(name);
    hero->AddChild(object);
    manager.RegisterCritter(name, object);
    hero->carriedObject = object;
    return object;
  }

  // A model made by the test, kept for the fixture's life.
  ModelHandle Keep(std::unique_ptr<GatorModel> model) {
    models_.push_back(std::move(model));
    return ModelHandle(models_.back().get());
  }

  template <class Predicate>
  bool RunUntil(Predicate done, float seconds, const std::vector<TorvaScript*>& scripts) {
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      if (done()) return true;
      Frame(scripts);
    }
    return done();
  }

  static std::string ClipOf(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }
  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }
  // The song the cutscene stream was last told to play, lower case and without folder.
  static std::string PreparedMusic() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? ToLower(StripExtension(GetFileName(stream->GetName()))) : "";
  }
  bool Flag(int32_t ask) const {
    bool value = false;
    level->HandleMessage(nullptr, ask, &value);
    return value;
  }

  struct Delivery {
    const TorvaScript* receiver = nullptr;
    int32_t number = 0;
    intptr_t argument = 0;
    bool timed = false;
  };
  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<ManorFixture*>(context);
    self->deliveries.push_back({message.receiver, message.number, message.argument.AsInt(), message.timed});
    if (!message.timed && message.number == 0 && message.receiver == self->heroBase &&
        message.argument.PointsTo<HitInfo>()) {
      self->heroHits.push_back(*message.argument.As<const HitInfo>());
    }
  }
  size_t CountDeliveries(const TorvaScript* receiver, int32_t number) const {
    size_t count = 0;
    for (const Delivery& d : deliveries) count += d.receiver == receiver && d.number == number && !d.timed ? 1 : 0;
    return count;
  }
  // The numbers a receiver took, in order, timers left out.
  std::vector<int32_t> NumbersTo(const TorvaScript* receiver) const {
    std::vector<int32_t> out;
    for (const Delivery& d : deliveries) {
      if (d.receiver == receiver && !d.timed) out.push_back(d.number);
    }
    return out;
  }

  std::vector<Delivery> deliveries;
  std::vector<HitInfo> heroHits;
  TorvaScript* heroBase = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  SubtitleUi ui;
  std::shared_ptr<Achievements> achievements;
  LevelManager* levels = nullptr;
  ManorHouseLevelMain* level = nullptr;

 private:
  HeroInterface* previousHero_ = nullptr;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace manor_test
