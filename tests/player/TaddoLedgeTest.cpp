// The hero's ledge probe against fixture ledges in front of his head, the grabs that hang
// him from them (from the air and when he walks slowly off an edge), and the hang itself.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "core/TaddoGameOptions.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoHang.h"
#include "player/TaddoMain.h"
#include "render/GatorNodeTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaCamera.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

constexpr float kEdge = 0.2f;
// The hero (radius 0.04) touches the block's face, as after the contact that starts a probe.
constexpr float kWallZ = 0.04f;

struct Ledge {
  // The top's rise per unit of depth (0 flat): its normal's y is 1 / sqrt(1 + rise^2).
  float rise = 0.0f;
  uint32_t topFlags = 0x201;
  bool ceiling = false;
  bool wallAtHead = false;
};

// A block in front of the hero (who stands at the origin facing +z): its face at z = 0.04
// up to the edge at 0.2, its top running back from there.
BspBuilder LedgeBuilder(const Ledge& ledge) {
  BspBuilder builder;
  collision_test::AddQuad(builder, {-1, 0, kWallZ}, {-1, kEdge, kWallZ}, {1, kEdge, kWallZ}, {1, 0, kWallZ}, 1);
  collision_test::AddQuad(builder, {-1, kEdge, kWallZ}, {-1, kEdge + ledge.rise, kWallZ + 1},
                          {1, kEdge + ledge.rise, kWallZ + 1}, {1, kEdge, kWallZ}, ledge.topFlags);
  if (ledge.ceiling) {
    collision_test::AddQuad(builder, {-1, 0.24f, -1}, {1, 0.24f, -1}, {1, 0.24f, 1}, {-1, 0.24f, 1}, 1);
  }
  if (ledge.wallAtHead) {
    collision_test::AddQuad(builder, {-1, 0.22f, 0.03f}, {-1, 0.5f, 0.03f}, {1, 0.5f, 0.03f}, {1, 0.22f, 0.03f}, 1);
  }
  return builder;
}

CollisionBsp MakeLedge(const Ledge& ledge) { return collision_test::LoadTree(LedgeBuilder(ledge)); }

// The rise that gives a top normal of that y.
float RiseFor(float normalY) { return std::sqrt(1.0f / (normalY * normalY) - 1.0f); }

Vector3 Facing(Taddo* hero) { return hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

using TaddoLedge = hero_test::HeroFixture;

TEST_F(TaddoLedge, OnlyAFlaggedFlatEnoughEdgeWithRoomAboveIsGrabbed) {
  struct Case {
    const char* name;
    Ledge ledge;
    bool grabbed;
  };
  const Case cases[] = {
      {"flat edge", {}, true},
      {"top normal y 0.81", {RiseFor(0.81f)}, true},
      {"top normal y 0.79", {RiseFor(0.79f)}, false},
      {"no edge flag", {0.0f, 0x1}, false},
      {"ceiling above", {0.0f, 0x201, true}, false},
      {"wall at the head", {0.0f, 0x201, false, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorld(MakeLedge(c.ledge));
    Taddo* hero = MakeHero();
    const bool grabbed = hero->ProbeLedge();
    EXPECT_EQ(grabbed, c.grabbed);
    if (grabbed) {
      // Against the wall under the edge (at the height where the probe met the top, a
      // little above the corner on a slope), facing it.
      const Vector3 at = hero->GetWorldPosition();
      EXPECT_NEAR(at.y, kEdge, 0.01f);
      EXPECT_GT(at.z, 0.0f);
      EXPECT_LT(at.z, kWallZ);
      EXPECT_NEAR(Facing(hero).z, 1.0f, 1e-4f);
    } else {
      EXPECT_EQ(hero->GetWorldPosition().y, 0.0f);
      EXPECT_FALSE(hero->hangLedge.IsSet());
    }
    hero->Destroy();
    Flush();
  }
}

// The hero with his main script, the keyboard as the active device and a camera looking
// along +z, so that the forward key pushes toward +z. Model nodes get recording services,
// so his blob shadow exists as a child node.
class TaddoHangTest : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    GatorNode::SetServices(&services);
    materials = std::make_unique<MaterialCache>();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());
    engine->SetActiveCamera(&camera);
    hero = MakeHero();
    main = dynamic_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    ASSERT_NE(main, nullptr);
    hero->AttachScript(main);
  }

  void TearDown() override {
    const TaddoGameOptions& keys = GetGameOptions();
    for (int32_t key : {keys.keyForward, keys.keyBackward, keys.keyLeft}) Hold(key, false);
    Press(false);
    engine->SetActiveCamera(nullptr);
    input->SetActiveDevice(nullptr);
    HeroFixture::TearDown();
    GatorNode::SetServices(nullptr);
    models.clear();
    materials.reset();
  }

  void Hold(int32_t key, bool held) { input->keyHeld[static_cast<size_t>(key)] = held; }
  void Press(bool pressed) { input->keyPressed[static_cast<size_t>(GetGameOptions().keyJump)] = pressed; }

  // The probe from where he stands, then the hang pushed as the motion step pushes it.
  TaddoHang* Hang() {
    if (!hero->ProbeLedge()) return nullptr;
    return dynamic_cast<TaddoHang*>(hero->PushStateScript("TaddoHang"));
  }

  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }
  // Ends a hang on top, for the next case of a table.
  void EndHang() {
    if (auto* hang = dynamic_cast<TaddoHang*>(hero->GetScript())) hang->Kill();
  }

  gator_node_test::GatorRecordingServices services;
  std::unique_ptr<MaterialCache> materials;
  std::vector<std::unique_ptr<GatorModel>> models;
  InputManager* input = nullptr;
  TorvaCamera camera;
  Taddo* hero = nullptr;
  TaddoMain* main = nullptr;
};

TEST_F(TaddoHangTest, AWallMetInTheAirHangsHimFromAGrabbableEdgeAboveIt) {
  struct Case {
    uint32_t topFlags;
    bool hangs;
  };
  for (const Case& c : {Case{0x201, true}, Case{0x1, false}}) {
    SCOPED_TRACE(c.topFlags);
    SetWorld(MakeLedge({0.0f, c.topFlags}));
    hero->SetWorldPosition(Vector3(0.0f, 0.02f, -0.01f));
    hero->SetRotation(Quaternion());
    hero->onGround = false;
    hero->velocity = Vector3();
    hero->currentSpeed = 0.3f;
    main->SetState(TaddoMain::kAirborne);
    main->UpdateMotion();
    const Vector3 at = hero->GetWorldPosition();
    const std::string top = TopClass();
    EndHang();
    if (c.hangs) {
      EXPECT_EQ(top, "taddohang");
      EXPECT_EQ(main->state, TaddoMain::kStopped);
      EXPECT_NEAR(at.y, kEdge, 0.01f);
      EXPECT_LT(at.z, kWallZ);
    } else {
      EXPECT_EQ(top, "taddomain");
      EXPECT_LT(at.y, 0.02f);
    }
  }
}

// A platform with its top at y = 0 for z up to 0, a sheer face below its edge, and
// optionally a floor in front at `below`.
CollisionBsp MakeDropOff(uint32_t topFlags, std::optional<float> below, uint32_t belowFlags) {
  BspBuilder builder;
  collision_test::AddQuad(builder, {-1, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {1, 0, -1}, topFlags);
  collision_test::AddQuad(builder, {1, -3, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, -3, 0}, 1);
  if (below) {
    const float y = *below;
    collision_test::AddQuad(builder, {-1, y, 0}, {-1, y, 1}, {1, y, 1}, {1, y, 0}, belowFlags);
  }
  return collision_test::LoadTree(builder);
}

TEST_F(TaddoHangTest, WalkingSlowlyOffAGrabbableEdgeTurnsHimRoundToHangFromIt) {
  struct Case {
    const char* name;
    float speed;
    int32_t state;
    uint32_t topFlags;
    std::optional<float> below;
    uint32_t belowFlags;
    bool hangs;
  };
  const Case cases[] = {
      {"walking at 1.1", 1.1f, TaddoMain::kWalk, 0x201, std::nullopt, 0, true},
      {"running at 1.3", 1.3f, TaddoMain::kRun, 0x201, std::nullopt, 0, false},
      {"slapping at 1.5", 1.5f, TaddoMain::kSlap, 0x201, std::nullopt, 0, true},
      {"no grabbable edge", 1.1f, TaddoMain::kWalk, 0x1, std::nullopt, 0, false},
      {"a step down", 1.1f, TaddoMain::kWalk, 0x201, -0.1f, 0x1, false},
      {"a kill surface close below", 1.1f, TaddoMain::kWalk, 0x201, -0.1f, 0x401, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorld(MakeDropOff(c.topFlags, c.below, c.belowFlags));
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, -0.02f));
    hero->SetRotation(Quaternion());
    hero->targetRotation = Quaternion();
    hero->onGround = true;
    hero->velocity = Vector3();
    hero->currentSpeed = c.speed;
    main->airborneTime = 0.0f;
    main->SetState(c.state);
    main->UpdateMotion();
    const Vector3 at = hero->GetWorldPosition();
    const std::string top = TopClass();
    EndHang();
    if (c.hangs) {
      EXPECT_EQ(top, "taddohang");
      // Under the edge he left, facing back at it.
      EXPECT_NEAR(at.y, 0.0f, 0.01f);
      EXPECT_GT(at.z, 0.0f);
      EXPECT_LT(at.z, 0.07f);
      EXPECT_NEAR(Facing(hero).z, -1.0f, 1e-4f);
    } else {
      // He walks on over the edge, facing on, from where the frame's move took him.
      EXPECT_EQ(top, "taddomain");
      EXPECT_NEAR(Facing(hero).z, 1.0f, 1e-4f);
      EXPECT_GT(at.z, 0.0f);
      EXPECT_GT(at.y, -0.05f);
    }
  }
}

TEST_F(TaddoHangTest, WhileHeHangsHeCannotBeHurtAndPullingBackDropsHimOnlyOnceTheGrabIsDone) {
  SetWorld(MakeLedge({}));
  ASSERT_NE(hero->GetShadow(), nullptr);
  TaddoHang* hang = Hang();
  ASSERT_NE(hang, nullptr);
  EXPECT_EQ(hero->GetShadow(), nullptr);
  // As while the grab clip plays.
  hang->hangState = TaddoHang::kGrab;
  Hold(GetGameOptions().keyBackward, true);
  hang->Update();
  EXPECT_TRUE(hang->IsAlive());
  EXPECT_FLOAT_EQ(hero->secondPushTimer, 0.05f);
  EXPECT_FALSE(hero->CanBeDamaged());

  hang->OnAnimationFinished();
  EXPECT_EQ(hang->hangState, TaddoHang::kHanging);
  const Vector3 hanging = hero->GetWorldPosition();
  hang->Update();
  EXPECT_FALSE(hang->IsAlive());
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_NE(hero->GetShadow(), nullptr);
  // Pushed back off the wall at his run speed, stepped back off the edge by his radius,
  // and briefly out of reach.
  EXPECT_NEAR(hero->velocity.z, -hero->runSpeed, 1e-5f);
  EXPECT_NEAR(hero->GetWorldPosition().z, hanging.z - 0.04f, 1e-4f);
  EXPECT_FLOAT_EQ(hero->hitTimer, 0.05f);
}

TEST_F(TaddoHangTest, StickForwardOrJumpClimbsHimOntoTheLedge) {
  for (const char* how : {"forward", "jump"}) {
    SCOPED_TRACE(how);
    SetWorld(MakeLedge({}));
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
    TaddoHang* hang = Hang();
    ASSERT_NE(hang, nullptr);
    const Vector3 before = hero->GetWorldPosition();
    if (std::string(how) == "forward") {
      Hold(GetGameOptions().keyForward, true);
    } else {
      Press(true);
    }
    hang->Update();
    Hold(GetGameOptions().keyForward, false);
    Press(false);
    // Without a climb clip to wait for, the climb is done in the frame it starts: a nudge
    // on over the edge and the hang is over.
    EXPECT_FALSE(hang->IsAlive());
    EXPECT_EQ(hero->GetScript(), main);
    EXPECT_NEAR(hero->GetWorldPosition().z - before.z, 0.05f / 30.0f, 1e-4f);
    EXPECT_EQ(hero->currentSpeed, 0.0f);
    EXPECT_FALSE(hero->hangLedge.IsSet());
  }
}

TEST_F(TaddoHangTest, OnceAClimbEventHasPassedAnyStickInputCutsTheClimbShort) {
  SetWorld(MakeLedge({}));
  TaddoHang* hang = Hang();
  ASSERT_NE(hang, nullptr);
  // As while the climb clip plays.
  hang->hangState = TaddoHang::kClimbing;
  Hold(GetGameOptions().keyLeft, true);
  hang->Update();
  EXPECT_TRUE(hang->IsAlive());
  hang->OnAnimationEvent("step", 1.0f, 0.0f, 0);
  hang->Update();
  EXPECT_FALSE(hang->IsAlive());
}

TEST_F(TaddoHangTest, AScriptPushedOverTheHangEndsIt) {
  SetWorld(MakeLedge({}));
  TaddoHang* hang = Hang();
  ASSERT_NE(hang, nullptr);
  ASSERT_NE(hero->PushStateScript("TaddoSoftLanding"), nullptr);
  EXPECT_FALSE(hang->IsAlive());
  EXPECT_EQ(TopClass(), "taddosoftlanding");
  EXPECT_NE(hero->GetShadow(), nullptr);
  hero->GetScript()->OnAnimationFinished();
  EXPECT_TRUE(hero->controlEnabled);

  hero->SetWorldPosition(Vector3());
  hang = Hang();
  ASSERT_NE(hang, nullptr);
  hero->StartDeath();
  EXPECT_FALSE(hang->IsAlive());
  EXPECT_EQ(TopClass(), "taddodeath");
}

TEST_F(TaddoHangTest, ALedgeNodeDestroyedUnderHimLetsGo) {
  const CollisionBsp tree = MakeLedge({});
  collide_test::BoneTreeNode* ledge = AddModel("ledge", Vector3(), &tree);
  TaddoHang* hang = Hang();
  ASSERT_NE(hang, nullptr);
  EXPECT_EQ(hero->hangLedge.Get(), ledge);
  hang->Update();
  EXPECT_TRUE(hang->IsAlive());
  ledge->Destroy();
  // Deleted, as the next frame's flush would: the hang must not read it.
  Flush();
  hang->Update();
  EXPECT_FALSE(hang->IsAlive());
}

TEST_F(TaddoHangTest, HangingFromAnAnimatedModelHeRidesTheEdgesBone) {
  ModelBuilder builder = gator_node_test::ChainModel(1);
  builder.bones.back().tree = LedgeBuilder({}).Build().Serialize();
  models.push_back(std::make_unique<GatorModel>("raft.gator"));
  ASSERT_TRUE(models.back()->LoadFromImage(builder.Build(), nullptr));
  auto* raft = new GatorNode(ModelHandle(models.back().get()));
  raft->SetName("raft");
  root->AddChild(raft);
  raft->Update(0);
  raft->Update(1);
  raft->LateUpdate();

  TaddoHang* hang = Hang();
  ASSERT_NE(hang, nullptr);
  EXPECT_EQ(hero->hangLedge.Get(), raft);
  EXPECT_EQ(hang->ledgeBone, 0);
  const Vector3 start = hero->GetWorldPosition();
  raft->SetPosition(Vector3(0.5f, 0.25f, 0.0f));
  hang->Update();
  const Vector3 moved = hero->GetWorldPosition() - start;
  EXPECT_NEAR(moved.x, 0.5f, 1e-4f);
  EXPECT_NEAR(moved.y, 0.25f, 1e-4f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
  // The camera takes the carry from here.
  EXPECT_NEAR(hero->platformDisplacement.x, 0.5f, 1e-4f);
  EXPECT_NEAR(hero->platformDisplacement.y, 0.25f, 1e-4f);
  // Turned with the bone too: a quarter turn of the raft turns him a quarter.
  raft->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f));
  hang->Update();
  EXPECT_NEAR(Facing(hero).x, 1.0f, 1e-4f);
  hang->Kill();

  // A triangle index the model has no bone for leaves him hanging still; a model whose
  // collision is switched off drops him.
  raft->SetRotation(Quaternion());
  raft->SetPosition(Vector3());
  hero->SetWorldPosition(Vector3());
  hero->SetRotation(Quaternion());
  ASSERT_TRUE(hero->ProbeLedge());
  hero->ledgeIndex = 7;
  hang = dynamic_cast<TaddoHang*>(hero->PushStateScript("TaddoHang"));
  ASSERT_NE(hang, nullptr);
  EXPECT_EQ(hang->ledgeBone, TaddoHang::kNoBone);
  const Vector3 still = hero->GetWorldPosition();
  raft->SetPosition(Vector3(0.5f, 0.0f, 0.0f));
  hang->Update();
  EXPECT_NEAR(hero->GetWorldPosition().x, still.x, 1e-6f);
  EXPECT_TRUE(hang->IsAlive());
  raft->SetCollisionEnabled(false);
  hang->Update();
  EXPECT_FALSE(hang->IsAlive());
}

}  // namespace
