// The rat race rodeo's zone entry, the start of the battle and the hero's riding state:
// the music by the cutscene region's flag, the start only for the hero once the prelude
// has played, the clip of each rider order, the shockwave's damage, and the ride's end
// giving back what the ride took.

#include <gtest/gtest.h>

#include "levels/cryptcity/ratrace/RatRaceRodeoRegionMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "RatRaceTestSupport.h"

namespace {

using ratrace_test::Listener;

class RatRaceZoneTest : public ratrace_test::RatRaceFixture {
 protected:
  RatRaceRodeoRegionMain* MakeZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("ratracerodeo");
    Scene().AddNode(node, 0);
    auto* zone = new RatRaceRodeoRegionMain(node);
    node->AttachScript(zone);
    return zone;
  }
  StartBattleRegionMain* MakeStartRegion() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* region = new StartBattleRegionMain(node);
    node->AttachScript(region);
    return region;
  }
};

TEST_F(RatRaceZoneTest, EntryReadiesTheMusicByTheRegionsFlagRemovesTheCowboyAndStartsTheExits) {
  struct Case {
    int region;  // 0 none, 1 not triggered, 2 triggered
    const char* music;
  };
  for (const Case& c : {Case{0, "ratracepreludecutscene"}, Case{1, "ratracepreludecutscene"},
                        Case{2, "ratracedeathcutscene"}}) {
    SCOPED_TRACE(c.region);
    if (c.region > 0) MakeCutsceneRegion(c.region == 2);
    Make<Listener>("taddocowboy");
    Listener* exit = Make<Listener>("ExitRampTrigger");
    hero->SetPosition(Vector3(3.0f, 1.0f, -2.0f));
    MakeZone()->OnEnter(hero);
    EXPECT_EQ(PreparedMusic(), c.music);
    EXPECT_EQ(manager.FindCritter("taddocowboy"), nullptr);
    EXPECT_EQ(exit->log, (std::vector<int32_t>{-1}));
    EXPECT_FLOAT_EQ(hero->homePosition.x, 3.0f);
    EXPECT_FLOAT_EQ(hero->homePosition.z, -2.0f);
    manager.RemoveCritter("ExitRampTrigger");
    if (RegionManager* regions = engine->GetRegionManager()) regions->Clear();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RatRaceZoneTest, TheBattleStartsOnlyForTheHeroOnceThePreludeHasPlayed) {
  Listener* boss = Make<Listener>("mrsg");
  StartBattleRegionMain* start = MakeStartRegion();
  Listener* other = Make<Listener>("roach");
  // No region, or one that has not triggered, starts nothing.
  start->OnEnter(hero);
  CutsceneRegionMain* region = MakeCutsceneRegion(false);
  start->OnEnter(hero);
  EXPECT_TRUE(boss->log.empty());
  region->triggered = true;
  start->OnEnter(other->GetNode());
  EXPECT_TRUE(boss->log.empty());
  start->OnEnter(hero);
  EXPECT_EQ(boss->log, (std::vector<int32_t>{-1}));
}

class RidingStateTest : public ratrace_test::RatRaceFixture {
 protected:
  void SetUp() override {
    RatRaceFixture::SetUp();
    boss = Make<Listener>("mrsg");
    rat = Make<Listener>("rodeorat");
    hero->availableWhammies = {"hoodoo"};
    hero->SetWhammyReady(true);
  }
  TaddoOnRatMain* Mount() {
    auto* riding = new TaddoOnRatMain(hero);
    hero->AttachScript(riding);
    return riding;
  }
  Listener* boss = nullptr;
  Listener* rat = nullptr;
};

TEST_F(RidingStateTest, EachRiderOrderPlaysItsClip) {
  TaddoOnRatMain* riding = Mount();
  struct Case {
    int32_t message;
    int32_t state;
    const char* clip;
    bool loop;
  };
  for (const Case& c : {Case{27, 1, "taddocowboy_attack", false}, Case{28, 2, "taddocowboy_damage_barrier", false},
                        Case{30, 6, "taddocowboy_jumpfloat", true}, Case{31, 7, "taddocowboy_jumpland", false},
                        Case{32, 8, "taddocowboy_jumpstart", false}, Case{33, 9, "taddocowboy_run", true},
                        Case{34, 10, "taddocowboy_slowdown", false}, Case{35, 11, "taddocowboy_weakjumpstart", false},
                        Case{36, 12, "taddocowboy_weakjumpfloat", true},
                        Case{37, 13, "taddocowboy_weakjumpland", false}, Case{38, 14, "taddocowboy_stagger", true}}) {
    SCOPED_TRACE(c.message);
    TorvaScript::Deliver(*riding, nullptr, c.message, 0);  // by hand: the rat's order
    EXPECT_EQ(riding->state, c.state);
    EXPECT_EQ(ClipOf(hero), c.clip);
    ASSERT_TRUE(hero->GetAnimation());
    EXPECT_EQ(hero->GetAnimation()->IsLooping(), c.loop);
  }
}

TEST_F(RidingStateTest, AShockwaveTakesTheRecordsDamageAndTheLastHealthKillsTheRide) {
  struct Case {
    const char* rows;
    int32_t health;
    int32_t immortal;
    int32_t healthAfter;
    int32_t state;
    const char* clip;
  };
  const Case cases[] = {
      {"[shockwave] { damage = 3; }", 5, 0, 2, 3, "taddocowboy_damage_sound"},
      // Immortal still costs health; only the flinch is left out.
      {"[shockwave] { damage = 3; }", 5, 1, 2, 3, ""},
      {"[shockwave] { damage = 3; }", 3, 0, 0, 5, "taddocowboy_death_sound"},
      // No record takes all of his health, never heals him.
      {"[stomp] { damage = 1; }", 4, 0, 0, 5, "taddocowboy_death_sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    SCOPED_TRACE(c.immortal);
    LoadDamage(c.rows);
    GetGlobals().taddoImmortal = c.immortal;
    boss->log.clear();
    rat->log.clear();
    hero->ClearAnimation();
    hero->health = c.health;
    TaddoOnRatMain* riding = Mount();
    TorvaScript::Deliver(*riding, nullptr, ratrace::kRiderShockwave, 0);  // by hand: the rat's order
    EXPECT_EQ(hero->health, c.healthAfter);
    EXPECT_EQ(riding->state, c.state);
    EXPECT_EQ(ClipOf(hero), c.clip);
    const bool died = c.state == 5;
    EXPECT_EQ(boss->log, died ? std::vector<int32_t>{24} : std::vector<int32_t>{});
    EXPECT_EQ(rat->log, died ? std::vector<int32_t>{23} : std::vector<int32_t>{});
    riding->Kill();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RidingStateTest, TheRideTakesHimOutOfCollisionAndItsEndGivesBackCollisionWhammyAndCamera) {
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  TaddoOnRatMain* riding = Mount();
  EXPECT_FALSE(hero->IsCollisionEnabled());
  EXPECT_FALSE(hero->whammyReady);
  ratrace::SetRideCameraSprings(*heroCamera);
  heroCamera->fixedTargetActive = true;
  heroCamera->fixedDirectionActive = true;
  riding->Kill();
  // Left out of every collision query after the ride, he could never be struck again.
  EXPECT_TRUE(hero->IsCollisionEnabled());
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_FALSE(Hidden(hero));
  EXPECT_FALSE(heroCamera->fixedTargetActive);
  EXPECT_FALSE(heroCamera->fixedDirectionActive);
  EXPECT_FLOAT_EQ(heroCamera->horizontalStiffness, 32.0f);
  EXPECT_FLOAT_EQ(heroCamera->horizontalMaxSpeed, 2.0f);
  // A hero who was out of collision before the ride stays so.
  hero->SetCollisionEnabled(false);
  Mount()->Kill();
  EXPECT_FALSE(hero->IsCollisionEnabled());
}

}  // namespace
