// The house of mirrors around the boss fight: the zone script's first entry, the begin
// region that closes the doors and starts the boss, and the battle doors.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "HouseOMirrorsTestSupport.h"
#include "levels/carnival/houseomirrors/BattleDoorsMain.h"
#include "levels/carnival/houseomirrors/EvilTaddoBeginRegionMain.h"
#include "levels/carnival/houseomirrors/HouseOMirrorsRegionMain.h"
#include "levels/carnival/houseomirrors/MirrorMonsterRegionMain.h"
#include "scene/RegionTrigger.h"

namespace {

using hom_test::Delivery;
using hom_test::Log;
using switch_test::RecordingTarget;

class HouseOMirrorsFightTest : public hom_test::HouseOMirrorsFixture {
 protected:
  // A script of the class on a plain node of the scene, as a region's would be.
  template <class Script>
  Script* MakeRegionScript(const std::string& name) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName(name);
    Scene().AddNode(node, 0);
    // The node is named and in the scene before the script is built on it, so a constructor that
    // reads its node finds both. AttachScript then gives the node its way back to the script.
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // The boss, hidden and home-reset by the first entry; its home away from where it stands.
  RecordingTarget* MakeBoss() {
    // He stands at z = -5 while his home is at z = -6, so one read of z tells whether he was sent
    // home.
    auto* boss = Make<RecordingTarget>("evilTaddo", Vector3(3.0f, 0.0f, -5.0f));
    // The cast is unchecked: it relies on Make putting a RecordingTarget on a Critter node.
    static_cast<Critter*>(boss->GetNode())->homePosition = Vector3(0.0f, 0.0f, -6.0f);
    return boss;
  }
};

// The boss gets one clear followed by one add for each position found, in letter order whatever
// the order in the world text. With B and D missing that makes four messages: the clear, A, C and
// E. Names outside A to E, such as the one ending in F or the one with no letter, add nothing.
TEST_F(HouseOMirrorsFightTest, TheZoneStartFeedsTheBossTheAppearPositionsThatExistInLetterOrder) {
  const struct {
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> expected;
  } cases[] = {
      {"all five",
       {"locator_evilTaddoAppearE", "locator_evilTaddoAppearA", "locator_evilTaddoAppearC",
        "locator_evilTaddoAppearB", "locator_evilTaddoAppearD"},
       {"locator_evilTaddoAppearA", "locator_evilTaddoAppearB", "locator_evilTaddoAppearC",
        "locator_evilTaddoAppearD", "locator_evilTaddoAppearE"}},
      // Missing ones leave him fewer positions; his own guard handles one or none.
      {"B and D missing",
       {"locator_evilTaddoAppearA", "locator_evilTaddoAppearC", "locator_evilTaddoAppearE"},
       {"locator_evilTaddoAppearA", "locator_evilTaddoAppearC", "locator_evilTaddoAppearE"}},
      {"one", {"locator_evilTaddoAppearD", "locator_evilTaddoAppearF"}, {"locator_evilTaddoAppearD"}},
      {"none", {"locator_evilTaddoAppear"}, {}},
  };
  auto* boss = MakeBoss();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh manager hands its place back before the next takes it.
    locators.reset();
    // Without the reset above, make_unique would build the new manager while the old one was still
    // alive, because assignment releases the old object last.
    locators = std::make_unique<LocatorManager>();
    AddLocators(c.present);
    auto* zone = MakeRegionScript<HouseOMirrorsRegionMain>("houseomirrors");
    // The boss is shared by the cases, so the log must be emptied or his earlier messages would be
    // counted again.
    delivered.clear();
    zone->OnEnter(hero);

    const std::vector<Delivery> toBoss = DeliveriesTo(boss);
    // This has to stop the test on a mismatch, since the loop below reads index 1 + i and would
    // run past the end of a shorter list.
    ASSERT_EQ(toBoss.size(), 1 + c.expected.size());
    EXPECT_EQ(toBoss[0].number, HouseOMirrorsRegionMain::kBossClearPositions);
    EXPECT_EQ(toBoss[0].sender, zone);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const Delivery& d = toBoss[1 + i];
      EXPECT_EQ(d.number, HouseOMirrorsRegionMain::kBossAddPosition);
      // The record itself, its position first.
      const Locator* expected = locators->FindLocator(c.expected[i]);
      ASSERT_NE(expected, nullptr);
      // Addresses are compared, not contents: the message carries the very record the manager
      // returns. It therefore stays valid no longer than that manager, which the next case
      // replaces.
      EXPECT_EQ(d.argument.As<const Locator>(), expected) << c.expected[i];
      EXPECT_EQ(d.argument.As<const Vector3>(), &expected->location);
    }
    // The next case makes another script under the same name, so this one is ended first.
    zone->Kill();
  }
}

// One entry does three jobs: it clears the boss's positions, sends the generator its spin time and
// has the mirror-monster regions look up their monsters. The hero camera's options must come
// through unchanged.
TEST_F(HouseOMirrorsFightTest, TheZoneStartRunsOnceAndSetsTheSpinTimeAndFindsTheMonstersWithoutTouchingTheCamera) {
  auto* boss = MakeBoss();
  auto* generator = Make<RecordingTarget>("generator");
  auto* monsterA = Make<RecordingTarget>("mirrorMonsterA01");
  auto* monsterB = Make<RecordingTarget>("mirrorMonsterB01");
  // The three blocks are of one type and differ in instance name. The third names a monster that
  // does exist, so if it stays without one, the cause can only be its own name.
  LoadRegions(
      "[MirrorMonster] { instanceName = region_mirrorMonsterA; type = cube; Location = 0 0 0; Scale = 1 1 1; "
      "Rotation = 0 0 0 1; Zone = 1; monster = mirrorMonsterA01; }\n"
      "[MirrorMonster] { instanceName = region_mirrorMonsterB; type = cube; Location = 5 0 0; Scale = 1 1 1; "
      "Rotation = 0 0 0 1; Zone = 1; monster = mirrorMonsterB01; }\n"
      "[MirrorMonster] { instanceName = mirrorMonsterOther; type = cube; Location = 9 0 0; Scale = 1 1 1; "
      "Rotation = 0 0 0 1; Zone = 1; monster = mirrorMonsterB01; }\n");
  std::vector<MirrorMonsterRegionMain*> regions;
  for (const char* name : {"region_mirrorMonsterA", "region_mirrorMonsterB", "mirrorMonsterOther"}) {
    RegionTrigger* region = engine->GetRegionManager()->FindRegion(name);
    ASSERT_NE(region, nullptr) << name;
    // The cast gives null unless the loaded block received a script of this class, which the next
    // assertion catches before the pointer is used.
    regions.push_back(dynamic_cast<MirrorMonsterRegionMain*>(region->GetScript()));
    ASSERT_NE(regions.back(), nullptr) << name;
  }
  // The monster's name comes from the zone text at load; the monster itself is looked up later, on
  // the zone's entry.
  EXPECT_EQ(regions[0]->monsterName, "mirrorMonsterA01");
  const bool before[] = {heroCamera->playerControl, heroCamera->recentreAllowed, heroCamera->followGroundCarry};

  auto* zone = MakeRegionScript<HouseOMirrorsRegionMain>("houseomirrors");
  zone->OnEnter(hero);
  EXPECT_TRUE(zone->IsEntered());
  const std::vector<Delivery> toGenerator = DeliveriesTo(generator);
  ASSERT_EQ(toGenerator.size(), 1u);
  EXPECT_EQ(toGenerator[0].number, HouseOMirrorsRegionMain::kGeneratorSpinTime);
  // The value was copied at delivery, so it can be read here even if the float the message pointed
  // to is gone.
  EXPECT_EQ(toGenerator[0].value, 5.0f);
  EXPECT_EQ(regions[0]->GetMonster(), monsterA->GetNode());
  EXPECT_EQ(regions[1]->GetMonster(), monsterB->GetNode());
  EXPECT_EQ(regions[2]->GetMonster(), nullptr) << "not a mirror-monster region by name";
  // The hero camera keeps every option it had: it has no option byte for the zone to clear.
  const bool after[] = {heroCamera->playerControl, heroCamera->recentreAllowed, heroCamera->followGroundCarry};
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // A second entry while inside does nothing.
  const size_t count = delivered.size();
  // The hero has not left, so the zone still counts as entered and must send nothing, not even a
  // second clear.
  zone->OnEnter(hero);
  EXPECT_EQ(delivered.size(), count);
  EXPECT_EQ(NumbersTo(boss).size(), 1u) << "no locators: the clear alone";
  zone->Kill();
}

// Two flags steer the region. The triggered flag blocks further entries until a respawn or reset
// message clears it. The firstTime flag decides whether the entrance with its cameras is played,
// and it falls when the taunt ends, not when the fight starts.
TEST_F(HouseOMirrorsFightTest, TheFirstEntryClosesTheDoorsShowsTheEntranceOnceAndLaterEntriesWaitForARespawn) {
  auto* boss = MakeBoss();
  auto* doors = Make<RecordingTarget>("battleDoors");
  auto* begin = MakeRegionScript<EvilTaddoBeginRegionMain>("evilTaddoBegin");
  auto* other = Make<RecordingTarget>("frogHOM01");

  // Only the hero triggers it.
  begin->OnEnter(other->GetNode());
  EXPECT_FALSE(begin->triggered);
  EXPECT_TRUE(delivered.empty());

  begin->OnEnter(hero);
  EXPECT_TRUE(begin->triggered);
  EXPECT_EQ(NumbersTo(doors), std::vector<int32_t>{EvilTaddoBeginRegionMain::kDoorsClose});
  const std::vector<Delivery> toBoss = DeliveriesTo(boss);
  ASSERT_EQ(toBoss.size(), 1u);
  EXPECT_EQ(toBoss[0].number, EvilTaddoBeginRegionMain::kBossController);
  // The region passes itself as the argument, which tells the boss which script controls his
  // fight.
  EXPECT_EQ(toBoss[0].argument.As<TorvaScript>(), begin);
  EXPECT_TRUE(Hidden(boss->GetNode()));
  // He was placed at z = -5, so -6 shows that he was moved and not merely hidden.
  EXPECT_EQ(boss->GetNode()->GetWorldPosition().z, -6.0f) << "back home";
  EXPECT_EQ(CurrentCamera(), "camera_battle_doors");
  EXPECT_FALSE(hero->controlEnabled);

  // A second entry before any respawn does nothing.
  begin->OnEnter(hero);
  EXPECT_EQ(NumbersTo(doors).size(), 1u);

  // One second later the entrance camera and the start.
  Run(0.9f, {});
  // At 0.9 seconds the boss still has just the controller message; the next 0.2 seconds bring the
  // clock to 1.1 and past the one-second delay.
  EXPECT_EQ(NumbersTo(boss).size(), 1u);
  Run(0.2f, {});
  EXPECT_EQ(CurrentCamera(), "camera_eviltaddo_appear");
  // The 7 is the controller message from the entry, still in the log because nothing has cleared
  // it since.
  EXPECT_EQ(NumbersTo(boss), (std::vector<int32_t>{7, EvilTaddoBeginRegionMain::kBossStart}));

  // The taunt's end gives the hero back his camera and control, with his line.
  voices.log.clear();
  // The hero stays without control until this message arrives; the end of the delay alone does not
  // release him.
  begin->HandleMessage(nullptr, EvilTaddoBeginRegionMain::kMessageTauntEnded, 0);
  EXPECT_FALSE(begin->firstTime);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(Voices(), Log{"taddo_cd_hom_03|"});
  begin->HandleMessage(nullptr, EvilTaddoBeginRegionMain::kMessageTauntEnded, 0);
  EXPECT_EQ(Voices(), Log{"taddo_cd_hom_03|"}) << "once";

  // Killed in the fight: the respawn re-arms it, and the fight restarts without cameras
  // or a second entrance.
  for (const int32_t rearm : {EvilTaddoBeginRegionMain::kMessageRespawn, EvilTaddoBeginRegionMain::kMessageReset}) {
    SCOPED_TRACE(rearm);
    // The boss is made visible by hand so that the check after the restart can show that the
    // region does not hide him again.
    boss->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    begin->OnEnter(hero);
    // The count is 1 in both passes: first from the original entry, then from the restart of the
    // previous pass, which was logged after the clear.
    EXPECT_EQ(NumbersTo(doors).size(), 1u) << "still armed: no second close";
    begin->HandleMessage(nullptr, rearm, 0);
    EXPECT_FALSE(begin->triggered);
    delivered.clear();
    voices.log.clear();
    begin->OnEnter(hero);
    EXPECT_EQ(NumbersTo(doors), std::vector<int32_t>{EvilTaddoBeginRegionMain::kDoorsClose});
    // On a restart the controller message is not repeated, so the boss must keep the one from the
    // first entry.
    EXPECT_TRUE(NumbersTo(boss).empty());
    EXPECT_FALSE(Hidden(boss->GetNode()));
    Run(1.1f, {});
    // The one-second delay still applies to a restart: he had nothing right after the entry and
    // has the start after 1.1 seconds.
    EXPECT_EQ(NumbersTo(boss), std::vector<int32_t>{EvilTaddoBeginRegionMain::kBossStart});
    EXPECT_EQ(CurrentCamera(), "taddocam");
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(voices.log.empty());
  }
  begin->Kill();
}

// With no boss to fight, the doors must stay open and the hero must keep his control, or he would
// be shut in with nothing to free him. The region still marks itself as triggered.
TEST_F(HouseOMirrorsFightTest, WithoutTheBossAnEntryOnlyArmsTheRegion) {
  auto* doors = Make<RecordingTarget>("battleDoors");
  auto* begin = MakeRegionScript<EvilTaddoBeginRegionMain>("evilTaddoBegin");
  begin->OnEnter(hero);
  EXPECT_TRUE(begin->triggered);
  // Running past the one-second delay would bring out a start or camera change that had been
  // queued anyway.
  Run(1.5f, {});
  EXPECT_TRUE(NumbersTo(doors).empty());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  begin->Kill();
}

// The defeat is handled without any entry before it, so it must not depend on the triggered flag
// or on a fight this region started.
TEST_F(HouseOMirrorsFightTest, TheBossDefeatOpensAndLocksTheDoorsBreaksTheMirrorAndBringsTheZoneSongBack) {
  auto* doors = Make<RecordingTarget>("battleDoors");
  auto* mirror = Make<RecordingTarget>("evilTaddoMirror");
  auto* begin = MakeRegionScript<EvilTaddoBeginRegionMain>("evilTaddoBegin");
  AddLocators({"locator_loadFromLandORides", "locator_loadfromMidway", "locator_areaload"});
  std::vector<RecordingTarget*> locatorScripts;
  for (const char* name : {"locator_loadFromLandORides", "locator_loadfromMidway", "locator_areaload"}) {
    locatorScripts.push_back(Make<RecordingTarget>(std::string("script_") + name));
    // The message goes to the script held in the locator's record, so each record gets its own
    // recorder. The recorders keep the order of the name list, which the indexes below rely on.
    locators->FindLocator(name)->script = ScriptRef(locatorScripts.back());
  }
  music.PlaySong("houseomirrors_theme", false);
  // The fight song lies on the stack above the zone's single song. Removing it must leave the
  // stack empty and the single song requested again.
  music.PushSong("evilTaddo_fight", true, nullptr);

  begin->HandleMessage(nullptr, EvilTaddoBeginRegionMain::kMessageBossDefeated, 0);
  EXPECT_EQ(NumbersTo(doors), std::vector<int32_t>{EvilTaddoBeginRegionMain::kDoorsOpenAndLock});
  EXPECT_EQ(NumbersTo(mirror), std::vector<int32_t>{EvilTaddoBeginRegionMain::kMirrorOpen});
  EXPECT_EQ(NumbersTo(locatorScripts[0]), std::vector<int32_t>{EvilTaddoBeginRegionMain::kLocatorsBossDefeated});
  EXPECT_EQ(NumbersTo(locatorScripts[1]), std::vector<int32_t>{EvilTaddoBeginRegionMain::kLocatorsBossDefeated});
  // This locator has a script as well, so its silence shows that the region picks locators by
  // name.
  EXPECT_TRUE(NumbersTo(locatorScripts[2]).empty());
  for (const Delivery& d : DeliveriesTo(locatorScripts[0])) {
    EXPECT_EQ(d.sender, nullptr);
    EXPECT_TRUE(d.argument.IsNull());
  }
  EXPECT_TRUE(music.GetSongStack().empty());
  EXPECT_EQ(music.GetRequest(), MusicManager::kRequestSingle);
  EXPECT_EQ(music.GetSingleSong(), "houseomirrors_theme");
  begin->Kill();
}

// Closing takes the length of a clip, while a respawn or reset opens the doors at once. After an
// open-and-lock, neither a close nor a respawn may move them again.
TEST_F(HouseOMirrorsFightTest, TheBattleDoorsCloseOnTheirClipOpenAgainOnARespawnAndStayOpenOnceLocked) {
  auto* doors = Make<BattleDoorsMain>("battleDoors");
  ASSERT_TRUE(doors->closeClip);
  // The fixture's bundle has a close clip for these doors but no open clip, so opening has nothing
  // to play and must work without one.
  EXPECT_FALSE(doors->openClip);
  // The zone load opens them.
  doors->HandleMessage(nullptr, BattleDoorsMain::kMessageReset, 0);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);

  doors->HandleMessage(nullptr, BasicDoorMain::kMessageCloseToo, 0);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosing);
  AnimationInstance* pose = Pose(doors->GetNode());
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->GetClip(), doors->closeClip);
  // The clip lasts 1.0 second; the extra 0.2 leaves room for the frame that notices its end.
  Run(hom_test::kDoorClipSeconds + 0.2f, {doors});
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosed);

  for (const int32_t message : {BattleDoorsMain::kMessageRespawn, BattleDoorsMain::kMessageReset}) {
    SCOPED_TRACE(message);
    // The doors are forced shut before each message, otherwise the open state could be left over
    // from the previous pass.
    doors->HandleMessage(nullptr, BasicDoorMain::kMessageSetClosed, 0);
    doors->HandleMessage(nullptr, message, 0);
    EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  }

  doors->HandleMessage(nullptr, BasicDoorMain::kMessageOpenAndLock, 0);
  EXPECT_TRUE(doors->locked);
  doors->HandleMessage(nullptr, BasicDoorMain::kMessageCloseToo, 0);
  doors->HandleMessage(nullptr, BattleDoorsMain::kMessageRespawn, 0);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  const std::string saved = doors->SaveVariables();
  // Open is saved as state 1, so after the ignored close the save must still show the doors open.
  EXPECT_NE(saved.find("state = 1;"), std::string::npos) << saved;
}

}  // namespace
