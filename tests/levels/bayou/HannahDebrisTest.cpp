/*
 * Puts single pieces of hurricane debris into a bare collision world and checks how they bounce,
 * raise dust, shake the camera, break and hurt the hero. A test spawns a piece through the critter
 * manager, then either steps it with Frame or calls its collision handlers directly, and reads the
 * result from the script's fields, the camera and the effects under the scene root. The fixture
 * pins the gravity globals before each test so that expected speeds can be worked out by hand, and
 * puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HannahTestSupport.h"
#include "levels/bayou/hurricane/HannahDebris.h"
#include "levels/bayou/hurricane/HannahDebrisMain.h"
#include "objects/HitInfo.h"
#include "particles/TorvaParticleManager.h"
#include "world/CollideTestSupport.h"

namespace {

// The hero's top script in these tests: records each hit as "<source> <kind> <damage> <blockable>".
class HitRecorder : public TorvaScript {
 public:
  explicit HitRecorder(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) override {
    // The payload check comes before the cast, so a message 0 that carries something other than a
    // hit is ignored.
    if (number == 0 && argument.PointsTo<HitInfo>()) {
      const HitInfo* hit = argument.As<HitInfo>();
      hits.push_back(hit->source + " " + hit->attackKind + " " + std::to_string(hit->damageFactor) + " " +
                     std::to_string(hit->blockable));
    }
  }
  std::vector<std::string> hits;
};

class HannahDebrisTest : public hannah_test::HannahFixture {
 protected:
  void SetUp() override {
    HannahFixture::SetUp();
    Globals& g = GetGlobals();
    savedGravity_ = g.systemGravity;
    savedFactor_ = g.hannahDebrisGravityFactor;
    // 10 times 0.8 gives a piece a pull of 8, the source of the bounce speed of 4 (half) and the
    // hard landing limit of 1.6 (a fifth) used below.
    g.systemGravity = 10.0f;
    g.hannahDebrisGravityFactor = 0.8f;
    // A manager is made only when none is registered, so a non-null particles_ also records that
    // this fixture has to unregister it.
    if (TorvaParticleManager::Get() == nullptr) {
      particles_ = std::make_unique<TorvaParticleManager>();
      CoreSystem::Instance().SetParticleManager(particles_.get());
    }
  }
  void TearDown() override {
    Globals& g = GetGlobals();
    g.systemGravity = savedGravity_;
    g.hannahDebrisGravityFactor = savedFactor_;
    // The base teardown runs while the particle manager is still registered. After it the pointer
    // is cleared before the object is freed, so CoreSystem is not left holding a dangling one.
    HannahFixture::TearDown();
    if (particles_ != nullptr) CoreSystem::Instance().SetParticleManager(nullptr);
    particles_.reset();
  }

  // A failed spawn or a script of another type is reported here and returns null. EXPECT does not
  // stop the test, so callers still need their own ASSERT_NE before using the result.
  HannahDebrisMain* Spawn(const char* typeName, const Vector3& at, const Vector3& velocity) {
    Critter* critter = manager.SpawnCritter("", "HannahDebris", typeName, ModelHandle(), at, Quaternion(), 0);
    EXPECT_NE(dynamic_cast<HannahDebris*>(critter), nullptr);
    if (critter == nullptr) return nullptr;
    critter->SetRadius(0.2f);
    critter->SetHeight(0.4f);
    critter->velocity = velocity;
    auto* script = dynamic_cast<HannahDebrisMain*>(critter->GetScript());
    EXPECT_NE(script, nullptr);
    return script;
  }

  // Live effects under the scene root whose names begin with the effect's (lower case).
  int32_t Effects(const char* effect) {
    const std::string prefix = ToLower(effect);
    int32_t count = 0;
    for (const TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      if (child->IsAlive() && child->GetName().starts_with(prefix)) ++count;
    }
    return count;
  }
  // Effects matches by prefix, and the subtraction relies on the big dust's name beginning with
  // the small dust's: the first count holds both kinds.
  int32_t SmallDust() { return Effects(HannahDebrisMain::kSmallDust) - Effects(HannahDebrisMain::kBigDust); }
  int32_t BigDust() { return Effects(HannahDebrisMain::kBigDust); }

  GameCam* HeroCamera() { return GetCameraManager()->FindCamera("taddocam"); }

 private:
  float savedGravity_ = 0.0f;
  float savedFactor_ = 0.0f;
  std::unique_ptr<TorvaParticleManager> particles_;
};

TEST_F(HannahDebrisTest, APieceBouncesHalfItsGravityUpKeepingItsPaceUntilItsNinthContact) {
  SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
  HeroCamera()->SetPosition(Vector3(0.0f, 30.0f, 0.0f));
  HannahDebrisMain* piece = Spawn("hurricanedebrisB", Vector3(0.0f, 1.0f, 0.0f), Vector3(1.5f, 0.0f, 0.0f));
  ASSERT_NE(piece, nullptr);
  Critter* node = piece->GetCritter();
  const float g = 0.8f * 10.0f;
  EXPECT_FLOAT_EQ(node->GetGravity(), g);
  int32_t contacts = 0;
  // The cap of 450 frames keeps a piece that never breaks from hanging the test. A bounce leaves
  // the floor at 4 against a pull of 8, about one second in the air, so nine contacts take roughly
  // 0.5 + 8 seconds.
  for (int frame = 0; frame < 30 * 15 && piece->IsAlive(); ++frame) {
    const int32_t before = piece->bounces;
    Frame({piece});
    if (piece->bounces == before) continue;
    ++contacts;
    // The last contact is counted before this exit, but a broken piece has no bounce velocity left
    // to check.
    if (!piece->IsAlive()) break;
    EXPECT_FLOAT_EQ(node->velocity.x, 1.5f) << "contact " << contacts;
    EXPECT_FLOAT_EQ(node->velocity.y, 0.5f * g) << "contact " << contacts;
    EXPECT_FLOAT_EQ(node->velocity.z, 0.0f);
    // It rolls along its travel.
    EXPECT_FLOAT_EQ(piece->spinAxis.x, 0.0f);
    // Rolling along +x over a floor with +y up means turning about -z, hence no x part and a
    // negative z.
    EXPECT_LT(piece->spinAxis.z, 0.0f);
  }
  EXPECT_EQ(contacts, 9);
  EXPECT_FALSE(piece->IsAlive());
  EXPECT_FALSE(node->IsAlive());
}

TEST_F(HannahDebrisTest, AHardLandingShakesTheCameraByItsNearnessAndAPieceAtRestBreaks) {
  // The expected shake fits 2.5 minus the distance, never below zero: 2.5 - 1 = 1.5, 2.5 - 2 =
  // 0.5, and nothing from 2.5 units on.
  struct Case {
    float cameraDistance;
    float fallSpeed;
    float shake;
  };
  // The piece falls faster than 0.2 g (1.6) in all but the last case.
  const Case cases[] = {{1.0f, 5.0f, 1.5f}, {2.0f, 5.0f, 0.5f}, {2.5f, 5.0f, 0.0f}, {4.0f, 5.0f, 0.0f},
                        {1.0f, 1.0f, 0.0f}};
  SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameraDistance << " units, falling at " << c.fallSpeed);
    GameCam* camera = HeroCamera();
    camera->shakeMagnitude = 0.0f;
    camera->SetPosition(Vector3(c.cameraDistance, 0.0f, 0.0f));
    // The piece starts just above the floor and already falling, so the single frame below is
    // enough to land it.
    HannahDebrisMain* piece = Spawn("hurricanedebrisC", Vector3(0.0f, 0.02f, 0.0f), Vector3(0.0f, -c.fallSpeed, 0.0f));
    ASSERT_NE(piece, nullptr);
    Frame({piece});
    ASSERT_EQ(piece->bounces, 1);
    EXPECT_NEAR(camera->shakeMagnitude, c.shake, 1e-4f);
    // Straight down, it has no way to roll on.
    EXPECT_FALSE(piece->IsAlive());
    Frame({});
  }
}

TEST_F(HannahDebrisTest, AnImpactSoonAfterAnotherRaisesNoDustAndAWallOrAFanBreaksThePiece) {
  SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
  HeroCamera()->SetPosition(Vector3(0.0f, 30.0f, 0.0f));
  HannahDebrisMain* piece = Spawn("hurricanedebrisA", Vector3(0.0f, 0.05f, 0.0f), Vector3(1.0f, -3.0f, 0.0f));
  ASSERT_NE(piece, nullptr);
  // This direct call spends the armed impact, so the landing in the next frame falls into the
  // cooldown and the count stays at 1.
  piece->PlayImpact(false);
  EXPECT_EQ(SmallDust(), 1);
  Frame({piece});
  ASSERT_EQ(piece->bounces, 1);
  EXPECT_EQ(SmallDust(), 1) << "still cooling down";
  // Re-armed within a second; the next landing raises dust again.
  for (int frame = 0; frame < 60 && piece->bounces < 2; ++frame) Frame({piece});
  ASSERT_EQ(piece->bounces, 2);
  EXPECT_TRUE(piece->impactArmed == false);
  EXPECT_EQ(SmallDust(), 2);

  // A wall met in flight breaks the piece with its sound and dust, armed or not.
  SetWorld(collide_test::MakeWall(1.0f, 1));
  HannahDebrisMain* flying = Spawn("hurricanedebrisD", Vector3(0.5f, 3.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
  ASSERT_NE(flying, nullptr);
  // Disarmed first, so the extra dust counted after the frame shows that breaking on a wall does
  // not wait for the cooldown.
  flying->PlayImpact(false);
  const int32_t dust = SmallDust();
  Frame({flying});
  EXPECT_FALSE(flying->IsAlive());
  EXPECT_EQ(SmallDust(), dust + 1);

  struct Case {
    const char* other;
    bool breaks;
  };
  // The name has to begin with "fan". Both "afan" and "activatorfan01" contain it further in and
  // leave the piece whole.
  const Case cases[] = {{"fanhurricane01", true}, {"fan", true}, {"afan", false}, {"activatorfan01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    TorvaSceneNode other(TorvaSceneNode::kKindPlain);
    other.SetName(c.other);
    HannahDebrisMain* touching = Spawn("hurricanedebrisE", Vector3(0.0f, 5.0f, 0.0f), Vector3());
    ASSERT_NE(touching, nullptr);
    const int32_t big = BigDust();
    touching->OnCollision(0, &other, nullptr);
    EXPECT_EQ(!touching->IsAlive(), c.breaks);
    // Breaking on a fan raises the big dust, where the wall above raised the small one.
    EXPECT_EQ(BigDust(), big + (c.breaks ? 1 : 0));
    // A piece that survived is destroyed by hand so that it does not linger into the next case.
    if (touching->IsAlive()) touching->GetNode()->Destroy();
    Frame({});
  }
}

TEST_F(HannahDebrisTest, ItsKindComesFromItsLetterAndAnyOtherNameIsTheFirstKind) {
  struct Case {
    const char* typeName;
    int32_t kind;
  };
  // The kind is the letter's distance from A, in either case: c gives 2 and G gives 6. H lies past
  // the last kind and falls back to 0, as do a missing letter, a sign and an empty name.
  const Case cases[] = {{"hurricanedebrisA", 0}, {"hurricanedebrisc", 2}, {"HURRICANEDEBRISG", 6},
                        {"hurricanedebrisH", 0}, {"hurricanedebris", 0},  {"hurricanedebris!", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName);
    HannahDebrisMain* piece = Spawn(c.typeName, Vector3(0.0f, 5.0f, 0.0f), Vector3());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->kind, c.kind);
    // Its impact sound comes from its own slot of the table.
    piece->PlayImpact(false);
    piece->GetNode()->Destroy();
    Frame({});
  }
}

TEST_F(HannahDebrisTest, TheHeroItMeetsIsHurtAndAnIdleHannahTaunts) {
  auto* recorder = new HitRecorder(hero);
  // Attached on top of the hero's other scripts, the recorder is the one that receives the hit.
  hero->AttachScript(recorder);
  HannahMain* hannah = MakeHannah(Vector3(0.0f, 0.0f, -10.0f));
  ASSERT_EQ(hannah->state, HannahMain::kIdle);
  HannahDebrisMain* piece = Spawn("hurricanedebrisF", Vector3(0.0f, 1.0f, 0.0f), Vector3());
  ASSERT_NE(piece, nullptr);
  auto* bystander = Make<switch_test::RecordingTarget>("crate");
  // Someone other than the hero touches the piece first, to show that neither the hit nor the
  // taunt comes from just any contact.
  piece->OnCollidedBy(0, bystander->GetNode(), nullptr);
  EXPECT_TRUE(recorder->hits.empty());
  EXPECT_EQ(hannah->state, HannahMain::kIdle);
  piece->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(recorder->hits, std::vector<std::string>{"hannah debris 1.000000 1"});
  EXPECT_EQ(hannah->state, HannahMain::kTaunt);
}

}  // namespace
