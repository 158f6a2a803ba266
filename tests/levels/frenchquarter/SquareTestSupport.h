/*
 * Sets up a square with no zone behind it, where a test can place single scripts and see whom they
 * message, which camera they cut to and where they leave the hero. SetUp builds on the shared
 * switch fixture: clips and sounds, then the hero's base script, cameras, locators and level
 * script, and last the recorders. Tests add objects with MakeOn and read the results from the
 * recorded deliveries and hits or through the small node and camera helpers. Several of the
 * services are global, so a derived fixture calls this SetUp first and this TearDown last.
 */
#pragma once

// The square without its zone files: the shared switch fixture (a clocked engine, a critter
// manager, the hero) with the square's clips, a sound manager holding its cues, its cameras,
// a locator manager, a recording voice for the hero's lines, recorded achievements and the
// cutscene music stream, and a record of every message delivered.

#include <gtest/gtest.h>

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
#include "core/ProgressRecords.h"
#include "levels/frenchquarter/FrenchquarterLevelMain.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundManager.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace square_test {

using VoiceHero = hero_test::VoiceHero;

using Achievements = achievements_test::RecordingAchievements;

// SetUp gives each of these the same length, kClipSeconds, so a test can work out when a door or
// clock figure finishes from that one number.
inline const char* const kSquareClips[] = {
    "clockDoor_open", "clockFigureDay_rotate_whack", "clockFigureNight_rotate_whack",
    "doorMovieTheater_open", "doorMovieTheater_close", "doorJazzClub_open", "doorJazzClub_close",
    "doorPawnShop_open", "doorPawnShop_close", "doorCostumeBall_open", "doorCostumeBall_close",
    "doorBurlesqueClub_open", "doorBurlesqueClub_close"};

inline const char* const kSquareSounds[] = {"BellChime", "qsq_clkfig", "qsq_figtaddo", "qsq_figbell", "qsq_horsekicks",
                                            "powappear", "TaddoPlaysHornBadly", "qsq_movie", "qsq_burlesq",
                                            "qsq_costume", "qsq_pawn", "qsq_vboot01", "qsq_vboot02"};

// The spelling keeps its mixed case here, but CurrentCamera answers in lower case, so an
// expectation for cutaway_movieTheater has to be written cutaway_movietheater.
inline const char* const kSquareCameras[] = {
    "taddocam", "cutaway_clockCam", "camera_apple", "cutaway_taddoKickedByHorse", "cutaway_horseKickPad",
    "camera_jazzGuyJamCam", "cutaway_movieTheater", "cutaway_burlesqueClub", "cutaway_costumeBall", "cutaway_pawnShop",
    "cutaway_jazzClub", "camera_01_noOpen", "camera_02_noOpen", "camera_03_noOpen", "camera_04_noOpen",
    "camera_05_noOpen", "camera_01_GKJ", "camera_02_GKJ", "camera_03_GKJ", "camera_04_GKJ"};

// The five store locators differ only in x, from 10 for the movie theater to 14 for the jazz club,
// so the hero's x alone tells which store put him out. The trade tests' exitX column repeats these
// numbers and must change with them.
inline constexpr const char* kSquareLocators =
    "[Locators]{ [locator_taddo_clockPlatform]{ Location = 2 0 0; K = 0 0 1; }"
    " [locator_movieTheater]{ Location = 10 0 0; K = 1 0 0; } [locator_burlesqueClub]{ Location = 11 0 0; K = 1 0 0; }"
    " [locator_costumeBall]{ Location = 12 0 0; K = 1 0 0; } [locator_pawnShop]{ Location = 13 0 0; K = 1 0 0; }"
    " [locator_jazzClub]{ Location = 14 0 0; K = 1 0 0; } [locator_taddoEndNoOpen]{ Location = 0 0 -8; K = 0 0 1; }"
    " [locator_hornRespawn]{ Location = 5 0 5; K = 0 0 1; }"
    " [locator_taddo_kickedByHorseStatue]{ Location = 0 0 0; K = 1 0 0; } }";

class SquareFixture : public switch_test::SwitchFixture {
 protected:
  static constexpr float kClipSeconds = 1.0f;

  void SetUp() override {
    SwitchFixture::SetUp();
    std::vector<std::pair<std::string, float>> clips;
    for (const char* name : kSquareClips) clips.emplace_back(name, kClipSeconds);
    AddClips(clips);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(32, 1));
    for (const char* name : kSquareSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    // The recorder stands at the bottom of the hero's script stack in place of his game script.
    // Messages to him are logged but not acted on, so a test must carry out their effects itself.
    heroBase = new switch_test::RecordingTarget(hero);
    hero->AttachScript(heroBase);
    hero->SetRadius(0.3f);
    hero->SetHeight(1.0f);
    hero->health = 5;
    CreateCameraManager();
    for (const char* name : kSquareCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    ReadLocators(kSquareLocators);
    // The level manager must exist before its current level can be filled in. The level script
    // hangs on the level root node, and levelScript only points to it, so both have to be set for
    // the square's scripts to reach the level.
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* levelRoot = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    levelRoot->SetName("levelroot");
    Scene().AddNode(levelRoot, 0);
    level = new FrenchquarterLevelMain(levelRoot);
    levelRoot->AttachScript(level);
    levels->currentLevel->levelScript = level;
    // The hero service in place at this point is kept so that TearDown can put it back. Without
    // that the global service would still point at this fixture's voice after the fixture is gone.
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    CreateCutsceneMusicStreamer();
    // Hooked up last, so nothing sent during this SetUp is recorded. A derived SetUp runs
    // afterwards, and what its objects send does count.
    TorvaScript::SetMessageObserver(&SquareFixture::Observe, this);
  }

  void TearDown() override {
    // The observer holds a raw pointer to this fixture, so it goes first, before the teardown
    // below can send anything.
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    DestroyCutsceneMusicStreamer();
    AchievementsManager::Install(nullptr);
    CoreServices::SetHero(previousHero_);
    // The script belongs to its node, which lives until the scene is reset, so the manager lets go
    // of the pointer before it is destroyed.
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    locators.reset();
    // The camera manager lists nodes that the scene frees, so it must go before the scene is
    // reset.
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    // Nodes and scripts are deleted through queues, so both are flushed here, while the sound
    // manager and the base fixture are still there for any destructor that needs them.
    scene_delete_test::FlushSceneDeletes();
    ScriptManager::Instance().FlushDeletes();
    sound.reset();
    SwitchFixture::TearDown();
  }

  // A failed assertion leaves only this helper and not its caller, so a test with text of its own
  // that does not parse fails but runs on.
  void ReadLocators(const std::string& text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    ASSERT_NE(world, nullptr);
    locators->ReadLocators(*world, nullptr);
  }

  // A critter of the node class named so, in the scene and the manager, with a script of
  // the class.
  template <class Script, class Node = Critter>
  Script* MakeOn(const std::string& name, const Vector3& at = Vector3()) {
    // The node is named, placed, added and registered before the script is built, so a script
    // constructor already finds its node in the scene and in the critter manager. The returned
    // pointer is the node's to free, not the caller's.
    auto* node = new Node();
    node->SetName(name);
    // placed by hand: these tests drive the square's objects alone
    node->SetPosition(at);
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // Gives the bare clip name in lower case, or an empty string when the node is no GatorNode or
  // nothing plays on it.
  static std::string ClipOf(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }
  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }
  static void SetHiddenFlag(TorvaScript* script, bool hidden) {
    script->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, hidden, false);
  }
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  // The receiver is kept for comparing addresses only, since the script may have been deleted by
  // the time a test reads the record.
  struct Delivery {
    const TorvaScript* receiver = nullptr;
    int32_t number = 0;
    bool timed = false;
  };
  // Static, because the observer is a plain function with a context pointer, which is the fixture.
  // An untimed message 0 that carries a HitInfo also has the hit copied, since the sender's own
  // may be gone once the delivery ends.
  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<SquareFixture*>(context);
    self->deliveries.push_back({message.receiver, message.number, message.timed});
    if (!message.timed && message.number == 0 && message.argument.PointsTo<HitInfo>()) {
      self->hits.push_back(*message.argument.As<const HitInfo>());
    }
  }
  // Timed deliveries are left out, and the count runs from the start of the test, so a second
  // trade at the same store raises it from 1 to 2.
  size_t Count(const TorvaScript* receiver, int32_t number) const {
    size_t count = 0;
    for (const Delivery& d : deliveries) count += d.receiver == receiver && d.number == number && !d.timed ? 1 : 0;
    return count;
  }

  std::vector<Delivery> deliveries;
  std::vector<HitInfo> hits;
  switch_test::RecordingTarget* heroBase = nullptr;
  LevelManager* levels = nullptr;
  FrenchquarterLevelMain* level = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  std::shared_ptr<Achievements> achievements;

 private:
  HeroInterface* previousHero_ = nullptr;
};

}  // namespace square_test
