// The needle hat and its sewing needles: the hat shows exactly while the hero's pins and
// hair hide and sits on his head bone; a needle ends at the first thing it meets, which
// hears of it through its script, shows the miss effect only against what has no
// script, strikes at once when fired from inside a target, and ends unseen after three
// seconds when it meets nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "levels/carnival/scarehouse/NeedleHat.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "particles/FireFlyNode.h"
#include "foundation/Strings.h"
#include "particles/TorvaParticleManager.h"
#include "render/GatorNodeTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace {

// Remembers every effect made while it listens.
class NeedleEffectLog final : public TorvaParticleManager::CreateListener {
 public:
  void OnEffectCreated(FireFlyNode* node) override { made.push_back(node); }
  int Count(const std::string& name) const {
    int n = 0;
    // Spawned effects are named after their lower-cased file.
    const std::string key = ToLower(name);
    for (const FireFlyNode* node : made) n += node != nullptr && ToLower(node->GetName()).rfind(key, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<FireFlyNode*> made;
};

// A target that records what runs into it.
class NeedleTarget : public CritterMain {
 public:
  explicit NeedleTarget(TorvaSceneNode* node) : CritterMain(node) {}
  void OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) override {
    auto* critter = dynamic_cast<Critter*>(mover);
    struck.push_back(critter != nullptr ? critter->GetTypeName() : "?");
  }
  std::vector<std::string> struck;
};

class ScareHouseNeedleTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    particles = TorvaParticleManager::Get();
    ASSERT_NE(particles, nullptr);
    particles->AddCreateListener(&effects);
  }

  void TearDown() override {
    if (particles != nullptr) particles->RemoveCreateListener(&effects);
    SwitchFixture::TearDown();
  }

  // A needle as the ride fires one, at the point, flying along +z at 40 a second.
  SewingBulletMain* Fire(const Vector3& at) {
    // spawned by hand: the needle alone, as the ride fires one
    Critter* needle = manager.SpawnCritter("sewingbullet", "sewingbullet", SewingBulletMain::kBulletType,
                                           ModelHandle(), at, Quaternion(), 0);
    auto* script = needle != nullptr ? dynamic_cast<SewingBulletMain*>(needle->GetScript()) : nullptr;
    if (script != nullptr) script->speed = 40.0f;
    return script;
  }

  // A standing target of the creature kind at the point, radius 0.5, height 2.
  Critter* Target(const std::string& name, const Vector3& at) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->kind = kCritterCreature;
    critter->SetRadius(0.5f);
    critter->SetHeight(2.0f);
    critter->SetPosition(at);  // placed by hand: the target alone
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(name, critter);
    return critter;
  }

  // A wall across the needle's path at z = 2, solid from the needle's side.
  void Wall() {
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, -5, 2}, {-5, 5, 2}, {5, 5, 2}, {5, -5, 2}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  // Frames until the needle is gone or the time is up; the seconds it flew.
  float Fly(SewingBulletMain* needle, float seconds) {
    float flown = 0.0f;
    while (needle->IsAlive() && flown < seconds) {
      Frame({needle});
      flown += switch_test::kStep;
    }
    return flown;
  }

  TorvaParticleManager* particles = nullptr;
  NeedleEffectLog effects;
};

TEST_F(ScareHouseNeedleTest, TheRideSpawnsAHiddenThinNeedleThatShowsItsEffect) {
  SewingBulletMain* needle = Fire(Vector3(0.0f, 1.0f, 0.0f));
  ASSERT_NE(needle, nullptr);
  Critter* node = needle->GetCritter();
  EXPECT_EQ(node->GetRadius(), 0.02f);
  EXPECT_EQ(node->GetHeight(), 0.04f);
  EXPECT_EQ(node->kind, 32);
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_EQ(node->GetChildren().size(), 1u);
  EXPECT_EQ(node->GetChildren()[0]->GetName().rfind("needleHatBullet", 0), 0u);
  EXPECT_GT(needle->GetUpdateCount(), 0);
  // A second needle asks for the same name; the manager keeps both effects apart.
  SewingBulletMain* second = Fire(Vector3(1.0f, 1.0f, 0.0f));
  ASSERT_NE(second, nullptr);
  const TorvaSceneNode* otherEffect = second->GetCritter()->GetChildren()[0];
  EXPECT_EQ(otherEffect->GetName().rfind("needleHatBullet", 0), 0u);
  EXPECT_NE(otherEffect, node->GetChildren()[0]);
}

TEST_F(ScareHouseNeedleTest, ANeedleEndsAtWhatItMeetsAndMissesOnlyWhatHasNoScript) {
  enum class Kind { Listening, Deaf, Unscripted, Wall };
  struct Case {
    const char* what;
    Kind kind;
    int told;
    int misses;
  };
  const Case cases[] = {
      {"a target that listens hears the needle", Kind::Listening, 1, 0},
      {"a target whose script ignores it", Kind::Deaf, 0, 0},
      {"a critter without a script", Kind::Unscripted, 0, 1},
      {"the world", Kind::Wall, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    effects.made.clear();
    NeedleTarget* listener = nullptr;
    Critter* target = nullptr;
    if (c.kind == Kind::Wall) {
      Wall();
    } else {
      target = Target("target", Vector3(0.0f, 0.0f, 2.5f));
      if (c.kind == Kind::Listening) {
        listener = new NeedleTarget(target);
        target->AttachScript(listener);
      } else if (c.kind == Kind::Deaf) {
        target->AttachScript(new CritterMain(target));
      }
    }
    SewingBulletMain* needle = Fire(Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(needle, nullptr);
    const float flown = Fly(needle, 1.0f);
    EXPECT_FALSE(needle->IsAlive());
    // 2 units at 40 a second: the second frame reaches it.
    EXPECT_LT(flown, 0.1f);
    if (listener != nullptr) {
      EXPECT_EQ(listener->struck.size(), static_cast<size_t>(c.told));
      if (!listener->struck.empty()) {
        EXPECT_EQ(listener->struck[0], "bullet");
      }
    }
    EXPECT_EQ(effects.Count(SewingBulletMain::kMissEffect), c.misses);
    if (target != nullptr) {
      manager.UnregisterCritter("target", target);
      target->Destroy();
    }
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(ScareHouseNeedleTest, ANeedleFiredFromInsideATargetStrikesItOnItsFirstFrame) {
  // The needle starts within the target's cylinder, short of its axis.
  Critter* target = Target("target", Vector3(0.0f, 0.0f, 0.3f));
  auto* listener = new NeedleTarget(target);
  target->AttachScript(listener);
  SewingBulletMain* needle = Fire(Vector3(0.0f, 1.0f, 0.0f));
  ASSERT_NE(needle, nullptr);
  Frame({needle});
  EXPECT_FALSE(needle->IsAlive());
  EXPECT_EQ(listener->struck, std::vector<std::string>{"bullet"});
  EXPECT_EQ(effects.Count(SewingBulletMain::kMissEffect), 0);
}

TEST_F(ScareHouseNeedleTest, ANeedleThatMeetsNothingEndsAfterThreeSecondsUnseen) {
  SewingBulletMain* needle = Fire(Vector3(0.0f, 1.0f, 0.0f));
  ASSERT_NE(needle, nullptr);
  Fly(needle, 2.9f);
  ASSERT_TRUE(needle->IsAlive()) << "still flying before its time";
  EXPECT_NEAR(needle->GetCritter()->GetWorldPosition().z, 40.0f * needle->age, 0.01f);
  Fly(needle, 0.2f);
  EXPECT_FALSE(needle->IsAlive());
  EXPECT_EQ(effects.Count(SewingBulletMain::kMissEffect), 0);
}

// The hero's model: the pins and hair among other meshes, and a head bone 1.5 up.
class ScareHouseHatTest : public ScareHouseNeedleTest {
 protected:
  void SetUp() override {
    ScareHouseNeedleTest::SetUp();
    ModelBuilder m = gator_node_test::ChainModel(1);
    m.meshes.resize(5, m.meshes[0]);
    m.meshNames = {{0, "body"}, {1, "pinA"}, {2, "pinB"}, {3, "pinC"}, {4, "hair"}};
    ModelBuilder::Bone head;
    head.name = NeedleHat::kHeadBone;
    head.bind = Matrix4::FromTranslation(Vector3(0.0f, 1.5f, 0.0f));
    head.inverseBind = Matrix4::FromTranslation(Vector3(0.0f, -1.5f, 0.0f));
    m.bones.push_back(head);
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    model = std::make_unique<GatorModel>("game:/models/taddo.gator");
    ASSERT_TRUE(model->LoadFromImage(m.Build(), nullptr));
    hero->SetModel(ModelHandle(model.get()));
    hero->UpdatePoseNow();
  }

  void TearDown() override {
    hero->SetModel(ModelHandle());
    ScareHouseNeedleTest::TearDown();
  }

  // Whether the pins and hair are shown, all four alike.
  bool PinsShown() {
    const std::vector<bool>& shown = hero->GetMeshVisibility();
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_TRUE(shown[1] == shown[2] && shown[2] == shown[3] && shown[3] == shown[4]);
    EXPECT_TRUE(shown[0]) << "the body never hides";
    return shown[1];
  }

  std::unique_ptr<GatorModel> model;
};

TEST_F(ScareHouseHatTest, TheHatShowsExactlyWhileThePinsAndHairHide) {
  hero->SetPinsAndHairVisible(false);
  // spawned by hand: the hat alone, as the zone script makes it
  Critter* hat = manager.SpawnCritter("needlehat", "needlehat", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  ASSERT_NE(dynamic_cast<NeedleHat*>(hat), nullptr);
  auto* script = dynamic_cast<NeedleHatMain*>(hat->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(hat->TestFlags(TorvaSceneNode::kFlagHidden)) << "made hidden";
  for (const int32_t message : {NeedleHatMain::kMessageShownChanged, NeedleHatMain::kMessageZoneLoaded}) {
    SCOPED_TRACE(message);
    hat->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand: the hat's answer alone
    script->HandleMessage(nullptr, message, 0);  // sent by hand: the hat's answer alone
    EXPECT_FALSE(PinsShown());
    hat->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand: the hat's answer alone
    script->HandleMessage(nullptr, message, 0);  // sent by hand: the hat's answer alone
    EXPECT_TRUE(PinsShown());
  }
}

TEST_F(ScareHouseHatTest, TheHatIsDrawnAtTheHeroHeadBoneWhateverItsOwnPlacement) {
  Matrix4 head;
  ASSERT_TRUE(hero->GetBoneMatrixByName(head, NeedleHat::kHeadBone));
  // The hero turned a quarter about +y and standing at (4, 0, 1).
  Matrix4 world = Matrix4::FromEulerAngles(0.0f, 1.5707963f, 0.0f);
  world.m[3][0] = 4.0f;
  world.m[3][2] = 1.0f;
  const Matrix4 placed = NeedleHat::PlaceOnHead(head, world);
  // The hat's origin lands 1.5 above the hero; its forward axis turns with him.
  const Vector3 origin = placed.TransformPoint(Vector3());
  EXPECT_NEAR(origin.x, 4.0f, 1e-5f);
  EXPECT_NEAR(origin.y, 1.5f, 1e-5f);
  EXPECT_NEAR(origin.z, 1.0f, 1e-5f);
  const Vector3 forward = placed.TransformDirection(Vector3(0.0f, 0.0f, 1.0f));
  const Vector3 turned = world.TransformDirection(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(forward.x, turned.x, 1e-5f);
  EXPECT_NEAR(forward.z, turned.z, 1e-5f);
}

}  // namespace
