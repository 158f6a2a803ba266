// The sarcophagus hustle played as a player meets it: the level is loaded at the zone as the
// mausoleum's exit asks for it (by hand, on its line), Vexmo's head shows itself on the first
// arrival, and from then on the real hero is moved by the pad. Through the hole in the north
// wall he goes on to the zombie guidance counselor, which then saves and continues like any
// zone entered in play.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/cryptcity/sarcophagushustle/SarcophagusHustleRegionMain.h"
#include "levels/cryptcity/sarcophagushustle/VexmoAppearsSarHusCutscene.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "render/scene/SceneRenderer.h"

namespace {

constexpr std::uint64_t kSarcophagusSeed = 70;

class KitCryptCitySarcophagus : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kSarcophagusSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kSarcophagusSeed);
  }

  void TearDown() override { kit.Shutdown(); }

  // In through the way from the mausoleum: a level change the game saves across. The head's
  // scene on the first arrival is watched to its end.
  void EnterFromTheMausoleum() {
    ASSERT_NO_FATAL_FAILURE(LoadFromTheMausoleum());
    Arrive();
  }
  void LoadFromTheMausoleum() {
    // loaded by hand, as the exit asks for it (the hero carried across): the zone alone; the
    // way in is played in KitCryptCityPlayThrough
    kit.Levels()->RequestLevelChange("game:\\levels\\cryptcity", "sarcophagushustle", true, 0.0f, false);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "sarcophagushustle"; }, 600)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  }

  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled && hero->onGround; }, 60 * 20))
        << Where();
  }

  // The head's scene while it runs: the driver of the hero's actor script.
  VexmoAppearsSarHusCutscene* Scene() const {
    auto* taddo = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    auto* actor = taddo != nullptr ? dynamic_cast<CutsceneAnimationScript*>(taddo->GetScript()) : nullptr;
    return actor != nullptr ? dynamic_cast<VexmoAppearsSarHusCutscene*>(actor->GetDriver()) : nullptr;
  }
  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }
  // A whammy learnt and its bar filled before he comes in: the hero carries it across.
  void GiveWhammy() {
    auto* taddo = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(taddo, nullptr);
    taddo->AddPower("whammyfrostdoll", false);
    taddo->fields.beads = GetGlobals().whammyBeads;
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    return FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        cameras != nullptr ? cameras->GetCurrentName().c_str() : "none");
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCryptCitySarcophagus, TheHoleInTheNorthWallLeadsOnToTheZombieGuidanceCounselor) {
  achievements_test::ScopedRecordingAchievements achievements;
  EnterFromTheMausoleum();
  // The crypt is drawn no farther than 35 units in the main pass; the other pair stays unset.
  EXPECT_EQ(GetSceneFarCull().world[0], SarcophagusHustleRegionMain::kFarCull);
  EXPECT_EQ(GetSceneFarCull().models[0], SarcophagusHustleRegionMain::kFarCull);
  EXPECT_EQ(GetSceneFarCull().world[1], 0.0f);
  EXPECT_EQ(GetSceneFarCull().models[1], 0.0f);

  const std::vector<Vector3> way = {Vector3(0.0f, 0.0f, -4.6f), Vector3(0.0f, 0.0f, -6.3f)};
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 60 * 30,
                                       [&] { return kit.CurrentZone() == "zombieguidancecounselor"; }))
      << Where();
  EXPECT_EQ(achievements->AmountsOf(AreaLoad_ZombieGuidanceCounselorRegionMain::kThroughTheHoleEvent),
            std::vector<int32_t>{1});
  Arrive();
  // The graveyard's arrival, and the far limits of the crypt gone with it.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.1f);
  EXPECT_NEAR(at.z, 0.8f, 0.1f);
  EXPECT_EQ(GetSceneFarCull().world[0], 0.0f);
  EXPECT_EQ(GetSceneFarCull().models[0], 0.0f);

  // Entered in play, the graveyard is where a continue brings him back to.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "zombieguidancecounselor");
  Arrive();
}

// The last steps by the keyboard's forward key.
TEST_F(KitCryptCitySarcophagus, TheWayOnIsWalkedByTheKeyboardToo) {
  EnterFromTheMausoleum();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, -3.0f), Vector3(0.0f, 0.0f, -4.0f)}, 60 * 20))
      << Where();
  ASSERT_TRUE(kit.Step(60));
  // Straight ahead, with the camera behind him: the hole lies due north.
  const int forward = GetGameOptions().keyForward;
  kit.Key(forward, true);
  const bool through = kit.StepUntil([&] { return kit.CurrentZone() == "zombieguidancecounselor"; }, 60 * 20);
  kit.Key(forward, false);
  ASSERT_TRUE(through) << Where();
}

// The first arrival shows Vexmo's head: four shots, the head coming in on the second and
// fading from four fifths of full opacity during the last, gone two seconds later; then the
// hero has the view and his whammy back.
TEST_F(KitCryptCitySarcophagus, VexmoHeadShowsItselfOnTheFirstArrivalAndFadesAway) {
  ASSERT_NO_FATAL_FAILURE(GiveWhammy());
  ASSERT_NO_FATAL_FAILURE(LoadFromTheMausoleum());
  ASSERT_TRUE(kit.StepUntil([&] { return Scene() != nullptr; }, 600)) << Where();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  EXPECT_FALSE(Scene()->skippable);
  EXPECT_TRUE(Scene()->savedWhammyReady);
  EXPECT_FALSE(hero->whammyReady);
  std::vector<std::string> shots;
  bool headShown = false;
  std::string headClip;
  int fadeFrames = -1;
  int firstOpacity = -1;
  bool hiddenInTime = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const VexmoAppearsSarHusCutscene* scene = Scene();
        if (scene == nullptr) return true;
        const std::string shot = CameraName();
        if (shot.rfind("camera_0", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
        const auto* head = dynamic_cast<const GatorNode*>(scene->headNode.Get());
        if (head != nullptr && !head->TestFlags(TorvaSceneNode::kFlagHidden) && !headShown) {
          headShown = true;
          const AnimationInstanceRef playing = const_cast<GatorNode*>(head)->GetAnimation();
          headClip = playing && playing->GetClip() ? ToLower(playing->GetClip()->name) : "";
        }
        if (fadeFrames < 0 && scene->headFading) {
          fadeFrames = 0;
          firstOpacity = static_cast<int>(head != nullptr ? head->GetParamInt(0) : 0u);
        } else if (fadeFrames >= 0 && !hiddenInTime) {
          ++fadeFrames;
          hiddenInTime = head != nullptr && head->TestFlags(TorvaSceneNode::kFlagHidden);
        }
        return false;
      },
      60 * 20))
      << Where();
  EXPECT_EQ(shots, (std::vector<std::string>{"camera_00", "camera_01", "camera_02", "camera_03"}));
  EXPECT_TRUE(headShown);
  EXPECT_NE(headClip.find("vexmohead_sarcophintro"), std::string::npos) << headClip;
  // From trunc(0.8 x 255.5) = 204, less the first frame's step; hidden two seconds on.
  EXPECT_LE(firstOpacity, static_cast<int>(0.8f * 255.5f));
  EXPECT_GE(firstOpacity, static_cast<int>((0.8f - 0.4f / 60.0f) * 255.5f) - 1);
  EXPECT_TRUE(hiddenInTime);
  EXPECT_NEAR(fadeFrames, 120, 2);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 60)) << Where();
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  // Seen now: a later showing may be skipped.
  EXPECT_TRUE(kit.CurrentSaveSlot()->HasSeenCutscene("VexmoAppearsSarHusCutscene"));
}

// Seen before, the scene gives way to a press of A at once: the view is the player's again
// in that frame, his whammy as it was, and the press that skipped makes him neither jump nor
// walk.
TEST_F(KitCryptCitySarcophagus, ASkipByPadAGivesTheViewBackAtOnceWithoutAJump) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("VexmoAppearsSarHusCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(GiveWhammy());
  ASSERT_NO_FATAL_FAILURE(LoadFromTheMausoleum());
  ASSERT_TRUE(kit.StepUntil([&] { return Scene() != nullptr && Scene()->step == 1; }, 600)) << Where();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  EXPECT_TRUE(Scene()->skippable);
  EXPECT_EQ(CameraName(), "camera_01");
  const NodeLink head = Scene()->headNode;
  ASSERT_NE(head.Get(), nullptr);
  const Vector3 before = hero->GetWorldPosition();
  platform::GamePadState press;
  press.buttons = 1u << PadButtonNumber::A;
  kit.Pad(0, press);
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(Scene(), nullptr);
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->whammyReady);
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(head.Get(), nullptr);
  // A held on: he stays where he stood, on the ground.
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_TRUE(kit.Step());
    EXPECT_TRUE(hero->onGround) << frame;
    EXPECT_LE(hero->velocity.y, 0.0f) << frame;
  }
  kit.Pad(0, platform::GamePadState{});
  const Vector3 after = hero->GetWorldPosition();
  EXPECT_NEAR(after.x, before.x, 0.01f);
  EXPECT_NEAR(after.y, before.y, 0.01f);
  EXPECT_NEAR(after.z, before.z, 0.01f);
}

}  // namespace
