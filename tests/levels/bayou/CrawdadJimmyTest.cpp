// Crawdad Jimmy: whether he talks, what he asks and hints with the generator seeded,
// the arrival in front of him, the clip ends that give the hero back, and what he
// does when parts of his zone are missing.

#include "levels/bayou/CrawdadJimmyMain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "JimmyTestSupport.h"
#include "levels/bayou/JimmyChallengeCutscene.h"
#include "levels/bayou/JimmyEvilPlanCutscene.h"
#include "scene/StaticRegistration.h"

namespace {

using jimmy_test::JimmyFixture;
using Item = CrawdadJimmyMain::Item;

// Onion 22, sausage 24, crawdad 26, delivery heard 28, race won 30.
TEST_F(JimmyFixture, JimmyTalksUnlessTheGumboIsInAndTheRaceStillToRun) {
  // The flags are the level variables set before he is asked, and activatable is the answer
  // expected from that exact combination.
  struct Case {
    std::vector<int32_t> flags;
    bool activatable;
  };
  // Only 22, 24, 26 and 28 together without 30 silence him. Taking away 28 (row four) or adding 30
  // (row six) makes him talk again, so those neighbours pin both edges of the rule.
  const Case cases[] = {
      {{}, true},
      {{22}, true},
      {{22, 28}, true},
      {{22, 24, 26}, true},       // the last delivery still pending
      {{22, 24, 26, 28}, false},  // all in, heard, race to run
      {{22, 24, 26, 28, 30}, true},
      {{30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    CrawdadJimmyMain* jimmy = MakeJimmy();
    // Loading from a not-found value starts each row with fresh level variables, so flags set for
    // the row before do not count in this one.
    level->LoadVariables(TextData::GetNotFound());
    SetFlags(c.flags);
    // The flags are set after Jimmy was made, so the answer has to come from the level's present
    // state and not from anything kept at construction.
    EXPECT_EQ(jimmy->IsActivatable(), c.activatable);
    jimmy->GetNode()->Destroy();
  }
}

// Draws from the engine's generator started at a fixed seed, so every run sees the
// same numbers.
std::vector<uint32_t> SeededNumbers(uint64_t seed, int count) {
  std::vector<uint32_t> out;
  // The state is a local value, stepped here by hand, so drawing these numbers does not depend on
  // what other code has drawn.
  RandomState state = CoreSystem::SeedRandomState(seed);
  for (int i = 0; i < count; ++i) {
    // Stepping comes before reading, so the first number returned is the one after the seeded
    // state, not the seeded state itself.
    state = CoreSystem::StepRandom(state);
    out.push_back(state.x);
  }
  return out;
}

// Calls the two static choosers directly with 64 repeatable numbers and gathers the results in
// sets. Comparing whole sets checks both directions at once: a result outside the expected set
// fails, and so does an expected result that no number reaches.
TEST(CrawdadJimmyChoice, AsksAndHintsNameOnlyMissingItemsAndReachEachOfThem) {
  // The three booleans say which items are already in; the sets list what may be asked and hinted
  // for the rest.
  struct Case {
    bool onion, sausage, crawdad;
    std::set<int32_t> asks;
    std::set<Item> hints;
  };
  // Asks and hints differ in the row with nothing in: the ask is for the onion or the sausage and
  // leaves the crawdad out, while the hint can name all three. With everything in, the results are
  // idle and no item.
  const Case cases[] = {
      {true, true, false, {CrawdadJimmyMain::kStateAskCrawdad}, {Item::kItemCrawdad}},
      {true, false, true, {CrawdadJimmyMain::kStateAskSausage}, {Item::kItemSausage}},
      {false, true, true, {CrawdadJimmyMain::kStateAskOnion}, {Item::kItemOnion}},
      {true, false, false,
       {CrawdadJimmyMain::kStateAskCrawdad, CrawdadJimmyMain::kStateAskSausage},
       {Item::kItemSausage, Item::kItemCrawdad}},
      {false, true, false,
       {CrawdadJimmyMain::kStateAskCrawdad, CrawdadJimmyMain::kStateAskOnion},
       {Item::kItemOnion, Item::kItemCrawdad}},
      {false, false, true,
       {CrawdadJimmyMain::kStateAskOnion, CrawdadJimmyMain::kStateAskSausage},
       {Item::kItemOnion, Item::kItemSausage}},
      {false, false, false,
       {CrawdadJimmyMain::kStateAskOnion, CrawdadJimmyMain::kStateAskSausage},
       {Item::kItemOnion, Item::kItemSausage, Item::kItemCrawdad}},
      {true, true, true, {CrawdadJimmyMain::kStateIdle}, {Item::kItemNone}},
  };
  const std::vector<uint32_t> numbers = SeededNumbers(0x5eed, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.onion << c.sausage << c.crawdad);
    std::set<int32_t> asks;
    std::set<Item> hints;
    // Both choosers get the same number, and repeated results collapse in the sets, so only which
    // values occur matters and not how often.
    for (uint32_t r : numbers) {
      asks.insert(CrawdadJimmyMain::ChooseAsk(c.onion, c.sausage, c.crawdad, r));
      hints.insert(CrawdadJimmyMain::ChooseHint(c.onion, c.sausage, c.crawdad, r));
    }
    EXPECT_EQ(asks, c.asks);
    EXPECT_EQ(hints, c.hints);
  }
  // With all three missing the number modulo 3 picks crawdad, onion, sausage.
  EXPECT_EQ(CrawdadJimmyMain::ChooseHint(false, false, false, 3), Item::kItemCrawdad);
  // 4 modulo 3 is 1, the onion; the 3 above leaves 0 and the 5 below leaves 2.
  EXPECT_EQ(CrawdadJimmyMain::ChooseHint(false, false, false, 4), Item::kItemOnion);
  EXPECT_EQ(CrawdadJimmyMain::ChooseHint(false, false, false, 5), Item::kItemSausage);
  EXPECT_STREQ(CrawdadJimmyMain::HintCue(Item::kItemOnion), "jimmy_b_cj_06");
  EXPECT_STREQ(CrawdadJimmyMain::HintCamera(Item::kItemCrawdad), "camera_hintcrawdad");
}

// Activating must do three things in the same call: pick the clip, take control from the hero and
// clear the pending delivery.
TEST_F(JimmyFixture, ActivationHearsTheDeliveryAndAnswersWithTheRightClip) {
  struct Case {
    std::vector<int32_t> flags;
    int32_t state;
  };
  // The asking rows have two items in, which leaves a single possible ask, so the expected state
  // does not hang on a random draw. In the last row the delivery was already heard, so he answers
  // that nothing new was brought.
  const Case cases[] = {
      {{22, 24}, CrawdadJimmyMain::kStateAskCrawdad},
      {{22, 26}, CrawdadJimmyMain::kStateAskSausage},
      {{24, 26}, CrawdadJimmyMain::kStateAskOnion},
      {{22, 24, 26}, CrawdadJimmyMain::kStateGumbo},
      {{22, 28}, CrawdadJimmyMain::kStateNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    level->LoadVariables(TextData::GetNotFound());
    SetFlags(c.flags);
    CrawdadJimmyMain* jimmy = MakeJimmy();
    // The previous row's activation took control away; without giving it back, the check below
    // would pass on the leftover value.
    hero->controlEnabled = true;
    jimmy->Activate();
    EXPECT_EQ(jimmy->state, c.state);
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_FALSE(Ask(BayouLevelMain::kAskPendingDelivery));
    jimmy->GetNode()->Destroy();
    Frame({});
  }
}

// Sends the arrival message with different entry locators and checks both sides of the delay:
// control goes at once, the talk comes later.
TEST_F(JimmyFixture, ArrivalInFrontOfJimmyTalksAfterOneAndAHalfSeconds) {
  struct Case {
    const char* locator;
    std::vector<int32_t> flags;
    bool talks;
  };
  // The first two rows spell the locator with a different first letter and both talk, so its case
  // must not matter. The last row has the right locator but flags that make him unwilling to talk.
  const Case cases[] = {
      {"LoadInFrontOfJimmy", {22}, true},
      // Nothing pending and something missing: he still talks, of nothing brought.
      {"loadInFrontOfJimmy", {}, true},
      {"loadFromBogWallow", {22}, false},
      {"loadInFrontOfJimmy", {22, 24, 26, 28}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    level->LoadVariables(TextData::GetNotFound());
    SetFlags(c.flags);
    CrawdadJimmyMain* jimmy = MakeJimmy();
    hero->controlEnabled = true;
    hero->SetNextEntryLocator(c.locator, false);
    jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessageArrived, 0);
    // Checked before any time passes: the hero is held from the moment of arrival, not from the
    // start of the clip, and keeps control when no talk is coming.
    EXPECT_EQ(hero->controlEnabled, !c.talks);
    // 1.4 seconds falls short of the delay and the further 0.2 makes 1.6, so the two checks
    // straddle 1.5.
    Run(1.4f, {jimmy});
    EXPECT_EQ(jimmy->state, CrawdadJimmyMain::kStateIdle);
    Run(0.2f, {jimmy});
    EXPECT_EQ(jimmy->state != CrawdadJimmyMain::kStateIdle, c.talks);
    jimmy->GetNode()->Destroy();
    Run(1.0f, {});
  }
}

TEST_F(JimmyFixture, AnAskGivesTheHeroBackWhenItsClipEnds) {
  SetFlags({22, 24});
  CrawdadJimmyMain* jimmy = MakeJimmy();
  // Set by hand because this test sends no zone start message, which is where the meeting is
  // otherwise settled.
  jimmy->met = true;
  jimmy->Activate();
  ASSERT_EQ(jimmy->state, CrawdadJimmyMain::kStateAskCrawdad);
  EXPECT_FALSE(hero->controlEnabled);
  // The extra tenth of a second carries the run past the clip's end, where the state and the
  // hero's control are restored.
  Run(switch_test::kClipSeconds + 0.1f, {jimmy});
  EXPECT_EQ(jimmy->state, CrawdadJimmyMain::kStateIdle);
  EXPECT_TRUE(hero->controlEnabled);
  // The mutter and fidget timers run again.
  EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount(), 2u);
}

TEST_F(JimmyFixture, TheGumboCountsTheEventAndOpensTheGateWithoutTheChallengeScene) {
  auto* gate = Make<TimberGateMain>("timbergate");
  // Closed to begin with, so finding it open at the end can only come from the gumbo.
  gate->SetState(BasicDoorMain::kStateClosed);
  SetFlags({22, 24, 26});
  CrawdadJimmyMain* jimmy = MakeJimmy();
  // The challenge's name with no factory: Jimmy opens the gate himself.
  ScriptManager::Instance().RegisterClass("JimmyChallengeCutscene", nullptr);
  jimmy->Activate();
  ASSERT_EQ(jimmy->state, CrawdadJimmyMain::kStateGumbo);
  Run(switch_test::kClipSeconds + 0.1f, {jimmy});
  // The script manager is shared, so the real factory goes back for later tests, but only after
  // the run, because the clip's end is when the challenge is wanted.
  ScriptManager::Instance().RegisterClass("JimmyChallengeCutscene", &MakeScript<JimmyChallengeCutscene>);
  // The whole list is compared, so counting the event twice would fail as well as not counting it.
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{12, 1}}));
  EXPECT_TRUE(jimmy->gateOpen);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(hero->controlEnabled);
}

TEST_F(JimmyFixture, ZoneStartWithoutTheRegionCountsAsMetAndSkipsMissingCritters) {
  // Neither the meeting region nor the gate, the grate or the pad exist.
  CrawdadJimmyMain* jimmy = MakeJimmy();
  jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessageZoneStart, 0);
  EXPECT_TRUE(jimmy->met);
  EXPECT_FALSE(jimmy->gateOpen);
  // The message alone sets the flag, even with no gate in the zone to open.
  jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessageGateOpen, 0);
  EXPECT_TRUE(jimmy->gateOpen);

  // The race won: the evil plan's end, with no grate, still sends the hero on.
  SetFlags({22, 24, 26, 28, 30});
  ScriptManager::Instance().RegisterClass("JimmyEvilPlanCutscene", nullptr);
  // No frames are run after this: with the race won and no cutscene to be made, the level change
  // and Jimmy's own removal all have to happen inside this call.
  jimmy->Activate();
  ScriptManager::Instance().RegisterClass("JimmyEvilPlanCutscene", &MakeScript<JimmyEvilPlanCutscene>);
  EXPECT_EQ(hero->fields.targetLocation, "loadFromCrawdadJimmys");
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\bayou");
  EXPECT_EQ(levels->nextArea, "hurricanehannah");
  EXPECT_TRUE(levels->saveOnChange);
  EXPECT_FALSE(jimmy->IsAlive());
}

// Covers two separate ways a grate goes: destroyed along with Jimmy when the plan is done, or
// opened by its own message and removed once its clip ends.
TEST_F(JimmyFixture, ThePlansEndTakesTheGrateAndAnOpenedGrateGoesWithItsScript) {
  auto* grate = Make<GrateExitMain>("GrateExit");
  // Under another name this grate must survive the plan's end, since the second half of the test
  // still opens it.
  auto* other = Make<GrateExitMain>("otherGrate");
  CrawdadJimmyMain* jimmy = MakeJimmy();
  jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessagePlanDone, 0);
  EXPECT_FALSE(grate->GetNode()->IsAlive());
  EXPECT_FALSE(jimmy->IsAlive());

  other->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);
  EXPECT_EQ(other->state, BasicDoorMain::kStateOpening);
  Run(switch_test::kClipSeconds + 0.1f, {other});
  EXPECT_FALSE(other->IsAlive());
}

TEST_F(JimmyFixture, ALockedGateAtZoneStartCountsAsOpen) {
  struct Case {
    int32_t gateState;
    bool locked;
    bool open;
  };
  // The last row is the telling one: the gate's state is closed, yet the lock alone makes Jimmy
  // take it as open.
  const Case cases[] = {
      {BasicDoorMain::kStateClosed, false, false},
      {BasicDoorMain::kStateOpen, false, true},
      {BasicDoorMain::kStateClosed, true, true},
  };
  for (const Case& c : cases) {
    auto* gate = Make<TimberGateMain>("timbergate");
    gate->SetState(c.gateState);
    gate->locked = c.locked;
    CrawdadJimmyMain* jimmy = MakeJimmy();
    // The gate's state and lock are set before this message, because zone start is when Jimmy
    // reads them into gateOpen.
    jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessageZoneStart, 0);
    EXPECT_EQ(jimmy->gateOpen, c.open);
    jimmy->GetNode()->Destroy();
    gate->GetNode()->Destroy();
    // Deleted, so the next gate is the one filed under the name.
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
