// The big pig alone: blows, the cymbals' clash, the safe's hit and the hero's contacts
// are sent to it by hand; the way they come in play is played in KitFrenchQuarterDocks.

#include "levels/frenchquarter/docks/BigPigMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DocksTestSupport.h"
#include "core/ZoneNameMap.h"
#include "objects/HitInfo.h"
#include "player/TaddoFlat.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

namespace {

using docks_test::DocksFixture;
using switch_test::RecordingTarget;

// Sends messages straight to the pig's script, past the scene, so each test controls exactly which
// event arrives and when. The source of a hit stays "taddo" even when the kind is "safe"; the kind
// is what the cases vary.
class BigPigMainTest : public DocksFixture {
 protected:
  void Hit(BigPigMain* pig, const char* kind) {
    const HitInfo hit{"taddo", kind, 1.0f, 1};
    TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageHit, &hit);  // by hand
  }
  void Clash(BigPigMain* pig) { TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageCymbals, 0); }  // by hand
  bool Asleep(BigPigMain* pig) {
    bool asleep = false;
    // The answer comes back through the pointer. It starts as false, so a pig that leaves the
    // message unanswered counts as awake.
    TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageAsleep, &asleep);
    return asleep;
  }
  std::vector<std::string> SongNames() const {
    std::vector<std::string> names;
    for (const SongEntry& song : music.GetSongStack()) names.push_back(song.name);
    return names;
  }
};

// Three remarks are shared by four blows, so the fourth expects taddo_q_d_02 again and proves that
// the turn wraps round. Each round must end the waking clip, since that is what sends the pig back
// to sleep, ready for the next blow.
TEST_F(BigPigMainTest, ABlowOnTheSleepingPigWakesItAndTheHeroRemarksInTurnWhileItStaysPut) {
  BigPigMain* pig = MakePig(Vector3(1.0f, 0.0f, 2.0f));
  Critter* node = pig->GetCritter();
  EXPECT_EQ(pig->state, BigPigMain::kStateAsleep);
  EXPECT_EQ(ClipOf(node), "bigpig_snuz");
  EXPECT_TRUE(Asleep(pig));
  const char* expected[] = {"taddo_q_d_02", "taddo_q_d_03", "taddo_q_d_04", "taddo_q_d_02"};
  for (const char* line : expected) {
    Hit(pig, "punch");
    EXPECT_EQ(pig->state, BigPigMain::kStateWoken);
    EXPECT_EQ(ClipOf(node), "bigpig_smwakeup");
    EXPECT_FALSE(Asleep(pig));
    EndClip(pig);
    EXPECT_EQ(pig->state, BigPigMain::kStateAsleep);
    ASSERT_FALSE(voice.lines.empty());
    EXPECT_EQ(voice.lines.back(), line);
  }
  EXPECT_EQ(node->GetWorldPosition(), Vector3(1.0f, 0.0f, 2.0f));
  // Nothing may be left asking for updates: sleeping and waking get by on messages and clip ends.
  EXPECT_EQ(pig->GetUpdateCount(), 0);
}

TEST_F(BigPigMainTest, TheClashWakesOnlyASleepingPigAndOnlyWithASwitchToRunAt) {
  {
    BigPigMain* pig = MakePig();
    Hit(pig, "punch");
    // The pig is already awake from the punch, so this clash must change nothing; the same call
    // after the clip has ended does take effect.
    Clash(pig);
    EXPECT_EQ(pig->state, BigPigMain::kStateWoken);
    EndClip(pig);
    Clash(pig);
    EXPECT_EQ(pig->state, BigPigMain::kStateCymbals);
    EXPECT_EQ(ClipOf(pig->GetNode()), "bigpig_cymbals");
    // The switch has to go as well, or the second half would still find one to run at.
    Remove({pig, safeSwitch});
  }
  // Without the switch it sleeps on.
  BigPigMain* pig = MakePig(Vector3(), false);
  Clash(pig);
  EXPECT_EQ(pig->state, BigPigMain::kStateAsleep);
  EXPECT_TRUE(SongNames().empty());
}

// Walks the whole chain: cymbals, charge, halt, back up, back to sleep, asleep. Ended clips carry
// it out of the cymbals, the halt and the return to sleep, while the two runs need clocked updates
// to cover their distance.
TEST_F(BigPigMainTest, TheChargeRunsAQuarterBeyondTheSwitchThenHaltsBacksUpAndSleeps) {
  BigPigMain* pig = MakePig(Vector3(0.0f, 0.0f, 0.0f));
  Critter* node = pig->GetCritter();
  // by hand: the switch set off the pig's line; the charge's target alone
  safeSwitch->GetNode()->SetWorldPosition(Vector3(3.0f, 2.0f, 4.0f));
  Clash(pig);
  EndClip(pig);
  ASSERT_EQ(pig->state, BigPigMain::kStateCharge);
  EXPECT_EQ(SongNames(), std::vector<std::string>{"PIGCHASE"});
  // The run ends 0.25 beyond the switch at the pig's own height, one unit a second.
  EXPECT_NEAR(pig->target.x, 3.0f + 0.15f, 1e-4f);
  EXPECT_NEAR(pig->target.z, 4.0f + 0.2f, 1e-4f);
  EXPECT_FLOAT_EQ(pig->target.y, 0.0f);
  EXPECT_NEAR(pig->timeLeft, 5.25f, 1e-4f);
  EXPECT_NEAR(std::sqrt(node->velocity.x * node->velocity.x + node->velocity.z * node->velocity.z), 1.0f, 1e-4f);

  // The limit of 7 seconds leaves room beyond the 5.25 the run needs, so running out of time means
  // the pig never arrived.
  ASSERT_TRUE(RunUntil([&] { return pig->state != BigPigMain::kStateCharge; }, 7.0f, {pig}));
  EXPECT_EQ(pig->state, BigPigMain::kStateHalt);
  EXPECT_NEAR(node->GetWorldPosition().x, pig->target.x, 1e-4f);
  EXPECT_NEAR(node->GetWorldPosition().z, pig->target.z, 1e-4f);
  EXPECT_TRUE(SongNames().empty());
  EndClip(pig);
  Run(0.2f, {pig});
  ASSERT_EQ(pig->state, BigPigMain::kStateBackUp);
  EXPECT_EQ(ClipOf(node), "bigpig_reverse");
  ASSERT_TRUE(RunUntil([&] { return pig->state != BigPigMain::kStateBackUp; }, 7.0f, {pig}));
  EXPECT_EQ(pig->state, BigPigMain::kStateBackToSleep);
  // Compared exactly, not nearly: the pig must end on its starting point, or repeated charges
  // would make it drift.
  EXPECT_EQ(node->GetWorldPosition(), Vector3());
  EndClip(pig);
  EXPECT_EQ(pig->state, BigPigMain::kStateAsleep);
}

// Had the pig simply popped the top song, PIGCHASE would be left playing and the celebration lost;
// the list at the end tells the two apart.
TEST_F(BigPigMainTest, TheChargeEndingTakesOffItsOwnSongNotTheOneOnTop) {
  BigPigMain* pig = MakePig();
  Clash(pig);
  EndClip(pig);
  ASSERT_EQ(pig->state, BigPigMain::kStateCharge);
  // The hero's celebration arrives over the chase.
  music.PushSongVariant("celebrate", false, nullptr);
  TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageStep, 0);
  EXPECT_EQ(pig->state, BigPigMain::kStateHalt);
  EXPECT_EQ(SongNames(), std::vector<std::string>{"celebrate"});
}

// A safe hit wakes a sleeping pig like any blow, is ignored while it wakes or settles back to
// sleep, and flattens it in the other four states after a delay.
TEST_F(BigPigMainTest, TheSafesHitFlattensThePigOnlyInTheStatesThatTakeIt) {
  struct Case {
    int32_t state;
    int32_t after;  // the state 0.75 s later
  };
  const Case cases[] = {{BigPigMain::kStateAsleep, BigPigMain::kStateWoken},
                        {BigPigMain::kStateWoken, BigPigMain::kStateWoken},
                        {BigPigMain::kStateBackToSleep, BigPigMain::kStateBackToSleep},
                        {BigPigMain::kStateCymbals, BigPigMain::kStateFlattened},
                        {BigPigMain::kStateCharge, BigPigMain::kStateFlattened},
                        {BigPigMain::kStateHalt, BigPigMain::kStateFlattened},
                        {BigPigMain::kStateBackUp, BigPigMain::kStateFlattened}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    BigPigMain* pig = MakePig();
    // A new pig is already asleep, so that case needs no forced state.
    if (c.state != BigPigMain::kStateAsleep) pig->SetState(c.state);
    Hit(pig, "safe");
    // The two runs straddle the 0.75 second delay: at 0.7 the pig must still be in its old state,
    // and at 0.8 it must be flat.
    Run(0.7f, {pig});
    // The sleeping case is left out here because its change to woken does not wait for the delay.
    if (c.after == BigPigMain::kStateFlattened) {
      EXPECT_EQ(pig->state, c.state);
    }
    Run(0.1f, {pig});
    EXPECT_EQ(pig->state, c.after);
    if (c.after == BigPigMain::kStateFlattened) {
      EXPECT_EQ(ClipOf(pig->GetNode()), "bigpig_damageflatten001");
    }
    Remove({pig, safeSwitch});
  }
}

TEST_F(BigPigMainTest, TheDefeatTellsTheZoneAndTakesThePigAway) {
  RecordingTarget* pad = Make<RecordingTarget>("activator_bigpig");
  RecordingTarget* reward = Make<RecordingTarget>("RewardBigPig");
  RecordingTarget* doors = Make<RecordingTarget>("bigPigExitDoors");
  RegionTrigger* bridge = engine->GetRegionManager()->CreateRegion("bridgeCameraRegion", "bridgeCameraRegion", nullptr);
  ASSERT_NE(bridge, nullptr);
  // Makes sure the region can be found by name before the defeat, so a failure at the end points
  // to the pig and not to the set-up.
  ASSERT_EQ(FindNodeInNameMap("bridgeCameraRegion"), bridge);
  BigPigMain* pig = MakePig();
  TorvaSceneNode* node = pig->GetNode();
  pig->SetState(BigPigMain::kStateCharge);
  Hit(pig, "safe");
  // 0.8 seconds is just past the 0.75 second delay between the safe's hit and the flattening.
  Run(0.8f, {pig});
  ASSERT_EQ(pig->state, BigPigMain::kStateFlattened);
  EndClip(pig);
  EXPECT_EQ(pig->state, BigPigMain::kStateDefeated);
  EXPECT_FALSE(node->IsAlive());
  // The event list and the logs are compared whole, so a message sent twice fails as surely as one
  // left out.
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{14, 1}}));
  EXPECT_EQ(pad->log, std::vector<std::string>{"bigpig 20"});
  EXPECT_EQ(reward->log, std::vector<std::string>{"bigpig 23"});
  EXPECT_EQ(doors->log, std::vector<std::string>{"bigpig 20"});
  EXPECT_FALSE(bridge->IsEnabled());
}

TEST_F(BigPigMainTest, AChargeIntoTheHeroFlattensHimOnTheGroundAndPushesHimAsideInTheAir) {
  struct Case {
    const char* name;
    float heroHeight;
    bool flattened;
  };
  // A height of 0.05 still counts as standing on the ground, while 0.5 counts as being in the air.
  const Case cases[] = {{"on level ground", 0.05f, true}, {"in the air", 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case so that the later Got checks cannot be met by messages from an earlier
    // one.
    ints.clear();
    BigPigMain* pig = MakePig();
    Clash(pig);
    EndClip(pig);
    ASSERT_EQ(pig->state, BigPigMain::kStateCharge);
    hero->SetWorldPosition(Vector3(0.5f, c.heroHeight, 1.0f));  // by hand: the contact alone
    hero->velocity = Vector3();
    pig->OnCollision(0, hero, nullptr);
    EXPECT_TRUE(pig->hitTheHero);
    ASSERT_FALSE(heroHits.empty());
    EXPECT_EQ(heroHits.back().attackKind, "bump");
    const bool flat = dynamic_cast<TaddoFlat*>(hero->GetScript()) != nullptr;
    EXPECT_EQ(flat, c.flattened);
    if (c.flattened) {
      EXPECT_TRUE(Got("taddoflat", TaddoFlat::kMessageRecoverAfter, 6));
      EXPECT_TRUE(Got("taddoflat", TaddoFlat::kMessageSayOnRecover, 0));
      EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 0.02f);
      // Takes the flattened script off again, so the next case starts with the hero's own script
      // on top.
      hero->PopScript();
    } else {
      // Pushed along the pig's side axis, away from it, at 4.
      EXPECT_NEAR(std::fabs(hero->velocity.x) + std::fabs(hero->velocity.z), 4.0f, 1e-3f);
    }
    // The stride's end halts the charge.
    EndClip(pig);
    EXPECT_EQ(pig->state, BigPigMain::kStateHalt);
    Remove({pig, safeSwitch});
  }
}

TEST_F(BigPigMainTest, TouchingTheSleepingPigBouncesTheHeroAndWakesIt) {
  BigPigMain* pig = MakePig();
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 1.0f));  // by hand: the contact alone
  pig->OnCollision(0, hero, nullptr);
  EXPECT_EQ(pig->state, BigPigMain::kStateWoken);
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0].attackKind, "bump");
  EXPECT_FLOAT_EQ(hero->hitTimer, BigPigMain::kBumpTimer);
  // The hero stands at z 1 and the pig at the origin, so a positive z speed carries him away from
  // it.
  EXPECT_GT(hero->velocity.z, 0.0f);
  EXPECT_NE(hero->velocity.y, 0.0f);
}

TEST_F(BigPigMainTest, TheHeroRunningIntoItsSideMeetsThePigButHisStandOnItsBackDoesNot) {
  struct Case {
    const char* name;
    Vector3 hero;
    int32_t contact;  // 0 his sideways sweep, 1 his fall
    bool meets;
  };
  // The last two cases differ in contact kind yet neither meets the pig, and the second meets it
  // in mid-air at 0.4. So neither the sideways contact nor being off the ground decides alone: at
  // 0.8 he is on its back.
  const Case cases[] = {{"running into its side", Vector3(0.0f, 0.0f, 0.9f), 0, true},
                        {"in the air beside it", Vector3(0.0f, 0.4f, 0.9f), 0, true},
                        {"landing on its back", Vector3(0.0f, 0.9f, 0.3f), 1, false},
                        {"standing on its sagging back", Vector3(0.3f, 0.8f, 0.3f), 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check below asks whether the list is empty, so hits from an earlier case must not
    // remain.
    heroHits.clear();
    BigPigMain* pig = MakePig();
    // A platform he rides that does not push him off as he lands.
    EXPECT_TRUE(pig->GetCritter()->IsNoPush());
    hero->SetWorldPosition(c.hero);  // by hand: the contact alone
    hero->velocity = Vector3();
    pig->OnCollidedBy(c.contact, hero, nullptr);  // by hand: the contact alone, as the sweeps report it
    // Both effects go together: either the pig wakes and the hero is hit, or neither happens.
    EXPECT_EQ(pig->state == BigPigMain::kStateWoken, c.meets);
    EXPECT_EQ(heroHits.empty(), !c.meets);
    Remove({pig, safeSwitch});
  }
}

}  // namespace
