/*
 * Tests a homing missile's script frame by frame: how it steers, grows, touches things, takes
 * bullets and blows up. The fixture saves a set of global tuning values, puts in round numbers so
 * that results can be worked out by hand, and restores them afterwards. A test calls Launch, which
 * leaves the new critter and its script in shared members, then moves time on with Step or calls a
 * collision or message handler directly. What the hero suffers is read from the log of the
 * recorder script attached to him, so an empty log means that no message reached him.
 */
#include "levels/carnival/bumpoff/ClownMissileMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "shared/SwitchTestSupport.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "objects/HitInfo.h"
#include "world/CollisionTestHelpers.h"

namespace {

// The hero's script: each message's number and, for a hit, its source and kind.
class MissileHitRecorder : public CritterMain {
 public:
  explicit MissileHitRecorder(TorvaSceneNode* node) : CritterMain(node) {}
  // The line is logged before the base class handles the message, so the log keeps it whatever the
  // base does. The pointer test comes before As because a message may carry a plain number instead
  // of a HitInfo.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    std::string line = std::to_string(number);
    if (number == 0 && argument.PointsTo<HitInfo>()) {
      const HitInfo& hit = *argument.As<const HitInfo>();
      line += " " + hit.source + " " + hit.attackKind + " " + std::to_string(hit.damageFactor) + " " +
              std::to_string(hit.blockable);
    }
    log.push_back(line);
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

// The script triples these two sizes for its hit cylinder, which makes 0.3 and 0.6.
constexpr float kMissileRadius = 0.1f;
constexpr float kMissileHeight = 0.2f;

class ClownMissile : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    Globals& g = GetGlobals();
    // Saved before the first write below, in the order Rows gives; TearDown relies on that order
    // to put the values back.
    for (float* row : Rows()) saved_.push_back(*row);
    g.vexmobotMissileSpeed = 7.0f;
    g.vexmobotMissileManeuverability = 4.0f;
    g.vexmobotMissileMaxTurnRate = 3.0f;
    g.vexmobotMissileStartSeekAge = 0.5f;
    g.vexmobotMissileEndSeekDistance = 2.0f;
    g.vexmobotMissileDamageRange = 0.75f;
    g.systemGravity = 0.0f;
    heroScript = new MissileHitRecorder(hero);
    hero->AttachScript(heroScript);
    // Fifty units straight ahead of the default launch point: there is no angle to steer by, and
    // he is far outside the end-seek and blast distances until a test moves him.
    hero->SetWorldPosition(Vector3(0.0f, 1.0f, 50.0f));
  }

  void TearDown() override {
    size_t i = 0;
    for (float* row : Rows()) *row = saved_[i++];
    SwitchFixture::TearDown();
  }

  // A missile at the point facing +z, with the cylinder its model would give it.
  ClownMissileMain* Launch(const Vector3& at = Vector3(0.0f, 1.0f, 0.0f)) {
    missile = new Critter();
    missile->SetName("clownmissile");
    missile->SetTypeName("clownmissile");
    // Radius and height are set before the script is made, because it works out its hit cylinder
    // from them and then shrinks the critter to its start size.
    missile->SetRadius(kMissileRadius);
    missile->SetHeight(kMissileHeight);
    missile->maxHealth = 2;
    missile->health = 2;
    missile->SetPosition(at);
    Scene().AddNode(missile, 0);
    manager.RegisterCritter("clownmissile", missile);
    script = new ClownMissileMain(missile);
    missile->AttachScript(script);
    return script;
  }

  // One missile frame of dt.
  void Step(float dt) {
    // The clock is moved first, then the missile's script alone is updated, so the hero stays
    // where the test put him.
    clock.step = dt;
    clock.time += dt;
    script->Update();
  }

  Vector3 Forward() const { return missile->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

  void LoadDamage(const std::string& bullet) {
    const std::unique_ptr<TextData> file =
        TextData::CreateFromText("[test] { [tentplane] { [bullet] { " + bullet + " } } }", "damage");
    // A failed ASSERT returns from this helper, not from the test that called it.
    ASSERT_TRUE(file->IsLoaded());
    // Without the clearing, a case with an empty record could still find the damage of the case
    // before it.
    manager.GetDamageTable().Clear();
    manager.LoadDamageTable(*file, "test");
  }

  void ShootWithBullet() {
    // Source and kind name the path to the record that LoadDamage writes: tentplane, then bullet.
    HitInfo hit;
    hit.source = "tentplane";
    hit.attackKind = "bullet";
    script->HandleMessage(nullptr, 0, &hit);
  }

  MissileHitRecorder* heroScript = nullptr;
  Critter* missile = nullptr;
  ClownMissileMain* script = nullptr;

 private:
  // Saving and restoring both walk this list, so a global that SetUp starts to change must be
  // added here too, or its value leaks into later tests.
  static std::vector<float*> Rows() {
    Globals& g = GetGlobals();
    return {&g.vexmobotMissileSpeed,          &g.vexmobotMissileManeuverability, &g.vexmobotMissileMaxTurnRate,
            &g.vexmobotMissileStartSeekAge,   &g.vexmobotMissileEndSeekDistance, &g.vexmobotMissileDamageRange,
            &g.systemGravity};
  }
  std::vector<float> saved_;
};

// Has the recorder's format, giving "0 vexmobot clownmissile 1.000000 1". The factor goes through
// to_string here as well, so that its decimals agree.
const std::string kHeroBlast = "0 vexmobot clownmissile " + std::to_string(1.0f) + " 1";

// The turn is dt * min(3, 4 * angle * (age - 0.5)^2), but no more than the angle itself. In the
// fifth row 4 * 0.01 * 29.5^2 is about 34.8, the cap makes it 3, dt makes it 0.06, and the
// remaining error cuts that to 0.01.
TEST_F(ClownMissile, TurnGrowsWithAgeUpToTheCap) {
  struct Case {
    float angle, age, dt, turn;
  } cases[] = {
      {1.0f, 0.6f, 0.02f, 0.0008f},                          // 0.02 * min(3, 4 * 1 * 0.1^2)
      {1.0f, 0.5f, 0.02f, 0.0f},                             // nothing the moment seeking starts
      {1.0f, 0.5f + std::sqrt(0.75f), 0.02f, 0.06f},         // the cap of 3 reached at about 1.37 s
      {1.0f, 3.0f, 0.02f, 0.06f},                            // held at the cap
      {0.01f, 30.0f, 0.02f, 0.01f},                          // never past the error itself
      {2.0f, 1.0f, 0.1f, 0.1f * 4.0f * 2.0f * 0.25f},        // grows with the error too
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ClownMissileMain::TurnThisFrame(c.angle, c.age, c.dt), c.turn, 1e-6f)
        << c.angle << " at " << c.age;
  }
}

TEST_F(ClownMissile, AFrameTurnsItByTheWorkedAmountTowardsTheHero) {
  Launch();
  // The hero 1 radian to the missile's left on its own level.
  hero->SetWorldPosition(Vector3(10.0f * std::sin(1.0f), 1.0f, 10.0f * std::cos(1.0f)));
  // The turn is worked out from the age before the frame: 0.6 gives 0.0008, while 0.62 would give
  // about 0.00115 and fall outside the tolerance.
  script->age = 0.6f;
  Step(0.02f);
  const Vector3 f = Forward();
  EXPECT_NEAR(std::atan2(f.x, f.z), 0.0008f, 2e-6f);
  EXPECT_NEAR(f.y, 0.0f, 1e-6f);
  EXPECT_NEAR(script->age, 0.62f, 1e-6f);
  // It moved along its new facing at its speed, without collision.
  EXPECT_NEAR(missile->GetWorldPosition().z, 7.0f * 0.02f, 1e-4f);
}

TEST_F(ClownMissile, ItFliesStraightUntilTheSeekAge) {
  Launch();
  hero->SetWorldPosition(Vector3(10.0f, 1.0f, 0.0f));
  for (int i = 0; i < 14; ++i) Step(1.0f / 30.0f);  // to 0.467 s
  EXPECT_NEAR(Forward().x, 0.0f, 1e-6f);
  // The last two of these frames start after 0.5 s and do the turning, about 0.0014 radians
  // together, well over the bound below.
  for (int i = 0; i < 4; ++i) Step(1.0f / 30.0f);  // to 0.6 s
  EXPECT_GT(Forward().x, 1e-4f);
}

TEST_F(ClownMissile, StraightAwayFromTheHeroItTurnsAboutItsOwnX) {
  Launch();
  hero->SetWorldPosition(Vector3(0.0f, 1.0f, -20.0f));
  script->age = 3.0f;
  Step(0.02f);
  const Vector3 f = Forward();
  ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
  // A pitch at the capped rate: about its X axis, so no sideways part.
  EXPECT_NEAR(f.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(f.y), std::sin(0.06f), 1e-4f);
  const Quaternion q = *missile->GetRotation();
  EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
}

TEST_F(ClownMissile, CloseToTheHeroItStopsSteeringForGood) {
  Launch();
  script->age = 3.0f;
  // About 1.58 units away, inside the end-seek distance of 2.
  hero->SetWorldPosition(Vector3(1.5f, 1.0f, 0.5f));
  Step(0.02f);
  EXPECT_EQ(script->seekDone, 1.0f);
  EXPECT_NEAR(Forward().x, 0.0f, 1e-6f);
  // Out of reach again it still flies straight on, past him.
  hero->SetWorldPosition(Vector3(30.0f, 1.0f, 0.0f));
  // At this age a missile still seeking could turn 0.06 radians a frame, so ten straight frames
  // show that seekDone holds even with the hero far off again.
  for (int i = 0; i < 10; ++i) Step(0.02f);
  EXPECT_NEAR(Forward().x, 0.0f, 1e-6f);
  EXPECT_NEAR(Forward().z, 1.0f, 1e-6f);
}

TEST_F(ClownMissile, ItRollsBackUprightAtMostTwoRadiansASecond) {
  Launch();
  // Banked a quarter turn about its flight direction, the hero straight ahead.
  missile->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f));
  script->age = 1.0f;
  // With the hero dead ahead there is no steering to mix in, so the frame shows the roll alone: 2
  // * 0.1 = 0.2 radians.
  Step(0.1f);
  const Vector3 up = missile->GetRotation()->Rotate(Vector3(0.0f, 1.0f, 0.0f));
  // 0.2 radians of the 1.57 are taken back, and towards upright.
  EXPECT_NEAR(std::acos(up.y), 1.5707964f - 0.2f, 1e-4f);
  EXPECT_NEAR(Forward().z, 1.0f, 1e-5f);
}

TEST_F(ClownMissile, ItsCylinderGrowsBackOverTheFirstSecond) {
  Launch();
  EXPECT_FLOAT_EQ(script->hitRadius, 3.0f * kMissileRadius);
  EXPECT_FLOAT_EQ(script->hitHeight, 3.0f * kMissileHeight);
  EXPECT_FLOAT_EQ(missile->GetRadius(), ClownMissileMain::kStartRadius);
  EXPECT_FLOAT_EQ(missile->GetHeight(), ClownMissileMain::kStartHeight);
  // Half a second adds half of the full 0.3 to the start radius of 0.001, which makes 0.151.
  Step(0.5f);
  EXPECT_NEAR(missile->GetRadius(), 0.001f + 0.15f, 1e-6f);
  Step(0.5f);
  // Runs past the end of the growth: without a limit the radius would now be 0.451 instead of 0.3.
  Step(0.5f);
  EXPECT_FLOAT_EQ(missile->GetRadius(), script->hitRadius);
  EXPECT_FLOAT_EQ(missile->GetHeight(), script->hitHeight);
}

TEST_F(ClownMissile, TheWorldStopsItOnlyFromTwoSecondsOn) {
  // A wall across z = 1 facing it.
  BspBuilder builder;
  collision_test::AddQuad(builder, {-5, -5, 1}, {-5, 5, 1}, {5, 5, 1}, {5, -5, 1}, 1);
  SetWorld(collision_test::LoadTree(builder));
  Launch(Vector3(0.0f, 1.0f, 0.8f));
  script->age = 1.0f;
  // At speed 7 a frame covers about 0.233, from 0.8 to 1.033, so this move crosses the wall at 1.
  Step(1.0f / 30.0f);
  ASSERT_TRUE(script->IsAlive());
  EXPECT_GT(missile->GetWorldPosition().z, 1.0f);
  // Back before the wall at full size, two seconds old: the first move into it ends it.
  missile->SetWorldPosition(Vector3(0.0f, 1.0f, 0.8f));
  // Exactly 2.0 already counts as old enough, so the same move that went through before now ends
  // the flight. The hero is too far off for the blast.
  script->age = 2.0f;
  Step(1.0f / 30.0f);
  EXPECT_FALSE(script->IsAlive());
  EXPECT_TRUE(heroScript->log.empty());
}

TEST_F(ClownMissile, TheHeadIsIgnoredOnlyForTheFirstTwoSeconds) {
  auto* head = Make<CritterMain>("vexmobothead", Vector3(0.0f, 1.0f, 0.0f));
  auto* car = Make<CritterMain>("bumpercar", Vector3(3.0f, 0.0f, 0.0f));
  // The flag byOther picks the callback that reports the touch, and the outcome must not depend on
  // it. Ages 1.99 and 2.0 sit on either side of the head's limit, while the car and the hero set
  // the missile off at 0.1 already.
  struct Case {
    TorvaSceneNode* other;
    float age;
    bool byOther;
    bool survives;
    bool heroHurt;
  } cases[] = {
      {head->GetNode(), 0.0f, false, true, false},  {head->GetNode(), 1.99f, true, true, false},
      {head->GetNode(), 2.0f, false, false, false}, {car->GetNode(), 0.1f, false, false, false},
      {car->GetNode(), 0.1f, true, false, false},   {hero, 0.1f, true, false, true},
      {hero, 2.5f, false, false, true},
  };
  for (const Case& c : cases) {
    Launch();
    heroScript->log.clear();
    script->age = c.age;
    if (c.byOther) {
      script->OnCollidedBy(0, c.other, nullptr);
    } else {
      script->OnCollision(0, c.other, nullptr);
    }
    EXPECT_EQ(script->IsAlive(), c.survives) << c.other->GetName() << " at " << c.age;
    // Far from the hero: only a direct hit hurts him.
    EXPECT_EQ(heroScript->log, c.heroHurt ? std::vector<std::string>{kHeroBlast} : std::vector<std::string>{})
        << c.other->GetName() << " at " << c.age;
    // A survivor is killed before the next Launch points the shared members at a new missile.
    if (script->IsAlive()) script->Kill();
  }
}

TEST_F(ClownMissile, ABlastHurtsTheHeroOnlyWithinTheDamageRange) {
  struct Case {
    float distance;
    bool hurt;
  } cases[] = {{0.0f, true}, {0.7f, true}, {0.74f, true}, {0.76f, false}, {5.0f, false}};
  for (const Case& c : cases) {
    Launch();
    heroScript->log.clear();
    hero->SetWorldPosition(Vector3(c.distance, 1.0f, 0.0f));
    script->Detonate(false);
    EXPECT_FALSE(script->IsAlive());
    EXPECT_EQ(heroScript->log, c.hurt ? std::vector<std::string>{kHeroBlast} : std::vector<std::string>{})
        << c.distance;
  }
}

TEST_F(ClownMissile, AMissThatGoesOffBesideTheHeroStillHurtsHim) {
  // It flew past within the end-seek distance and hits the ground half a unit from him.
  BspBuilder builder;
  collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1);
  SetWorld(collision_test::LoadTree(builder));
  Launch(Vector3(0.0f, 0.05f, 0.0f));
  // Tips the nose down, so a frame drops it about 7 / 30 * sin(0.7) = 0.15, more than its height
  // of 0.05. The five frames below are just an upper bound.
  missile->SetRotation(Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.7f));
  script->age = 2.0f;
  script->seekDone = 1.0f;
  hero->SetWorldPosition(Vector3(0.5f, 0.0f, 0.2f));
  for (int i = 0; i < 5 && script->IsAlive(); ++i) Step(1.0f / 30.0f);
  EXPECT_FALSE(script->IsAlive());
  EXPECT_EQ(heroScript->log, std::vector<std::string>{kHeroBlast});
}

TEST_F(ClownMissile, BulletsWearItDownAndTheLastOneBlowsItUp) {
  // Health starts at 2. A damage of 5 leaves 0, not -3, so health stops at zero.
  struct Case {
    std::string record;
    int32_t healthAfterOne;
    bool survivesTwo;
  } cases[] = {
      {"damage = 1;", 1, false},
      {"damage = 5;", 0, false},
      {"damage = -2;", 2, true},  // a negative record heals nothing
      {"", 2, true},              // no record, no damage
  };
  for (const Case& c : cases) {
    LoadDamage(c.record);
    Launch();
    heroScript->log.clear();
    ShootWithBullet();
    EXPECT_EQ(missile->health, c.healthAfterOne) << c.record;
    // The stronger bullet has already ended the missile, so a second shot is fired at survivors
    // alone.
    if (script->IsAlive()) ShootWithBullet();
    EXPECT_EQ(script->IsAlive(), c.survivesTwo) << c.record;
    // Shot down far from the hero: no hurt.
    EXPECT_TRUE(heroScript->log.empty()) << c.record;
    if (script->IsAlive()) script->Kill();
  }
}

TEST_F(ClownMissile, OtherMessagesReachTheBaseAndAHitWithoutARecordIsIgnored) {
  Launch();
  missile->pausable = true;
  script->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_TRUE(script->IsPaused());
  // Message 0 with a plain number in place of a HitInfo: there is no source or kind to look up, so
  // health must stay at 2.
  script->HandleMessage(nullptr, 0, 0);
  EXPECT_TRUE(script->IsAlive());
  EXPECT_EQ(missile->health, 2);
}

// Uses no fixture, so the classes have to be registered without any level or scene being set up.
TEST(ClownMissileRegistration, TheRobotBattlesSmallScriptsAreThereByClassName) {
  for (const char* name :
       {"ClownMissileMain", "ControlRoomMain", "OnBotRegionMain", "AssDoorRegionMain", "Camera_elevatorMain"}) {
    EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name;
  }
}

}  // namespace
