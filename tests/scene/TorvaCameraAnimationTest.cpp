/*
 * Checks how a camera drives an animation, using a fake that records the calls it gets and plays
 * back values the test has set. SetAnimation asks the installed factory for an instance. Update
 * passes on the speed, advances the instance and takes the camera's pose from its sample, while
 * LateUpdate runs its event tracks. The factory is a free function, so it reaches the running
 * test's log through a global that must be set before any instance is made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "TorvaCameraTestSupport.h"
#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr float kAnimHalfPi = std::numbers::pi_v<float> / 2.0f;

// Plays as the animation instance does: SetSpeed keeps the direction when the speed is 0.
class FakeAnimation final : public SceneAnimation {
 public:
  // The counter belongs to the fixture's log rather than to the fake, so it can still be read
  // after the fake is gone.
  explicit FakeAnimation(int* destroyed) : destroyed_(destroyed) {}
  ~FakeAnimation() override { ++*destroyed_; }

  void SetSpeed(float signedSpeed) override {
    // After -2, a speed of 0 leaves forward false and makes rate 0, so the next Advance adds
    // nothing to time.
    if (signedSpeed != 0.0f) forward = signedSpeed > 0.0f;
    rate = signedSpeed < 0.0f ? -signedSpeed : signedSpeed;
  }
  bool Advance(TorvaScript* script) override {
    ++advances;
    advancedWith = script;
    // One call moves time by the whole rate, with no frame time involved, so the expected times
    // can be added up by hand.
    time += (forward ? 1.0f : -1.0f) * rate;
    return moves;
  }
  void SampleTrack(int track, Vector3& translation, Vector3& rotation) const override {
    ++samples;
    sampledTrack = track;
    translation = sampleTranslation;
    rotation = sampleRotation;
  }
  void UpdateEventTracks(TorvaScript*) override { ++eventUpdates; }

  bool forward = true;
  float rate = 1.0f;
  float time = 0.0f;
  bool moves = true;
  int advances = 0;
  // Starts as an address that is not null and no real script, so a null passed by the camera can
  // be told from Advance never having run.
  TorvaScript* advancedWith = reinterpret_cast<TorvaScript*>(1);
  // Mutable because SampleTrack is const but still has to record its calls.
  mutable int samples = 0;
  mutable int sampledTrack = -1;
  int eventUpdates = 0;
  Vector3 sampleTranslation;
  Vector3 sampleRotation;

 private:
  int* destroyed_;
};

// What the factory was last asked for, and how many instances died.
struct FactoryLog {
  const CachedAsset* clip = nullptr;
  bool loop = false;
  bool reverse = false;
  int made = 0;
  int destroyed = 0;
  // Holds no reference: it dangles once the last SmartRef to the instance is gone, so read it only
  // while the camera or the test holds one.
  FakeAnimation* last = nullptr;
};

FactoryLog* g_log = nullptr;

SmartRef<SceneAnimation> MakeFake(const AssetHandle<CachedAsset>& clip, bool loop, bool reverse) {
  g_log->clip = clip.Get();
  g_log->loop = loop;
  g_log->reverse = reverse;
  ++g_log->made;
  g_log->last = new FakeAnimation(&g_log->destroyed);
  // The factory's reverse flag sets only the starting direction; a later SetSpeed with a speed
  // other than 0 replaces it.
  g_log->last->forward = !reverse;
  return SmartRef<SceneAnimation>(g_log->last);
}

class TorvaCameraAnimationTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    // Set before the factory is installed, because MakeFake uses the pointer without a check.
    g_log = &log;
    SceneAnimation::SetFactory(&MakeFake);
    camera = std::make_unique<TorvaCamera>();
  }
  void TearDown() override {
    // Drops the camera's reference while log still exists, since the fake's destructor counts into
    // it.
    camera.reset();
    SceneAnimation::SetFactory(nullptr);
    g_log = nullptr;
    CameraFixture::TearDown();
  }

  // Attaches a fresh instance and returns it; the camera holds the only reference.
  FakeAnimation& Attach() {
    // The returned handle is a temporary that dies at the end of this statement, which leaves the
    // camera as the only owner and log.last valid.
    camera->SetAnimation(clipHandle, true, false);
    return *log.last;
  }

  FactoryLog log;
  CachedAsset clip{"flyby"};
  AssetHandle<CachedAsset> clipHandle{&clip};
  std::unique_ptr<TorvaCamera> camera;
};

TEST_F(TorvaCameraAnimationTest, SetAnimationMakesAnInstanceAndReleasesThePreviousOne) {
  SmartRef<SceneAnimation> first = camera->SetAnimation(clipHandle, true, true);
  EXPECT_EQ(log.clip, &clip);
  EXPECT_TRUE(log.loop);
  EXPECT_TRUE(log.reverse);
  EXPECT_EQ(first.Get(), camera->animation.Get());
  // One reference is the camera's, the other is the handle held here.
  EXPECT_EQ(first->GetRefCount(), 2);

  // The caller still holds the first one, so only the camera's reference goes.
  SmartRef<SceneAnimation> second = camera->SetAnimation(clipHandle, false, false);
  EXPECT_EQ(log.made, 2);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(camera->animation.Get(), second.Get());
  first.Release();
  EXPECT_EQ(log.destroyed, 1);

  // A null clip drops the animation and gives an empty handle.
  second.Release();
  // With second released, the camera's reference is the last one, so dropping it destroys the
  // instance at once. made stays at 2 because a null clip never reaches the factory.
  SmartRef<SceneAnimation> none = camera->SetAnimation(AssetHandle<CachedAsset>(), true, false);
  EXPECT_FALSE(none);
  EXPECT_FALSE(camera->animation);
  EXPECT_EQ(log.destroyed, 2);
  EXPECT_EQ(log.made, 2);
}

TEST_F(TorvaCameraAnimationTest, WithoutAFactoryThereIsNoAnimation) {
  Attach();
  SceneAnimation::SetFactory(nullptr);
  // A failed request does not keep the old animation: the attached one is released too, hence the
  // one destruction below.
  EXPECT_FALSE(camera->SetAnimation(clipHandle, true, false));
  EXPECT_FALSE(camera->animation);
  EXPECT_EQ(log.destroyed, 1);
}

TEST_F(TorvaCameraAnimationTest, DestroyingTheCameraReleasesItsAnimation) {
  Attach();
  camera.reset();
  EXPECT_EQ(log.destroyed, 1);
}

TEST_F(TorvaCameraAnimationTest, SpeedSetsDirectionAndRateAndZeroHolds) {
  FakeAnimation& anim = Attach();
  struct Step {
    float speed;
    bool forward;
    float rate;
    float time;  // after this step's advance
  };
  // The rows build on each other, as one instance runs through them all: time goes 0 + 1 = 1, 1 -
  // 2 = -1, stays at -1, then -1 + 0.5 = -0.5.
  const Step steps[] = {
      {1.0f, true, 1.0f, 1.0f},
      {-2.0f, false, 2.0f, -1.0f},
      {0.0f, false, 0.0f, -1.0f},  // holds, still backward
      {0.5f, true, 0.5f, -0.5f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.speed);
    camera->animationSpeed = step.speed;
    camera->Update(1);
    EXPECT_EQ(anim.forward, step.forward);
    EXPECT_FLOAT_EQ(anim.rate, step.rate);
    EXPECT_FLOAT_EQ(anim.time, step.time);
  }
}

TEST_F(TorvaCameraAnimationTest, OnlyTheSecondPassPlays) {
  FakeAnimation& anim = Attach();
  camera->Update(0);
  EXPECT_EQ(anim.advances, 0);
  camera->Update(1);
  EXPECT_EQ(anim.advances, 1);
  EXPECT_EQ(anim.advancedWith, camera->GetScript());
}

TEST_F(TorvaCameraAnimationTest, TheFirstTrackPlacesAndTurnsTheCamera) {
  FakeAnimation& anim = Attach();
  anim.sampleTranslation = {1.0f, 2.0f, 3.0f};
  // A quarter turn about Y carries the forward axis from +Z to +X and leaves up alone.
  anim.sampleRotation = {0.0f, kAnimHalfPi, 0.0f};
  camera->Update(1);
  EXPECT_EQ(anim.sampledTrack, 0);
  ExpectVectorNear(camera->GetWorldPosition(), {1.0f, 2.0f, 3.0f});
  Vector3 forward;
  camera->GetWorldForward(forward);
  ExpectVectorNear(forward, {1.0f, 0.0f, 0.0f});
  ExpectVectorNear(camera->upVector, {0.0f, 1.0f, 0.0f});

  // A roll reaches the view through the up vector: rolled a quarter turn, what was to the
  // camera's left is now above it.
  anim.sampleTranslation = {0.0f, 0.0f, 0.0f};
  anim.sampleRotation = {0.0f, 0.0f, kAnimHalfPi};
  camera->Update(1);
  camera->GetWorldForward(forward);
  ExpectVectorNear(forward, {0.0f, 0.0f, 1.0f});
  ExpectVectorNear(camera->upVector, {-1.0f, 0.0f, 0.0f});
  Matrix4 view;
  camera->GetViewMatrix(view);
  // With forward +Z and up -X, camera right is world +Y. The point is 1 along -X and 5 ahead, so
  // it lands at 0 right, 1 up, 5 deep.
  ExpectVectorNear(view.TransformPoint({-1.0f, 0.0f, 5.0f}), {0.0f, 1.0f, 5.0f});
}

TEST_F(TorvaCameraAnimationTest, NoMovementLeavesTheCameraWhereItIs) {
  FakeAnimation& anim = Attach();
  anim.moves = false;
  // A position the camera does not have, so a sample applied by mistake would show.
  anim.sampleTranslation = {9.0f, 9.0f, 9.0f};
  camera->SetPosition({1.0f, 0.0f, 0.0f});
  camera->Update(1);
  EXPECT_EQ(anim.samples, 0);
  ExpectVectorNear(camera->GetWorldPosition(), {1.0f, 0.0f, 0.0f});
}

TEST_F(TorvaCameraAnimationTest, SampledPositionIsAWorldPosition) {
  TorvaSceneNode parent(TorvaSceneNode::kKindPlain);
  parent.SetPosition({10.0f, 0.0f, 0.0f});
  parent.AddChild(camera.get());
  FakeAnimation& anim = Attach();
  anim.sampleTranslation = {1.0f, 2.0f, 3.0f};
  camera->Update(1);
  ExpectVectorNear(camera->GetWorldPosition(), {1.0f, 2.0f, 3.0f});
  // The local position makes up for the parent: 1 - 10 = -9 on X, the other axes unchanged.
  ExpectVectorNear(*camera->GetPosition(), {-9.0f, 2.0f, 3.0f});
  // parent is a local and dies at the end of this test, before the fixture's camera, so the link
  // is undone first.
  camera->Detach();
}

TEST_F(TorvaCameraAnimationTest, LateUpdateFiresEventTracks) {
  camera->LateUpdate();  // nothing to fire without an animation
  FakeAnimation& anim = Attach();
  camera->LateUpdate();
  camera->LateUpdate();
  EXPECT_EQ(anim.eventUpdates, 2);
}

}  // namespace
