// The ends of the levels joined to the next level's start, played by the pad: MrsG beaten in
// the rat race rodeo, the hero walks out of the arena's north alcove onto the manor house's
// front porch; the doll destroyed, he drops down the hole her toy castle stood over into
// Jimmy's hub in the bayou; Hannah beaten, he walks out over the fallen entrance wall into the
// carnival's midway. Each way is shut until its boss is beaten, and each arrival comes up
// behind the next zone's load screen with its picture and titles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameSummary.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCryptCityWalk.h"
#include "kit/KitManorDoll.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/device/LoadScreen.h"
#include "ui/TaddoLoadScreen.h"

namespace kit_level_joins {

// What a player sees as the way on loads: the next zone's picture and its level's and its own
// titles, no warning.
void ExpectLoadScreen(const char* zone, const char* levelTitle, const char* areaTitle) {
  const auto* screen = dynamic_cast<const TaddoLoadScreen*>(GetFadingLoadScreen());
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->HasTitleWarning());
  ASSERT_TRUE(screen->GetPicture());
  EXPECT_NE(screen->GetPicture()->name.find(std::string("loadscreen_") + zone), std::string::npos)
      << screen->GetPicture()->name;
  EXPECT_EQ(ToNarrow(screen->GetLevelTitle()), levelTitle);
  EXPECT_EQ(ToNarrow(screen->GetAreaTitle()), areaTitle);
}

// The hero stands at the arrival locator he was sent to, facing along it.
void ExpectAtArrival(GameKit& kit, const char* locator) {
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  const Locator* arrival = kit.FindLocator(locator);
  ASSERT_NE(arrival, nullptr) << locator;
  EXPECT_EQ("locator_" + ToLower(hero->fields.targetLocation), ToLower(locator));
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, arrival->location.x, 0.05f);
  EXPECT_NEAR(at.z, arrival->location.z, 0.05f);
  const Vector3 facing = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_GT(facing.x * arrival->k.x + facing.z * arrival->k.z, 0.95f);
}

// --- the crypt city's end: the rat race rodeo to the manor house ---

class KitLevelJoinsRodeo : public ::testing::Test, protected kitcrypt::CryptCityWalk {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = 71;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(71);
  }
  void TearDown() override { kit.Shutdown(); }
};

TEST_F(KitLevelJoinsRodeo, BeatenMrsGOpensTheWayOnToTheFrontPorchAndTheFurthestChapterMovesOn) {
  ASSERT_NO_FATAL_FAILURE(PlayToTheRatRace());
  // Shut before the fight: a double jump from the way in, north over the passage, does not
  // carry him past the prelude, whose end puts him on the rat.
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        platform::GamePadState state = kitcarnival::StickToward(kit, *Hero(), Vector3(0.0f, 0.0f, 4.0f));
        const long frame = kit.Frames() % 60;
        if (frame < 4 || (frame >= 22 && frame < 26)) state.buttons = 1u << TaddoMain::kPadJump;
        kit.Pad(0, state);
        return kitcrypt::CameraName() == "camera_rrp01" || OnTheRat();
      },
      60 * 6))
      << Where();
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return OnTheRat(); }, 60 * 20)) << Where();
  // Shut while she stands: ridden out north as hard as the stick goes, jumping, before her
  // first scream, the pen keeps the rat on its circle, far from the alcove.
  float northmost = 0.0f;
  for (int frame = 0; frame < 60 * 5; ++frame) {
    kit.Pad(0, RideInput(1.0f, 1.0f, frame % 40 < 2));
    ASSERT_TRUE(kit.Step());
    northmost = std::min(northmost, Hero()->GetWorldPosition().z);
    ASSERT_EQ(kit.CurrentZone(), "ratracerodeo");
  }
  EXPECT_GT(northmost, -4.3f);

  ASSERT_TRUE(RideUntil([&] { return Boss() == nullptr && !OnTheRat() && InControl(); }, 60 * 240)) << Where();
  // Out through the opened north mouth, into the alcove and on.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -5.2f), Vector3(0.0f, 0.0f, -6.35f)},
                          [&] { return kit.CurrentZone() != "ratracerodeo"; }, 60 * 20))
      << Where();
  ASSERT_EQ(kit.CurrentZone(), "frontporch");
  EXPECT_EQ(ToLower(kit.CurrentLevel()), ToLower("game:\\levels\\manorhouse"));
  ASSERT_NO_FATAL_FAILURE(ExpectLoadScreen("frontporch", "The Manor House", "The Front Porch"));
  ASSERT_NO_FATAL_FAILURE(ExpectAtArrival(kit, "locator_loadFromRatRaceRodeo"));

  // The save the way on wrote: the rodeo finished as a chapter, the porch the furthest one.
  SaveSlot* slot = kit.CurrentSaveSlot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->area, "frontporch");
  EXPECT_EQ(slot->highestLevel, "frontporch");
  const GameSummary& chapters = GameSummary::Get();
  EXPECT_GT(chapters.FindChapterIndex(slot->highestLevel), chapters.FindChapterIndex("stealthRoom"));
  EXPECT_GT(chapters.FindChapterIndex(slot->highestLevel), chapters.FindChapterIndex("sarcophagushustle"));
  ASSERT_NE(slot->FindLevelSummary("ratracerodeo"), nullptr);
  EXPECT_EQ(slot->FindLevelSummary("ratracerodeo")->level, "cryptcity");

  // The porch's arrival scene plays and hands him the porch.
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 30)) << Where();
}

// --- the manor house's end: the doll-boss arena to the bayou ---

class KitLevelJoinsDoll : public ::testing::Test, protected kitmanor::DollArenaWalk {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartInTheCaptainsRoom()); }
  void TearDown() override { kit.Shutdown(); }

  std::string Where() const {
    const Taddo* taddo = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    if (taddo == nullptr) return kit.CurrentZone() + " no hero";
    const Vector3 at = const_cast<Taddo*>(taddo)->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f", kit.CurrentZone().c_str(), at.x, at.y, at.z);
  }
};

TEST_F(KitLevelJoinsDoll, TheDollDestroyedHeDropsThroughTheHoleUnderHerCastleIntoJimmysHub) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(IntoTheBattle());
  // Shut while she stands: her toy castle covers the hole; walking and jumping onto it he
  // stays up in the arena.
  const Vector3 castle(-1.5f, 0.0f, -3.5f);
  const auto flat = [&] {
    const Vector3 at = hero->GetWorldPosition();
    return std::hypot(at.x - castle.x, at.z - castle.z);
  };
  ASSERT_TRUE(WalkThrough({Vector3(-2.6f, 0.0f, 1.0f), Vector3(-2.6f, 0.0f, -3.5f), castle},
                          [&] { return flat() < 0.6f; }, 60 * 15))
      << Where();
  for (int frame = 0; frame < 60 * 3; ++frame) {
    platform::GamePadState state = kitcarnival::StickToward(kit, *hero, castle);
    if (frame % 50 < 4 || (frame % 50 >= 20 && frame % 50 < 24)) state.buttons = 1u << TaddoMain::kPadJump;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    ASSERT_EQ(kit.CurrentZone(), "boltroidbattle");
    ASSERT_GT(hero->GetWorldPosition().y, -0.1f) << Where();
  }
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 3.6f)}, {}, 60 * 15)) << Where();

  ASSERT_NO_FATAL_FAILURE(RideThreeTimesIntoTheDoll());
  EXPECT_EQ(kit.FindCritter("castle"), nullptr);
  // Round past where she hovered, onto the castle's place and down.
  ASSERT_TRUE(WalkThrough({Vector3(-1.5f, 0.0f, 0.0f), castle}, [&] { return kit.CurrentZone() != "boltroidbattle"; },
                          60 * 20))
      << Where();
  ASSERT_EQ(kit.CurrentZone(), "crawdadjimmys");
  EXPECT_EQ(ToLower(kit.CurrentLevel()), ToLower("game:\\levels\\bayou"));
  ASSERT_NO_FATAL_FAILURE(ExpectLoadScreen("crawdadjimmys", "The Bayou", "Crawdad Jimmy's"));
  ASSERT_NO_FATAL_FAILURE(ExpectAtArrival(kit, "locator_loadFromBoltroidBattle"));

  SaveSlot* slot = kit.CurrentSaveSlot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->area, "crawdadjimmys");
  EXPECT_EQ(slot->highestLevel, "crawdadjimmys");
  ASSERT_NE(slot->FindLevelSummary("boltroidbattle"), nullptr);
  EXPECT_EQ(slot->FindLevelSummary("boltroidbattle")->level, "manorhouse");
  // A step on he meets Jimmy, as the bayou's start has it.
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(WalkThrough({Vector3(4.0f, 0.0f, 1.4f)}, [&] { return kit.FindNode("TaddoMeetsJimmyCutscene") != nullptr; },
                          60 * 10))
      << Where();
}

// --- the bayou's end: the hurricane to the carnival ---

class KitLevelJoinsHurricane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand, as KitBayouHurricane starts: the hub after Jimmy's plan, which sends him into the
    // hurricane; the way there is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Hero()->SetNextEntryLocator("loadFromCrawdadJimmys", false);
    kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "hurricanehannah", true, 0.0f, true);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "hurricanehannah");
  }
  void TearDown() override { kit.Shutdown(); }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  std::string Where() const {
    Taddo* taddo = Hero();
    if (taddo == nullptr) return kit.CurrentZone() + " no hero";
    const Vector3 at = taddo->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f", kit.CurrentZone().c_str(), at.x, at.y, at.z);
  }

  GameKit kit;
};

TEST_F(KitLevelJoinsHurricane, BeatenHannahsFallenWallLetsHimOutOnToTheCarnivalsMidway) {
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") != nullptr; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("HannaPreludeCutscene") == nullptr; }, 60 * 60));
  ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled; }, 60 * 10));
  // Shut while she stands: run at the entrance wall and double-jump at it, and he stays in
  // the arena.
  const Vector3 out(0.0f, 0.0f, 7.9f);
  float southmost = -100.0f;
  for (int frame = 0; frame < 60 * 5; ++frame) {
    const Vector3 at = Hero()->GetWorldPosition();
    platform::GamePadState state = kit_autopilot::StickToward(kit, out.x - at.x, out.z - at.z);
    if (frame % 60 < 4 || (frame % 60 >= 22 && frame % 60 < 26)) state.buttons = 1u << TaddoMain::kPadJump;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    ASSERT_EQ(kit.CurrentZone(), "hurricanehannah");
    southmost = std::max(southmost, Hero()->GetWorldPosition().z);
  }
  kit.Pad(0, platform::GamePadState{});
  EXPECT_GT(southmost, 5.5f) << "he came up against the wall";
  EXPECT_LT(southmost, 6.0f);

  int phase = 0;
  ASSERT_TRUE(kit_autopilot::BeatHannah(kit, phase)) << Where() << " phase " << phase;
  // Round the windmill to the way out, over the fallen wall.
  ASSERT_TRUE(kit_autopilot::Walk(kit, {{1.5f, 0.0f, -4.0f}, {1.5f, 0.0f, 4.0f}, {0.0f, 0.0f, 5.5f}, out},
                                  [&] { return kit.CurrentZone() != "hurricanehannah"; }, 60 * 60))
      << Where();
  ASSERT_EQ(kit.CurrentZone(), "midway");
  EXPECT_EQ(ToLower(kit.CurrentLevel()), ToLower("game:\\levels\\carnival"));
  ASSERT_NO_FATAL_FAILURE(ExpectLoadScreen("midway", "The Carnival", "The Midway"));
  ASSERT_NO_FATAL_FAILURE(ExpectAtArrival(kit, "locator_loadFromHurricaneHannah"));
  SaveSlot* slot = kit.CurrentSaveSlot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->area, "midway");
  EXPECT_EQ(slot->highestLevel, "midway");
  ASSERT_NE(slot->FindLevelSummary("hurricanehannah"), nullptr);
  EXPECT_EQ(slot->FindLevelSummary("hurricanehannah")->level, "bayou");
  // The carnival's entrance scene meets him, as its start has it.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("CarnivalEntranceCutscene") != nullptr; }, 60 * 5));
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
}

}  // namespace kit_level_joins
