// The museum played by pad: the dinosaur's arrival, the battle's start, the three switches,
// the zap hat and the lower coil's shot, the victory, a continue after it, and the way down
// to the sewers; the walkway bitten from under him, a death in the battle and the battle
// started again; the arrival, once seen, skipped by pad A; and a switch and the hat by the
// keys alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitMuseumWalk.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/KitScripts.h"
#include "levels/frenchquarter/museum/DinoBossMain.h"
#include "levels/frenchquarter/museum/DinoCutscenes.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"
#include "levels/frenchquarter/museum/MuseumSwitches.h"
#include "levels/frenchquarter/museum/TeslaCoils.h"
#include "levels/frenchquarter/museum/WalkwayPieces.h"
#include "levels/frenchquarter/museum/ZapHat.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorModel.h"

namespace {

class KitFrenchQuarterMuseum : public ::testing::Test, protected KitMuseumWalk {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the museum alone; the way in is the square's gate, played with the square.
    ASSERT_NO_FATAL_FAILURE(LoadTheMuseum());
  }

  // The museum loaded, and the hero walked in from its arrival.
  void LoadTheMuseum() {
    // by hand: the museum alone; its way in, the square's gate after the trades, is played from a
    // new game in KitFrenchQuarterSquare
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "museum")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }
};

TEST_F(KitFrenchQuarterMuseum, TheDinosaurWakesIsBeatenByTheCoilAndTheWayLeadsDownToTheSewers) {
  ASSERT_NO_FATAL_FAILURE(PlayToTheVictory());
  ASSERT_NO_FATAL_FAILURE(WalkDownToTheSewers());
}

// Saved after the victory, as a save point does, and continued: the museum comes back won,
// its switches thrown and counted, the coils as the battle left them, the broken walkway
// broken and the rain falling through the open dome.
TEST_F(KitFrenchQuarterMuseum, AContinueAfterTheVictoryBringsTheMuseumBackAsItWasWon) {
  ASSERT_NO_FATAL_FAILURE(PlayToTheVictory());
  const int broken = BrokenPieces();
  EXPECT_TRUE(Raining());
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  const KitStateParts saved = kit.StateParts();
  const Vector3 savedAt = *hero->GetPosition();
  const Quaternion savedFacing = *hero->GetRotation();

  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "museum");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600)) << kit.Error();
  // by hand: a continue starts him at the museum's arrival; put back where he was saved, the
  // rest of the game must match the save.
  hero->SetPosition(savedAt);
  hero->SetRotation(savedFacing);
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, saved.saved);
  EXPECT_EQ(continued.placed, saved.placed);

  for (const char* name : kSwitches) {
    auto* lever = ScriptOf<SwitchMuseumMain>(kit, name);
    ASSERT_NE(lever, nullptr) << name;
    EXPECT_EQ(lever->state, SwitchMuseumMain::kThrown) << name;
  }
  ASSERT_NE(MuseumRegionMain::Instance, nullptr);
  EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 3);
  EXPECT_EQ(kit.FindCritter("DinoBoss"), nullptr);
  auto* upper = ScriptOf<TeslaCoilUpperMain>(kit, "teslacoilupper");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->modelName, "teslaCoilDestroyed_base");
  auto* lower = ScriptOf<TeslaCoilLowerMain>(kit, "teslacoillower");
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(lower->state, TeslaCoilLowerMain::kStateClosed);
  EXPECT_EQ(BrokenPieces(), broken);
  EXPECT_TRUE(Raining());
  auto* door = ScriptOf<DoorEntranceMain>(kit, "doorentrance");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
}

// Once seen, the arrival is skipped by pad A: the museum hears what the watched one told it,
// the strikes that fell are gone and no more fall, and he stands, in control, without a jump.
TEST_F(KitFrenchQuarterMuseum, OnceSeenTheArrivalIsSkippedByPadAAndLeavesHimStanding) {
  kit.LogMessages(true);
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheArrival());
  ASSERT_TRUE(StepCountingStrikes([&] { return hero->controlEnabled; }, 2400)) << kit.Error();
  CountStrikes();
  for (int i = 0; i < TaddoMeetsDinoCutscene::kStrikeCount; ++i) {
    EXPECT_EQ(strikes[i], 1) << "strike " << i;
    EXPECT_EQ(Strike(i), nullptr) << "strike " << i << " left after the end";
  }
  const std::set<std::string> watched = Delivered();
  const Vector3 left = hero->GetWorldPosition();

  // by hand: the museum afresh in the slot that has seen the arrival; this tests the skip alone.
  ASSERT_NO_FATAL_FAILURE(LoadTheMuseum());
  kit.ClearMessages();
  strikes = {};
  strikesSeen = {};
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheArrival());
  TorvaSceneNode* node = kit.FindNode("TaddoMeetsDinoCutscene");
  ASSERT_NE(node, nullptr);
  auto* scene = dynamic_cast<TaddoMeetsDinoCutscene*>(node->GetScript());
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->skippable);
  // Past the first strike, before the rest.
  ASSERT_TRUE(StepCountingStrikes([&] { return strikes[0] == 1; }, 1200)) << kit.Error();
  platform::GamePadState a;
  a.buttons = platform::PadButton::A;
  kit.Pad(0, a);
  ASSERT_TRUE(kit.Step(1));
  kit.Pad(0, platform::GamePadState{});
  CountStrikes();
  EXPECT_EQ(kit.FindNode("TaddoMeetsDinoCutscene"), nullptr);
  EXPECT_TRUE(hero->controlEnabled);
  // He stands still: no jump from the press that skipped, and no strike falls after it.
  const float feet = hero->GetWorldPosition().y;
  for (int frame = 0; frame < 180; ++frame) {
    ASSERT_TRUE(kit.Step(1));
    CountStrikes();
    EXPECT_LT(hero->GetWorldPosition().y, feet + 0.01f) << "he jumped on the skip";
  }
  for (int i = 0; i < TaddoMeetsDinoCutscene::kStrikeCount; ++i) {
    EXPECT_EQ(strikes[i], i == 0 ? 1 : 0) << "strike " << i;
    EXPECT_EQ(Strike(i), nullptr) << "strike " << i << " left after the skip";
  }
  EXPECT_LT((hero->GetWorldPosition() - left).LengthSquared(), 1e-4f) << "where the watched one left him";
  EXPECT_TRUE(hero->onGround);
  EXPECT_EQ(Delivered(), watched);
  auto* door = ScriptOf<DoorEntranceMain>(kit, "doorentrance");
  ASSERT_NE(door, nullptr);
  EXPECT_NE(door->state, DoorEntranceMain::kStateOpen) << "closed behind him";
  TorvaSceneNode* region = kit.FindNode("museumstartbattle");
  ASSERT_NE(region, nullptr);
  auto* battle = dynamic_cast<MuseumStartBattleRegionMain*>(region->GetScript());
  ASSERT_NE(battle, nullptr);
  EXPECT_TRUE(battle->battleStarted);
}

// Out on the walkway in front of the dinosaur, which hops round to face him, roars and
// chomps: standing where two pieces meet, both break under him, each throwing fifteen pieces
// of debris (the second piece's numbered, the first's names being taken) that are gone five
// seconds later. He drops into the pit in his base state, and off the deck its camera lets go.
TEST_F(KitFrenchQuarterMuseum, TheDinosaurBitesTheWalkwayFromUnderHimAndHeDropsIntoThePit) {
  ASSERT_NO_FATAL_FAILURE(WatchTheArrival());
  EXPECT_EQ(BrokenPieces(), 0);
  WalkWayIntactMain* under = nullptr;
  ASSERT_NO_FATAL_FAILURE(BittenOffTheWalkway(under));
  EXPECT_EQ(DefaultCameraName(), "upperdeckcam");
  const double bitten = kit.Seconds();
  EXPECT_EQ(BrokenPieces(), 2);
  const Debris debris = CountDebris();
  EXPECT_EQ(debris.plain, WalkWayIntactMain::kDebrisCount);
  EXPECT_EQ(debris.numbered, WalkWayIntactMain::kDebrisCount);
  EXPECT_EQ(kit.ScriptStack(*hero), std::vector<std::string>{"taddomain"});

  // The broken piece leaves only a stub at the ledge: nothing under him but the pit's floor.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->GetWorldPosition().y < -2.9f; }, 180))
      << kit.Error() << Where();
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_EQ(DefaultCameraName(), "taddocam");
  ASSERT_TRUE(kit.StepUntil([&] { return CountDebris().Total() == 0; }, 60 * 6)) << kit.Error();
  EXPECT_NEAR(kit.Seconds() - bitten, WalkwayDebrisMain::kLifeSeconds, 0.05);
  EXPECT_TRUE(under->eaten);
  EXPECT_EQ(BrokenPieces(), 2);
}

// Killed in the battle (the switch a thrown, the hat worn, down into the pit and caught by
// the dinosaur's tail), he comes back at the museum's arrival with a life fewer: the
// entrance is open, the battle waits for him, the hat is home and the hero camera is back;
// what he did stays done (the switch thrown and counted, its coil up, the walkway broken).
// Walking back in shuts the entrance behind him and starts the battle once more, without
// the arrival.
TEST_F(KitFrenchQuarterMuseum, KilledInTheBattleHeComesBackAndTheBattleStartsAgain) {
  kit.LogMessages(true);
  const auto closes = [&] {
    return std::count_if(kit.Messages().begin(), kit.Messages().end(), [](const KitMessage& message) {
      return !message.timed && ToLower(message.receiver) == "doorentrance" && message.number == 21;
    });
  };
  ASSERT_NO_FATAL_FAILURE(WatchTheArrival());
  // Shut by the arrival and again by the battle's start.
  const auto closedAtTheStart = closes();
  EXPECT_EQ(closedAtTheStart, 2);
  PullSwitch('a', {Vector3(-5.0f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 1.0f),
                   Vector3(-9.2f, 0.0f, 0.0f)});
  Critter* hat = kit.FindCritter("zaphat");
  ASSERT_NE(hat, nullptr);
  const Vector3 home = hat->GetWorldPosition();
  auto* heroMain = dynamic_cast<TaddoMain*>(hero->GetTopScript());
  ASSERT_NE(heroMain, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(-8.75f, 0.0f, 1.0f), Vector3(-8.75f, 0.0f, 8.75f)}, 2400,
                                       [&] { return heroMain->FindPickupTarget() == hat; }))
      << kit.Error() << Where();
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == hat; })) << kit.Error() << Where();
  const int lives = hero->fields.lives;
  const int health = hero->health;

  // Out over the walkway, where the dinosaur has been biting at him, down into the pit and
  // on at the dinosaur in its middle, knocked back and at it again, until its blows have
  // taken all his health.
  int broken = 0;
  int afterFirstBlow = -1;
  const auto dead = [&] {
    if (afterFirstBlow < 0 && hero->health < health) afterFirstBlow = hero->health;
    broken = BrokenPieces();
    return hero->health <= 0;
  };
  kitcarnival::WalkThrough(kit, *hero, {Vector3(-5.0f, 0.0f, 8.75f), Vector3(0.0f, 0.0f, 8.0f)}, 60 * 20, dead);
  for (int tries = 0; tries < 40 && !dead(); ++tries) {
    kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, -3.0f, 0.0f)}, 60 * 3, dead);
  }
  ASSERT_TRUE(dead()) << kit.Error() << Where();
  EXPECT_GT(afterFirstBlow, 0) << "a blow hurts him, it does not take all his health";
  EXPECT_GT(broken, 0);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->health > 0 && hero->controlEnabled; }, 60 * 20)) << kit.Error();
  EXPECT_EQ(hero->fields.lives, lives - 1);
  EXPECT_EQ(hero->health, health);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x, hero->GetWorldPosition().z - 15.0f), 0.1f) << Where();
  // Undone: the entrance, the battle, the hat and the camera.
  auto* door = ScriptOf<DoorEntranceMain>(kit, "doorentrance");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
  TorvaSceneNode* region = kit.FindNode("museumstartbattle");
  ASSERT_NE(region, nullptr);
  auto* battle = dynamic_cast<MuseumStartBattleRegionMain*>(region->GetScript());
  ASSERT_NE(battle, nullptr);
  EXPECT_FALSE(battle->battleStarted);
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_LT((hat->GetWorldPosition() - home).LengthSquared(), 1e-4f);
  EXPECT_NE(hat->GetFlags() & 0x200u, 0u) << "full-bright again off his head";
  EXPECT_TRUE(HairShown());
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_EQ(DefaultCameraName(), "taddocam");
  // Kept: the switch, its count and its coil, the broken walkway and the dinosaur.
  auto* lever = ScriptOf<SwitchMuseumMain>(kit, "switchmuseum_a");
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(lever->state, SwitchMuseumMain::kThrown);
  ASSERT_NE(MuseumRegionMain::Instance, nullptr);
  EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 1);
  auto* upper = ScriptOf<TeslaCoilUpperMain>(kit, "teslacoilupper");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper->state, TeslaCoilUpperMain::kStateClosed);
  EXPECT_EQ(BrokenPieces(), broken);
  auto* boss = ScriptOf<DinoBossMain>(kit, "DinoBoss");
  ASSERT_NE(boss, nullptr);

  // Back in past the battle's start: the entrance shuts behind him once more and the
  // dinosaur starts afresh, its attack delay wound up again; the arrival is not played again.
  float delayAtTheStart = -1.0f;
  bool heldByACutscene = false;
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 8.0f)}, 900, [&] {
    heldByACutscene = heldByACutscene || !hero->controlEnabled;
    if (battle->battleStarted && delayAtTheStart < 0.0f) delayAtTheStart = boss->attackDelay;
    return CameraName() == "upperdeckcam";
  })) << kit.Error() << Where();
  EXPECT_FALSE(heldByACutscene);
  EXPECT_TRUE(battle->battleStarted);
  EXPECT_GT(delayAtTheStart, 0.9f);
  EXPECT_NE(door->state, DoorEntranceMain::kStateOpen);
  EXPECT_EQ(closes(), closedAtTheStart + 1);
  // Shut, it keeps him in.
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == DoorEntranceMain::kStateClosed; }, 120)) << kit.Error();
  EXPECT_FALSE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 12.0f)}, 180));
  EXPECT_LT(hero->GetWorldPosition().z, 10.5f) << Where();
}

// By the keys alone: round the ledge to switch a, which he pulls to raise the upper coil,
// then on to the hat, which he picks up and wears, his hair under it.
TEST_F(KitFrenchQuarterMuseum, ByTheKeysHePullsASwitchAndPutsOnTheHat) {
  ASSERT_NO_FATAL_FAILURE(WatchTheArrival());
  const TaddoGameOptions& keys = GetGameOptions();
  auto* lever = ScriptOf<SwitchMuseumMain>(kit, "switchmuseum_a");
  ASSERT_NE(lever, nullptr);
  ASSERT_TRUE(KeysThrough({Vector3(-5.0f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 1.0f),
                           Vector3(-9.2f, 0.0f, 0.0f)},
                          [&] { return hero->fields.activatorTarget == "switchMuseum_a"; }, 2400))
      << kit.Error() << " target " << hero->fields.activatorTarget << Where();
  ASSERT_TRUE(PressKeyUntil(keys.keyAttack, [&] { return lever->state != SwitchMuseumMain::kUp; })) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return lever->state == SwitchMuseumMain::kThrown; }, 300)) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->frozen && hero->handsFree; }, 600)) << kit.Error();
  auto* upper = ScriptOf<TeslaCoilUpperMain>(kit, "teslacoilupper");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper->state, TeslaCoilUpperMain::kStateClosed);
  ASSERT_NE(MuseumRegionMain::Instance, nullptr);
  EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 1);

  Critter* hat = kit.FindCritter("zaphat");
  ASSERT_NE(hat, nullptr);
  auto* heroMain = dynamic_cast<TaddoMain*>(hero->GetTopScript());
  ASSERT_NE(heroMain, nullptr);
  EXPECT_TRUE(HairShown());
  ASSERT_TRUE(KeysThrough({Vector3(-8.75f, 0.0f, 1.0f), Vector3(-8.75f, 0.0f, 8.75f)},
                          [&] { return heroMain->FindPickupTarget() == hat; }, 2400))
      << kit.Error() << Where();
  ASSERT_TRUE(PressKeyUntil(keys.keyPickup, [&] { return hero->carriedObject.Get() == hat; })) << kit.Error();
  EXPECT_EQ(hat->GetFlags() & 0x200u, 0u);
  EXPECT_FALSE(HairShown());
}

}  // namespace
