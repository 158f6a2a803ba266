// The hero fighting in his combat arena (levels/taddo_combat, zone "arena"), driven through
// the kit by the pad: the slap and the spin, the headslam out of a double jump and off the
// tower, the heavy sack carried on his back and put down, the use pad that serves nothing
// usable, and the frost doll whammy that holds every monster, freezes those its area
// reaches and counts the kills of the cast, also with the level unloaded in the middle of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "objects/CarriedObject.h"
#include "objects/MonsterMain.h"
#include "player/HeadslamWeapon.h"
#include "player/TaddoWhammy.h"
#include "player/WhammyResults.h"
#include "ui/BeadsUI.h"
#include "ui/HUDUI.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
constexpr std::uint16_t kPickup = 1u << TaddoMain::kPadPickup;

// Every monster of the arena.
const std::vector<std::string> kFrogs = {"frogSlap",     "frogSpin",      "frogSlam",    "frogCastNorth",
                                         "frogCastEast", "frogCastWest",  "frogCastFar"};
// The three the frost doll's area reaches where he casts.
const std::vector<std::string> kCastFrogs = {"frogCastNorth", "frogCastEast", "frogCastWest"};
const Vector3 kCastSpot(9.0f, 0.0f, 3.0f);
// Centre to centre, a frog put this far from him is within the reach of his slap and his
// spin without touching him (his radius 0.04 and the frog's 0.066).
constexpr float kReach = 0.11f;

class KitCombat : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "taddo_combat"; }
  std::string ZoneName() const override { return "arena"; }

  void SetUp() override {
    KitHeroYardTuned::SetUp();
    if (HasFatalFailure()) return;
    // The frogs are his targets here, not his foes.
    StillFrogs();
    for (const std::string& name : kFrogs) ASSERT_NE(kit_.FindCritter(name), nullptr) << name;
    crate_ = kit_.FindCritter("crate");
    ASSERT_NE(crate_, nullptr);
  }

  Critter& Frog(const std::string& name) {
    Critter* frog = kit_.FindCritter(name);
    EXPECT_NE(frog, nullptr) << name;
    return *frog;
  }

  // Puts the frog at `at` and makes it its home, so that it patrols about there.
  static void Put(Critter& frog, const Vector3& at) {
    frog.SetWorldPosition(at);
    frog.velocity = Vector3();
    if (auto* monster = dynamic_cast<MonsterMain*>(frog.GetScript())) monster->home = at;
  }

  // The named critter has less health than before, or is gone.
  bool HitOrGone(const std::string& name, int32_t before) const {
    const Critter* critter = kit_.FindCritter(name);
    return critter == nullptr || critter->health < before;
  }

  // He runs up to the frozen frog and spins: it shatters.
  void Shatter(const std::string& name) {
    Critter& frog = Frog(name);
    ASSERT_TRUE(RunAt(
        frog,
        [&] {
          const Vector3 d = frog.GetWorldPosition() - hero_->GetWorldPosition();
          return std::hypot(d.x, d.z) < 0.14f;
        },
        240));
    kit_.Pad(0, platform::GamePadState{});
    PressButtons(kSpin);
    ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter(name) == nullptr; }, 120)) << name;
    ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle; }, 240));
  }

  std::string TopOf(const std::string& critter) const {
    const Critter* node = kit_.FindCritter(critter);
    return node != nullptr ? kit_.ScriptStack(*node).back() : std::string("(gone)");
  }

  // Steps until `done` holds, noting each state of his main script on the way.
  bool StepNoting(const std::function<bool()>& done, int limit) {
    return kit_.StepUntil(
        [&] {
          states_.push_back(main_->state);
          return done();
        },
        limit);
  }
  bool Saw(int32_t state) const { return std::find(states_.begin(), states_.end(), state) != states_.end(); }

  // The frost doll and two full skulls: he learns the power as a chapter that offers it
  // teaches it, which fills a skull, and the test fills the other.
  void GiveSkulls() {
    hero_->SetBeadBarCount(2);
    hero_->AddPower("whammyfrostdoll", true);
    hero_->FillBeadsToNextBar();
    ASSERT_EQ(hero_->fields.beads, 2 * GetGlobals().whammyBeads);
    ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  }

  BeadsUI* BeadCounter() const {
    HUDUI* hud = kit_.Hud();
    return hud != nullptr ? dynamic_cast<BeadsUI*>(hud->FindWidget("beads")) : nullptr;
  }

  // He stands at the cast spot, the three cast frogs round him within his spin's reach.
  void ReadyToCast() {
    Place(kCastSpot);
    if (HasFatalFailure()) return;
    const float r = kReach;
    Put(Frog("frogCastNorth"), kCastSpot + Vector3(0.0f, 0.0f, r));
    Put(Frog("frogCastEast"), kCastSpot + Vector3(r * 0.866f, 0.0f, -r * 0.5f));
    Put(Frog("frogCastWest"), kCastSpot + Vector3(-r * 0.866f, 0.0f, -r * 0.5f));
    Put(Frog("frogCastFar"), Vector3(9.0f, 0.0f, 8.0f));
  }

  achievements_test::ScopedRecordingAchievements achievements_;
  Critter* crate_ = nullptr;
  std::vector<int32_t> states_;
};

TEST_F(KitCombat, TheSlapHitsOnlyWhatIsInFrontAndTheSpinWhatIsBehind) {
  // The spin's frog stands just behind him: the slap passes it by.
  Critter& frog = Frog("frogSpin");
  Place(frog.homePosition + Vector3(0.0f, 0.0f, kReach));
  Put(frog, hero_->GetWorldPosition() - Vector3(0.0f, 0.0f, kReach));
  const int32_t health = frog.health;
  PressButtons(kAttack);
  ASSERT_TRUE(StepNoting([&] { return main_->state == TaddoMain::kIdle && Saw(TaddoMain::kSlap); }, 120));
  EXPECT_EQ(frog.health, health);

  // The spin reaches all round: the frog has no record for it and takes all its health.
  states_.clear();
  Put(frog, hero_->GetWorldPosition() - Vector3(0.0f, 0.0f, kReach));
  PressButtons(kSpin);
  ASSERT_TRUE(StepNoting([&] { return HitOrGone("frogSpin", health); }, 120));
  EXPECT_TRUE(Saw(TaddoMain::kSpin));
  ASSERT_TRUE(StepNoting([&] { return main_->state == TaddoMain::kIdle; }, 120));

  // In front of him, the slap lands: its first blow takes one point.
  Critter& ahead = Frog("frogSlap");
  Place(ahead.homePosition - Vector3(0.0f, 0.0f, kReach));
  Put(ahead, hero_->GetWorldPosition() + Vector3(0.0f, 0.0f, kReach));
  const int32_t aheadHealth = ahead.health;
  states_.clear();
  PressButtons(kAttack);
  ASSERT_TRUE(StepNoting([&] { return HitOrGone("frogSlap", aheadHealth); }, 60));
  EXPECT_TRUE(Saw(TaddoMain::kSlap));
  EXPECT_EQ(ahead.health, aheadHealth - 1);
  EXPECT_TRUE(crate_->IsAlive());
}

TEST_F(KitCombat, AHeadslamOutOfADoubleJumpHitsTheFrogBesideHim) {
  Critter& frog = Frog("frogSlam");
  Place(frog.homePosition + Vector3(0.15f, 0.0f, 0.0f));
  Put(frog, hero_->GetWorldPosition() - Vector3(0.15f, 0.0f, 0.0f));
  const int32_t health = frog.health;
  PressJump();
  ASSERT_TRUE(kit_.Step(4));
  PressJump();
  ASSERT_TRUE(StepNoting([&] { return main_->state == TaddoMain::kDoubleJump; }, 10));
  ASSERT_TRUE(StepNoting([&] { return hero_->velocity.y <= 0.0f; }, 120));
  PressButtons(kAttack);
  ASSERT_TRUE(StepNoting([&] { return HitOrGone("frogSlam", health); }, 240));
  EXPECT_TRUE(Saw(TaddoMain::kHeadslamStart));
  EXPECT_TRUE(Saw(TaddoMain::kHeadslamFall));
  // A low drop: the plain weapon, whose kills the achievements do not hear of.
  EXPECT_NE(kit_.FindCritter("headslamweapon"), nullptr);
  EXPECT_EQ(kit_.FindCritter("highheadslamweapon"), nullptr);
  ASSERT_TRUE(StepNoting([&] { return main_->state == TaddoMain::kIdle; }, 240));
  EXPECT_TRUE(achievements_->AmountsOf(HighHeadslamWeaponMain::kKillEvent).empty());
  EXPECT_TRUE(crate_->IsAlive());
}

TEST_F(KitCombat, AHeadslamOffTheTowerIsAHighOneAndCountsItsKill) {
  // The frog on its last point of health waits at the tower's north foot.
  Critter& frog = Frog("frogSlam");
  Put(frog, Vector3(11.0f, 0.0f, 11.7f));
  frog.health = 1;
  Place(Vector3(11.0f, 7.0f, 11.4f));
  // He jumps off its north edge and slams once he is past it.
  PressJump(StickToward(0.0f, 1.0f));
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        kit_.Pad(0, StickToward(0.0f, 1.0f));
        return hero_->GetWorldPosition().z > 11.6f;
      },
      60));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kAttack);
  ASSERT_TRUE(StepNoting([&] { return kit_.FindCritter("frogSlam") == nullptr; }, 600));
  EXPECT_TRUE(Saw(TaddoMain::kHeadslamFall));
  EXPECT_NE(kit_.FindCritter("highheadslamweapon"), nullptr);
  EXPECT_EQ(achievements_->AmountsOf(HighHeadslamWeaponMain::kKillEvent), (std::vector<int32_t>{1}));
}

TEST_F(KitCombat, HeCarriesTheSackOnHisBackAndPutsItDown) {
  Critter* sack = kit_.FindCritter("heavysack");
  ASSERT_NE(sack, nullptr);
  const float runSpeed = hero_->runSpeed;
  Place(sack->GetWorldPosition() - Vector3(0.0f, 0.0f, 0.1f));
  PressButtons(kPickup);
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddocarryheavy"; }, 120));
  EXPECT_EQ(static_cast<Critter*>(hero_->carriedObject), sack);
  EXPECT_EQ(sack->GetParent(), hero_);
  EXPECT_FLOAT_EQ(hero_->runSpeed, runSpeed * 0.5f);

  // Laden, he walks on.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->handsFree; }, 120));
  const Vector3 from = hero_->GetWorldPosition();
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        kit_.Pad(0, StickToward(1.0f, 0.0f));
        return hero_->GetWorldPosition().x - from.x > 0.3f;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->currentSpeed == 0.0f; }, 120));
  EXPECT_EQ(TopScript(), "taddocarryheavy");

  PressButtons(kPickup);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->carriedObject == nullptr && TopScript() == "taddomain"; }, 240));
  EXPECT_NE(sack->GetParent(), hero_);
  EXPECT_FLOAT_EQ(hero_->runSpeed, runSpeed);
  // It lies on the floor beside where he stood, and can be taken again.
  const Vector3 at = sack->GetWorldPosition();
  EXPECT_NEAR(at.y, 0.0f, 0.05f);
  const Vector3 apart = at - hero_->GetWorldPosition();
  EXPECT_LT(std::hypot(apart.x, apart.z), 0.5f);
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_TRUE(static_cast<CarriedObject*>(sack)->IsResting());
}

TEST_F(KitCombat, OnAPadThatServesNothingUsableTheAttackButtonDoesNotSlap) {
  Critter* pad = kit_.FindCritter("crateUsePad");
  ASSERT_NE(pad, nullptr);
  Place(pad->GetWorldPosition());
  ASSERT_TRUE(kit_.Step(2));
  ASSERT_FALSE(hero_->fields.activatorTarget.empty());
  EXPECT_EQ(hero_->fields.activatorTarget.front(), '!');
  EXPECT_TRUE(kit_.OnScreenText().empty());
  PressButtons(kAttack);
  StepNoting([] { return false; }, 20);
  EXPECT_FALSE(Saw(TaddoMain::kSlap));
  // A hint line says the pad cannot be used.
  EXPECT_EQ(kit_.OnScreenText().size(), 1u);
}

TEST_F(KitCombat, TheFrostDollHoldsEveryMonsterFreezesThoseItReachesAndTheSpinFinishesThem) {
  ReadyToCast();
  GiveSkulls();
  BeadsUI* beads = BeadCounter();
  ASSERT_NE(beads, nullptr);
  const int32_t perSkull = GetGlobals().whammyBeads;
  ASSERT_TRUE(kit_.StepUntil([&] { return beads->displayedBeads == 2 * perSkull; }, 120));

  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(hero_->fields.beads, perSkull);
  // Every monster waits while he casts; the crate is no monster.
  for (const std::string& name : kFrogs) EXPECT_EQ(TopOf(name), "waitforwhammymain") << name;
  EXPECT_NE(kit_.ScriptStack(*crate_).back(), "waitforwhammymain");

  // The counter steps down bead by bead while the cast goes on, to one skull.
  std::vector<int32_t> shown;
  bool steppedWhileCasting = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (shown.empty() || shown.back() != beads->displayedBeads) {
          shown.push_back(beads->displayedBeads);
          steppedWhileCasting = steppedWhileCasting || (shown.size() > 1 && TopScript() == "taddowhammymain");
        }
        return beads->displayedBeads == perSkull;
      },
      900));
  EXPECT_TRUE(steppedWhileCasting);
  ASSERT_GT(shown.size(), 10u);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] - 1);

  // The three within the area are frozen; the rest fight on once the cast is over.
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (TopScript() != "taddomain") return false;
        for (const std::string& name : kCastFrogs) {
          if (TopOf(name) != "whammyresultfrozenmain") return false;
        }
        return true;
      },
      900));
  for (const char* name : {"frogSlap", "frogSpin", "frogSlam", "frogCastFar"}) {
    EXPECT_EQ(TopOf(name), "pitfrogmain") << name;
  }
  EXPECT_TRUE(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKill).empty());

  // The skulls' blows pushed them back; he runs up to each and his spin shatters it: the
  // cast's kills count 1, 2, 3.
  for (const std::string& name : kCastFrogs) {
    Shatter(name);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKill), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKillTotal), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_NE(kit_.FindCritter("frogCastFar"), nullptr);
  EXPECT_TRUE(crate_->IsAlive());

  // The second skull's cast starts its count again.
  Critter& far = Frog("frogCastFar");
  Put(far, hero_->GetWorldPosition() + Vector3(0.0f, 0.0f, kReach));
  // (The shattered frogs dropped beads he picked up.)
  const int32_t before = hero_->fields.beads;
  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(hero_->fields.beads, before - perSkull);
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOf("frogCastFar") == "whammyresultfrozenmain"; }, 900));
  Shatter("frogCastFar");
  EXPECT_EQ(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKill), (std::vector<int32_t>{1, 2, 3, 1}));
}

// The level goes at a point of the cast: while the prop is held up, while the skulls fly,
// and while the monsters stand frozen.
class KitCombatUnload : public KitCombat, public ::testing::WithParamInterface<int> {};

TEST_P(KitCombatUnload, ALevelLoadInTheMiddleOfACastEndsItCleanly) {
  ReadyToCast();
  GiveSkulls();
  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  const int moment = GetParam();
  const auto reached = [&] {
    switch (moment) {
      case 0:
        return true;  // the prop is up
      case 1:
        return WhammyProjectileMain::GetLiveSounds() > 0;  // skulls in flight
      default:
        return TopOf("frogCastNorth") == "whammyresultfrozenmain";
    }
  };
  ASSERT_TRUE(kit_.StepUntil(reached, 600));

  LoadYard();
  if (HasFatalFailure()) return;
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 0);
  ASSERT_TRUE(kit_.StepUntilHeroWalkedIn());
  EXPECT_EQ(TopScript(), "taddomain");
  for (const std::string& name : kFrogs) EXPECT_EQ(TopOf(name), "pitfrogmain") << name;
  // The new level runs on, and the hero fights in it.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  Critter& frog = Frog("frogSlap");
  Place(frog.homePosition - Vector3(0.0f, 0.0f, kReach));
  Put(frog, hero_->GetWorldPosition() + Vector3(0.0f, 0.0f, kReach));
  const int32_t health = frog.health;
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return frog.health < health; }, 60));
}

std::string MomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"PropUp", "SkullsFlying", "MonstersFrozen"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCombatUnload, ::testing::Values(0, 1, 2), MomentName);

}  // namespace
