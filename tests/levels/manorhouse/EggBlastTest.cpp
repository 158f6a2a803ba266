// The egg monsters (dormant and awake fire bugs and imps, the bump, their egg), the powder
// keg's blast and the blown-up hero.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/manorhouse/EggMonsters.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "world/CollidableNode.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

class EggBlastTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"vexmoegg_idle", "vexmoegg_open", "firebug_appearVexmoEgg001", "imp_appearVexmoEgg001", "taddo_reaction02"};
  }

  void SetUp() override {
    ManorFixture::SetUp();
    ResetVexmoEggCounters();
    levels->currentLevel->areaName = "playroom";
    const auto damage = TextData::CreateFromText(
        "[manorhouse]{ [firebug]{ startHealth = 2; [egg]{ damage = 9; } [punch1]{ damage = 1; } }"
        " [imp]{ startHealth = 3; [egg]{ damage = 9; } [punch1]{ damage = 1; } } }",
        "damage");
    ASSERT_NE(damage, nullptr);
    manager.LoadDamageTable(*damage, "manorhouse");
    // The egg in front, facing +z.
    egg = MakeOn<VexmoEggMain>("vexmoegg01", ModelHandle(), Vector3(0.0f, 0.0f, -3.0f));
    dynamic_cast<Critter*>(egg->GetNode())->SetTypeName("vexmoegg");
  }
  void TearDown() override {
    ResetVexmoEggCounters();
    ManorFixture::TearDown();
  }

  // A fire bug or an imp of the egg, placed in the zone, health from the table.
  CritterMain* MakeMonster(bool fireBug, const std::string& name) {
    CritterMain* monster = nullptr;
    if (fireBug) {
      monster = MakeOn<EggFireBugMain, EggFireBug>(name, ModelHandle());
    } else {
      monster = MakeOn<EggImpMain>(name, ModelHandle());
    }
    Critter* critter = monster->GetCritter();
    critter->SetTypeName(fireBug ? "firebug" : "imp");
    critter->kind = kCritterCreature;
    critter->health = critter->maxHealth = fireBug ? 2 : 3;
    TorvaScript::Deliver(*monster, egg, 7, 0);  // by hand: as the egg links a monster
    return monster;
  }
  static bool Dormant(CritterMain* monster) {
    if (auto* bug = dynamic_cast<EggFireBugMain*>(monster)) return bug->isDormant;
    return dynamic_cast<EggImpMain*>(monster)->isDormant;
  }
  void Hit(CritterMain* monster) {
    HitInfo hit;
    hit.source = "taddo";
    hit.attackKind = "punch1";
    TorvaScript::Deliver(*monster, hero->GetScript(), 0, &hit);  // by hand: the hero's punch
  }

  VexmoEggMain* egg = nullptr;
};

TEST_F(EggBlastTest, MessagesToDormantAndAwakeFireBugsAndImps) {
  struct Case {
    const char* name;
    bool fireBug;
    bool dormant;
    int32_t message;
    bool dormantAfter;
    int32_t stateAfter;  // -2: unchanged, -3: not looked at
    bool hurt;
  };
  const Case cases[] = {
      {"hit, dormant bug", true, true, 0, true, -2, false},
      {"hit, awake bug", true, false, 0, false, -3, true},
      {"hit, dormant imp", false, true, 0, true, -2, false},
      {"hit, awake imp", false, false, 0, false, -3, true},
      {"start wakes the bug", true, true, 6, false, FireBugMain::kStateHover, false},
      {"start leaves the imp dormant", false, true, 6, true, -2, false},
      {"dormant bug", true, false, 123, true, FireBugMain::kStateStopped, false},
      {"dormant imp", false, false, 123, true, ImpMain::kStateDormant, false},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = FormatString("monster%d", n++);
    CritterMain* monster = MakeMonster(c.fireBug, name);
    if (c.dormant) TorvaScript::Deliver(*monster, egg, 123, 0);  // by hand: as the egg puts it to sleep
    Critter* critter = monster->GetCritter();
    critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    const int32_t before = monster->state;
    const int32_t health = critter->health;
    deliveries.clear();
    if (c.message == 0) {
      Hit(monster);
    } else {
      TorvaScript::Deliver(*monster, nullptr, c.message, 0);  // by hand: the message of the row
    }
    EXPECT_EQ(Dormant(monster), c.dormantAfter);
    if (c.stateAfter != -3) {
      EXPECT_EQ(monster->state, c.stateAfter == -2 ? before : c.stateAfter);
    }
    EXPECT_EQ(critter->health < health, c.hurt);
    if (c.message == 6) {
      // Started: shown, solid, and the egg hears of it.
      EXPECT_FALSE(Hidden(critter));
      EXPECT_NE(critter->GetFlags() & CollidableNode::kFlagCollidable, 0u);
      EXPECT_EQ(CountDeliveries(egg, 120), 1u);
    }
    manager.RemoveCritter(name);
  }
}

TEST_F(EggBlastTest, AHatchedMonsterAppearsBeforeItsEggBumpsWhileCloseAndWakesAtTheClipsEnd) {
  for (const bool fireBug : {true, false}) {
    SCOPED_TRACE(fireBug ? "fire bug" : "imp");
    const std::string name = fireBug ? "eggfirebug001" : "eggimp001";
    CritterMain* monster = MakeMonster(fireBug, name);
    TorvaScript::Deliver(*monster, egg, 123, 0);  // by hand: as the egg puts it to sleep
    Critter* critter = monster->GetCritter();
    critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    hero->SetPosition(Vector3(0.0f, 0.0f, -2.3f));  // placed by hand: right where it comes out
    heroHits.clear();
    // Hidden inside the egg it bumps nobody.
    monster->EnableUpdate();
    Run(0.1f, {monster});
    EXPECT_TRUE(heroHits.empty());

    critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    TorvaScript::Deliver(*monster, egg, 121, 0);  // by hand: the egg's hatch
    EXPECT_EQ(ClipOf(critter), fireBug ? "firebug_appearvexmoegg001" : "imp_appearvexmoegg001");
    const Vector3 at = critter->GetWorldPosition();
    EXPECT_NEAR(at.z, -2.3f, 1e-5f);
    EXPECT_NEAR(at.y, fireBug ? 0.15f : 0.0f, 1e-5f);
    hero->SetPosition(at + Vector3(0.03f, 0.0f, 0.0f));  // placed by hand: just inside his radius of it
    // Every frame close to it is a bump, from its own kind.
    Frame({monster});
    Frame({monster});
    ASSERT_EQ(heroHits.size(), 2u);
    EXPECT_EQ(heroHits[0].source, fireBug ? "firebug" : "imp");
    EXPECT_EQ(heroHits[0].attackKind, "bump");
    hero->SetPosition(Vector3(3.0f, 0.0f, 0.0f));  // placed by hand: stepped away
    Frame({monster});
    EXPECT_EQ(heroHits.size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return !Dormant(monster); }, 1.0f, {monster}));
    // Awake: the bug hovers (and may already be off on its patrol), the imp hops.
    if (fireBug) {
      EXPECT_NE(monster->state, FireBugMain::kStateStopped);
    } else {
      EXPECT_EQ(monster->state, ImpMain::kStateHop);
    }
    EXPECT_NE(critter->GetFlags() & CollidableNode::kFlagCollidable, 0u);
    manager.RemoveCritter(name);
  }
}

TEST_F(EggBlastTest, AMonsterTellsItsEggWhenItDiesAndOneWithoutAnEggTellsNobody) {
  CritterMain* bug = MakeMonster(true, "eggfirebug");
  EXPECT_FALSE(bug->GetCritter()->keepAfterDeath);
  bug->Kill();
  EXPECT_EQ(CountDeliveries(egg, 121), 1u);
  EXPECT_EQ(egg->hatchQueue.size(), 1u);

  deliveries.clear();
  CritterMain* lost = MakeMonster(false, "eggimp");
  dynamic_cast<EggImpMain*>(lost)->eggName = "??";
  TorvaScript::Deliver(*lost, nullptr, 6, 0);  // by hand: the zone load's broadcast
  lost->Kill();
  for (const Delivery& d : deliveries) EXPECT_TRUE(d.number != 120 && d.number != 121) << d.number;
}

TEST_F(EggBlastTest, AKegBlowsUpOnceForTheBurningHeroOnlyAndSparesTheDeadAndTheHero) {
  PowderKegMain* keg = MakeOn<PowderKegMain>("powderkeg01", ModelHandle(), Vector3(0.0f, 0.0f, -2.0f));
  keg->eggName = "vexmoegg01";
  TorvaScript::Deliver(*egg, nullptr, 6, 0);  // by hand: the zone load's broadcast
  RecordingTarget* near = Make<RecordingTarget>("bystander", Vector3(0.5f, 0.0f, -2.0f));
  RecordingTarget* dead = Make<RecordingTarget>("fallen", Vector3(-0.5f, 0.0f, -2.0f));
  for (RecordingTarget* t : {near, dead}) {
    t->GetCritter()->SetRadius(0.1f);
    t->GetCritter()->SetHeight(0.2f);
  }
  dead->GetCritter()->kind = kCritterCreature;
  dead->GetCritter()->health = 0;
  hero->SetPosition(Vector3(0.0f, 0.0f, -1.9f));  // placed by hand: against the keg

  keg->OnCollidedBy(1, hero, nullptr);  // by hand: his touch
  EXPECT_FALSE(keg->blowedUp);
  EXPECT_EQ(CountDeliveries(egg, 122), 0u);

  hero->SetOnFire(5.0f, false);
  near->GetNode()->SetFlags(0, false, false);
  keg->OnCollidedBy(1, near->GetNode(), nullptr);  // by hand: another critter's touch
  EXPECT_FALSE(keg->blowedUp);
  keg->OnCollidedBy(1, hero, nullptr);  // by hand: his touch, burning
  EXPECT_TRUE(keg->blowedUp);
  EXPECT_EQ(CountDeliveries(egg, 122), 1u);
  EXPECT_TRUE(egg->blowedUp);
  EXPECT_EQ(near->log, std::vector<std::string>({"vexmoegg01 0", "powderkeg01 0"}));
  // The egg's blast reaches everything round it; the keg's passes over the dead.
  EXPECT_EQ(dead->log, std::vector<std::string>{"vexmoegg01 0"});
  EXPECT_TRUE(heroHits.empty());
  EXPECT_FALSE(hero->IsOnFire());
  ASSERT_NE(hero->GetScript(), nullptr);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoblowedup");

  hero->SetOnFire(5.0f, false);
  keg->OnCollidedBy(1, hero, nullptr);  // by hand: a second touch
  EXPECT_EQ(CountDeliveries(egg, 122), 1u);
  EXPECT_EQ(keg->SaveVariables(), "\t\teggName = vexmoegg01;\n\t\tblowedUp = 1;\n");
}

TEST_F(EggBlastTest, AKegWithoutItsEggSkipsTheMessageAndLoadsAsItWasSaved) {
  for (const char* eggName : {"??", "vexmoegg09"}) {
    SCOPED_TRACE(eggName);
    PowderKegMain* keg = MakeOn<PowderKegMain>("powderkeg02", ModelHandle());
    keg->LoadVariables(*TextData::CreateFromText(std::string("[k]{ eggname = ") + eggName + "; }", "k")->FindSection("k"));
    EXPECT_EQ(keg->eggName, eggName);
    EXPECT_FALSE(keg->blowedUp);
    hero->SetOnFire(5.0f, false);
    deliveries.clear();
    keg->OnCollidedBy(1, hero, nullptr);  // by hand: his touch, burning
    EXPECT_TRUE(keg->blowedUp);
    for (const Delivery& d : deliveries) EXPECT_NE(d.number, 122);
    hero->PopScriptsToBase();
    manager.RemoveCritter("powderkeg02");
  }
  PowderKegMain* wreck = MakeOn<PowderKegMain>("powderkeg03", ModelHandle());
  wreck->LoadVariables(*TextData::CreateFromText("[k]{ eggName = vexmoegg01; blowedUp = 1; }", "k")->FindSection("k"));
  EXPECT_TRUE(wreck->blowedUp);
  EXPECT_EQ(wreck->eggName, "vexmoegg01");
}

TEST_F(EggBlastTest, TheBlownUpHeroFallsWithoutControlAndCelebratesOnlyWhenNoEggIsLeft) {
  for (const int32_t eggsLeft : {1, 0}) {
    SCOPED_TRACE(eggsLeft);
    ActiveVexmoEggCount = eggsLeft;
    hero->celebrateRequested = false;
    hero->SetPosition(Vector3(0.0f, 0.5f, 0.0f));  // placed by hand: in the air
    hero->velocity = Vector3(2.0f, 0.0f, 1.0f);
    hero->AttachScriptByName("TaddoBlowedUp");
    TorvaScript* state = hero->GetScript();
    ASSERT_EQ(state->GetClassName(), "taddoblowedup");
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_EQ(ClipOf(hero), "taddo_reaction02");
    Frame({state});
    EXPECT_EQ(hero->velocity.x, 0.0f);
    EXPECT_EQ(hero->velocity.z, 0.0f);
    EXPECT_LT(hero->GetWorldPosition().y, 0.5f);
    ASSERT_TRUE(RunUntil([&] { return hero->GetScript() == heroBase; }, 1.0f, {state}));
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_EQ(hero->celebrateRequested, eggsLeft == 0);
  }
}

}  // namespace
