// The oven and its conveyor, the gingerdead men, and the zone script that wakes them.

#include <gtest/gtest.h>

#include <vector>

#include "core/Globals.h"
#include "core/LevelScript.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/BakeryTestSupport.h"
#include "levels/frenchquarter/bakery/BakeryRegionMain.h"
#include "levels/frenchquarter/bakery/Conveyor.h"
#include "levels/frenchquarter/bakery/GingerDeadMan.h"
#include "levels/frenchquarter/bakery/GingerDeadManMain.h"
#include "levels/frenchquarter/bakery/InFlourRegionMain.h"
#include "levels/frenchquarter/bakery/Oven.h"
#include "levels/frenchquarter/bakery/OvenMain.h"
#include "levels/frenchquarter/bakery/FlourSack.h"
#include "levels/frenchquarter/bakery/FlourSackMain.h"
#include "levels/frenchquarter/bakery/WallSwitchMain.h"
#include "objects/HitInfo.h"

namespace {

// Tests the cycle in which the oven bakes men on a timer, up to three alive at once, sends them
// out on the conveyor and gets their places back when they die. Men report to the oven by message:
// the count of riders starts and stops the belt, and freePlaces is the queue from which each man
// may take a place. The zone script starts, pauses and restarts the oven and speaks the hints. The
// fixture registers the conveyor before the oven gets its first message and loads a small damage
// table for the blows.
class BakeryOven : public bakery_test::BakeryFixture {
 protected:
  void SetUp() override {
    BakeryFixture::SetUp();
    // Without variance each man comes out at scale 1, whatever the random numbers are.
    GetGlobals().gingerdmSizeVariance = 0.0f;
    GetGlobals().gingerdmWanderrange = 0.5f;
    GetGlobals().gingerdmAttackrange = 0.75f;
    oven = MakeOn<OvenMain, Oven>("oven", BoneModel("", Vector3(), Vector3(0, 0, 1)), Vector3(0, 0, -3));
    conveyor = new Conveyor();
    conveyor->SetName("conveyor");
    Scene().AddNode(conveyor, 0);
    manager.RegisterCritter("conveyor", conveyor);
    TorvaScript::Deliver(*oven, nullptr, 6, 0);
    std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [GingerDeadMan] { startHealth = 3; [punch] { damage = 1; } [blender] { damage = 1; } } }",
        "damage.tdf");
    manager.LoadDamageTable(*damage, "test");
  }

  // Asks the manager afresh on each call; pointers from an earlier call may be dead once deletions
  // are flushed. The men are named like "ginger000", so the match on "Ginger" has to ignore case.
  std::vector<Critter*> Men() const {
    std::vector<Critter*> men;
    manager.CollectCrittersByPrefix(men, "Ginger", 0);
    return men;
  }

  // The oven and every man's script.
  std::vector<TorvaScript*> All() const {
    // The list is fixed when it is built: a man baked during a Run is not in it and joins with the
    // next call.
    std::vector<TorvaScript*> scripts = {oven};
    for (Critter* man : Men()) {
      if (TorvaScript* script = man->GetScript()) scripts.push_back(script);
    }
    return scripts;
  }

  // Health is lowered to 1 and a punch takes 1 by the damage table, so one blow kills. Deletion is
  // deferred, and flushing it here makes Men() and the live count right straight away.
  void KillAll() {
    for (Critter* man : Men()) {
      HitInfo blow;
      blow.attackKind = "punch";
      man->health = 1;
      TorvaScript::Deliver(*man->GetScript(), heroBase, 0, &blow);
    }
    scene_delete_test::FlushSceneDeletes();
  }

  OvenMain* oven = nullptr;
  Conveyor* conveyor = nullptr;
};

// Bakes fall due at 1, 6 and 11 seconds. The waits add up to 0.95, 1.05, 5.95, 6.15 and 11.15, so
// the first two are caught from both sides and the third just after it is due.
TEST_F(BakeryOven, ItBakesTheFirstManAfterASecondThenEveryFiveUpToThreeUntilAllAreGone) {
  oven->Activate();
  Run(0.95f, All());
  EXPECT_EQ(Men().size(), 0u);
  Run(0.1f, All());
  ASSERT_EQ(Men().size(), 1u);
  EXPECT_EQ(Men()[0]->GetName(), "ginger000");
  // Baked riding out, 1.5 ahead of the oven, sent to the first place.
  EXPECT_NEAR(Men()[0]->homePosition.x, 2.0f, 1e-5f);
  EXPECT_EQ(oven->riding, 1);
  EXPECT_FLOAT_EQ(conveyor->speed, -1.0f);
  EXPECT_NE(oven->GetConveyorSound(), nullptr);
  Run(4.9f, All());
  EXPECT_EQ(Men().size(), 1u);
  Run(0.2f, All());
  EXPECT_EQ(Men().size(), 2u);
  Run(5.0f, All());
  EXPECT_EQ(Men().size(), 3u);
  EXPECT_TRUE(oven->freePlaces.empty());
  // Long enough for three more bakes, which the limit of three living men holds back.
  Run(15.0f, All());
  EXPECT_EQ(Men().size(), 3u);
  KillAll();
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);
  // Each place came back.
  EXPECT_EQ(oven->freePlaces.size(), 3u);
  // One whole interval and a little more, so a new man has to appear wherever the timer stood when
  // the last three died.
  Run(5.1f, All());
  EXPECT_EQ(Men().size(), 1u);
}

TEST_F(BakeryOven, TheConveyorRunsWhileOneRidesOutAndCarriesWhatStandsOnIt) {
  oven->Activate();
  Run(1.05f, All());
  ASSERT_EQ(Men().size(), 1u);
  // The belt is a node, not one of the scripts in the list, so its late update is called directly
  // before its previous placement is read.
  conveyor->LateUpdate();
  Quaternion rotation;
  Vector3 previous;
  conveyor->GetPreviousTransform(rotation, previous);
  // Last frame's placement stands a frame's belt travel off: a rider moves by the difference.
  EXPECT_NEAR((conveyor->GetWorldPosition() - previous).z, switch_test::kStep, 1e-5f);
  // Stray reports never take the count below none.
  for (int i = 0; i < 3; ++i) TorvaScript::Deliver(*oven, nullptr, OvenMain::kMessageRiderOut, 0);
  EXPECT_EQ(oven->riding, 0);
  EXPECT_EQ(conveyor->speed, 0.0f);
  EXPECT_EQ(oven->GetConveyorSound(), nullptr);
  EXPECT_FALSE(oven->GetCritter()->GetAnimateFlag());
}

TEST_F(BakeryOven, OnlyPlacesTakenFromTheQueueGoBack) {
  // With the queue empty the oven still bakes, but the man has no place to take, so his death must
  // not add one.
  oven->freePlaces.clear();
  oven->Activate();
  Run(1.05f, All());
  ASSERT_EQ(Men().size(), 1u);
  KillAll();
  EXPECT_TRUE(oven->freePlaces.empty());
  // A stray report with a node that never took a place, or a plain number.
  TorvaScript::Deliver(*oven, nullptr, OvenMain::kMessageManDied, conveyor);
  // The data need not be a node at all, so it can only be compared with what was handed out, not
  // followed as a pointer.
  TorvaScript::Deliver(*oven, nullptr, OvenMain::kMessageManDied, 5);
  EXPECT_TRUE(oven->freePlaces.empty());
}

// The stop has to outlast whatever could start the oven again: time passing, a save and load, and
// a new Activate. The belt halts at once, even with a man still riding out.
TEST_F(BakeryOven, TheBlendersWordStopsItForGoodAcrossSaves) {
  oven->Activate();
  Run(1.05f, All());
  TorvaScript::Deliver(*oven, nullptr, OvenMain::kMessageNoMore, 0);
  EXPECT_EQ(conveyor->speed, 0.0f);
  KillAll();
  // Eleven seconds span two whole bake intervals, so a bake that was merely put off would show up.
  Run(11.0f, All());
  EXPECT_EQ(Men().size(), 0u);
  const std::string saved = oven->SaveVariables();
  EXPECT_EQ(saved, "\t\tnomorecookies=1;\n");
  auto* reloaded = MakeOn<OvenMain, Oven>("oven2", ModelHandle());
  // The saved text is only the inside of a section, so it is wrapped in one before it can be
  // parsed and loaded.
  const std::unique_ptr<TextData> section = TextData::CreateFromText("[s]{" + saved + "}", "s");
  ASSERT_NE(section, nullptr);
  reloaded->LoadVariables(*section->FindSection("s"));
  EXPECT_TRUE(reloaded->noMoreCookies);
  reloaded->Activate();
  Run(6.0f, {reloaded});
  EXPECT_EQ(Men().size(), 0u);
}

TEST_F(BakeryOven, TheZoneFreezesMenAndOvenOnLeavingAndRestartsTheOvenAtOneSecondOnReturn) {
  // Saved men from an earlier visit never survive the zone script.
  auto* stale = new GingerDeadMan();
  stale->SetName("ginger007");
  Scene().AddNode(stale, 0);
  // Known to both scene and manager, as a saved man would be. Creating the zone script gets rid of
  // him, and the flush completes the deletion.
  manager.RegisterCritter("ginger007", stale);
  auto* zone = MakeOn<BakeryRegionMain>("bakeryzone", ModelHandle());
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(Men().size(), 0u);
  zone->OnEnter(hero);
  Run(1.05f, All());
  ASSERT_EQ(Men().size(), 1u);
  // At about 4.05 seconds the next bake would be some 1.95 away. After the return it comes at 1
  // second instead, so the wait starts over and does not resume.
  Run(3.0f, All());
  zone->OnExit(hero);
  EXPECT_TRUE(oven->IsPaused());
  EXPECT_TRUE(Men()[0]->GetScript()->IsPaused());
  Run(10.0f, All());
  EXPECT_EQ(Men().size(), 1u);
  zone->OnEnter(hero);
  EXPECT_FALSE(Men()[0]->GetScript()->IsPaused());
  Run(0.95f, All());
  EXPECT_EQ(Men().size(), 1u);
  Run(0.1f, All());
  EXPECT_EQ(Men().size(), 2u);
}

TEST_F(BakeryOven, AManIsSizedByTheVarianceAndLungesOnlyAtAHeroAheadWithinRange) {
  struct Size {
    float variance;
    float random;
    float factor;
  };
  // The cases fit 1 + variance × (2 × random - 1): for 0.5 and 0.999 that is 1 + 0.5 × 0.998 =
  // 1.499, so the size spreads evenly to both sides of 1.
  for (const Size c : {Size{0.0f, 0.9f, 1.0f}, Size{0.5f, 0.0f, 0.5f}, Size{0.5f, 0.999f, 1.499f}}) {
    EXPECT_NEAR(GingerDeadManMain::SizeFactor(c.variance, c.random), c.factor, 1e-3f) << c.variance;
  }
  struct Lunge {
    const char* what;
    Vector3 d;
    bool lunges;
  };
  const Vector3 f(0, 0, 1);
  // The last case is only 0.5 ahead, but its full distance is about 0.78, over the range of 0.75.
  for (const Lunge c : {Lunge{"ahead", Vector3(0, 0, 0.5f), true}, Lunge{"behind", Vector3(0, 0, -0.5f), false},
                        Lunge{"beside at 90 degrees", Vector3(0.5f, 0, 0), false},
                        Lunge{"beyond range", Vector3(0, 0, 0.8f), false},
                        Lunge{"ahead but off to the side", Vector3(0.6f, 0, 0.5f), false}}) {
    EXPECT_EQ(GingerDeadManMain::InLungeReach(c.d, f, 0.75f), c.lunges) << c.what;
  }
  oven->Activate();
  Run(1.05f, All());
  ASSERT_EQ(Men().size(), 1u);
  EXPECT_FLOAT_EQ(Men()[0]->GetScale()->x, 1.0f);
}

// A blow ends the ride early, so the man has to be counted out at that moment; otherwise the belt
// would go on running with nobody on it.
TEST_F(BakeryOven, AHitWhileRidingOutCountsTheManOutAndABlenderKillTellsTheHeroUnlikeBlows) {
  oven->Activate();
  Run(1.05f, All());
  ASSERT_EQ(Men().size(), 1u);
  Critter* man = Men()[0];
  auto* script = dynamic_cast<GingerDeadManMain*>(man->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->state, GingerDeadManMain::kRiding);
  man->health = 3;
  man->maxHealth = 3;
  HitInfo blow;
  blow.attackKind = "punch";
  TorvaScript::Deliver(*script, heroBase, 0, &blow);
  EXPECT_EQ(script->state, GingerDeadManMain::kHurt);
  EXPECT_EQ(oven->riding, 0);
  EXPECT_EQ(conveyor->speed, 0.0f);

  HitInfo blender;
  blender.attackKind = "blender";
  // By the table the punch left him 2 health and this attack takes 1, so he dies because of its
  // kind, not for lack of health.
  TorvaScript::Deliver(*script, heroBase, 0, &blender);
  EXPECT_EQ(script->state, GingerDeadManMain::kBlended);
  EXPECT_EQ(ClipOf(man), "gingerdeadman_damagespinattack001");
  ASSERT_TRUE(RunUntil([&] { return Men().empty(); }, 1.0f, All()));
  EXPECT_EQ(voice.topMessages, std::vector<int32_t>{Critter::kMessageMonsterKilled});
  EXPECT_EQ(oven->freePlaces.size(), 3u);

  // Blows: dead at once, the hero not told.
  voice.topMessages.clear();
  // Carries the time past the bake due at 6 seconds, but not as far as the one at 11, so exactly
  // one man is there.
  Run(5.0f, All());
  ASSERT_EQ(Men().size(), 1u);
  KillAll();
  EXPECT_TRUE(Men().empty());
  EXPECT_TRUE(voice.topMessages.empty());
}

TEST_F(BakeryOven, HintsGoSilentOnceTheSwitchWasPulledOrTheSackIsDown) {
  auto* zone = MakeOn<BakeryRegionMain>("bakeryzone", ModelHandle());
  ProgressHint hint;
  hint.text = "hint";
  // Nothing to ask: every hint moves on silently.
  for (int index : {0, 1, 2, 3}) EXPECT_TRUE(zone->ShowProgressHint(index, hint)) << index;
  EXPECT_TRUE(voice.lines.empty());

  auto* wallSwitch = MakeOn<WallSwitchMain>("wallswitch", ModelHandle());
  auto* sack = MakeOn<FlourSackMain, FlourSack>("floursack", ModelHandle());
  struct Case {
    int32_t index;
    int32_t pulled;
    int32_t sackState;
    bool moveOn;
    bool spoken;
  };
  // Hint 0 goes by the switch, hints 1 and 2 by the sack. With the sack in state 3 both are
  // spoken, but only hint 1 moves on; in states 0 and 7 they are skipped. 7 is the state of a sack
  // on the scale.
  for (const Case c : {Case{0, 0, 3, false, true}, Case{0, 1, 3, true, false}, Case{1, 0, 3, true, true},
                       Case{2, 0, 3, false, true}, Case{1, 0, 0, true, false}, Case{2, 0, 7, true, false}}) {
    wallSwitch->pulledOnce = c.pulled;
    sack->state = c.sackState;
    voice.lines.clear();
    EXPECT_EQ(zone->ShowProgressHint(c.index, hint), c.moveOn) << c.index << " " << c.pulled << " " << c.sackState;
    EXPECT_EQ(voice.lines.size(), c.spoken ? 1u : 0u) << c.index << " " << c.pulled << " " << c.sackState;
  }
}

// The region acts on the hero alone. The other critter's exit is tried while he is inside, because
// it must not take away the dust he is still walking in.
TEST_F(BakeryOven, TheFlourRegionGivesTheHerosStepsDustOnlyInside) {
  auto* region = MakeOn<InFlourRegionMain>("flour", ModelHandle());
  auto* other = new Critter();
  Scene().AddNode(other, 0);
  region->OnEnter(other);
  EXPECT_EQ(hero->footstepSurfaceName, "");
  region->OnEnter(hero);
  EXPECT_EQ(hero->footstepSurfaceName, "dustburstmed");
  region->OnExit(other);
  EXPECT_EQ(hero->footstepSurfaceName, "dustburstmed");
  region->OnExit(hero);
  EXPECT_EQ(hero->footstepSurfaceName, "");
}

}  // namespace
