// The bowling ball, the striker weight, the well bucket and the high striker: which prop
// each takes (by its exact node name), the ball's halfway swings that hand the ball back
// with the voice lines 03, 02, 03, 02, the weight's swing that smashes the glass shop and
// tells the linked critter, and the bucket that hoists the ball and tells its activator.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MidwayPropsTestSupport.h"
#include "levels/carnival/midway/HiStrikerMain.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "scene/ScriptManager.h"

namespace {

using midway_test::HeroRecorder;
using midway_test::MidwayFixture;
using switch_test::RecordingTarget;

class HiStrikerTest : public MidwayFixture {
 protected:
  void SetUp() override {
    MidwayFixture::SetUp();
    striker = MakeDoor<HiStrikerMain>("histriker", Vector3(4.0f, 0.0f, 4.0f));
    bucket = MakeDoor<DoorPulleyBucketMain>("doorPulleyBucket", Vector3(-4.0f, 0.0f, 0.0f));
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(2.0f, 0.0f, 2.0f));
  }

  // A model node, as the props' and games' nodes are.
  template <class Script>
  Script* MakeDoor(const std::string& name, const Vector3& at) {
    auto* node = new Critter();
    node->SetName(name);
    // placed by hand: this test covers this one behaviour alone
    node->SetPosition(at);
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  BowlingBallMain* MakeBall() { return MakeProp<BowlingBall, BowlingBallMain>("bowlingball"); }
  HiStrkerWeightMain* MakeWeight() { return MakeProp<HiStrkerWeight, HiStrkerWeightMain>("histrkerweight"); }

  // The striker's clip to its end.
  void Swing() { Run(landorides_test::kWalkSeconds + 0.1f, {striker}); }

  // A model of a root bone and one named bone at its offset.
  ModelHandle BoneModel(const std::string& name, const Vector3& at) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    ModelBuilder::Bone bone;
    bone.name = name;
    bone.parent = 0xFFFF;
    bone.bind = Matrix4::FromTranslation(at);
    bone.inverseBind = Matrix4::FromTranslation(Vector3() - at);
    m.bones.push_back(bone);
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>("bones.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  HiStrikerMain* striker = nullptr;
  DoorPulleyBucketMain* bucket = nullptr;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

TEST_F(HiStrikerTest, ThePropsAreHeavyAndEachGameTakesOnlyItsPropsByExactName) {
  BowlingBallMain* ball = MakeBall();
  HiStrkerWeightMain* weight = MakeWeight();
  for (HeavyObjectMain* prop : std::vector<HeavyObjectMain*>{ball, weight}) {
    EXPECT_TRUE(prop->GetCarriedObject()->heavy);
    EXPECT_FLOAT_EQ(prop->GetCritter()->slopeLimit, 0.1745329f);
  }
  EXPECT_EQ(ClipOf(ball->GetCritter()), "");
  auto* oddBall = MakeProp<BowlingBall, BowlingBallMain>("BowlingBall2");
  oddBall->GetNode()->SetName("BowlingBall");
  struct Case {
    const char* name;
    TorvaScript* carried;
    bool bucket;
    bool striker;
  };
  const Case cases[] = {
      {"the ball", ball, true, true},
      {"the weight", weight, false, true},
      {"nothing", nullptr, false, false},
      {"a ball named in capitals", oddBall, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.carried != nullptr) Carry(c.carried);
    EXPECT_EQ(bucket->IsActivatable(), c.bucket);
    EXPECT_EQ(striker->IsActivatable(), c.striker);
    if (c.carried != nullptr) hero->DropCarriedObject(false);
  }
}

TEST_F(HiStrikerTest, TheBallSwingsHalfwayAndComesBackWithTheLines03And02InTurn) {
  BowlingBallMain* ball = MakeBall();
  // His bottom script hears the pick-up once the striker has popped him down to it.
  ASSERT_TRUE(hero->ReleaseTopScript(heroBase));
  const std::unique_ptr<TorvaScript> plainBase(heroBase);
  auto* base = new HeroRecorder(hero);
  hero->AttachScript(base);
  heroBase = base;
  std::vector<std::string> expected;
  for (int32_t attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    base->numbers.clear();
    base->nodes.clear();
    Carry(ball);
    auto* top = new TorvaScript(hero);
    hero->AttachScript(top);
    striker->Activate();
    EXPECT_EQ(CurrentCamera(), "camera_histriker");
    EXPECT_EQ(hero->carriedObject.Get(), nullptr);
    EXPECT_EQ(ClipOf(hero), "taddo_histriker_halfway");
    EXPECT_EQ(ClipOf(striker->GetCritter()), "histriker_miss");
    EXPECT_EQ(ClipOf(ball->GetCritter()), "bowlingball_hit");
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(4.0f, 0.0f, 4.0f));
    EXPECT_EQ(ball->GetNode()->GetWorldPosition(), Vector3(4.0f, 0.0f, 4.0f));
    // A plain script holds him; what was on him before is gone.
    EXPECT_NE(hero->GetScript(), top);
    EXPECT_EQ(hero->GetScript()->GetClassName(), "");
    Swing();
    EXPECT_EQ(CurrentCamera(), "taddocam");
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 2.0f));
    EXPECT_EQ(hero->GetScript(), base);
    ASSERT_EQ(base->numbers, std::vector<int32_t>{HiStrikerMain::kMessageTakeInHand});
    EXPECT_EQ(base->nodes[0], ball->GetNode());
    EXPECT_EQ(ball->GetNode()->GetScript(), ball);
    EXPECT_EQ(striker->bowlingAttempts, attempt);
    expected.push_back(attempt % 2 != 0 ? "taddo_cd_mw_03" : "taddo_cd_mw_02");
    EXPECT_EQ(voice.lines, expected);
  }
  EXPECT_TRUE(ball->GetNode()->IsAlive());
}

TEST_F(HiStrikerTest, TheWeightSmashesTheGlassShopAndTellsTheLinkedCritterWhenThereIsOne) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "no link");
    RecordingTarget* shop = Make<RecordingTarget>("glassshop");
    RecordingTarget* broken = Make<RecordingTarget>("glassshopbroken");
    broken->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    RecordingTarget* gate = Make<RecordingTarget>("gate_histriker");
    striker->linkedName.clear();
    if (linked) striker->HandleMessage(gate, HiStrikerMain::kMessageLink, 0);  // sent by hand: the link alone
    HiStrkerWeightMain* weight = MakeWeight();
    Carry(weight);
    striker->Activate();
    EXPECT_EQ(ClipOf(hero), "taddo_histriker_allway");
    EXPECT_EQ(ClipOf(striker->GetCritter()), "histriker_hit");
    EXPECT_EQ(ClipOf(weight->GetCritter()), "histrkerweight_hit");
    Swing();
    EXPECT_FALSE(shop->GetNode()->IsAlive());
    EXPECT_FALSE(weight->GetNode()->IsAlive());
    EXPECT_FALSE(Hidden(broken->GetNode()));
    EXPECT_EQ(broken->log, std::vector<std::string>{"histriker 20"});
    EXPECT_EQ(gate->log, linked ? std::vector<std::string>{"histriker 20"} : std::vector<std::string>{});
    EXPECT_TRUE(voice.lines.empty());
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 2.0f));
    broken->GetNode()->Destroy();
    gate->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(HiStrikerTest, TheBrokenShopOpensOnItsOwnClipAndTheWindowGoesAfterItsShatter) {
  auto* broken = MakeDoor<GlassShopBrokenMain>("glassshopbroken", Vector3());
  broken->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);  // sent by hand: the shop's door alone
  EXPECT_EQ(ClipOf(broken->GetCritter()), "glassshopbroken_break");
  EXPECT_EQ(CurrentCamera(), "camera_breakablewindow");
  auto* window = MakeDoor<BreakableWindowMain>("breakablewindow", Vector3());
  window->Activate();
  EXPECT_EQ(ClipOf(window->GetCritter()), "breakablewindow_shatter");
  Run(landorides_test::kWalkSeconds + 0.1f, {window});
  EXPECT_FALSE(window->IsAlive());
}

TEST_F(HiStrikerTest, TheBucketHoistsTheBallAndTellsItsActivator) {
  BowlingBallMain* ball = MakeBall();
  RecordingTarget* activator = Make<RecordingTarget>("activator_doorPulleyBucket");
  Carry(ball);
  bucket->Activate();
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_EQ(ClipOf(hero), "taddo_idle01");
  EXPECT_EQ(ball->GetNode()->GetScript(), ball);
  EXPECT_EQ(ball->GetUpdateCount(), 0);
  EXPECT_EQ(bucket->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(CurrentCamera(), "camera_well");
  EXPECT_GT(bucket->GetUpdateCount(), 0);
  // placed by hand: this test covers this one behaviour alone
  ball->GetNode()->SetWorldPosition(Vector3(-4.0f, 3.0f, 0.0f));
  Run(landorides_test::kWalkSeconds + 0.1f, {bucket});
  EXPECT_EQ(bucket->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(activator->log, std::vector<std::string>{"doorPulleyBucket 20"});
  EXPECT_EQ(ball->GetCritter()->homePosition, Vector3(-4.0f, 3.0f, 0.0f));
  EXPECT_FALSE(ball->GetCarriedObject()->attachEnabled);
  EXPECT_EQ(bucket->GetUpdateCount(), 0);
}

TEST_F(HiStrikerTest, TheBallRidesTheBucketsBoneTurnedWithTheBucket) {
  auto* node = dynamic_cast<GatorNode*>(bucket->GetNode());
  ASSERT_NE(node, nullptr);
  node->SetModel(BoneModel(DoorPulleyBucketMain::kBallBone, Vector3(1.0f, 2.0f, 0.0f)));
  // A quarter turn about +y takes +x to -z.
  node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707963f));
  BowlingBallMain* ball = MakeBall();
  Carry(ball);
  bucket->Activate();
  Frame({bucket});
  const Vector3 at = ball->GetNode()->GetWorldPosition();
  EXPECT_NEAR(at.x, -4.0f, 1e-4f);
  EXPECT_NEAR(at.y, 2.0f, 1e-4f);
  EXPECT_NEAR(at.z, -1.0f, 1e-4f);
}

TEST_F(HiStrikerTest, AMissingBallOrActivatorSkipsOnlyTheStepsThatNeedThem) {
  bucket->EnableUpdate();
  Frame({bucket});
  bucket->SetState(BasicDoorMain::kStateOpen);  // set by hand: the bucket's rest alone
  EXPECT_EQ(bucket->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(bucket->GetUpdateCount(), 0);
  // The striker with nothing in his hands does nothing.
  striker->Activate();
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(hero->GetScript(), heroBase);
}

}  // namespace
