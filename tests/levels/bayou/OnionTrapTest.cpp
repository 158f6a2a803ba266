// The bog wallow's onions and their trap in a small scene: the bayou level script, the
// hero, a floor, the trap "traponion" and onions placed by hand. The trap region is its
// script alone, told by the test which onions step in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Globals.h"
#include "levels/bayou/bogwallow/OnionHud.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "levels/bayou/bogwallow/OnionTrapRegionMain.h"
#include "levels/bayou/bogwallow/TrapOnionMain.h"
#include "levels/bayou/JimmyTestSupport.h"
#include "objects/HitInfo.h"
#include "scene/RootNode.h"
#include "world/CollisionTestHelpers.h"

namespace {

// Off the origin, so that a position left at zero cannot pass for the trap's.
const Vector3 kOnionTrapAt(2.0f, 0.0f, 2.0f);

// Adds the trap, its region and a floor to Jimmy's scene. The tuning values it changes are shared
// through GetGlobals, so SetUp saves them and TearDown puts them back. Time passes for the trap
// and the onions only when a test steps them, through Frames or Run.
class OnionTrap : public jimmy_test::JimmyFixture {
 protected:
  void SetUp() override {
    JimmyFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"onion_idle", "onion_damage", "onion_run", "traponion_idle", "traponion_up",
                             "traponion_down"}) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    Globals& g = GetGlobals();
    // Must come before the assignments below, which overwrite the values; they are kept in the
    // order of Rows.
    for (float* row : Rows()) saved_.push_back(*row);
    g.onionTrapRange = 0.2f;
    g.onionTrapDownTime = 1.0f;
    g.onionScale = 1.0f;
    g.onionPatrolRadius = 0.25f;
    g.onionIdleTimeMin = 0.5f;
    g.onionIdleTimeMax = 1.0f;
    g.onionPatrolTimeMin = 3.0f;
    g.onionPatrolTimeMax = 5.0f;
    BspBuilder floor;
    // A level square of 40 by 40 at height 0, wide enough for every onion the tests place.
    collision_test::AddQuad(floor, {-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}, 1);
    SetWorld(collision_test::LoadTree(floor));
    trap = Make<TrapOnionMain>("traponion", kOnionTrapAt);
    // Made without a node, so nothing in the scene owns it and TearDown deletes it.
    region = new OnionTrapRegionMain(nullptr);
  }

  void TearDown() override {
    delete region;
    size_t i = 0;
    for (float* row : Rows()) *row = saved_[i++];
    JimmyFixture::TearDown();
  }

  // An onion at the point, started as the zone starts it.
  OnionMain* AddOnion(const std::string& name, const Vector3& at) {
    OnionMain* onion = Make<OnionMain>(name, at);
    onion->HandleMessage(nullptr, OnionMain::kMessageZoneStart, 0);
    onions.push_back(onion);
    return onion;
  }

  // Steps the trap and the onions that still have a living node. The list is built once per call,
  // so an onion that goes during a run is left out only from the next call on.
  void Frames(float seconds) {
    std::vector<TorvaScript*> scripts{trap};
    for (OnionMain* onion : onions) {
      if (onion->IsAlive() && onion->GetNode() != nullptr && onion->GetNode()->IsAlive()) scripts.push_back(onion);
    }
    Run(seconds, scripts);
  }

  int32_t FreeCount() {
    // Starts below zero, which no count can be, so an unanswered question cannot pass for zero
    // free onions.
    int32_t count = -7;
    trap->HandleMessage(nullptr, TrapOnionMain::kMessageAskFree, &count);
    return count;
  }

  // Judges by the node and not by the script: an onion without a node is as gone as one whose node
  // is dead.
  static bool Gone(const OnionMain* onion) { return onion->GetNode() == nullptr || !onion->GetNode()->IsAlive(); }

  // A whole catch: the slam, the shut time and the opening, and a few frames more.
  void RunCatch() { Frames(switch_test::kClipSeconds * 2.0f + 1.0f + 0.2f); }

  TrapOnionMain* trap = nullptr;
  OnionTrapRegionMain* region = nullptr;
  // Filled by AddOnion alone; an onion made directly with Make is not stepped by Frames.
  std::vector<OnionMain*> onions;

 private:
  // The one list that both SetUp and TearDown walk, matching values by position. A further global
  // changed in SetUp has to be added here too, or its value leaks into later tests.
  static std::vector<float*> Rows() {
    Globals& g = GetGlobals();
    return {&g.onionTrapRange,   &g.onionTrapDownTime, &g.onionScale,         &g.onionPatrolRadius,
            &g.onionIdleTimeMin, &g.onionIdleTimeMax,  &g.onionPatrolTimeMin, &g.onionPatrolTimeMax};
  }
  std::vector<float> saved_;
};

TEST_F(OnionTrap, ReachIsStrictlyHorizontal) {
  const struct {
    Vector3 offset;
    bool caught;
  } cases[] = {
      {{0.19f, 0.0f, 0.0f}, true},   {{0.2f, 0.0f, 0.0f}, false},  {{0.0f, 0.0f, -0.2f}, false},
      {{0.0f, 0.0f, 0.199f}, true},  {{0.1f, 5.0f, 0.1f}, true},   {{0.1f, -3.0f, 0.0f}, true},
      {{0.15f, 0.0f, 0.15f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
    EXPECT_EQ(TrapOnionMain::InReach(kOnionTrapAt, kOnionTrapAt + c.offset), c.caught);
  }

  // Through the trap's own update: an onion at exactly the range stays free, one just
  // inside, high above the trap, is pulled down into it and the hero is stopped.
  OnionMain* edge = AddOnion("onion1", kOnionTrapAt + Vector3(0.2f, 0.0f, 0.0f));
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  trap->Update();
  EXPECT_EQ(trap->state, TrapOnionMain::kStateOpen);
  EXPECT_TRUE(hero->controlEnabled);
  OnionMain* high = AddOnion("onion2", kOnionTrapAt + Vector3(0.0f, 2.0f, 0.19f));
  // Set running first, so that the idle state checked below must come from the trap.
  high->SetState(OnionMain::kStateRun);
  trap->Update();
  EXPECT_EQ(trap->state, TrapOnionMain::kStateSlamming);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(high->GetNode()->GetWorldPosition(), kOnionTrapAt);
  EXPECT_EQ(high->state, OnionMain::kStateIdle);
  // The slam pulls in the onion that was in reach and leaves the one on the edge alone.
  EXPECT_NE(edge->GetNode()->GetWorldPosition(), kOnionTrapAt);
}

// The region, not the reach, decides who is caught: the second onion stands 0.6 away, beyond the
// range of 0.2, but the region was told of it. The first only sets the trap off, and the third is
// in neither.
TEST_F(OnionTrap, EveryOnionInsideAtTheSlamIsCaught) {
  OnionMain* trigger = AddOnion("onion1", kOnionTrapAt + Vector3(0.1f, 0.0f, 0.0f));
  OnionMain* inside = AddOnion("onion2", kOnionTrapAt + Vector3(0.0f, 0.0f, 0.6f));
  OnionMain* outside = AddOnion("onion3", Vector3(6.0f, 0.0f, 6.0f));
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  ASSERT_EQ(FreeCount(), 3);
  region->OnEnter(trigger->GetNode());
  region->OnEnter(inside->GetNode());

  // One clip and 0.1 s more ends the slam but stays within the shut time of 1 s, so the trap is
  // seen shut. Of three onions two are gone, which leaves one free.
  Frames(switch_test::kClipSeconds + 0.1f);
  ASSERT_EQ(trap->state, TrapOnionMain::kStateShut);
  EXPECT_TRUE(Gone(trigger));
  EXPECT_TRUE(Gone(inside));
  EXPECT_FALSE(Gone(outside));
  EXPECT_EQ(FreeCount(), 1);
  // Longer than what is left of this catch, so the trap has opened again; the remaining onion is
  // too far off to trigger it.
  RunCatch();
  EXPECT_EQ(trap->state, TrapOnionMain::kStateOpen);
  EXPECT_EQ(FreeCount(), 1);
  // Onions remain: no celebration.
  EXPECT_FALSE(hero->celebrateRequested);
}

// The onion is 0.05 from the trap, well within reach, so only the state set by hand can hold the
// trap back.
TEST_F(OnionTrap, ABusyTrapIgnoresOnions) {
  OnionMain* onion = AddOnion("onion1", kOnionTrapAt + Vector3(0.05f, 0.0f, 0.0f));
  const Vector3 start = onion->GetNode()->GetWorldPosition();
  for (int32_t busy : {TrapOnionMain::kStateShut, TrapOnionMain::kStateSlamming, TrapOnionMain::kStateOpening}) {
    SCOPED_TRACE(busy);
    trap->state = busy;
    trap->Update();
    EXPECT_EQ(trap->state, busy);
    EXPECT_EQ(onion->GetNode()->GetWorldPosition(), start);
    EXPECT_TRUE(hero->controlEnabled);
  }
}

TEST_F(OnionTrap, ArrivalMakesOneCounterOnlyWhileOnionsAreLeft) {
  // With no onions in the zone, arrival makes no counter and the free count is 0.
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  EXPECT_EQ(trap->hud.Get(), nullptr);
  EXPECT_EQ(FreeCount(), 0);

  AddOnion("onion1", Vector3(5.0f, 0.0f, 5.0f));
  AddOnion("onion2", Vector3(6.0f, 0.0f, 5.0f));
  // Not an onion: the name must begin with one.
  Make<CritterMain>("bigonion", Vector3(7.0f, 0.0f, 5.0f));
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  TorvaSceneNode* counter = trap->hud.Get();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->GetKind(), TorvaSceneNode::kKindInterface);
  EXPECT_EQ(FreeCount(), 2);
  // A repeated arrival keeps the counter it has, the very same node.
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  EXPECT_EQ(trap->hud.Get(), counter);
  // Counted by name under the scene root, since a second counter would not show through the trap's
  // single reference.
  int counters = 0;
  for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) counters += child->GetName() == "onionhud";
  EXPECT_EQ(counters, 1);
}

TEST_F(OnionTrap, TheCounterReadsTheTrapAndNothingWithoutIt) {
  AddOnion("onion1", Vector3(5.0f, 0.0f, 5.0f));
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  EXPECT_EQ(OnionHud::AskTrap(), 1);
  // Once the critter manager no longer knows the trap, the answer is -1, which keeps "no trap"
  // apart from a trap with no onions left.
  manager.UnregisterCritter("traponion", static_cast<Critter*>(trap->GetNode()));
  EXPECT_EQ(OnionHud::AskTrap(), -1);
}

// The match ignores case and needs the whole word at the start: "ONIONbig" passes, "onio" is too
// short, and "traponion" has the word in the wrong place.
TEST_F(OnionTrap, OnlyNamesBeginningWithOnionAreToldByTheRegion) {
  const struct {
    const char* name;
    bool told;
  } cases[] = {{"onion1", true}, {"ONIONbig", true}, {"Onion", true}, {"onio", false}, {"traponion", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnionMain* onion = Make<OnionMain>(c.name, Vector3(9.0f, 0.0f, 9.0f));
    // Asks the onion itself, so the check covers the message from the region as well as the name
    // test.
    auto trapped = [&] {
      bool answer = false;
      onion->HandleMessage(nullptr, OnionMain::kMessageAskTrapped, &answer);
      return answer;
    };
    region->OnEnter(onion->GetNode());
    EXPECT_EQ(trapped(), c.told);
    // Leaving must clear the mark; for a name that was never told, the answer is simply false both
    // times.
    region->OnExit(onion->GetNode());
    EXPECT_FALSE(trapped());
  }
}

// The place where the hurt clip ends becomes the onion's new home, not the place where it was hit.
TEST_F(OnionTrap, AHurtOnionRunsFromWhereItsClipEnded) {
  OnionMain* onion = AddOnion("onion1", Vector3(5.0f, 0.0f, 5.0f));
  onion->SetState(OnionMain::kStateRun);
  HitInfo hit;
  hit.source = "taddo";
  hit.attackKind = "punch1";
  onion->HandleMessage(nullptr, OnionMain::kMessageHit, &hit);
  ASSERT_EQ(onion->state, OnionMain::kStateHurt);
  // Knocked across the mud while the clip plays.
  Frames(0.1f);
  onion->GetNode()->SetWorldPosition(Vector3(5.8f, 0.0f, 4.4f));
  // Together with the 0.1 s before the move this outlasts the clip, so the onion is running again.
  // The move from (5, 5) to (5.8, 4.4) is 1.0 long, four times the patrol radius of 0.25, so the
  // old home cannot pass for the new one.
  Frames(switch_test::kClipSeconds);
  ASSERT_EQ(onion->state, OnionMain::kStateRun);
  EXPECT_NEAR(onion->home.x, 5.8f, 1e-3f);
  EXPECT_NEAR(onion->home.z, 4.4f, 1e-3f);
}

// Sends the same celebration message at three moments: with an onion free, with the last one
// caught but the trap still shut, and after the trap has opened and asked for the celebration.
// Only the third hands the onions in.
TEST_F(OnionTrap, TheOnionsAreHandedInOnlyAfterTheTrapsOwnCelebration) {
  OnionMain* last = AddOnion("onion1", kOnionTrapAt + Vector3(0.1f, 0.0f, 0.0f));
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
  hero->SetVehicleName("fanboat");

  // Another celebration in the zone while onions are free hands nothing in.
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageCelebrationOver, 0);
  EXPECT_FALSE(Ask(BayouLevelMain::kAskOnionFound));
  EXPECT_FALSE(levels->changeRequested);

  region->OnEnter(last->GetNode());
  // Ends the slam but not the shut time. A free count of 0 is not enough by itself to hand the
  // onions in.
  Frames(switch_test::kClipSeconds + 0.1f);
  ASSERT_TRUE(Gone(last));
  EXPECT_EQ(FreeCount(), 0);
  // The last one is caught, but the trap has not opened yet and asked for nothing.
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageCelebrationOver, 0);
  EXPECT_FALSE(Ask(BayouLevelMain::kAskOnionFound));
  EXPECT_FALSE(levels->changeRequested);

  RunCatch();
  ASSERT_EQ(trap->state, TrapOnionMain::kStateOpen);
  EXPECT_TRUE(hero->celebrateRequested);
  trap->HandleMessage(nullptr, TrapOnionMain::kMessageCelebrationOver, 0);
  // Handing in marks the onions as found, leaves a delivery pending and requests the change of
  // area, all from the one message.
  EXPECT_TRUE(Ask(BayouLevelMain::kAskOnionFound));
  EXPECT_TRUE(Ask(BayouLevelMain::kAskPendingDelivery));
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "crawdadjimmys");
  EXPECT_EQ(hero->fields.targetLocation, "loadInFrontOfJimmy");
  EXPECT_EQ(hero->fields.vehicle, "");
}

// The first home is 1.0 from the trap and out of reach; the second is only 0.1 away, so the onion
// goes back to a spot where it would trigger the open trap at once if the trap did not remember
// it.
TEST_F(OnionTrap, AnOnionTheTrapDidNotKeepGoesHomeAndCannotSetItOffAgainUntilItLeaves) {
  const struct {
    const char* what;
    Vector3 home;
  } cases[] = {{"home out of reach", Vector3(3.0f, 0.0f, 2.0f)}, {"home in reach", kOnionTrapAt + Vector3(0.1f, 0, 0)}};
  int n = 0;
  // Only the trap runs: the onion moves where the trap puts it and nowhere else.
  auto trapFrames = [&](float seconds) { Run(seconds, {trap}); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OnionMain* onion = AddOnion("onion" + std::to_string(++n), kOnionTrapAt + Vector3(0.1f, 0.0f, 0.0f));
    // Set after AddOnion, so that it replaces whatever home the zone start gave the onion.
    onion->home = c.home;
    trap->HandleMessage(nullptr, TrapOnionMain::kMessageArrived, 0);
    trap->Update();
    ASSERT_EQ(trap->state, TrapOnionMain::kStateSlamming);
    // Outside the region: the trap shuts on nothing, and opens again.
    for (int frame = 0; frame < 200 && trap->state != TrapOnionMain::kStateOpen; ++frame) trapFrames(switch_test::kStep);
    ASSERT_EQ(trap->state, TrapOnionMain::kStateOpen);
    ASSERT_FALSE(Gone(onion));
    EXPECT_EQ(onion->GetNode()->GetWorldPosition(), c.home);
    EXPECT_EQ(FreeCount(), 1);
    // In the second case the onion spends this half second within reach, and the trap must stay
    // open all the same.
    trapFrames(0.5f);
    EXPECT_EQ(trap->state, TrapOnionMain::kStateOpen);
    // Away, then back in reach: it may set the trap off again.
    onion->GetNode()->SetWorldPosition(Vector3(8.0f, 0.0f, 8.0f));
    // The trap needs a frame with the onion away to notice that it left; moved straight back, the
    // onion would still count as the one it let go.
    trapFrames(switch_test::kStep);
    onion->GetNode()->SetWorldPosition(kOnionTrapAt + Vector3(0.0f, 0.0f, 0.1f));
    trapFrames(switch_test::kStep);
    EXPECT_EQ(trap->state, TrapOnionMain::kStateSlamming);
    // Let it go for the next case.
    onion->home = Vector3(10.0f, 0.0f, -5.0f);
    for (int frame = 0; frame < 200 && trap->state != TrapOnionMain::kStateOpen; ++frame) trapFrames(switch_test::kStep);
    // Destroyed so that the next case finds one free onion, its own.
    onion->GetNode()->Destroy();
    // The slam stopped the hero, and the same hero serves the next case.
    hero->controlEnabled = true;
  }
}

}  // namespace
