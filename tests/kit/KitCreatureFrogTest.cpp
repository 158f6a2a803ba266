// The pit frog in its pond (levels/creatures_frog, zone "frogpond"), the hero driven by the
// pad: he fights a frog whose tongue hurts him by the damage table, dies beside it while it
// gloats and finds it idling again when he is back, freezes it with the frost doll and
// shatters it; a frog in its pit jumps out for him and goes back into its pit without him;
// and the level goes in the middle of a frog's attack and of its leap out of the pit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "kit/KitScripts.h"
#include "objects/CritterManager.h"
#include "objects/DamageTable.h"
#include "objects/HitInfo.h"
#include "player/TaddoWhammy.h"
#include "shared/PitFrogMain.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
const Vector3 kStart(2.0f, 0.0f, 2.0f);
// Where the pit frog lands, facing +z.
const Vector3 kLanding(9.0f, 0.0f, 10.0f);

// On a copy of the data, for the tuning a test changes.
class KitCreatureFrog : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "creatures_frog"; }
  std::string ZoneName() const override { return "frogpond"; }

  void SetUp() override {
    KitHeroYardTuned::SetUp();
    if (HasFatalFailure()) return;
    pond_ = kit_.FindCritter("pondFrog");
    pit_ = kit_.FindCritter("pitFrog");
    ASSERT_NE(pond_, nullptr);
    ASSERT_NE(pit_, nullptr);
  }

  std::string TopOf(const std::string& critter) const {
    const Critter* node = kit_.FindCritter(critter);
    return node != nullptr ? kit_.ScriptStack(*node).back() : std::string("(gone)");
  }

  Critter* pond_ = nullptr;
  Critter* pit_ = nullptr;
};

TEST_F(KitCreatureFrog, HeFightsAFrogWhoseTongueHurtsHimByTheTableAndHisSlapsKillIt) {
  PitFrogMain* frog = FirstScriptOf<PitFrogMain>(pond_);
  ASSERT_NE(frog, nullptr);
  const int32_t tongue = GetCritterManager()->GetDamageRecord("pitfrog", "tongue").damage;
  ASSERT_GT(tongue, 0);
  hero_->health = hero_->maxHealth = 10;
  Place(pond_->GetWorldPosition() + Vector3(0.0f, 0.0f, -1.2f));

  // He closes in and slaps whenever it is within reach; it chases him and lashes out.
  int lashes = 0;
  int slapped = 0;
  bool sawChase = false;
  int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (kit_.FindCritter("pondFrog") == nullptr) return true;
        sawChase = sawChase || frog->state == PitFrogMain::kStateChasing;
        if (hero_->health != health) {
          // A lash that landed leaves the frog spent: its tongue's damage.
          if (frog->state == PitFrogMain::kStateAttackSpent) {
            EXPECT_EQ(hero_->health, health - tongue);
            ++lashes;
          }
          health = hero_->health;
        }
        const Vector3 d = pond_->GetWorldPosition() - hero_->GetWorldPosition();
        platform::GamePadState pad;
        if (std::hypot(d.x, d.z) > 0.12f) pad = StickToward(d.x, d.z);
        if (std::hypot(d.x, d.z) < 0.2f && ++slapped % 20 == 0) pad.buttons = kAttack;
        kit_.Pad(0, pad);
        return false;
      },
      60 * 60));
  kit_.Pad(0, platform::GamePadState{});
  EXPECT_TRUE(sawChase);
  EXPECT_GE(lashes, 1);
  EXPECT_GT(hero_->health, 0);
  EXPECT_TRUE(pond_->killDone);
}

// A frog gloats over him only when his death finds it idling, croaking, patrolling,
// chasing or about to attack: the lash that kills him leaves it spent, and it does not.
TEST_F(KitCreatureFrog, HeDiesBesideAFrogThatGloatsOnlyWhereItMayAndIdlesOnceHeIsBack) {
  PitFrogMain* frog = FirstScriptOf<PitFrogMain>(pond_);
  ASSERT_NE(frog, nullptr);
  const struct {
    const char* how;
    bool lashes;
    bool gloats;
  } cases[] = {{"its lash kills him", true, false}, {"he dies while it chases him", false, true}};
  hero_->fields.lives = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    GetGlobals().pitfrogAttackRange = c.lashes ? 0.5f : 0.0f;
    hero_->health = 1;
    Place(pond_->GetWorldPosition() + Vector3(0.0f, 0.0f, 0.45f));
    if (!c.lashes) {
      ASSERT_TRUE(kit_.StepUntil([&] { return frog->state == PitFrogMain::kStateChasing; }, 60));
      // Something else takes his last point of health.
      HitInfo hit;
      hit.source = "pitfrog";
      hit.attackKind = "tongue";
      CoreServices::GetHero().ReceiveHit(nullptr, hit);
    }
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 600));
    EXPECT_EQ(hero_->health, 0);
    ASSERT_TRUE(kit_.Step());
    EXPECT_EQ(frog->state == PitFrogMain::kStateGloating, c.gloats) << frog->state;
    if (c.gloats) {
      EXPECT_EQ(frog->GetUpdateCount(), 0);
    }
    // The far frog, lurking in its pit, takes no part.
    EXPECT_EQ(FirstScriptOf<PitFrogMain>(pit_)->state, PitFrogMain::kStateLurking);

    // It gloats while he is gone, and is back to idling once he has respawned.
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->controlEnabled && hero_->health > 0; }, 900));
    ASSERT_TRUE(kit_.Step());
    EXPECT_NE(frog->state, PitFrogMain::kStateGloating);
    if (c.gloats) {
      EXPECT_EQ(frog->state, PitFrogMain::kStateIdle);
    }
    EXPECT_GT(frog->GetUpdateCount(), 0);
  }
  EXPECT_EQ(hero_->fields.lives, 1);
}

TEST_F(KitCreatureFrog, TheFrostDollFreezesTheFrogAndHisSpinShattersIt) {
  // It stands still in reach of the cast.
  GetGlobals().pitfrogChaseRange = GetGlobals().pitfrogAttackRange = 0.0f;
  Place(pond_->GetWorldPosition() + Vector3(0.0f, 0.0f, -0.4f));
  hero_->SetBeadBarCount(2);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");

  platform::GamePadState cast;
  cast.leftTrigger = 255;
  cast.rightTrigger = 255;
  Press(cast);
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(TopOf("pondFrog"), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOf("pondFrog") == "whammyresultfrozenmain"; }, 900));

  // He runs up to it and spins: it shatters.
  ASSERT_TRUE(RunAt(
      *pond_,
      [&] {
        const Vector3 d = pond_->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < 0.14f;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("pondFrog") == nullptr; }, 120));
}

TEST_F(KitCreatureFrog, APitFrogJumpsOutInFrontOfHimAndGoesBackIntoItsPitWithoutHim) {
  PitFrogMain* frog = FirstScriptOf<PitFrogMain>(pit_);
  ASSERT_NE(frog, nullptr);
  ASSERT_EQ(frog->state, PitFrogMain::kStateLurking);
  EXPECT_TRUE(pit_->TestFlags(TorvaSceneNode::kFlagHidden));
  // Its patrol circle is about the locator.
  EXPECT_NEAR(frog->home.z, 10.5f, 1e-4f);

  // Close behind its landing spot it does not see him.
  Place(kLanding + Vector3(0.0f, 0.0f, -0.8f));
  ASSERT_TRUE(kit_.Step(60));
  EXPECT_EQ(frog->state, PitFrogMain::kStateLurking);

  // In front of it, out of its chase range, it leaps out.
  Place(kLanding + Vector3(2.0f, 0.0f, 1.5f));
  ASSERT_TRUE(kit_.StepUntil([&] { return frog->state == PitFrogMain::kStateHoverLanding; }, 30));
  EXPECT_FALSE(pit_->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit_.StepUntil([&] { return frog->state == PitFrogMain::kStateIdle; }, 120));
  EXPECT_EQ(pit_->kind, kCritterCreature);
  // The way back lies in the pit.
  EXPECT_GT(frog->returnPoint.z, 7.5f);
  EXPECT_LT(frog->returnPoint.z, 8.5f);

  // He goes; once the return time has run out it walks back, drops into the pit and,
  // hidden at its landing spot, lurks again.
  Place(kStart);
  bool returned = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        returned = returned || frog->state == PitFrogMain::kStateReturning;
        return frog->state == PitFrogMain::kStateSubmerged;
      },
      60 * 12));
  EXPECT_TRUE(returned);
  EXPECT_TRUE(pit_->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NEAR(pit_->GetWorldPosition().z, kLanding.z, 1e-4f);
  ASSERT_TRUE(kit_.StepUntil([&] { return frog->state == PitFrogMain::kStateLurking; }, 150));
  EXPECT_NE(kit_.FindCritter("pitFrog"), nullptr);
}

// The level is loaded again while the pond frog lashes out and while the pit frog leaps out
// of its pit: nothing of the old frogs is left to run (the sanitizer build checks the rest),
// and the new level's frogs start afresh.
TEST_F(KitCreatureFrog, ALevelLoadInTheMiddleOfAnAttackOrALeapEndsThemCleanly) {
  for (const bool leap : {false, true}) {
    SCOPED_TRACE(leap ? "leaping" : "attacking");
    PitFrogMain* frog = FirstScriptOf<PitFrogMain>(leap ? pit_ : pond_);
    ASSERT_NE(frog, nullptr);
    Place(leap ? kLanding + Vector3(2.0f, 0.0f, 1.5f) : pond_->GetWorldPosition() + Vector3(0.0f, 0.0f, 0.35f));
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          return leap ? frog->state == PitFrogMain::kStateHoverLanding
                      : frog->state >= PitFrogMain::kStateAttackLeft && frog->state <= PitFrogMain::kStateAttackSpin;
        },
        600));
    ASSERT_NO_FATAL_FAILURE(LoadYard());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
    pond_ = kit_.FindCritter("pondFrog");
    pit_ = kit_.FindCritter("pitFrog");
    ASSERT_NE(pond_, nullptr);
    ASSERT_NE(pit_, nullptr);
    EXPECT_EQ(FirstScriptOf<PitFrogMain>(pit_)->state, PitFrogMain::kStateLurking);
    EXPECT_NE(FirstScriptOf<PitFrogMain>(pond_)->state, PitFrogMain::kStateGloating);
    ASSERT_TRUE(kit_.Step(30));
  }
}

}  // namespace
