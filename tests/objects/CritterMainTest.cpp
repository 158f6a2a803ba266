/*
 * Drives one CritterMain by hand, with no engine frame: the tests set its public fields, call its
 * range checks, collision handler, message handler or variable loading, and read the fields back.
 * The mode field links the first two groups, since it decides both how far and how steeply a
 * critter may go and whether a hit turns its heading. The last tests show that radii loaded from
 * text are kept apart from radii set by code, and that the loaded ones alone are saved.
 */
#include "objects/CritterMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CritterTestSupport.h"
#include "foundation/TextData.h"
#include "world/collision/CollisionHit.h"

namespace {

// A critter at the origin, at home, with a CritterMain on it.
class CritterMainFixture : public critter_test::CritterFixture {
 protected:
  void SetUp() override {
    CritterFixture::SetUp();
    critter = MakeCritter("crab", kCritterCreature);
    main = new CritterMain(critter);
    critter->AttachScript(main);
  }

  Critter* critter = nullptr;
  CritterMain* main = nullptr;
};

using CritterMainChase = CritterMainFixture;

TEST_F(CritterMainChase, LeashAndClimbDecideWhereItMayChase) {
  struct Case {
    int32_t mode;
    Vector3 point;
    bool chase;
  };
  // With a leash of 10, a point at 10.5 passes in chase but not in wander, and 11.5 fails even in
  // chase. The climb's sine is height over straight-line distance: 0.4 / 1.077 = 0.371 is under
  // both limits, 0.5 / 1.118 = 0.447 lies between them and passes in chase alone, and 0.75 / 1.25
  // = 0.6 is over both.
  const Case cases[] = {
      {CritterMain::kModeChase, {10.5f, 0.0f, 0.0f}, true},  // within the leash plus the extra
      {CritterMain::kModeWander, {10.5f, 0.0f, 0.0f}, false},
      {CritterMain::kModeChase, {0.0f, 0.0f, -11.5f}, false},
      {CritterMain::kModeWander, {0.0f, 0.0f, 9.5f}, true},
      // Climbs of sine 0.371, 0.447 and 0.6 from one unit away: 25 degrees is sine 0.423, 35 is 0.574.
      {CritterMain::kModeWander, {1.0f, 0.4f, 0.0f}, true},
      {CritterMain::kModeChase, {1.0f, 0.4f, 0.0f}, true},
      {CritterMain::kModeWander, {1.0f, 0.5f, 0.0f}, false},
      {CritterMain::kModeChase, {1.0f, 0.5f, 0.0f}, true},
      {CritterMain::kModeWander, {1.0f, -0.5f, 0.0f}, false},  // down counts like up
      {CritterMain::kModeChase, {1.0f, 0.75f, 0.0f}, false},
      {CritterMain::kModeWander, {0.0f, 0.0f, 0.0f}, true},  // on the node: no climb test
  };
  main->leashRadius = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.point.x << " " << c.point.y << " "
                                    << c.point.z);
    main->mode = c.mode;
    EXPECT_EQ(main->CanChaseTo(c.point), c.chase);
  }
}

TEST_F(CritterMainChase, TheLeashIsMeasuredFromHomeAndTheClimbFromTheNode) {
  main->leashRadius = 2.0f;
  main->home = Vector3(10.0f, 0.0f, 0.0f);
  main->mode = CritterMain::kModeWander;
  critter->SetPosition(Vector3(10.0f, 5.0f, 0.0f));
  // The node stands 5 above home, so the straight-line distance to this point is 5.1, far over the
  // leash of 2. It passes because the leash counts the horizontal distance, here 1.
  EXPECT_TRUE(main->CanChaseTo(Vector3(11.0f, 5.0f, 0.0f)));
  EXPECT_FALSE(main->CanChaseTo(Vector3(11.0f, 0.0f, 0.0f))) << "a steep drop from the node";
  EXPECT_FALSE(main->CanChaseTo(Vector3(13.0f, 5.0f, 0.0f)));
}

TEST_F(CritterMainChase, PatrolAreaUsesThePatrolRadiusAndA35DegreeClimb) {
  main->patrolRadius = 5.0f;
  // A leash this wide cannot be what refuses the point at 6, so the patrol radius of 5 must be.
  main->leashRadius = 100.0f;
  EXPECT_TRUE(main->IsInPatrolArea(Vector3(4.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(main->IsInPatrolArea(Vector3(6.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(main->IsInPatrolArea(Vector3(1.0f, 0.6f, 0.0f)));   // sine 0.514
  EXPECT_FALSE(main->IsInPatrolArea(Vector3(1.0f, 0.75f, 0.0f)));  // sine 0.6
}

using CritterMainBounce = CritterMainFixture;

// A wall facing -x, hit by a critter walking +x.
RefHandle<CollisionHit> WallHit(const Vector3& normal) {
  RefHandle<CollisionHit> hit = MakeEmptyHit();
  hit->flags = 1;
  hit->fraction = 0.5f;
  hit->plane = Vector4(normal, 0.0f);
  return hit;
}

TEST_F(CritterMainBounce, HeadingBouncesOnlyWhileWanderingOrChasing) {
  struct Case {
    int32_t mode;
    bool bounces;
  };
  const Case cases[] = {{CritterMain::kModeNone, false},
                        {CritterMain::kModeWander, true},
                        {CritterMain::kModeChase, true},
                        {CritterMain::kModeGoTo, false}};
  const RefHandle<CollisionHit> hit = WallHit(Vector3(-1.0f, 0.0f, 0.0f));
  critter->velocity = Vector3(1.0f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    main->mode = c.mode;
    // A bounce changes both fields, so each row starts from fresh ones.
    main->heading = Vector3(0.6f, 0.0f, 0.8f);
    main->turning = false;
    main->OnCollision(0, nullptr, hit.Get());
    if (c.bounces) {
      // Reflection in the wall: heading and normal have the dot product -0.6, so x becomes 0.6 - 2
      // * 0.6 = -0.6 and z, along the wall, stays.
      EXPECT_NEAR(main->heading.x, -0.6f, 1e-4f);
      EXPECT_NEAR(main->heading.z, 0.8f, 1e-4f);
    } else {
      EXPECT_EQ(main->heading, Vector3(0.6f, 0.0f, 0.8f));
    }
    EXPECT_EQ(main->turning, c.bounces);
  }
}

TEST_F(CritterMainBounce, NoBounceOffTheHeroWalkableGroundOrWhileMovingAway) {
  Critter* heroNode = MakeHero();
  main->mode = CritterMain::kModeWander;
  const Vector3 heading(1.0f, 0.0f, 0.0f);
  struct Case {
    const char* what;
    int32_t flag;
    TorvaSceneNode* other;
    Vector3 normal;
    Vector3 velocity;
  };
  // Each row has a single reason not to bounce. In the second the velocity still runs into the
  // slope, with a dot product of -0.5, so it is the landing flag together with the upward normal
  // that holds the bounce back. In the third the dot product is +1, away from the wall.
  const Case cases[] = {
      {"the hero", 0, heroNode, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"walkable ground on landing", 1, nullptr, {-0.5f, 0.866f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"velocity away from the wall", 0, nullptr, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->heading = heading;
    critter->velocity = c.velocity;
    const RefHandle<CollisionHit> hit = WallHit(c.normal);
    main->OnCollision(c.flag, c.other, hit.Get());
    EXPECT_EQ(main->heading, heading);
  }
  // Too steep to stand on, a landing bounces.
  critter->velocity = Vector3(1.0f, 0.0f, 0.0f);
  const RefHandle<CollisionHit> steep = WallHit(Vector3(-0.8f, 0.6f, 0.0f));
  main->OnCollision(1, nullptr, steep.Get());
  // The full reversal shows that the slope acts like an upright wall: a plain reflection in the
  // tilted normal would leave x at 1 - 2 * 0.64 = -0.28.
  EXPECT_NEAR(main->heading.x, -1.0f, 1e-4f);
}

TEST_F(CritterMainBounce, AHeadOnHitWhileChasingStartsTheTurnTimer) {
  // A time other than 0 tells a started timer from the untouched field.
  clock.time = 12.5f;
  critter->velocity = Vector3(1.0f, 0.0f, 0.0f);
  const RefHandle<CollisionHit> hit = WallHit(Vector3(-1.0f, 0.0f, 0.0f));
  main->mode = CritterMain::kModeWander;
  main->heading = Vector3(1.0f, 0.0f, 0.0f);
  main->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(main->turnTimerStart, 0.0f) << "only in chase";
  main->mode = CritterMain::kModeChase;
  // This heading meets the wall with a dot product of -0.6, which is too slanting to start the
  // timer; the straight one below gives -1.
  main->heading = Vector3(0.6f, 0.0f, 0.8f);
  main->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(main->turnTimerStart, 0.0f) << "a glancing hit";
  // The hit before has turned the heading, so it is set again.
  main->heading = Vector3(1.0f, 0.0f, 0.0f);
  main->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(main->turnTimerStart, 12.5f);
}

TEST_F(CritterMainBounce, AHitWithoutAHorizontalNormalBouncesOffTheFacing) {
  main->mode = CritterMain::kModeWander;
  critter->SetRotationFromDirection(Vector3(0.0f, 0.0f, 1.0f));
  critter->velocity = Vector3(0.0f, 0.0f, 1.0f);
  main->heading = Vector3(0.0f, 0.0f, 1.0f);
  // A ceiling's normal has no horizontal part to reflect in, so the critter's facing serves
  // instead: heading and facing are both +z, and the heading turns right back to -z.
  const RefHandle<CollisionHit> hit = WallHit(Vector3(0.0f, -1.0f, 0.0f));
  main->OnCollision(0, nullptr, hit.Get());
  EXPECT_NEAR(main->heading.z, -1.0f, 1e-4f);
}

using CritterMainMessages = CritterMainFixture;

TEST_F(CritterMainMessages, PauseAndResumeOnlyForPausableCrittersAndMovingPlatforms) {
  main->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_FALSE(main->IsPaused()) << "a plain prop is not paused";

  critter->pausable = true;
  main->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_TRUE(main->IsPaused());
  // A message with another meaning must leave the pause standing.
  main->HandleMessage(nullptr, 11, 0);
  EXPECT_TRUE(main->IsPaused());
  main->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_FALSE(main->IsPaused());

  // Being a moving platform is enough by itself, so the pausable flag is taken away first.
  critter->pausable = false;
  critter->SetMovingPlatform(true);
  main->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_TRUE(main->IsPaused());
  main->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
}

TEST_F(CritterMainMessages, OnANodeThatIsNoCritterEveryMessageIsIgnored) {
  auto* plain = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  critter->AddChild(plain);
  auto* script = new CritterMain(plain);
  plain->AttachScript(script);
  script->mode = CritterMain::kModeWander;
  script->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_FALSE(script->IsPaused());
  const RefHandle<CollisionHit> hit = WallHit(Vector3(-1.0f, 0.0f, 0.0f));
  script->OnCollision(0, nullptr, hit.Get());
  EXPECT_EQ(script->heading, Vector3());
  // The result carries a floor object even when there is no critter to move, so a caller can ask
  // it for a hit without a null check.
  EXPECT_FALSE(script->MoveNode(10.0f).floor->IsHit());
}

using CritterMainVariables = CritterMainFixture;

class LockingMain : public CritterMain {
 public:
  // The member initialiser sets 0 before this body runs, and registering then puts in the default
  // of 1, which is what the last test sees saved. Registering has to stay in the body: done any
  // earlier, the initialiser would overwrite the default.
  explicit LockingMain(TorvaSceneNode* node) : CritterMain(node) { RegisterIntVariable("locked", &locked, 1); }
  int32_t locked = 0;
};

TEST_F(CritterMainVariables, LoadedRadiiReplaceTheCodesAndAreSavedBack) {
  main->leashRadius = 6.0f;
  main->patrolRadius = 4.0f;
  std::unique_ptr<TextData> block = TextData::CreateFromText("Leash = 12.5; PatrolRadius = 0;", "block");
  main->LoadVariables(*block);
  EXPECT_EQ(main->leashRadius, 12.5f);
  EXPECT_EQ(main->patrolRadius, 4.0f) << "a 0 keeps the radius set by code";
  // PatrolRadius is missing because its loaded value is 0, although the radius in use is 4.
  EXPECT_EQ(main->SaveVariables(), "\t\tLeash = 12.5;\n");

  // Saving reads the loaded value and not patrolRadius, which is still 4. It prints six
  // significant digits, so 1234567 becomes 1.23457e+06 and loses its last digit.
  main->loadedPatrolRadius = 1234567.0f;
  EXPECT_EQ(main->SaveVariables(), "\t\tPatrolRadius = 1.23457e+06;\n\t\tLeash = 12.5;\n");
}

TEST_F(CritterMainVariables, RadiiSetOnlyByCodeAreNotSaved) {
  auto* script = new LockingMain(critter);
  critter->AttachScript(script);
  script->leashRadius = 8.0f;
  script->patrolRadius = 3.0f;
  EXPECT_EQ(script->SaveVariables(), "\t\tlocked = 1;\n");
}

}  // namespace
