// The hero getting about his traversal yard (levels/taddo_traverse, zone "traverse"),
// driven through the kit by the pad: through a camera helper region, behind a wall that
// pulls his camera in, up on the rope from a swing hook his boomerang reaches and off it
// again, out of a cannon into a wall, and into a dialogue region that holds him while he
// thinks aloud. Every frame of every walk checks that no camera value is NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "objects/CameraManager.h"
#include "player/Boomerang.h"
#include "player/CameraHelperRegionMain.h"
#include "player/SwingHookTarget.h"
#include "player/TaddoCam.h"
#include "player/TaddoFlying.h"
#include "player/TaddoSwing.h"
#include "player/TaddoThinkAloud.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

// The level's cannon shot: the hero leaves the muzzle along the cannon's facing, rising.
class KitTraverseCannon : public TaddoFlying {
 public:
  static constexpr float kMuzzleHeight = 0.25f;
  static constexpr float kMuzzleReach = 0.2f;
  static constexpr float kSpeed = 4.0f;
  static constexpr float kRise = 2.0f;

  explicit KitTraverseCannon(TorvaSceneNode* node) : TaddoFlying(node) {
    flightSound = "game:\\sounds\\jump.wav";
    splatSound = "game:\\sounds\\splash.wav";
    waitSound = "game:\\sounds\\pickup.wav";
    landSound = "game:\\sounds\\splash.wav";
  }

  void Fire(TorvaSceneNode& cannon) {
    Taddo* hero = GetTaddo();
    if (hero == nullptr) return;
    Vector3 forward = cannon.GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    hero->SetWorldPosition(cannon.GetWorldPosition() + Vector3(0.0f, kMuzzleHeight, 0.0f) + forward * kMuzzleReach);
    hero->SetRotation(Quaternion::FromDirection(forward));
    hero->velocity = forward * kSpeed + Vector3(0.0f, kRise, 0.0f);
    Launch();
  }
};

TORVA_REGISTER_SCRIPT(KitTraverseCannon);

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float HorizontalLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

Vector3 HorizontalUnit(const Vector3& v) {
  const float length = HorizontalLength(v);
  return length > 0.0f ? Vector3(v.x / length, 0.0f, v.z / length) : Vector3();
}

class KitTraversal : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "taddo_traverse"; }
  std::string ZoneName() const override { return "traverse"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    camera_ = dynamic_cast<TaddoCam*>(kit_.FindCamera("taddocam"));
    ASSERT_NE(camera_, nullptr);
  }

  // Steps until `done` holds, checking before every frame that neither his camera nor the
  // one in use holds a value that is not a number.
  bool Run(const std::function<bool()>& done, int limit) {
    return kit_.StepUntil(
        [&] {
          CheckCameras();
          return done();
        },
        limit);
  }

  // Walks him by the stick toward the world direction (x, z) until `done` holds.
  bool Walk(float x, float z, const std::function<bool()>& done, int limit) {
    const bool reached = Run(
        [&] {
          if (done()) return true;
          kit_.Pad(0, StickToward(x, z));
          return false;
        },
        limit);
    kit_.Pad(0, platform::GamePadState{});
    return reached;
  }

  void CheckCameras() {
    if (nanSeen_) return;
    for (TorvaCamera* camera : {static_cast<TorvaCamera*>(camera_), kit_.CurrentCamera()}) {
      if (camera == nullptr) continue;
      const Quaternion rotation = camera->GetWorldRotation();
      const bool finite = Finite(camera->GetWorldPosition()) && std::isfinite(rotation.x) &&
                          std::isfinite(rotation.y) && std::isfinite(rotation.z) && std::isfinite(rotation.w) &&
                          std::isfinite(camera->fieldOfView);
      if (!finite) {
        nanSeen_ = true;
        ADD_FAILURE() << "a camera value is not a number at frame " << kit_.Frames();
        return;
      }
    }
    const bool fieldsFinite = Finite(camera_->fixedDirection) && Finite(camera_->fixedPosition) &&
                              std::isfinite(camera_->pullInWeight) && std::isfinite(camera_->pullInRadius) &&
                              std::isfinite(camera_->autoYawSpeed) && std::isfinite(camera_->smoothedStep);
    if (!fieldsFinite) {
      nanSeen_ = true;
      ADD_FAILURE() << "a hero camera field is not a number at frame " << kit_.Frames();
    }
  }

  // Horizontal unit direction from him toward his camera.
  Vector3 CameraSide() const { return HorizontalUnit(camera_->GetWorldPosition() - hero_->GetWorldPosition()); }

  template <class Script>
  Script* Top() const {
    return dynamic_cast<Script*>(hero_->GetScript());
  }

  std::string CurrentCameraName() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  TaddoCam* camera_ = nullptr;
  bool nanSeen_ = false;
};

TEST_F(KitTraversal, TheHelperRegionHoldsTheViewDirectionWhileHeIsInsideAndLetsGoAsHeLeaves) {
  auto* region = dynamic_cast<RegionTrigger*>(kit_.FindNode("traverseFixedView"));
  ASSERT_NE(region, nullptr);
  auto* helper = dynamic_cast<CameraHelperRegionMain*>(region->GetScript());
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(helper->settingFlags & CameraHelperRegionMain::kDirection, 0u);
  Place({1.0f, 0.0f, 1.0f});
  ASSERT_FALSE(camera_->fixedDirectionActive);
  const float speedBefore = camera_->speedScale;

  // In: the region's direction and its speed take hold.
  ASSERT_TRUE(Walk(
      0.0f, 1.0f, [&] { return camera_->fixedDirectionActive; }, 180));
  EXPECT_GT(hero_->GetWorldPosition().z, 2.0f - 0.1f);
  EXPECT_NEAR(camera_->fixedDirection.Dot(helper->fixDirection), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(camera_->speedScale, 2.0f);
  EXPECT_EQ(camera_->GetHelperRegion(), region);
  // Once turned, the camera looks at him along the region's direction as he walks on.
  ASSERT_TRUE(Walk(
      0.0f, 1.0f, [&] { return camera_->turnTimeLeft <= 0.0f; }, 180));
  ASSERT_TRUE(Walk(
      0.0f, 1.0f, [&] { return hero_->GetWorldPosition().z > 3.6f; }, 180));
  ASSERT_TRUE(camera_->fixedDirectionActive);
  EXPECT_GT(CameraSide().Dot(helper->fixDirection), 0.99f) << CameraSide().x << ", " << CameraSide().z;

  // Out: the direction is free again and the speed is what it was.
  ASSERT_TRUE(Walk(
      0.0f, 1.0f, [&] { return !camera_->fixedDirectionActive; }, 180));
  EXPECT_GT(hero_->GetWorldPosition().z, 4.0f - 0.1f);
  EXPECT_FLOAT_EQ(camera_->speedScale, speedBefore);
  EXPECT_EQ(camera_->GetHelperRegion(), nullptr);
  EXPECT_TRUE(camera_->playerControl);
  ASSERT_TRUE(Walk(
      0.0f, 1.0f, [&] { return hero_->GetWorldPosition().z > 6.0f; }, 180));
  EXPECT_FALSE(camera_->fixedDirectionActive);
  EXPECT_FALSE(nanSeen_);
}

TEST_F(KitTraversal, BehindTheScreenWallTheCameraPullsInOnHisSideAndKeepsHimInView) {
  // The wall's north face, and his chest as the camera aims at it.
  constexpr float kWallNorth = 3.1f;
  Place({3.0f, 0.0f, 3.4f});
  ASSERT_LT(camera_->GetWorldPosition().z, kWallNorth - 0.3f);
  ASSERT_FLOAT_EQ(camera_->pullInWeight, 0.0f);
  // East along the wall: it comes between him and the camera trailing south of him.
  ASSERT_TRUE(Walk(
      1.0f, 0.0f, [&] { return camera_->pullInWeight > 0.0f; }, 240));
  const Vector3 at = hero_->GetWorldPosition();
  EXPECT_GT(at.x, 3.3f);
  EXPECT_LT(at.x, 6.0f);
  ASSERT_TRUE(kit_.Step());
  const Vector3 q = camera_->GetWorldPosition();
  EXPECT_GT(q.z, kWallNorth);
  EXPECT_LT(HorizontalLength(q - hero_->GetWorldPosition()), camera_->orbitRadius);
  RefHandle<CollisionHit> view;
  const Vector3 chest = hero_->GetWorldPosition() + Vector3(0.0f, 0.75f * hero_->GetHeight(), 0.0f);
  EXPECT_FALSE(Collide(view, q, chest, 0.0f, hero_, 0)->IsHit());
  // Walking on along the wall he stays in view.
  ASSERT_TRUE(Walk(
      1.0f, 0.0f, [&] { return hero_->GetWorldPosition().x > 5.5f; }, 240));
  EXPECT_GT(camera_->GetWorldPosition().z, kWallNorth);
  EXPECT_FALSE(nanSeen_);
}

TEST_F(KitTraversal, HisBoomerangTakesHimOntoTheHookAndHeSwingsAndJumpsOff) {
  auto* hook = kit_.FindCritter("traverseHook");
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(dynamic_cast<SwingHookTargetMain*>(hook->GetScript()), nullptr);
  // He knows the boomerang, as its jug of know-how teaches it.
  hero_->fields.powers |= kMoveBoomerang;
  ASSERT_TRUE(hero_->HasPower(potion_boomerangMain::kPowerIndex));
  ASSERT_NE(hero_->boomerang, nullptr);
  auto* boomerang = dynamic_cast<BoomerangMain*>(hero_->boomerang->GetScript());
  ASSERT_NE(boomerang, nullptr);
  Place({8.5f, 0.0f, 1.4f});

  // The attack starts the throw; his throw clip lets the boomerang go.
  TorvaScript::Deliver(*boomerang, main_, BoomerangMain::kMessageStartThrow, 0);
  main_->OnAnimationEvent("throw", 1.0f, 0.0f, 0);
  ASSERT_EQ(boomerang->state, BoomerangMain::kFlying);
  EXPECT_EQ(boomerang->hook.Get(), hook);
  ASSERT_TRUE(Run([&] { return Top<TaddoSwing>() != nullptr; }, 60));
  TaddoSwing* swing = Top<TaddoSwing>();
  EXPECT_EQ(swing->hookNode, hook);
  EXPECT_FLOAT_EQ(swing->hookRopeLength, 0.7f);
  ASSERT_TRUE(Run([&] { return swing->state == TaddoSwing::kSwinging; }, 120));
  EXPECT_EQ(boomerang->state, BoomerangMain::kAtRest);

  // Three seconds on the rope: out to the swing angle on both sides of the hook, never
  // beyond it, and never down on the ground.
  const float g = hero_->GetGravity();
  const Vector3 pivot = hook->GetWorldPosition();
  float lowest = 10.0f;
  float north = 0.0f;
  float south = 0.0f;
  const double start = kit_.Seconds();
  ASSERT_TRUE(Run(
      [&] {
        if (Top<TaddoSwing>() != swing) return true;
        const Vector3 d = hero_->GetWorldPosition() - pivot;
        const float angle = std::acos(std::clamp(-d.y / std::sqrt(d.LengthSquared()), -1.0f, 1.0f));
        (d.z > 0.0f ? north : south) = std::max(d.z > 0.0f ? north : south, angle);
        lowest = std::min(lowest, hero_->GetWorldPosition().y);
        return kit_.Seconds() - start > 3.0;
      },
      240));
  ASSERT_EQ(Top<TaddoSwing>(), swing) << "the swing ended by itself";
  EXPECT_GT(lowest, 0.1f);
  constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
  EXPECT_NEAR(north, TaddoSwing::kMaxSwingAngle, 2.0f * kDegree);
  EXPECT_NEAR(south, TaddoSwing::kMaxSwingAngle, 2.0f * kDegree);

  // At the top of the swing he jumps off and still leaves with a push; then he lands.
  ASSERT_TRUE(Run(
      [&] {
        return std::fabs(swing->swingAngle - std::numbers::pi_v<float> / 2.0f) > 0.97f * TaddoSwing::kMaxSwingAngle;
      },
      240));
  PressJump();
  ASSERT_EQ(hero_->GetScript(), main_);
  EXPECT_GT(hero_->velocity.y, 0.0f);
  EXPECT_GE(hero_->currentSpeed, 0.3f * g - 1e-4f);
  EXPECT_FALSE(camera_->fixedPositionActive);
  ASSERT_TRUE(Run([&] { return hero_->onGround && hero_->GetScript() == main_; }, 600));
  EXPECT_EQ(boomerang->state, BoomerangMain::kAtRest);
  EXPECT_FALSE(nanSeen_);
}

// The level's hooks are gone with it: a level without hooks offers none.
TEST_F(KitTraversal, ItsSwingHookIsGoneOnceAnotherLevelIsLoaded) {
  EXPECT_EQ(SwingHookTargetList::GetCount(), 1u);
  ASSERT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  EXPECT_EQ(SwingHookTargetList::GetCount(), 0u);
}

TEST_F(KitTraversal, TheCannonShootsHimIntoTheWallWhereHeSplatsAndSlidesDown) {
  Critter* cannon = kit_.FindCritter("traverseCannon");
  ASSERT_NE(cannon, nullptr);
  Place({5.0f, 0.0f, 5.8f});
  ASSERT_TRUE(RunAt(
      *cannon, [&] { return HorizontalLength(cannon->GetWorldPosition() - hero_->GetWorldPosition()) < 0.45f; }, 120));
  kit_.Pad(0, platform::GamePadState{});
  auto* shot = dynamic_cast<KitTraverseCannon*>(hero_->PushStateScript("KitTraverseCannon"));
  ASSERT_NE(shot, nullptr);
  shot->Fire(*cannon);
  EXPECT_FALSE(hero_->controlEnabled);
  EXPECT_FALSE(camera_->playerControl);

  // In flight the camera chases him a unit behind, looking along his flight.
  ASSERT_TRUE(kit_.Step(6));
  ASSERT_EQ(shot->state, TaddoFlying::kFlying);
  const Vector3 chase = hero_->GetWorldPosition() - kit_.CurrentCamera()->GetWorldPosition();
  EXPECT_NEAR(std::sqrt(chase.LengthSquared()), 1.0f, 0.15f);
  const Vector3 along = hero_->velocity * (1.0f / std::sqrt(hero_->velocity.LengthSquared()));
  EXPECT_GT(kit_.CurrentCamera()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).Dot(along), 0.99f);
  ASSERT_TRUE(Run([&] { return shot->state != TaddoFlying::kFlying; }, 120));
  ASSERT_EQ(shot->state, TaddoFlying::kStuckToWall);
  EXPECT_NEAR(hero_->GetWorldPosition().z, 9.0f - hero_->GetRadius(), 0.05f);
  EXPECT_GT(hero_->GetWorldPosition().y, 0.5f);

  // He slides down no faster than a third of his gravity and is his own again within 5 s.
  const float g = hero_->GetGravity();
  const double splat = kit_.Seconds();
  float fastest = 0.0f;
  ASSERT_TRUE(Run(
      [&] {
        if (hero_->GetScript() == main_) return true;
        fastest = std::max(fastest, -hero_->velocity.y);
        return false;
      },
      5 * 60 + 5));
  EXPECT_LE(kit_.Seconds() - splat, 5.0 + 1e-6);
  EXPECT_LE(fastest, 0.3f * g + 1e-4f);
  EXPECT_TRUE(hero_->controlEnabled);
  EXPECT_TRUE(camera_->playerControl);
  EXPECT_FALSE(nanSeen_);
}

class KitTraversalHint : public KitTraversal {
 protected:
  // Walks him north into the dialogue region; true once he stands thinking aloud.
  bool WalkIntoHint() {
    Place({9.0f, 0.0f, 4.2f});
    if (HasFailure()) return false;
    return Walk(
        0.0f, 1.0f, [&] { return Top<TaddoThinkAloud>() != nullptr; }, 240);
  }
};

TEST_F(KitTraversalHint, TheRegionCutsToItsCameraHoldsHimAndCutsBackWhenHisLineEnds) {
  // Nothing he said lately holds his line back: it plays as he walks in.
  ASSERT_TRUE(Run(
      [&] {
        return hero_->voiceLines.GetLines().empty() && !hero_->IsSpeaking() && hero_->voiceLines.quietTime <= 0.0f;
      },
      10 * 60));
  const std::string playerCamera = CurrentCameraName();
  ASSERT_TRUE(WalkIntoHint());
  const double entered = kit_.Seconds();
  EXPECT_EQ(CurrentCameraName(), "traversehintcam");
  EXPECT_FALSE(hero_->controlEnabled);
  // The stick does nothing while he thinks aloud.
  const Vector3 at = hero_->GetWorldPosition();
  int frames = 0;
  Walk(
      0.0f, 1.0f, [&] { return ++frames > 12; }, 20);
  EXPECT_NEAR(hero_->GetWorldPosition().z, at.z, 1e-4f);
  // The line's own end (1.2 s) releases him, before the hold of its length and half a second
  // would.
  ASSERT_TRUE(Run([&] { return hero_->GetScript() == main_; }, 3 * 60));
  EXPECT_NEAR(kit_.Seconds() - entered, 1.2, 3.0 / 60.0);
  EXPECT_EQ(CurrentCameraName(), playerCamera);
  EXPECT_TRUE(hero_->controlEnabled);
  EXPECT_FALSE(nanSeen_);
}

TEST_F(KitTraversalHint, ALineHeldBackInTheQueueIsCutWhenItMustBeOver) {
  // He has just said something: the hint waits out his quiet time, so its end comes too
  // late.
  hero_->QueueVoiceLine("game:\\sounds\\jump.wav", "");
  ASSERT_TRUE(Run([&] { return hero_->voiceLineSound != nullptr; }, 300));
  const std::string playerCamera = CurrentCameraName();
  ASSERT_TRUE(WalkIntoHint());
  const double start = kit_.Seconds();
  EXPECT_EQ(CurrentCameraName(), "traversehintcam");
  ASSERT_TRUE(Run([&] { return hero_->GetScript() == main_; }, 3 * 60));
  EXPECT_NEAR(kit_.Seconds() - start, 1.2 + 0.5, 2.0 / 60.0);
  // His line had not even started.
  ASSERT_FALSE(hero_->voiceLines.GetLines().empty());
  EXPECT_EQ(hero_->voiceLines.GetLines().front().cue, "traverseHint");
  EXPECT_EQ(CurrentCameraName(), playerCamera);
  EXPECT_TRUE(hero_->controlEnabled);
  EXPECT_FALSE(nanSeen_);
}

}  // namespace
