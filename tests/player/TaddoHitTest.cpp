// Hits on the hero: what he takes, what he ignores, the block kickback and burning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/CritterMain.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"

namespace {

using hero_test::HeroFixture;

// A stand-in main script: a critter script under the hero's class name, so a hit can
// put him in his hurt state.
class MainScript final : public CritterMain {
 public:
  explicit MainScript(TorvaSceneNode* node) : CritterMain(node) { SetClassName("taddomain"); }
  // Only stores the number, so a test reads which state a hit asked for with none of that state's
  // own effects.
  void SetState(int32_t newState) override { state = newState; }
};

class TaddoHit : public HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    // Looked up by attacker and then by kind of attack: a frog's bump costs 2 and its bite 3. A
    // kind that is not listed has no record, which the test of a hit without one relies on.
    std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [frog] { [bump] { damage = 2; } [bite] { damage = 3; } } }", "damage.tdf");
    manager.LoadDamageTable(*damage, "test");
    hero = MakeHero();
    main = new MainScript(hero);
    hero->AttachScript(main);
    main->state = 0;
    frog = Spawn("frog", "frog", Vector3(0.0f, 0.0f, 2.0f));
    frogScript = new CritterMain(frog);
    frog->AttachScript(frogScript);
  }

  // The source and the kind are the two keys into the damage table, so the source must match the
  // section name there.
  HitInfo Hit(const char* kind) const {
    HitInfo hit;
    hit.source = "frog";
    hit.attackKind = kind;
    return hit;
  }

  Taddo* hero = nullptr;
  MainScript* main = nullptr;
  Critter* frog = nullptr;
  CritterMain* frogScript = nullptr;
};

TEST_F(TaddoHit, AHitKnocksHimAwayHurtsHimAndMakesHimBlink) {
  const HitInfo bite = Hit("bite");
  hero->TakeHit(frogScript, &bite);
  // He starts with 12 health and the bite takes 3.
  EXPECT_EQ(hero->health, 9);
  // Away from the frog (at +z) with a small hop.
  EXPECT_FLOAT_EQ(hero->velocity.z, -1.0f);
  EXPECT_FLOAT_EQ(hero->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(hero->velocity.y, 0.25f * 6.5f);
  EXPECT_FLOAT_EQ(hero->hitTimer, 0.5f);
  EXPECT_FLOAT_EQ(hero->invincibilityTime, 2.0f);
  EXPECT_EQ(main->state, 13);
  // The widget is told the damage, 3, and not the 9 health left.
  EXPECT_EQ(hud->messages, (std::vector<std::string>{"health 22 3"}));

  // A second hit in the same frame finds him invincible.
  hero->TakeHit(frogScript, &bite);
  EXPECT_EQ(hero->health, 9);
  EXPECT_EQ(hud->messages.size(), 1u);
}

TEST_F(TaddoHit, HitsHeIgnoresChangeNothingAtAll) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*set)(Taddo&, MainScript&);
    const char* kind;
  };
  const Case cases[] = {
      {"no control", [](Taddo& h, MainScript&) { h.controlEnabled = false; }, "bite"},
      {"bump while slapping", [](Taddo&, MainScript& m) { m.state = 15; }, "bump"},
      {"bump while landing a headslam", [](Taddo&, MainScript& m) { m.state = 19; }, "bump"},
      {"invincible", [](Taddo& h, MainScript&) { h.invincibilityTime = 0.5f; }, "bite"},
      {"frozen", [](Taddo& h, MainScript&) { h.frozen = true; }, "bite"},
      {"no health", [](Taddo& h, MainScript&) { h.health = 0; }, "bite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything a case may have changed is put back first, so just one reason to ignore the hit
    // holds at a time. Lost control left over from the first case would otherwise hide all the
    // later ones.
    hero->health = 12;
    hero->controlEnabled = true;
    hero->frozen = false;
    hero->invincibilityTime = 0.0f;
    main->state = 0;
    c.set(*hero, *main);
    auto* trail = new TorvaSceneNode(0);
    hero->AddChild(trail);
    hero->attackEffect = trail;
    // Taken after the case's setter, which may itself change these values: health is 0 in the last
    // case and invincibility 0.5 in another.
    const int32_t health = hero->health;
    const float invincible = hero->invincibilityTime;
    const int32_t state = main->state;
    hud->messages.clear();
    // Starting from rest, the hop that a hit gives would show up as a nonzero y.
    hero->velocity = Vector3();
    const HitInfo hit = Hit(c.kind);
    hero->TakeHit(frogScript, &hit);
    EXPECT_EQ(hero->health, health);
    EXPECT_EQ(hero->velocity.y, 0.0f);
    EXPECT_EQ(hero->invincibilityTime, invincible);
    EXPECT_EQ(main->state, state);
    EXPECT_TRUE(hud->messages.empty());
    EXPECT_EQ(hero->attackEffect, trail) << "the attack effect must outlive an ignored hit";
    // Each round hangs a new trail on him, so the old one is removed here.
    hero->DestroyAttackEffect();
  }
  // The last case left him with no health, which alone would make him ignore a hit. With 12 again,
  // the missing hit record is the only reason left.
  hero->health = 12;
  hero->TakeHit(frogScript, nullptr);
  EXPECT_EQ(hero->health, 12);
}

TEST_F(TaddoHit, ABumpOutsideAnAttackHurtsAndTheImmortalSwitchKeepsHealth) {
  // State 1 is neither the slap (15) nor the headslam landing (19), so the bump counts and 12
  // becomes 10.
  main->state = 1;
  const HitInfo bump = Hit("bump");
  hero->TakeHit(frogScript, &bump);
  EXPECT_EQ(hero->health, 10);

  GetGlobals().taddoImmortal = 1;
  hero->invincibilityTime = 0.0f;
  hud->messages.clear();
  const HitInfo bite = Hit("bite");
  hero->TakeHit(frogScript, &bite);
  EXPECT_EQ(hero->health, 10);
  EXPECT_FLOAT_EQ(hero->invincibilityTime, 2.0f);
  // The switch spares only the health: the hit still makes him blink and still reports its 3
  // damage.
  EXPECT_EQ(hud->messages, (std::vector<std::string>{"health 22 3"}));
}

TEST_F(TaddoHit, AHitWithoutARecordTakesAllHisHealth) {
  const HitInfo hit = Hit("tailwhip");
  hero->TakeHit(frogScript, &hit);
  EXPECT_EQ(hero->health, 0);
  // With no record the damage equals the health he had, 12. This message comes before those of the
  // death, so it is the first.
  EXPECT_EQ(hud->messages.front(), "health 22 12");
  // The death empties his beads and tells both widgets.
  EXPECT_NE(std::find(hud->messages.begin(), hud->messages.end(), "beads 25 0"), hud->messages.end());
  EXPECT_EQ(hud->messages.back(), "health 25 0");
  // A fatal hit does not ask for the hurt state, 13, as the bite he survives does.
  EXPECT_NE(main->state, 13);
}

TEST_F(TaddoHit, AnAttackerOnTopOfHimOrNoneKnocksHimBackwards) {
  hero->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  // At the same point there is no direction from frog to hero, so his facing decides: he looks
  // along +x and is thrown toward -x.
  frog->SetWorldPosition(hero->GetWorldPosition());
  const HitInfo bite = Hit("bite");
  hero->TakeHit(frogScript, &bite);
  EXPECT_NEAR(hero->velocity.x, -1.0f, 1e-5f);
  EXPECT_NEAR(hero->velocity.z, 0.0f, 1e-5f);

  hero->invincibilityTime = 0.0f;
  hero->TakeHit(nullptr, &bite);
  // The velocity was not cleared after the first hit, so -1 again shows that a hit sets it; adding
  // would give -2.
  EXPECT_NEAR(hero->velocity.x, -1.0f, 1e-5f);
  EXPECT_EQ(hero->health, 6);
}

TEST_F(TaddoHit, DamageNeedsControlHealthNoLockNoFreezeAndNoPush) {
  EXPECT_TRUE(hero->CanBeDamaged());
  // Each condition is set alone and undone before the next, so every refusal has a single cause.
  // Even a tenth of a second left on a timer is enough.
  hero->secondPushTimer = 0.1f;
  EXPECT_FALSE(hero->CanBeDamaged());
  hero->secondPushTimer = 0.0f;
  hero->movementLockTime = 0.1f;
  EXPECT_FALSE(hero->CanBeDamaged());
  hero->movementLockTime = 0.0f;
  hero->frozen = true;
  EXPECT_FALSE(hero->CanBeDamaged());
  hero->frozen = false;
  hero->health = 0;
  EXPECT_FALSE(hero->CanBeDamaged());
  hero->health = 1;
  hero->controlEnabled = false;
  EXPECT_FALSE(hero->CanBeDamaged());
}

TEST_F(TaddoHit, ABlockKicksHimBackFromTheBlocker) {
  hero->KickBackFrom(frog);
  // The frog is on the +z side, so the kick points to -z, and it stays level, unlike the hop of a
  // hit.
  EXPECT_FLOAT_EQ(hero->knockback.z, -20.0f);
  EXPECT_FLOAT_EQ(hero->knockback.y, 0.0f);
  EXPECT_FLOAT_EQ(hero->knockbackTime, 0.8f);
}

TEST_F(TaddoHit, FireKeepsTheLongerBurnAndTicksOnlyInTheLastSeconds) {
  hero->SetOnFire(5.0f, false);
  // The shorter burn neither replaces the 5 seconds nor adds to them.
  hero->SetOnFire(2.0f, false);
  EXPECT_FLOAT_EQ(hero->burnTime, 5.0f);
  EXPECT_EQ(hero->burnTickSound, nullptr);
  ASSERT_NE(hero->heatShimmer, nullptr);
  EXPECT_FLOAT_EQ(hero->heatShimmer->GetPosition()->y, 0.25f + 0.125f);

  // The first hint still waits; a second keyless line would not queue behind it.
  EXPECT_EQ(hero->voiceLines.GetLines().back().cue, "taddo_q_ms_02");
  // Emptying the queue makes room for the second hint, which is checked at the end.
  hero->ClearVoiceQueue();
  hero->UpdateBurn(1.5f);
  EXPECT_FLOAT_EQ(hero->burnTime, 3.5f);
  hero->UpdateBurn(1.0f);
  // 3.5 less 1.0 leaves 2.5, and this step of 2.6 overshoots it; the time must stop at 0 and not
  // go to -0.1. Running out also takes the shimmer away.
  hero->UpdateBurn(2.6f);
  EXPECT_FLOAT_EQ(hero->burnTime, 0.0f);
  EXPECT_EQ(hero->heatShimmer, nullptr);
  EXPECT_TRUE(hero->playedFireHints);
  EXPECT_EQ(hero->voiceLines.GetLines().back().cue, "taddo_q_ms_03");
}

}  // namespace
