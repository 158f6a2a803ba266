/*
 * Checks how the camera manager keeps cameras by name, moves the view between them and gives it up
 * again. A test adds cameras and picks one, then steps frames and compares the camera returned for
 * rendering with the ones it added. Without a blend that is the current camera itself; during a
 * blend it is the manager's own render camera, which mixes the old view with the new. Tests of the
 * global switch and restore calls also read the hero and HUD logs. Shake tests predict offsets
 * from the shared random state, so they must read it before the camera draws from it.
 */
#include "objects/CameraManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/Quaternion.h"
#include "objects/GameCam.h"

namespace {

using camera_test::CameraFixture;

// Records its activations and its deletion.
class CountingCam final : public GameCam {
 public:
  // The counter belongs to the test and must outlive the camera. It stays null in tests that do
  // not watch deletion.
  ~CountingCam() override {
    if (deleted != nullptr) ++*deleted;
  }
  void Activate() override { ++activations; }
  void Deactivate() override { ++deactivations; }
  int activations = 0;
  int deactivations = 0;
  int* deleted = nullptr;
};

Quaternion Yaw(float radians) { return Quaternion::FromEulerAngles(0.0f, radians, 0.0f); }

// Turns +z by the node's rotation and measures its angle about y. For a yaw of 0.6 the vector is
// (sin 0.6, 0, cos 0.6), and atan2 gives 0.6 back.
float YawOf(const TorvaSceneNode& node) {
  const Vector3 f = node.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

using CameraManagerTest = CameraFixture;

TEST_F(CameraManagerTest, NamesAreLowerCasedAndTheFirstCameraUnderANameStays) {
  // Set on the manager before the camera is added, because adding is what hands the value on to
  // the camera.
  cameras->farPlane = 250.0f;
  GameCam* eye = AddCamera("EyeCam");
  EXPECT_EQ(cameras->FindCamera("EYECAM"), eye);
  EXPECT_EQ(cameras->FindCamera("eyecam"), eye);
  EXPECT_EQ(eye->GetName(), "eyecam");
  EXPECT_EQ(eye->farPlane, 250.0f);
  EXPECT_EQ(cameras->FindCamera("nocam"), nullptr);

  // This camera can live on the stack only because the manager must refuse it: the name is taken
  // once case is ignored.
  GameCam second;
  EXPECT_FALSE(cameras->AddCamera("EYECAM", &second));
  EXPECT_EQ(cameras->FindCamera("eyecam"), eye);
  EXPECT_EQ(cameras->GetCameras().size(), 1u);
}

TEST_F(CameraManagerTest, SwitchingActivatesTheNewCameraAndDeactivatesTheOld) {
  auto* a = AddCamera<CountingCam>("A");
  auto* b = AddCamera<CountingCam>("B");
  cameras->SetCurrentCamera("a", 0.0f);
  EXPECT_EQ(engine->GetActiveCamera(), a);
  cameras->SetCurrentCamera("B", 0.0f);
  EXPECT_EQ(cameras->GetCurrentName(), "b");
  EXPECT_EQ(cameras->GetPreviousName(), "a");
  EXPECT_EQ(engine->GetActiveCamera(), b);
  EXPECT_EQ(a->activations, 1);
  EXPECT_EQ(a->deactivations, 1);
  EXPECT_EQ(b->activations, 1);
  EXPECT_EQ(b->deactivations, 0);

  // The isCurrent flags are compared after an update, while the activation counts above hold
  // straight after the switch.
  cameras->Update();
  EXPECT_FALSE(a->isCurrent);
  EXPECT_TRUE(b->isCurrent);
}

TEST_F(CameraManagerTest, SwitchingToTheCurrentOrAnUnknownNameStartsNoBlend) {
  auto* a = AddCamera<CountingCam>("a");
  AddCamera<CountingCam>("b", Vector3(10.0f, 0.0f, 0.0f));
  cameras->SetCurrentCamera("a", 0.0f);
  // The names cover the current camera in both cases of letter, an unknown name and an empty one.
  // A blend time of 2 is passed so that a blend started by mistake would show.
  for (const char* name : {"A", "a", "nothing", ""}) {
    cameras->SetCurrentCamera(name, 2.0f);
    EXPECT_EQ(cameras->GetCurrentName(), "a") << name;
    EXPECT_EQ(cameras->GetBlendRemaining(), 0.0f) << name;
    EXPECT_EQ(cameras->GetSnapshot(), nullptr) << name;
  }
  EXPECT_EQ(a->activations, 1);
  EXPECT_EQ(Frame(0.25f), a);
}

TEST_F(CameraManagerTest, ABlendToAStillCameraIsHalfwayAtHalfTimeAndEndsOnTheCamera) {
  GameCam* a = AddCamera("a");
  GameCam* b = AddCamera("b", Vector3(10.0f, 4.0f, 0.0f));
  a->SetFieldOfView(1.0f);
  b->SetFieldOfView(2.0f);
  b->SetRotation(Yaw(1.2f));
  cameras->SetCurrentCamera("a", 0.0f);
  cameras->SetCurrentCamera("b", 2.0f);
  ASSERT_NE(cameras->GetSnapshot(), nullptr);

  // One of two seconds is half the blend: x goes from 0 to 10 and stands at 5, y at 2 of 4, the
  // field of view at 1.5 between 1 and 2, and the yaw at 0.6 of 1.2.
  TorvaCamera* rendered = Run(1.0f, 0.25f);
  ASSERT_EQ(rendered, cameras->GetRenderCamera());
  EXPECT_NEAR(rendered->GetPosition()->x, 5.0f, 1e-4f);
  EXPECT_NEAR(rendered->GetPosition()->y, 2.0f, 1e-4f);
  EXPECT_NEAR(rendered->fieldOfView, 1.5f, 1e-4f);
  EXPECT_NEAR(YawOf(*rendered), 0.6f, 1e-4f);

  // Once the time is used up, the frame returns b itself and the snapshot is dropped.
  rendered = Run(1.0f, 0.25f);
  EXPECT_EQ(rendered, b);
  EXPECT_EQ(cameras->GetSnapshot(), nullptr);
  EXPECT_EQ(cameras->GetBlendRemaining(), 0.0f);
}

TEST_F(CameraManagerTest, ABlendDuringABlendStartsFromTheCameraThatWasCurrent) {
  AddCamera("a");
  AddCamera("b", Vector3(10.0f, 0.0f, 0.0f));
  AddCamera("c", Vector3(10.0f, 0.0f, 8.0f));
  cameras->SetCurrentCamera("a", 0.0f);
  cameras->SetCurrentCamera("b", 2.0f);
  Run(1.0f, 0.25f);
  ASSERT_NEAR(cameras->GetRenderCamera()->GetPosition()->x, 5.0f, 1e-4f);

  cameras->SetCurrentCamera("c", 2.0f);
  EXPECT_EQ(cameras->GetPreviousName(), "b");
  // From b at (10, 0, 0), not from the blended view at (5, 0, 0).
  const Vector3 p = *Frame(0.5f)->GetPosition();
  EXPECT_NEAR(p.x, 10.0f, 1e-4f);
  EXPECT_NEAR(p.z, 2.0f, 1e-4f);
}

TEST_F(CameraManagerTest, ABlendWithNoPreviousCameraIsNoBlend) {
  GameCam* a = AddCamera("a");
  cameras->SetCurrentCamera("a", 2.0f);
  // The remaining time is stored but the total stays 0, so no blend runs. The frame then renders
  // the camera directly and does not count the remaining time down.
  EXPECT_EQ(cameras->GetBlendRemaining(), 2.0f);
  EXPECT_EQ(cameras->GetBlendTotal(), 0.0f);
  EXPECT_EQ(Frame(0.25f), a);
  EXPECT_EQ(cameras->GetBlendRemaining(), 2.0f);
}

TEST_F(CameraManagerTest, TwoSwitchesAndOneRestoreReturnToTheFirstCamera) {
  auto* hero_cam = AddCamera<CountingCam>("TADDOCAM");
  AddCamera("overlook");
  AddCamera("gate");
  cameras->SetCurrentCamera("taddocam", 0.0f);

  EXPECT_NE(SwitchToCamera("Overlook", 0.0f, false, 0.0f), nullptr);
  EXPECT_NE(SwitchToCamera("gate", 0.0f, false, 0.0f), nullptr);
  // The second switch must not overwrite the saved name with overlook, or the restore would end
  // there and not at the hero's camera.
  EXPECT_EQ(GetSavedCameraName(), "taddocam");
  RestorePlayerCamera(0.0f);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  EXPECT_EQ(GetSavedCameraName(), "");
  // One activation comes from the first selection and one from the restore.
  EXPECT_EQ(hero_cam->activations, 2);
  EXPECT_EQ(hero.log, (std::vector<std::string>{"take control", "take control", "restore control"}));
  EXPECT_TRUE(hud.fades.empty());

  // With the HUD-notify flag the restore fades the HUD in.
  SetCameraSwitchNotifiesHud(true);
  SwitchToCamera("gate", 0.0f, false, 0.0f);
  RestorePlayerCamera(0.0f);
  EXPECT_EQ(hud.fades, std::vector<float>{0.25f});
}

TEST_F(CameraManagerTest, SwitchingToAnUnknownNameChangesNothing) {
  AddCamera("taddocam");
  cameras->SetCurrentCamera("taddocam", 0.0f);
  // The failed switch must leave no saved name behind and must not take control from the hero, as
  // no restore would follow to undo it.
  EXPECT_EQ(SwitchToCamera("nosuchcam", 2.0f, true, 1.0f), nullptr);
  EXPECT_EQ(GetSavedCameraName(), "");
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  EXPECT_TRUE(hero.log.empty());
}

TEST_F(CameraManagerTest, SwitchSetsThePathDirection) {
  GameCam* cam = AddCamera("cam");
  AddCamera("taddocam");
  cameras->SetCurrentCamera("taddocam", 0.0f);
  SwitchToCamera("cam", 0.0f, true, 0.0f);
  EXPECT_EQ(cam->animationSpeed, -1.0f);
  // Returns to taddocam first, since switching to the camera that is already current would not be
  // a fresh switch.
  RestorePlayerCamera(0.0f);
  SwitchToCamera("cam", 0.0f, false, 0.0f);
  EXPECT_EQ(cam->animationSpeed, 1.0f);
}

// The offset GetEyePosition adds for an amplitude, from the generator's next three draws.
Vector3 ExpectedShake(float amplitude) {
  RandomState state = CoreSystem::Instance().GetRandomState();
  float draws[3];
  for (float& draw : draws) {
    state = CoreSystem::StepRandom(state);
    draw = static_cast<float>(state.x * (1.0 / 4294967296.0));
  }
  const float scale = 0.1f * amplitude;
  return Vector3(draws[2] * scale, draws[1] * scale, draws[0] * scale);
}

TEST_F(CameraManagerTest, APositiveShakeShrinksLinearlyAndEnds) {
  GameCam* cam = AddCamera("cam", Vector3(1.0f, 2.0f, 3.0f));
  cam->StartShake(0.4f, -1.0f);
  EXPECT_FLOAT_EQ(cam->shakeDuration, 0.2f);
  EXPECT_FLOAT_EQ(cam->shakeRemaining, 0.2f);

  // The amplitude falls with the time left: after 0.1 of the 0.2 seconds, 0.4 has become 0.2.
  for (const float amplitude : {0.4f, 0.2f}) {
    const Vector3 expected = Vector3(1.0f, 2.0f, 3.0f) + ExpectedShake(amplitude);
    Vector3 eye;
    cam->GetEyePosition(eye);
    EXPECT_FLOAT_EQ(eye.x, expected.x) << amplitude;
    EXPECT_FLOAT_EQ(eye.y, expected.y) << amplitude;
    EXPECT_FLOAT_EQ(eye.z, expected.z) << amplitude;
    Frame(0.1f);
  }
  // A finished shake must neither move the eye nor draw random numbers, so the state is compared
  // before and after.
  const RandomState before = CoreSystem::Instance().GetRandomState();
  Vector3 eye;
  cam->GetEyePosition(eye);
  EXPECT_EQ(cam->shakeRemaining, 0.0f);
  EXPECT_EQ(eye, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(CoreSystem::Instance().GetRandomState(), before);
}

TEST_F(CameraManagerTest, ANegativeShakeLastsUntilTheNextShake) {
  GameCam* cam = AddCamera("cam");
  cam->StartShake(-0.4f, -1.0f);
  EXPECT_FLOAT_EQ(cam->shakeDuration, 0.2f);
  // Forty frames of 0.25 seconds make 10 seconds, far beyond the duration of 0.2, which a negative
  // shake does not count down.
  for (int frame = 0; frame < 40; ++frame) {
    Frame(0.25f);
    Vector3 eye;
    cam->GetEyePosition(eye);
    for (const float offset : {eye.x, eye.y, eye.z}) {
      // The scale is 0.1 times -0.4, or -0.04, and the draws run from 0 up to 1. So the offsets
      // lie between -0.04 and 0 and do not shrink with time.
      EXPECT_GT(offset, -0.04f);
      EXPECT_LE(offset, 0.0f);
    }
  }
  EXPECT_FLOAT_EQ(cam->shakeRemaining, 0.2f);
  // A new shake of zero magnitude is the way to stop one that would go on without end.
  cam->StartShake(0.0f, 0.0f);
  Vector3 eye;
  cam->GetEyePosition(eye);
  EXPECT_EQ(eye, Vector3());
}

// A set of cameras with a default name, and who should have the view once the current one is
// removed. When rendered is false, no camera is left to show.
struct HandOverCase {
  const char* defaultName;
  std::vector<const char*> others;
  const char* expected;  // the current name afterwards
  bool rendered;
};

TEST_F(CameraManagerTest, RemovingTheCurrentCameraHandsOverTheView) {
  // The default camera wins if it is there. With an empty or unknown default the first name in
  // alphabetical order takes over, so alpha is picked although it was added last. With no cameras
  // left the current name stays as it was and nothing is rendered.
  const HandOverCase cases[] = {
      {"taddocam", {"taddocam", "beta", "alpha"}, "taddocam", true},
      {"", {"taddocam", "beta", "alpha"}, "alpha", true},
      {"gone", {"beta"}, "beta", true},
      {"", {}, "current", false},
  };
  for (const HandOverCase& c : cases) {
    cameras->Clear();
    for (const char* name : c.others) AddCamera(name);
    AddCamera("current");
    cameras->SetDefaultCamera(c.defaultName);
    cameras->SetCurrentCamera("current", 0.0f);
    cameras->RemoveCamera("CURRENT");
    EXPECT_EQ(cameras->FindCamera("current"), nullptr);
    EXPECT_EQ(cameras->GetCurrentName(), c.expected) << c.defaultName;
    TorvaCamera* rendered = Frame(0.0f);
    EXPECT_EQ(rendered, c.rendered ? cameras->FindCamera(c.expected) : nullptr) << c.defaultName;
    EXPECT_EQ(engine->GetActiveCamera(), rendered);
  }
}

TEST_F(CameraManagerTest, TheRenderCameraCopiesPoseLensPathAndShakeButNoChildren) {
  GameCam* cam = AddCamera("cam", Vector3(4.0f, 5.0f, 6.0f));
  cam->SetRotation(Yaw(0.5f));
  cam->SetFieldOfView(0.9f);
  cam->SetUpVector(Vector3(0.0f, 0.0f, 1.0f));
  cam->animationSpeed = -1.0f;
  cam->StartShake(0.3f, 2.0f);
  auto* child = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  cam->AddChild(child);
  AddCamera("other");
  cameras->SetCurrentCamera("other", 0.0f);
  // The blend time makes the frame return the render camera. Without a blend it would return cam
  // itself and there would be no copy to check.
  cameras->SetCurrentCamera("cam", 1.0f);

  TorvaCamera* rendered = Frame(0.0f);
  ASSERT_EQ(rendered, cameras->GetRenderCamera());
  const GameCam& copy = *cameras->GetRenderCamera();
  EXPECT_EQ(copy.GetName(), "cam");
  EXPECT_EQ(copy.farPlane, cam->farPlane);
  EXPECT_EQ(copy.upVector, cam->upVector);
  EXPECT_EQ(copy.animationSpeed, -1.0f);
  EXPECT_EQ(copy.shakeMagnitude, 0.3f);
  EXPECT_EQ(copy.shakeDuration, 2.0f);
  EXPECT_TRUE(copy.isCurrent);
  EXPECT_TRUE(copy.GetChildren().empty());
  EXPECT_EQ(copy.GetParent(), nullptr);
  // The child must stay with the real camera; moving it to the copy would take it out of the scene
  // camera's tree.
  ASSERT_EQ(cam->GetChildren().size(), 1u);
  EXPECT_EQ(child->GetParent(), cam);
}

TEST_F(CameraManagerTest, ClearDestroysTheCamerasButKeepsTheRenderCamera) {
  GameCam* a = AddCamera("a");
  AddCamera("b");
  cameras->SetCurrentCamera("a", 0.0f);
  Frame(0.0f);
  SetSavedCameraName("a");
  SetCameraSwitchNotifiesHud(true);
  ASSERT_EQ(engine->GetActiveCamera(), a);

  cameras->Clear();
  // Clear destroys the camera, but its memory is freed later, so the pointer can still be asked
  // whether it is alive.
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(engine->GetActiveCamera(), nullptr);
  EXPECT_TRUE(cameras->GetCameras().empty());
  EXPECT_EQ(cameras->GetCurrentName(), "");
  EXPECT_EQ(GetSavedCameraName(), "");
  EXPECT_FALSE(CameraSwitchNotifiesHud());
  EXPECT_NE(cameras->GetRenderCamera(), nullptr);
  EXPECT_EQ(Frame(0.0f), nullptr);
}

// Two cameras differ only in who holds them: one was also added to the scene, the other is known
// to the manager alone. The manager deletes the loose one at once but only marks the scene's
// camera as dead, because the scene still refers to it.
TEST_F(CameraManagerTest, DestroyingTheManagerLeavesTheScenesCamerasToTheScene) {
  int inScene = 0;
  int loose = 0;
  auto* held = AddCamera<CountingCam>("held");
  held->deleted = &inScene;
  auto* alone = new CountingCam();
  alone->deleted = &loose;
  cameras->AddCamera("alone", alone);
  cameras->SetCurrentCamera("held", 0.0f);

  DestroyCameraManager();
  EXPECT_EQ(GetCameraManager(), nullptr);
  EXPECT_EQ(loose, 1);
  EXPECT_EQ(inScene, 0);
  EXPECT_FALSE(held->IsAlive());
  EXPECT_EQ(engine->GetActiveCamera(), nullptr);
  // The scene first lets go of its dead nodes, and the flush then frees them, which is when the
  // destructor counts.
  Scene().Update();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  EXPECT_EQ(inScene, 1);
}

}  // namespace
