#pragma once

// The closing cutscene without its zone: the shared switch fixture (a clocked engine, a
// critter manager, the hero) with every clip the cutscene plays, its 29 cameras, the
// locators it places things at, recording critters "mainbrain" and "vexmobotHead_KJD",
// recorded achievements and subtitles, a level manager with one save slot in a level
// that is not the shop, and two live "_endscene" effects.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/carnival/insidevexmobot/VexmoJustDessertsCutscene.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/RootNode.h"
#include "scene/SoundManager.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace vjd_test {

using VjdCutscene = VexmoJustDessertsCutscene;
using VjdA = VexmoJustDessertsCutscene::Actor;

using RecordedAchievements = achievements_test::RecordingAchievements;

// Both calls write to one log, so a test can check the order of queued and dropped subtitles as
// well as their keys.
class RecordedSubtitles final : public GameUiInterface {
 public:
  // The length is reduced to one word: above 1.0e30 seconds counts as held, anything else as
  // timed. A key "a" queued for 2 seconds is logged as "queue a timed".
  void QueueSubtitle(const std::string& key, float seconds) override {
    log.push_back("queue " + key + (seconds > 1.0e30f ? " held" : " timed"));
  }
  void DropSubtitle() override { log.push_back("drop"); }
  std::vector<std::string> log;
};

// What one step shows: its camera and the clips it starts, by actor.
struct StepClips {
  const char* camera;
  // Actor index and clip name, the name without its extension and in mixed case. ClipOf answers in
  // lower case, so lower the name before comparing.
  std::vector<std::pair<int32_t, const char*>> clips;
};

// clang-format off
inline const std::vector<StepClips>& ExpectedSteps() {
  // Rows stand in playing order. There are 28 of them; the 29th camera, camera_KJD_023, has no row
  // and SetUp adds it by hand. A clip or camera added here is also built by SetUp, with no second
  // list to keep in step.
  static const std::vector<StepClips> steps = {
      {"camera_ik_01", {{VjdA::kActorHero, "taddo_attack_pin_03"}}},
      {"camera_ik_02", {{VjdA::kActorMainBrain, "mainBrain_die"}}},
      {"camera_v_01",
       {{VjdA::kActorAirplane, "airplane_aroundVexmobot"},
        {VjdA::kActorRobotHead, "vexmobotHead_headDie002"}}},
      {"camera_v_02", {{VjdA::kActorAirplane, "airplane_outOfTent"}}},
      {"camera_v_03", {{VjdA::kActorHeroPlane, "taddoAirplane_victory"}}},
      {"camera_v_04", {{VjdA::kActorAirplane, "airplane_TurnbackToTent"}}},
      {"camera_KJD_01", {{VjdA::kActorHero, "taddo_KJD_00_taddoLooksAround"}}},
      {"camera_KJD_02",
       {{VjdA::kActorHero, "taddo_KJD_01_zumboStandsUp"},
        {VjdA::kActorCurio, "curio_KJD_01_zumboStandsUp"}}},
      {"camera_KJD_03", {{VjdA::kActorHero, "taddo_KJD_02_bossNice"}}},
      {"camera_KJD_04", {{VjdA::kActorCurio, "curio_KJD_02_yesNextTime"}}},
      {"camera_KJD_05", {{VjdA::kActorHero, "taddo_KJD_03_nextTime"}}},
      {"camera_KJD_06",
       {{VjdA::kActorVexmo, "vexmo_KJD_01_thisIsntOver"},
        {VjdA::kActorJeb, "jeb_KJD_01_thisIsntOver"},
        {VjdA::kActorFingers, "fingers_KJD_01_thisIsntOver"}}},
      {"camera_KJD_07", {{VjdA::kActorCurio, "curio_KJD_03_thatsMadamZumbo"}}},
      {"camera_KJD_08",
       {{VjdA::kActorVexmo, "vexmo_KJD_02_iStillHaveOne"},
        {VjdA::kActorJeb, "jeb_KJD_02_iStillHaveOne"},
        {VjdA::kActorFingers, "fingers_KJD_02_iStillHaveOne"},
        {VjdA::kActorDustMoteVexmo, "dustMoteVexmo_fire"}}},
      {"camera_KJD_09",
       {{VjdA::kActorCurio, "curio_KJD_05_deflectBall"},
        {VjdA::kActorDustMoteVexmo, "dustMoteVexmo_deflect"}}},
      {"camera_KJD_010", {{VjdA::kActorCurio, "curio_KJD_06_stopThatSilly"}}},
      {"camera_KJD_011",
       {{VjdA::kActorVexmo, "vexmo_KJD_03_shesBluffing"},
        {VjdA::kActorJeb, "jeb_KJD_03_shesBluffing"},
        {VjdA::kActorFingers, "fingers_KJD_03_shesBluffing"}}},
      {"camera_KJD_012", {{VjdA::kActorCurio, "curio_KJD_07_itsTrueIHave"}}},
      {"camera_KJD_013",
       {{VjdA::kActorHero, "taddo_KJD_08_sureThingBoss"},
        {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_create"}}},
      {"camera_KJD_014",
       {{VjdA::kActorCurioBlows, "curioBlows_KJD_08_sureThingBoss"},
        {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_blow"}}},
      {"camera_KJD_015", {{VjdA::kActorDustMoteCharmain, "dustMoteCharmain_flying"}}},
      {"camera_KJD_016",
       {{VjdA::kActorVexmo, "vexmo_KJD_04_ulp"},
        {VjdA::kActorJeb, "jeb_KJD_04_ulp"},
        {VjdA::kActorFingers, "fingers_KJD_04_ulp"},
        {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_boom"}}},
      {"camera_KJD_017",
       {{VjdA::kActorHero, "taddo_KJD_09_iAlwaysKnew"},
        {VjdA::kActorCurio, "curio_KJD_09_iAlwaysKnew"}}},
      {"camera_KJD_018",
       {{VjdA::kActorVexmoBalloon, "vexmoBalloon_KJD_02_dialog"},
        {VjdA::kActorJebBalloon, "jebBalloon_KJD_02_dialog"},
        {VjdA::kActorFingersBalloon, "fingersBalloon_KJD_02_dialog"}}},
      {"camera_KJD_019",
       {{VjdA::kActorHero, "taddo_KJD_10_nowThisWill"},
        {VjdA::kActorCurio, "curio_KJD_10_nowThisWill"}}},
      {"camera_KJD_020",
       {{VjdA::kActorVexmoBalloon, "vexmoBalloon_KJD_03_pop"},
        {VjdA::kActorJebBalloon, "jebBalloon_KJD_03_pop"},
        {VjdA::kActorFingersBalloon, "fingersBalloon_KJD_03_pop"}}},
      {"camera_KJD_021", {{VjdA::kActorHero, "taddo_KJD_11_nowLetsGo"}, {VjdA::kActorCurio, "curio_KJD_11_nowLetsGo"}}},
      {"camera_KJD_022",
       {{VjdA::kActorHero, "taddo_KJD_12_walkingAway"},
        {VjdA::kActorCurio, "curio_KJD_12_walkingAway"}}},
  };
  return steps;
}
// clang-format on

inline const std::vector<const char*>& InflateClips() {
  // These clips belong to no row of the step table, so they are listed apart; without this list
  // SetUp would not put them in the bundle.
  static const std::vector<const char*> clips = {"vexmoBalloon_KJD_01_inflate", "jebBalloon_KJD_01_inflate",
                                                 "fingersBalloon_KJD_01_inflate"};
  return clips;
}

// Sets up the world before the cutscene exists, so a test may still change locators, slots or the
// hero before it calls Start.
class VjdFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    // The base goes first: the engine and the hero used below come from it.
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    std::vector<std::string> clips;
    for (const StepClips& s : ExpectedSteps()) {
      for (const auto& [actor, clip] : s.clips) clips.emplace_back(clip);
    }
    for (const char* clip : InflateClips()) clips.emplace_back(clip);
    for (const std::string& name : clips) {
      AnimBuilder builder;
      // A stub has one track of constant scale and the same length as the others. Tests tell clips
      // apart by name, so the motion does not matter.
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      // The extension added here is what ClipOf strips again: "mainBrain_die" is stored as
      // "mainBrain_die.anim" and read back as "mainbrain_die".
      bundle.AddStored(name + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(
        std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    music = std::make_unique<MusicManager>();
    // Made after the sound and music managers; TearDown destroys it before them.
    CreateCutsceneMusicStreamer();

    CreateCameraManager();
    ASSERT_TRUE(GetCameraManager()->AddCamera("taddocam", new GameCam()));
    for (const StepClips& s : ExpectedSteps()) ASSERT_TRUE(GetCameraManager()->AddCamera(s.camera, new GameCam()));
    // The one camera without a row in the step table.
    ASSERT_TRUE(GetCameraManager()->AddCamera("camera_KJD_023", new GameCam()));
    // The hero's camera is current before the start, so a change to a step's camera is the
    // cutscene's doing.
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);

    locators = std::make_unique<LocatorManager>();
    // No two locators share a position, so where a node ends up tells which locator placed it.
    // Keep that when adding one.
    ReadLocators(
        "[Locators]{"
        " [locator_taddoPinPoke]{ Location = 1 2 3; K = 1 0 0; }"
        " [locator_mainBrain]{ Location = 0 5 0; K = 0 0 1; }"
        " [locator_aroundVexmobot]{ Location = 10 20 30; K = 0 0 1; }"
        " [locator_taddoPlane]{ Location = -10 20 30; K = 0 0 1; }"
        " [locator_wreckage]{ Location = 4 0 -6; K = -1 0 0; }"
        " [locator_outSideTent]{ Location = 0 8 40; K = 0 0 -1; }"
        " [locator_tentBoom]{ Location = 0 6 40; K = 0 0 1; }"
        " [locator_taddoend]{ Location = 7 0 7; K = 0 0 -1; } }");

    // The hero's own script, which the cutscene keeps under its own.
    hero->AttachScript(ScriptManager::Instance().CreatePlainScript(hero));
    // A whammy to be ready with.
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    // The brain and the head start away from all the locators above, so a move made by the
    // cutscene shows in their positions.
    brain = Make<switch_test::RecordingTarget>("mainbrain", Vector3(0.0f, -3.0f, 0.0f));
    head = Make<switch_test::RecordingTarget>("vexmobotHead_KJD", Vector3(50.0f, 50.0f, 50.0f));

    // Shared with the manager, so the fixture can still read the record after installing it.
    achievements = std::make_shared<RecordedAchievements>();
    AchievementsManager::Install(achievements);
    // The old interface is remembered before it is replaced; the recorder is a member of the
    // fixture and must not stay installed after it.
    previousUi_ = &CoreServices::GetGameUi();
    CoreServices::SetGameUi(&subtitles);

    levels = LevelManager::Create();
    ASSERT_NE(levels, nullptr);
    levels->saveSlots.emplace_back();
    levels->saveSlots.back().highestLevel = "carnival";
    // Index into saveSlots, so the slot has to be added first.
    levels->currentSlot = 0;
    levels->currentLevel = std::make_unique<CurrentLevel>();

    TorvaParticleManager* particles = TorvaParticleManager::Get();
    ASSERT_NE(particles, nullptr);
    for (const char* name : {"smoke_endscene", "sparks_endscene"}) {
      FireFlyNode* effect = particles->CreateEffect(name, "nothing", false);
      ASSERT_NE(effect, nullptr);
      // Both effects start with this flag set, which gives a test a known state to compare with
      // later.
      effect->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, true, false);
      endSceneEffects.push_back(effect);
    }
  }

  // Undoes SetUp while the things it refers to still exist. The scene is reset and its pending
  // deletes are flushed before music and sound go, so scripts and nodes that are deleted here
  // still have both managers. The base comes last because the engine belongs to it.
  void TearDown() override {
    LevelManager::Destroy();
    CoreServices::SetGameUi(previousUi_);
    AchievementsManager::Install(nullptr);
    locators.reset();
    DestroyCameraManager();
    // The saved name is kept outside the camera manager, so destroying the manager is not enough
    // to keep it from the next test.
    SetSavedCameraName("");
    DestroyCutsceneMusicStreamer();
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    music.reset();
    sound.reset();
    SwitchFixture::TearDown();
  }

  // Needs the locator manager made by SetUp. The parsed text lives only until this call returns.
  void ReadLocators(const char* text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);
  }

  // Creates the script by its class name through the script manager. The result is null if the
  // created script is missing or of another type, so assert on it before use. The caller does not
  // own it.
  VjdCutscene* Start() {
    return dynamic_cast<VjdCutscene*>(ScriptManager::Instance().CreateScript("VexmoJustDessertsCutscene", nullptr));
  }

  // The step camera's path ends until the cutscene stands at the step.
  static void AdvanceTo(VjdCutscene* scene, int32_t step) {
    while (scene->IsAlive() && scene->step < step) scene->OnStepAnimationFinished(VjdCutscene::kActorCamera);
  }

  // Gives the playing clip's bare file name in lower case. The answer is empty for a null node, a
  // node that is not a GatorNode, and a model with no animation or no clip.
  static std::string ClipOf(const TorvaSceneNode* node) {
    const auto* model = dynamic_cast<const GatorNode*>(node);
    if (model == nullptr) return "";
    const AnimationInstanceRef playing = model->GetAnimation();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  // A null node counts as not hidden, so a check that something is visible needs its own check
  // that the node exists.
  static bool Hidden(const TorvaSceneNode* node) {
    return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  // The node of the credits' script under the scene root, or null.
  TorvaSceneNode* CreditsNode() {
    // Looks at the root's direct children only and passes over null entries. A node with the right
    // name but no script does not count.
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      if (child != nullptr && ToLower(child->GetName()) == "taddocredits" && child->GetScript() != nullptr) {
        return child;
      }
    }
    return nullptr;
  }

  // Owned by the fixture and released in TearDown, music before sound, rather than left to member
  // destruction.
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<MusicManager> music;
  std::unique_ptr<LocatorManager> locators;
  std::shared_ptr<RecordedAchievements> achievements;
  RecordedSubtitles subtitles;
  // Borrowed: LevelManager::Destroy in TearDown ends its life.
  LevelManager* levels = nullptr;
  switch_test::RecordingTarget* brain = nullptr;
  switch_test::RecordingTarget* head = nullptr;
  // Borrowed pointers in creation order: smoke first, then sparks. They are not valid once
  // TearDown has emptied the scene.
  std::vector<FireFlyNode*> endSceneEffects;

 private:
  // Set by SetUp just before the recorder takes its place, and put back by TearDown.
  GameUiInterface* previousUi_ = nullptr;
};

}  // namespace vjd_test
