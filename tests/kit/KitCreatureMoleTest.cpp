// The hero against the mondo mole in its field (levels/creatures_mole, zone "molehill"),
// driven through the kit by the pad: the mole pops out of its mound as he comes, his slap
// makes it flinch and duck, its swipe costs him the damage table's point, it gloats over
// him when he dies beside it and ducks when he respawns, and the frost doll whammy
// finishes it and its mound. The level loaded afresh in the middle of the mole's moves
// leaves nothing of the old mole or mound behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "objects/CritterManager.h"
#include "shared/MondoMoleMain.h"

namespace {

using MoleState = MondoMoleMain::State;

using hero_yard::kAttack;
using hero_yard::kSpin;
const Vector3 kMoleAt(2.0f, 0.0f, 3.5f);

class KitCreatureMole : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "creatures_mole"; }
  std::string ZoneName() const override { return "molehill"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    Globals& g = GetGlobals();
    savedBlock_ = g.mondomolePctBlockFirst;
    savedAlternate_ = g.mondomoleChanceAltAttack;
    // Straight swipes: the kit's fights are about the hero's side.
    g.mondomolePctBlockFirst = 0;
    g.mondomoleChanceAltAttack = 0;
    FindMole();
  }
  void TearDown() override {
    GetGlobals().mondomolePctBlockFirst = savedBlock_;
    GetGlobals().mondomoleChanceAltAttack = savedAlternate_;
    KitHeroYard::TearDown();
  }

  void FindMole() {
    Critter* node = kit_.FindCritter("mole");
    ASSERT_NE(node, nullptr);
    mole_ = dynamic_cast<MondoMoleMain*>(node->GetBaseScript());
    ASSERT_NE(mole_, nullptr);
    ASSERT_NE(mole_->GetMound(), nullptr);
  }

  // What a level's puzzle region does to set its moles going.
  void StartMoles() {
    CritterManager* critters = GetCritterManager();
    ASSERT_NE(critters, nullptr);
    critters->StartScriptsByPrefix("mole", 0);
    ASSERT_EQ(mole_->state, MoleState::kWaiting);
  }

  // Steps until the mole is in the state, noting each state it passes.
  bool MoleReaches(int32_t state, int limit) {
    return kit_.StepUntil(
        [&] {
          if (seen_.empty() || seen_.back() != mole_->state) seen_.push_back(mole_->state);
          return mole_->state == state;
        },
        limit);
  }
  bool Saw(int32_t state) const { return std::find(seen_.begin(), seen_.end(), state) != seen_.end(); }

  MondoMoleMain* mole_ = nullptr;
  std::vector<int32_t> seen_;

 private:
  int32_t savedBlock_ = 0;
  int32_t savedAlternate_ = 0;
};

TEST_F(KitCreatureMole, ItPopsUpAsHeComesHisSlapMakesItDuckAndItsSwipeCostsHimTheTablesPoint) {
  // Far off, the started mole waits unseen.
  StartMoles();
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_EQ(mole_->state, MoleState::kWaiting);
  EXPECT_TRUE(mole_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));

  // Right in front of it, facing it: it comes up with its mound and he slaps it.
  Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
  ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
  EXPECT_FALSE(mole_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(mole_->GetMound()->TestFlags(TorvaSceneNode::kFlagHidden));
  const int32_t health = mole_->GetCritter()->health;
  ASSERT_EQ(health, 3);
  PressButtons(kAttack);
  ASSERT_TRUE(MoleReaches(MoleState::kDamaged, 30));
  EXPECT_EQ(mole_->GetCritter()->health, health - 1);
  ASSERT_TRUE(MoleReaches(MoleState::kHidden, 120));
  EXPECT_TRUE(mole_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));

  // It stays under while he is near; he walks off and back, and it comes up and swipes.
  Place(Vector3(2.0f, 0.0f, 1.0f));
  ASSERT_TRUE(MoleReaches(MoleState::kWaiting, 30));
  const int32_t heroHealth = hero_->health;
  Place(kMoleAt - Vector3(0.0f, 0.0f, 0.6f));
  ASSERT_TRUE(MoleReaches(MoleState::kStruck, 240));
  EXPECT_TRUE(Saw(MoleState::kPreAttack));
  EXPECT_TRUE(Saw(MoleState::kAttack));
  ASSERT_TRUE(kit_.Step(2));
  EXPECT_EQ(hero_->health, heroHealth - 1);
  // After the swipe it rests and watches him again.
  ASSERT_TRUE(MoleReaches(MoleState::kWatching, 120));
}

// It gloats over him only when he dies while it watches or gets ready: a death from its
// own swipe finds it striking, and it carries on.
TEST_F(KitCreatureMole, ItGloatsOverHisDeathOnlyFromItsWatchfulStatesAndDucksWhenHeRespawns) {
  struct Case {
    const char* what;
    bool bySwipe;
  };
  for (const Case& c : {Case{"swiped", true}, Case{"dies while it watches", false}}) {
    SCOPED_TRACE(c.what);
    LoadYard();
    if (HasFatalFailure()) return;
    FindMole();
    if (HasFatalFailure()) return;
    StartMoles();
    seen_.clear();
    if (c.bySwipe) {
      hero_->health = 1;
      Place(kMoleAt - Vector3(0.0f, 0.0f, 0.6f));
    } else {
      // Beyond its reach it only watches him; there his life runs out.
      Place(kMoleAt - Vector3(0.0f, 0.0f, 1.1f));
      ASSERT_TRUE(MoleReaches(MoleState::kWatching, 60));
      hero_->health = 0;
      hero_->StartDeath();
    }
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 600));
    ASSERT_TRUE(kit_.Step(2));
    EXPECT_EQ(mole_->state == MoleState::kGloating, !c.bySwipe) << mole_->state;
    seen_.clear();
    // He respawns and fades in: a gloating mole goes straight under.
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          if (seen_.empty() || seen_.back() != mole_->state) seen_.push_back(mole_->state);
          return TopScript() == "taddofadein";
        },
        900));
    if (c.bySwipe) {
      EXPECT_FALSE(Saw(MoleState::kGloating));
      continue;
    }
    ASSERT_TRUE(MoleReaches(MoleState::kHidden, 240));
    EXPECT_EQ(seen_, (std::vector<int32_t>{MoleState::kGloating, MoleState::kDisappearing, MoleState::kHidden}));
  }
}

TEST_F(KitCreatureMole, TheFrostDollFinishesTheMoleAndItsMoundGoesWithIt) {
  StartMoles();
  Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
  ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
  hero_->SetBeadBarCount(2);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  // Held while he casts, above its standing mound.
  Critter* node = mole_->GetCritter();
  EXPECT_EQ(kit_.ScriptStack(*node).back(), "waitforwhammymain");
  Critter* mound = mole_->GetMound();
  ASSERT_NE(mound, nullptr);
  EXPECT_FALSE(mound->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && kit_.ScriptStack(*node).back() == "whammyresultfrozenmain"; }, 900));
  // His spin shatters it.
  const Vector3 d = node->GetWorldPosition() - hero_->GetWorldPosition();
  if (std::hypot(d.x, d.z) > 0.14f) Place(node->GetWorldPosition() - Vector3(0.0f, 0.0f, 0.13f));
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("mole") == nullptr; }, 240));
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("mondomound") == nullptr; }, 240));
}

// Under the ground the mole is no obstacle: he walks straight over its hole, whether it
// has not been started yet or has ducked. A mole a level takes away on its own (as
// level scripts remove critters) takes its mound with it.
TEST_F(KitCreatureMole, HeWalksOverAHiddenMoleAndAMoleTakenAwayTakesItsMound) {
  // North from where he stands, past the mole's hole.
  const auto walkOver = [&] {
    kit_.Pad(0, StickToward(0.0f, 1.0f));
    const bool over = kit_.StepUntil([&] { return hero_->GetWorldPosition().z > kMoleAt.z + 1.0f; }, 600);
    kit_.Pad(0, platform::GamePadState{});
    return over;
  };
  ASSERT_TRUE(mole_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  // Placed by hand south of the hole: tests the walk over it alone.
  Place(Vector3(kMoleAt.x, 0.0f, 1.0f));
  EXPECT_TRUE(walkOver()) << "stopped at " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z;

  // Started, it comes up as he comes; slapped, it ducks, and he walks on over it (near
  // enough that it stays down).
  StartMoles();
  // Placed by hand within its reach: tests the duck and the walk over alone.
  Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
  ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
  PressButtons(kAttack);
  ASSERT_TRUE(MoleReaches(MoleState::kHidden, 180));
  EXPECT_TRUE(walkOver()) << "stopped at " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z;

  Critter* mound = mole_->GetMound();
  ASSERT_NE(mound, nullptr);
  GetCritterManager()->DeleteCrittersByPrefixInZone("mole", 0);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("mondomound") == nullptr; }, 10));
  EXPECT_EQ(kit_.FindCritter("mole"), nullptr);
}

// The level goes while the mole comes up, swipes, ducks, dies or is held by a whammy.
class KitCreatureMoleReload : public KitCreatureMole, public ::testing::WithParamInterface<int32_t> {};

TEST_P(KitCreatureMoleReload, ALevelLoadInTheMiddleOfItsMovesLeavesAFreshMoleAndMound) {
  StartMoles();
  const int32_t moment = GetParam();
  switch (moment) {
    case MoleState::kAppearing:
      Place(kMoleAt - Vector3(0.0f, 0.0f, 1.1f));
      ASSERT_TRUE(MoleReaches(MoleState::kAppearing, 60));
      break;
    case MoleState::kAttack:
      Place(kMoleAt - Vector3(0.0f, 0.0f, 0.6f));
      ASSERT_TRUE(MoleReaches(MoleState::kAttack, 240));
      break;
    case MoleState::kDisappearing:
      Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
      ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
      PressButtons(kAttack);
      ASSERT_TRUE(MoleReaches(MoleState::kDisappearing, 60));
      break;
    case MoleState::kDying:
      Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
      ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
      mole_->GetCritter()->health = 1;
      PressButtons(kAttack);
      ASSERT_TRUE(MoleReaches(MoleState::kDying, 60));
      break;
    default: {
      Place(kMoleAt - Vector3(0.0f, 0.0f, 0.13f));
      ASSERT_TRUE(MoleReaches(MoleState::kAppeared, 60));
      hero_->SetBeadBarCount(2);
      hero_->AddPower("whammyfrostdoll", true);
      hero_->FillBeadsToNextBar();
      PressWhammy();
      ASSERT_EQ(kit_.ScriptStack(*mole_->GetCritter()).back(), "waitforwhammymain");
      break;
    }
  }
  ASSERT_TRUE(kit_.Step(3));

  LoadYard();
  if (HasFatalFailure()) return;
  FindMole();
  if (HasFatalFailure()) return;
  EXPECT_EQ(mole_->state, -1);
  EXPECT_TRUE(mole_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  // One mound, the new mole's.
  std::vector<Critter*> mounds;
  GetCritterManager()->CollectCrittersByPrefix(mounds, "mondomound", 0);
  ASSERT_EQ(mounds.size(), 1u);
  EXPECT_EQ(mounds[0], mole_->GetMound());
  // The new mole plays on.
  StartMoles();
  Place(kMoleAt - Vector3(0.0f, 0.0f, 1.1f));
  EXPECT_TRUE(MoleReaches(MoleState::kAppeared, 60));
}

std::string MoleMomentName(const ::testing::TestParamInfo<int32_t>& info) {
  switch (info.param) {
    case MoleState::kAppearing:
      return "Appearing";
    case MoleState::kAttack:
      return "Swiping";
    case MoleState::kDisappearing:
      return "Ducking";
    case MoleState::kDying:
      return "Dying";
    default:
      return "WhammyHeld";
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureMoleReload,
                         ::testing::Values(MoleState::kAppearing, MoleState::kAttack, MoleState::kDisappearing, MoleState::kDying,
                                           -1),
                         MoleMomentName);

}  // namespace
