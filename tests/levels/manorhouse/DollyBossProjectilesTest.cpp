// The doll boss's bullets, poodle grenades, the poodle targets and her skirt driven alone:
// the hero and the walls are placed by hand.

#include "levels/manorhouse/boltroidbattle/DollyBossProjectiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "core/Globals.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "world/CollideTestSupport.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

class DollyBossProjectilesTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override { return {"poodlegrenade_flying"}; }

  void SetUp() override {
    ManorFixture::SetUp();
    hero->SetPosition(Vector3(0.0f, 0.0f, 20.0f));  // placed by hand: out of the way
  }

  BulletMain* Fire(const Vector3& at, const Vector3& along) {
    BulletMain* bullet = MakeOn<BulletMain>("bullet", ModelHandle(), at);
    // The rotation is the bullet's only aim: it flies along the direction given here.
    bullet->GetNode()->SetRotation(Quaternion::FromDirection(along));
    return bullet;
  }
  PoodleGrenadeMain* Throw(const Vector3& at, const Vector3& along) {
    PoodleGrenadeMain* grenade = MakeOn<PoodleGrenadeMain>("poodlegrenade", ModelHandle(), at);
    grenade->GetNode()->SetRotation(Quaternion::FromDirection(along));
    return grenade;
  }
};

TEST_F(DollyBossProjectilesTest, ABulletHurtsTheHeroInItsPathOnly) {
  hero->SetPosition(Vector3(0.2f, 0.0f, 0.0f));  // placed by hand: in the bullet's path
  BulletMain* bullet = Fire(Vector3(0.0f, 0.1f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(bullet->GetCritter()->GetRadius(), 0.02f);
  EXPECT_EQ(bullet->GetCritter()->kind, 32);
  Frame({bullet});
  EXPECT_FALSE(bullet->IsAlive());
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0].source, "dollyBoss");
  EXPECT_EQ(heroHits[0].attackKind, "bullet");
  EXPECT_FLOAT_EQ(heroHits[0].damageFactor, 1.0f);
}

TEST_F(DollyBossProjectilesTest, ABulletStopsAtAWallAndNeverReachesTheHeroBehindIt) {
  SetWorld(collide_test::MakeWall(1.0f, 1));
  // A frame's flight reaches past the wall to the hero; the wall cuts it short.
  hero->SetPosition(Vector3(1.15f, 0.0f, 0.0f));  // placed by hand: just behind the wall
  // The hero is only 0.25 units from the muzzle, so without the wall this single frame would be
  // enough to hit him.
  BulletMain* bullet = Fire(Vector3(0.9f, 0.1f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  Frame({bullet});
  EXPECT_FALSE(bullet->IsAlive());
  EXPECT_TRUE(heroHits.empty());
  // With nothing in the way it flies on.
  BulletMain* free = Fire(Vector3(-5.0f, 0.1f, 0.0f), Vector3(0.0f, 0.0f, -1.0f));
  Frame({free});
  ASSERT_TRUE(free->IsAlive());
  // It started at z = 0 heading down the z axis, so one frame leaves it at minus speed times step.
  EXPECT_NEAR(free->GetNode()->GetWorldPosition().z, -GetGlobals().dollybossBulletSpeed * switch_test::kStep, 1e-4f);
}

TEST_F(DollyBossProjectilesTest, BulletsPassTheDollAndDieOnAnythingElse) {
  Critter* dollNode = Make<RecordingTarget>("dollyboss")->GetCritter();
  Critter* crate = Make<RecordingTarget>("crate")->GetCritter();
  BulletMain* bullet = Fire(Vector3(), Vector3(0.0f, 0.0f, 1.0f));
  bullet->OnCollision(0, dollNode, nullptr);
  EXPECT_TRUE(bullet->IsAlive());
  bullet->OnCollision(0, crate, nullptr);
  EXPECT_FALSE(bullet->IsAlive());
  BulletMain* second = Fire(Vector3(), Vector3(0.0f, 0.0f, 1.0f));
  // A collision can come without a critter. That must end the bullet too, so the handler may not
  // count on having one.
  second->OnCollision(0, nullptr, nullptr);
  EXPECT_FALSE(second->IsAlive());
  // The match ignores case and accepts a name equal to the prefix, but a name shorter than the
  // prefix fails.
  EXPECT_TRUE(NameStartsWith("POODLETARGET7", "poodletarget"));
  EXPECT_TRUE(NameStartsWith("PoodleTarget", "PoodleTarget"));
  EXPECT_FALSE(NameStartsWith("PoodleTarg", "PoodleTarget"));
}

TEST_F(DollyBossProjectilesTest, HomingWaitsForTheStartAgeTurnsCappedAndNeverAboutNoAxis) {
  const Globals& globals = GetGlobals();
  const float dt = switch_test::kStep;
  struct Case {
    const char* name;
    Vector3 forward;
    Vector3 toHero;
    float homing;
    float turn;
  };
  // A quarter turn in radians, the angle between the z and x directions used in the cases below.
  const float quarter = 1.5707963f;
  // The turn is the angle times manoeuvrability times homing squared times dt, held to the maximum
  // rate times dt. Homing 0.25 gives the factor 0.0625, and homing 5 would give 25, so the cap
  // applies. Exactly away expects no turn, since opposite directions have a zero cross product and
  // so give no axis.
  const Case cases[] = {
      {"facing him", {0, 0, 1}, {0, 0, 1}, 1.0f, 0.0f},
      {"exactly away", {0, 0, 1}, {0, 0, -1}, 1.0f, 0.0f},
      {"just begun", {0, 0, 1}, {1, 0, 0}, 0.0f, 0.0f},
      {"growing", {0, 0, 1}, {1, 0, 0}, 0.25f, quarter * globals.dollybossPoodleManeuverability * 0.0625f * dt},
      {"capped", {0, 0, 1}, {1, 0, 0}, 5.0f, globals.dollybossPoodleMaxTurnRate * dt},
  };
  for (const Case& c : cases) {
    Vector3 axis;
    EXPECT_NEAR(PoodleGrenadeMain::HomingTurn(c.forward, c.toHero, c.homing, dt, axis), c.turn, 1e-5f) << c.name;
  }

  // Younger than the start age it flies straight up and does not tick.
  hero->SetPosition(Vector3(5.0f, 0.0f, 0.0f));  // placed by hand: off to its side
  PoodleGrenadeMain* grenade = Throw(Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  const size_t before = deliveries.size();
  // Steer is called alone here, so the loop advances the age itself. It stops two steps short so
  // that rounding in the sums cannot carry the grenade past the start age.
  for (float t = 0.0f; t < globals.dollybossPoodleStartSeekAge - 2.0f * dt; t += dt) grenade->Steer(dt), grenade->age += dt;
  // Turning the local z axis by the rotation gives the heading. Above 0.999 means within about 2.6
  // degrees of straight up.
  EXPECT_GT(grenade->GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).y, 0.999f);
  // Only deliveries made since the loop began are searched, for a timed one sent to this grenade.
  for (size_t i = before; i < deliveries.size(); ++i) EXPECT_FALSE(deliveries[i].timed && deliveries[i].receiver == grenade);
  // Then it turns towards him.
  for (int i = 0; i < 20; ++i) grenade->Steer(dt), grenade->age += dt;
  EXPECT_GT(grenade->GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 0.1f);
}

TEST_F(DollyBossProjectilesTest, AnEndSeekDistanceOfZeroOnTopOfTheHeroStaysFinite) {
  Globals& globals = GetGlobals();
  // The globals are shared with other tests, so the value is put back at the end. Keep to EXPECT
  // in between: a failed ASSERT would return early and leave it at zero.
  const float saved = globals.dollybossPoodleEndSeekDistance;
  globals.dollybossPoodleEndSeekDistance = 0.0f;
  hero->SetPosition(Vector3(0.0f, 0.5f, 0.0f));  // placed by hand: where the grenade is
  PoodleGrenadeMain* grenade = Throw(Vector3(0.0f, 0.5f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  grenade->age = 1.0f;
  grenade->Steer(switch_test::kStep);
  const Quaternion q = grenade->GetNode()->GetWorldRotation();
  // With both the distance and the end distance at zero, a ratio of the two would be 0 / 0, and
  // one NaN would spoil the whole rotation.
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
  EXPECT_EQ(grenade->seekDone, 0.0f);
  globals.dollybossPoodleEndSeekDistance = saved;
}

TEST_F(DollyBossProjectilesTest, TheBlastHurtsWithinPointSevenFiveAndBlowsUpNearTargets) {
  // One distance on each side of the 0.75 limit. The hero stands along x and the target along z,
  // equally far off, so one blast tests both.
  for (float distance : {0.74f, 0.76f}) {
    SCOPED_TRACE(distance);
    heroHits.clear();
    hero->SetPosition(Vector3(distance, 0.0f, 0.0f));  // placed by hand: near the wall it meets
    auto* target = Make<RecordingTarget>("poodletarget9", Vector3(0.0f, 0.0f, distance));
    // With no radius, the target's size cannot bring 0.76 within reach.
    target->GetCritter()->SetRadius(0.0f);
    PoodleGrenadeMain* grenade = Throw(Vector3(), Vector3(1.0f, 0.0f, 0.0f));
    // False means the grenade did not strike the hero himself, so the distance alone decides
    // whether he is hurt.
    grenade->Explode(false);
    EXPECT_FALSE(grenade->IsAlive());
    EXPECT_EQ(heroHits.size(), distance < 0.75f ? 1u : 0u);
    if (!heroHits.empty()) {
      // The blast reports its source in lower case, while the bullet and the skirt report
      // dollyBoss.
      EXPECT_EQ(heroHits[0].source, "dollyboss");
      EXPECT_EQ(heroHits[0].attackKind, "poodle");
    }
    EXPECT_EQ(target->log.size(), distance < 0.75f ? 1u : 0u);
    manager.RemoveCritter("poodletarget9");
    manager.RemoveCritter("poodlegrenade");
  }
  // Told it hit him, it hurts wherever he is.
  heroHits.clear();
  hero->SetPosition(Vector3(5.0f, 0.0f, 0.0f));  // placed by hand: far off
  Throw(Vector3(), Vector3(1.0f, 0.0f, 0.0f))->Explode(true);
  EXPECT_EQ(heroHits.size(), 1u);
}

TEST_F(DollyBossProjectilesTest, TargetsComeBackUntilTheDollIsBeatenAndGoForGrenades) {
  struct Case {
    bool gone;
    bool dollAlive;
    bool goneAfter;
  };
  // Only the last case stays gone: saved as gone, with no doll in the scene. With a doll present,
  // a saved Gone = 1 comes back as 0.
  const Case cases[] = {{false, true, false}, {true, true, false}, {false, false, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gone << c.dollAlive);
    // A beaten doll is represented by making none at all.
    if (c.dollAlive) Make<RecordingTarget>("dollyboss");
    auto* target = MakeOn<PoodleTargetMain>("poodletarget1", ModelHandle());
    const std::unique_ptr<TextData> saved = TextData::CreateFromText(c.gone ? "[s] { Gone = 1; }" : "[s] { }", "saved");
    // The saved state must be read before the zone load, which then decides whether it stands. A
    // section with no Gone entry ends up the same as not gone.
    target->LoadVariables(*saved->FindSection("s"));
    TorvaScript::Deliver(*target, nullptr, 6, 0);  // by hand: the zone load
    EXPECT_EQ(target->gone, c.goneAfter);
    EXPECT_EQ(Hidden(target->GetNode()), c.goneAfter);
    EXPECT_EQ(target->SaveVariables(), c.goneAfter ? "\t\tGone = 1;\n" : "\t\tGone = 0;\n");
    manager.RemoveCritter("poodletarget1");
    manager.RemoveCritter("dollyboss");
  }
  auto* target = MakeOn<PoodleTargetMain>("poodletarget2", ModelHandle());
  Critter* crate = Make<RecordingTarget>("crate")->GetCritter();
  target->OnCollidedBy(0, crate, nullptr);
  EXPECT_FALSE(target->gone);
  Critter* grenade = Make<RecordingTarget>("PoodleGrenade3")->GetCritter();
  target->OnCollidedBy(0, grenade, nullptr);
  EXPECT_TRUE(target->gone);
  EXPECT_TRUE(Hidden(target->GetNode()));
}

TEST_F(DollyBossProjectilesTest, TheSkirtBouncesADamageableHeroAwayFromTheDoll) {
  auto* skirtNode = new Critter();
  skirtNode->SetName("dollyskirt");
  Scene().AddNode(skirtNode, 0);
  auto* skirt = new DollySkirtMain(skirtNode);
  skirtNode->AttachScript(skirt);
  hero->SetPosition(Vector3(0.0f, 0.0f, 1.0f));  // placed by hand: against her skirt
  skirt->OnCollidedBy(0, hero, nullptr);  // no doll: nothing
  EXPECT_TRUE(heroHits.empty());
  Critter* dollNode = Make<RecordingTarget>("dollyboss")->GetCritter();
  dollNode->SetTypeName("dollyBoss");
  skirt->OnCollidedBy(0, skirtNode, nullptr);  // not the hero: nothing
  EXPECT_TRUE(heroHits.empty());
  skirt->OnCollidedBy(0, hero, nullptr);
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0].source, "dollyBoss");
  EXPECT_EQ(heroHits[0].attackKind, "bump");
  // He stands on the z axis in front of her, so the whole push of 2 goes into z and none into x.
  EXPECT_NEAR(hero->velocity.z, 2.0f, 1e-5f);
  EXPECT_NEAR(hero->velocity.x, 0.0f, 1e-5f);
  // A frozen hero cannot be hurt, so the count of hits must stay at one.
  hero->frozen = true;
  skirt->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(heroHits.size(), 1u);

  // She hovers above her skirt: he is pushed level, away from her, not into the floor.
  hero->frozen = false;
  // Cleared so that the speed left by the first bounce cannot pass for the new one.
  hero->velocity = Vector3();
  dollNode->SetPosition(Vector3(0.0f, 0.93f, 0.0f));  // placed by hand: at her hovering height
  skirt->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(heroHits.size(), 2u);
  // The offset from her to him is now (0, -0.93, 1). Pushing along all of it would give about 1.46
  // in z and -1.36 in y, so the full 2 in z shows that the height was dropped before scaling.
  EXPECT_NEAR(hero->velocity.z, 2.0f, 1e-5f);
  EXPECT_NEAR(hero->velocity.y, 0.0f, 1e-5f);
}

}  // namespace
