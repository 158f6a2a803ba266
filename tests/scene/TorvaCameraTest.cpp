/*
 * Checks the camera's lens, view, screen mapping and frustum against numbers worked out by hand.
 * The render size comes from the fixture's source, which the camera reads when it is made and
 * again when it projects to the screen. Matrices take row vectors, with the translation in row 3,
 * and the projection puts the depth ahead of the eye into clip w. The groups build on each other:
 * the lens gives the projection, the projection gives screen points, and the last test holds the
 * frustum's side planes against those points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "TorvaCameraTestSupport.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr float kCameraHalfPi = std::numbers::pi_v<float> / 2.0f;

using TorvaCameraLensTest = CameraFixture;

TEST_F(TorvaCameraLensTest, DefaultsOnA1080pDisplay) {
  TorvaCamera camera;
  EXPECT_EQ(camera.GetKind(), TorvaSceneNode::kKindCamera);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 1.3f);
  EXPECT_FLOAT_EQ(camera.aspectRatio, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(camera.nearPlane, 0.01f);
  EXPECT_FLOAT_EQ(camera.farPlane, 1000.0f);
  EXPECT_EQ(camera.upVector, Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(camera.animationSpeed, 1.0f);
  EXPECT_FALSE(camera.animation);

  const CameraViewport& vp = camera.viewport;
  // Scale and offset are half of 1920 x 1080, so clip x from -1 to 1 covers 0 to 1920. The Y scale
  // is negative because screen Y grows downward while camera Y grows upward.
  EXPECT_FLOAT_EQ(vp.scaleX, 960.0f);
  EXPECT_FLOAT_EQ(vp.scaleY, -540.0f);
  EXPECT_FLOAT_EQ(vp.scaleZ, 1.0f);
  EXPECT_FLOAT_EQ(vp.offsetX, 960.0f);
  EXPECT_FLOAT_EQ(vp.offsetY, 540.0f);
  EXPECT_FLOAT_EQ(vp.offsetZ, 0.0f);

  // The field of view is the horizontal one; the vertical follows from the aspect ratio.
  const Matrix4 p = camera.GetProjectionMatrix();
  // m[0][0] is 1 / tan(half the horizontal angle), so this turns the element back into the angle.
  EXPECT_NEAR(2.0 * std::atan(1.0 / p.m[0][0]), 1.3, 1e-6);
  // tan(0.65) is about 0.760; divided by 16/9 it is 0.428, which makes the vertical angle about
  // 0.81 radians.
  EXPECT_NEAR(2.0 * std::atan(1.0 / p.m[1][1]), 2.0 * std::atan(std::tan(0.65) / (16.0 / 9.0)), 1e-6);

  // The unit window: x and y from -0.5 to 0.5, depth between the near and far planes.
  const Matrix4& o = camera.orthoProjection;
  // A window 1 unit wide has to fill the clip range of 2, hence 2 / 1.
  EXPECT_FLOAT_EQ(o.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(o.m[1][1], 2.0f);
  // Depth comes out as (z - near) / (far - near), 0 at the near plane and 1 at the far one. This
  // is the factor on z; the next check is the constant part.
  EXPECT_FLOAT_EQ(o.m[2][2], 1.0f / (1000.0f - 0.01f));
  EXPECT_FLOAT_EQ(o.m[3][2], -0.01f / (1000.0f - 0.01f));
  EXPECT_FLOAT_EQ(o.m[3][3], 1.0f);
}

TEST_F(TorvaCameraLensTest, AspectAndViewportComeFromTheFrameTheSceneIsDrawnInto) {
  // The size is changed before the camera is made, because the constructor derives the aspect
  // ratio from it.
  source.renderWidth = 640;
  source.renderHeight = 480;
  TorvaCamera camera;
  EXPECT_FLOAT_EQ(camera.aspectRatio, 640.0f / 480.0f);
  EXPECT_FLOAT_EQ(camera.viewport.scaleX, 320.0f);
  EXPECT_FLOAT_EQ(camera.viewport.scaleY, -240.0f);
  EXPECT_FLOAT_EQ(camera.viewport.offsetY, 240.0f);
}

TEST(TorvaCameraDefaultSourceTest, WithoutARendererTheCameraAssumes1080p) {
  // A plain TEST on purpose: the fixture would supply a render size through its source.
  TorvaCamera camera;
  EXPECT_FLOAT_EQ(camera.aspectRatio, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(camera.viewport.offsetX, 960.0f);
}

TEST_F(TorvaCameraLensTest, ProjectionElements) {
  TorvaCamera camera;
  camera.SetFieldOfView(1.0f);
  camera.SetAspectRatio(2.0f);
  // Written as a bare field, so it has to come before a setter call; SetFarPlane then makes the
  // projection take it in.
  camera.nearPlane = 1.0f;
  camera.SetFarPlane(101.0f);
  const Matrix4 p = camera.GetProjectionMatrix();
  const float t = std::tan(0.5f);
  Matrix4 expected;
  expected.m[0][0] = 1.0f / t;
  expected.m[1][1] = 2.0f / t;
  // Depth is m[2][2] + m[3][2] / z, here 1.01 - 1.01 / z: 0 at the near plane of 1 and 1 at the
  // far plane of 101.
  expected.m[2][2] = 101.0f / 100.0f;
  expected.m[2][3] = 1.0f;
  expected.m[3][2] = -101.0f / 100.0f;
  // A default Matrix4 is the identity, so the 1 in this corner has to be cleared by hand.
  expected.m[3][3] = 0.0f;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
  }
}

// The cached projection changes only when a lens setter runs; a field written directly
// shows up at the next setter.
TEST_F(TorvaCameraLensTest, ProjectionCacheInvalidatesOnlyThroughSetters) {
  struct Case {
    const char* name;
    void (*set)(TorvaCamera&);
  };
  const Case cases[] = {
      {"SetFieldOfView", [](TorvaCamera& c) { c.SetFieldOfView(1.0f); }},
      {"SetAspectRatio", [](TorvaCamera& c) { c.SetAspectRatio(1.0f); }},
      {"SetFarPlane", [](TorvaCamera& c) { c.SetFarPlane(500.0f); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new camera for each row, so that each setter has to refresh the projection on its own.
    TorvaCamera camera;
    // This first read fills the cache; without it there would be no old matrix for the field
    // writes below to leave in place.
    const Matrix4 first = camera.GetProjectionMatrix();
    camera.nearPlane = 2.0f;
    camera.fieldOfView = 0.5f;
    EXPECT_EQ(camera.GetProjectionMatrix(), first);

    test.set(camera);
    const Matrix4 second = camera.GetProjectionMatrix();
    EXPECT_NE(second, first);
    // The near plane written earlier is now part of the matrix.
    EXPECT_NEAR(second.m[3][2], -2.0f * second.m[2][2], 1e-4f);
  }
}

TEST_F(TorvaCameraLensTest, ViewMatrixLooksAlongTheWorldForwardFromTheEye) {
  TorvaCamera camera;
  camera.SetPosition({1.0f, 2.0f, 3.0f});
  camera.SetRotationFromDirection({1.0f, 0.0f, 0.0f});
  Matrix4 view;
  camera.GetViewMatrix(view);
  // Facing +X with +Y up: camera right is world -Z.
  ExpectVectorNear(view.TransformPoint({6.0f, 2.0f, 3.0f}), {0.0f, 0.0f, 5.0f});
  ExpectVectorNear(view.TransformPoint({1.0f, 4.0f, 3.0f}), {0.0f, 2.0f, 0.0f});
  // 3 toward world -Z from the eye, so 3 to the camera's right.
  ExpectVectorNear(view.TransformPoint({1.0f, 2.0f, 0.0f}), {3.0f, 0.0f, 0.0f});

  Vector3 eye;
  camera.GetEyePosition(eye);
  ExpectVectorNear(eye, {1.0f, 2.0f, 3.0f});
}

TEST_F(TorvaCameraLensTest, RotationSettersInvalidateTheSubtree) {
  TorvaCamera camera;
  TorvaSceneNode child(TorvaSceneNode::kKindPlain);
  camera.AddChild(&child);
  child.SetPosition({0.0f, 0.0f, 1.0f});
  // Read once before the turn, so that a world position kept from here would show up as a wrong
  // answer after it.
  ExpectVectorNear(child.GetWorldPosition(), {0.0f, 0.0f, 1.0f});

  camera.SetRotationFromDirection({1.0f, 0.0f, 0.0f});
  ExpectVectorNear(child.GetWorldPosition(), {1.0f, 0.0f, 0.0f});

  // The opposite quarter turn about Y takes +Z to -X, and the child sits 1 ahead of the camera.
  camera.SetRotation(Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, -kCameraHalfPi));
  ExpectVectorNear(child.GetWorldPosition(), {-1.0f, 0.0f, 0.0f});
  // Both nodes are locals, so the link is undone before either is destroyed.
  child.Detach();
}

TEST_F(TorvaCameraLensTest, SetPoseFacesThePlacementZAxisFromItsTranslation) {
  TorvaCamera camera;
  TorvaSceneNode child(TorvaSceneNode::kKindPlain);
  camera.AddChild(&child);
  child.SetPosition({0.0f, 0.0f, 2.0f});
  ExpectVectorNear(child.GetWorldPosition(), {0.0f, 0.0f, 2.0f});

  // Row 2 of the placement holds the facing direction; the translation is then written into row 3.
  Matrix4 placement = Matrix4::FromDirection({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
  placement.m[3][0] = 5.0f;
  placement.m[3][1] = 6.0f;
  placement.m[3][2] = 7.0f;
  camera.SetPose(placement);

  ExpectVectorNear(*camera.GetPosition(), {5.0f, 6.0f, 7.0f});
  Vector3 forward;
  camera.GetWorldForward(forward);
  ExpectVectorNear(forward, {0.0f, 0.0f, -1.0f});
  // The child is 2 ahead of a camera that now faces -Z: 7 - 2 = 5.
  ExpectVectorNear(child.GetWorldPosition(), {5.0f, 6.0f, 5.0f});
  child.Detach();
}

TEST_F(TorvaCameraLensTest, CopyTakesLensUpSpeedAndPoseButNoAnimation) {
  TorvaCamera original;
  original.SetFieldOfView(0.9f);
  original.SetAspectRatio(1.5f);
  original.nearPlane = 0.25f;
  original.SetFarPlane(300.0f);
  original.SetUpVector({0.0f, 0.0f, 1.0f});
  original.animationSpeed = -2.0f;
  original.SetPosition({4.0f, 5.0f, 6.0f});
  original.SetRotationFromDirection({0.0f, 1.0f, 1.0f});
  original.SetName("original");

  // Changed between the original and its copy, so the checks can tell copied values from ones read
  // afresh: the aspect ratio stays 1.5, not 800 / 600, while the viewport scale becomes 400.
  source.renderWidth = 800;
  source.renderHeight = 600;
  TorvaCamera copy(original);
  EXPECT_FLOAT_EQ(copy.fieldOfView, 0.9f);
  EXPECT_FLOAT_EQ(copy.aspectRatio, 1.5f);
  EXPECT_FLOAT_EQ(copy.nearPlane, 0.25f);
  EXPECT_FLOAT_EQ(copy.farPlane, 300.0f);
  EXPECT_EQ(copy.upVector, Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(copy.animationSpeed, -2.0f);
  EXPECT_FALSE(copy.animation);
  EXPECT_EQ(copy.GetName(), "");
  EXPECT_EQ(copy.GetKind(), TorvaSceneNode::kKindCamera);

  ExpectVectorNear(copy.GetWorldPosition(), {4.0f, 5.0f, 6.0f});
  Vector3 a;
  Vector3 b;
  original.GetWorldForward(a);
  copy.GetWorldForward(b);
  ExpectVectorNear(b, a);
  EXPECT_EQ(copy.GetProjectionMatrix(), original.GetProjectionMatrix());
  EXPECT_FLOAT_EQ(copy.viewport.scaleX, 400.0f);
  // The unit window's depth range follows the copied planes, not the default 0.01 and 1000.
  EXPECT_FLOAT_EQ(copy.orthoProjection.m[2][2], 1.0f / (300.0f - 0.25f));
}

// A camera at (0, 0, 0) looking down +Z into a 1920 x 1080 target.
using TorvaCameraScreenTest = CameraFixture;

TEST_F(TorvaCameraScreenTest, WorldToScreenExamples) {
  TorvaCamera camera;
  // t is half the visible width at a depth of 1, and tv half the visible height.
  const float t = std::tan(0.65f);
  const float tv = t / (16.0f / 9.0f);
  // The expected return value is the number of pixels one world unit covers at that depth: 960 /
  // (10 * 0.760), about 126.
  const float pixelsPerUnitAt10 = 960.0f * (1.0f / 10.0f) * (1.0f / t);
  const float depthAt10 = (1000.0f / (1000.0f - 0.01f)) * (1.0f - 0.01f / 10.0f);
  struct Case {
    Vector3 world;
    Vector3 screen;
    float result;
  };
  // A point at 10 * t sits on the right edge, where clip x / w is 1 and the screen X is 960 + 960
  // = 1920. At 10 * tv it sits on the top edge, 540 - 540 = 0. Doubling the depth to 20 halves the
  // pixels per unit.
  const Case cases[] = {
      {{0.0f, 0.0f, 10.0f}, {960.0f, 540.0f, depthAt10}, pixelsPerUnitAt10},
      {{10.0f * t, 0.0f, 10.0f}, {1920.0f, 540.0f, depthAt10}, pixelsPerUnitAt10},
      {{-10.0f * t, 10.0f * tv, 10.0f}, {0.0f, 0.0f, depthAt10}, pixelsPerUnitAt10},
      {{5.0f * t, -10.0f * tv, 10.0f}, {1440.0f, 1080.0f, depthAt10}, pixelsPerUnitAt10},
      {{0.0f, 0.0f, 20.0f}, {960.0f, 540.0f, (1000.0f / (1000.0f - 0.01f)) * (1.0f - 0.01f / 20.0f)},
       pixelsPerUnitAt10 / 2.0f},
  };
  for (const Case& test : cases) {
    Vector3 screen;
    Vector4 clip;
    const float result = camera.WorldToScreen(screen, clip, test.world);
    SCOPED_TRACE(testing::Message() << test.world.x << " " << test.world.y << " " << test.world.z);
    ExpectVectorNear(screen, test.screen, 2e-3f);
    EXPECT_NEAR(result, test.result, 1e-3f);
    // With the camera at the origin facing +Z, the depth ahead of the eye is simply the world Z.
    EXPECT_FLOAT_EQ(clip.w, test.world.z);
  }
}

TEST_F(TorvaCameraScreenTest, OutsideTheDepthRangeGivesZeroButStillAPoint) {
  TorvaCamera camera;
  // Goes before SetFarPlane, since a direct field write does not refresh the projection by itself.
  camera.nearPlane = 0.5f;
  camera.SetFarPlane(100.0f);
  const float t = std::tan(0.65f);
  struct Case {
    const char* name;
    Vector3 world;
    float screenX;  // the point is still projected
  };
  // Behind the eye both x and w are negative, so the point is mirrored: (-5 * t / t) / -5 = 1, the
  // right edge, though it lies to the left. The near point is on the axis and stays at 960.
  const Case cases[] = {
      {"behind", {-5.0f * t, 0.0f, -5.0f}, 1920.0f},
      {"before the near plane", {0.0f, 0.0f, 0.25f}, 960.0f},
      {"beyond the far plane", {200.0f * t, 0.0f, 200.0f}, 1920.0f},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Vector3 screen;
    Vector4 clip;
    EXPECT_EQ(camera.WorldToScreen(screen, clip, test.world), 0.0f);
    EXPECT_NEAR(screen.x, test.screenX, 1e-2f);
    EXPECT_FLOAT_EQ(clip.w, test.world.z);
  }
  // Just inside both planes the result is not 0.
  Vector3 screen;
  Vector4 clip;
  EXPECT_GT(camera.WorldToScreen(screen, clip, {0.0f, 0.0f, 0.51f}), 0.0f);
  EXPECT_GT(camera.WorldToScreen(screen, clip, {0.0f, 0.0f, 99.0f}), 0.0f);
}

TEST_F(TorvaCameraScreenTest, ZeroClipWUsesAReciprocalOf100000) {
  TorvaCamera camera;
  const float p00 = camera.GetProjectionMatrix().m[0][0];
  Vector3 screen;
  Vector4 clip;
  // In the eye's plane: clip w is exactly 0.
  const float result = camera.WorldToScreen(screen, clip, {0.001f, 0.0f, 0.0f});
  EXPECT_EQ(clip.w, 0.0f);
  EXPECT_FLOAT_EQ(clip.x, 0.001f * p00);
  // The lens factor is about 1.315, so clip x / w becomes 0.001 * 1.315 * 100000, about 131.5, and
  // the point lands some 127,000 pixels across.
  EXPECT_NEAR(screen.x, 960.0f + 960.0f * 0.001f * p00 * 100000.0f, 0.5f);
  // Depth is -n*f/(f-n) * 100000: far below 0.
  EXPECT_NEAR(screen.z, clip.z * 100000.0f, 1.0f);
  // Depth is about -0.01 * 100000 = -1000, outside 0 to 1, so the call reports 0 as it does for
  // other points out of range.
  EXPECT_EQ(result, 0.0f);
}

TEST_F(TorvaCameraScreenTest, GivenMatricesProjectButTheScaleUsesTheCamerasOwnLens) {
  TorvaCamera camera;
  camera.SetFieldOfView(std::numbers::pi_v<float> / 2.0f);  // [0][0] = 1
  Matrix4 identity;
  Vector3 screen;
  Vector4 clip;
  const float result = camera.WorldToScreenWithMatrices(screen, clip, {0.5f, 0.5f, 0.5f}, identity, identity);
  // With identity matrices the point is its own clip position and w is 1: 960 + 0.5 * 960 = 1440,
  // and 540 - 0.5 * 540 = 270.
  ExpectVectorNear(screen, {1440.0f, 270.0f, 0.5f});
  EXPECT_EQ(clip, Vector4(0.5f, 0.5f, 0.5f, 1.0f));
  // 960 pixels of half width, times a lens factor of 1, over a w of 1.
  EXPECT_NEAR(result, 960.0f, 1e-3f);
}

TEST_F(TorvaCameraScreenTest, ViewportFollowsTheCurrentRenderSize) {
  TorvaCamera camera;
  // Changed after the camera was made, so the new values can only come from WorldToScreen reading
  // the size again.
  source.renderWidth = 1280;
  source.renderHeight = 720;
  Vector3 screen;
  Vector4 clip;
  camera.WorldToScreen(screen, clip, {0.0f, 0.0f, 10.0f});
  EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
  EXPECT_NEAR(screen.y, 360.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera.viewport.scaleY, -360.0f);
}

// A camera at (1, 2, 3) facing +X: camera right is world -Z, camera up world +Y.
class TorvaCameraFrustumTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    camera = std::make_unique<TorvaCamera>();
    camera->SetPosition(kEye);
    camera->SetRotationFromDirection({1.0f, 0.0f, 0.0f});
  }

  // Camera-space point to world.
  static Vector3 World(float right, float up, float ahead) {
    // Each camera axis is written out as its world direction, so World(0, 0, 10) is (11, 2, 3) and
    // a positive right moves toward -Z.
    return kEye + Vector3(0.0f, 0.0f, -1.0f) * right + Vector3(0.0f, 1.0f, 0.0f) * up +
           Vector3(1.0f, 0.0f, 0.0f) * ahead;
  }

  static constexpr Vector3 kEye{1.0f, 2.0f, 3.0f};
  std::unique_ptr<TorvaCamera> camera;
};

TEST_F(TorvaCameraFrustumTest, SidePlanesMatchTheLensThroughTheEye) {
  Frustum f;
  camera->ComputeFrustum(f, false);
  // Half of the default horizontal field of view of 1.3.
  const float h = 0.65f;
  const float tv = std::tan(h) / (16.0f / 9.0f);
  const float v = std::atan(tv);
  // Inward normals: left, top, right, bottom, front.
  const Vector3 normals[5] = {
      World(std::cos(h), 0.0f, std::sin(h)) - kEye,  World(0.0f, -std::cos(v), std::sin(v)) - kEye,
      World(-std::cos(h), 0.0f, std::sin(h)) - kEye, World(0.0f, std::cos(v), std::sin(v)) - kEye,
      Vector3(1.0f, 0.0f, 0.0f),
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ExpectVectorNear(f.planes[i].XYZ(), normals[i], 1e-4f);
    // Without the near plane option the front plane passes through the eye as well, so all five
    // give a distance of 0 there.
    EXPECT_NEAR(PlaneDistance(f.planes[i], kEye), 0.0f, 1e-4f);
  }

  // Just inside and just outside each edge at depth 10.
  const float x = 10.0f * std::tan(h);
  const float y = 10.0f * tv;
  struct Case {
    Vector3 point;
    int plane;
    bool inside;
  };
  const Case cases[] = {
      {World(-0.99f * x, 0.0f, 10.0f), 0, true}, {World(-1.01f * x, 0.0f, 10.0f), 0, false},
      {World(0.0f, 0.99f * y, 10.0f), 1, true},  {World(0.0f, 1.01f * y, 10.0f), 1, false},
      {World(0.99f * x, 0.0f, 10.0f), 2, true},  {World(1.01f * x, 0.0f, 10.0f), 2, false},
      {World(0.0f, -0.99f * y, 10.0f), 3, true}, {World(0.0f, -1.01f * y, 10.0f), 3, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << test.plane << " inside " << test.inside);
    EXPECT_EQ(PlaneDistance(f.planes[test.plane], test.point) >= 0.0f, test.inside);
  }
}

TEST_F(TorvaCameraFrustumTest, FrontPlaneAtTheEyeOrAtTheNearPlane) {
  // ComputeFrustum uses the field as it stands, so unlike the projection it needs no setter call
  // here.
  camera->nearPlane = 0.5f;
  struct Case {
    float ahead;
    bool insideAtEye;
    bool insideAtNear;
  };
  // 0.25 lies between the eye and the near plane, so it is the one row where the two front planes
  // disagree.
  const Case cases[] = {{0.25f, true, false}, {1.0f, true, true}, {-0.25f, false, false}};
  Frustum atEye;
  Frustum atNear;
  camera->ComputeFrustum(atEye, false);
  camera->ComputeFrustum(atNear, true);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.ahead);
    const Vector3 p = World(0.0f, 0.0f, test.ahead);
    EXPECT_EQ(PlaneDistance(atEye.planes[4], p) >= 0.0f, test.insideAtEye);
    EXPECT_EQ(PlaneDistance(atNear.planes[4], p) >= 0.0f, test.insideAtNear);
  }
  // The near version of the plane lies exactly 0.5 ahead of the eye.
  EXPECT_NEAR(PlaneDistance(atNear.planes[4], World(0.0f, 0.0f, 0.5f)), 0.0f, 1e-5f);
}

// A camera that moves its eye off its node: the planes follow the eye its view uses.
TEST_F(TorvaCameraFrustumTest, PlanesPassThroughTheEyeTheViewUses) {
  class RaisedEyeCamera final : public TorvaCamera {
   public:
    // The node stays at kEye while the eye is 4 above it, so anything worked out from the node's
    // position misses by 4.
    void GetEyePosition(Vector3& out) override { out = GetWorldPosition() + Vector3(0.0f, 4.0f, 0.0f); }
  };
  RaisedEyeCamera raised;
  raised.SetPosition(kEye);
  raised.SetRotationFromDirection({1.0f, 0.0f, 0.0f});
  Frustum f;
  raised.ComputeFrustum(f, false);
  const Vector3 eye = kEye + Vector3(0.0f, 4.0f, 0.0f);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(PlaneDistance(f.planes[i], eye), 0.0f, 1e-4f) << i;
  Vector3 screen;
  Vector4 clip;
  // 10 straight ahead of the raised eye, so it has to land in the middle of the screen; seen from
  // the node it would be 4 too high.
  raised.WorldToScreen(screen, clip, eye + Vector3(10.0f, 0.0f, 0.0f));
  // Depth is left out by putting 0 on both sides; only the screen position matters here.
  ExpectVectorNear({screen.x, screen.y, 0.0f}, {960.0f, 540.0f, 0.0f}, 1e-3f);
}

// The frustum's side planes and the projection agree on what is on screen, for a lens
// that is not the default one.
TEST_F(TorvaCameraFrustumTest, SidePlanesAgreeWithTheScreenRectangle) {
  camera->SetFieldOfView(1.1f);
  camera->SetAspectRatio(1.25f);
  source.renderWidth = 1000;
  source.renderHeight = 800;
  Frustum f;
  camera->ComputeFrustum(f, false);
  int inside = 0;
  for (int i = -12; i <= 12; ++i) {
    for (int j = -12; j <= 12; ++j) {
      // At a depth of 7 the half width is 7 * tan(0.55), about 4.29, and the half height 3.43.
      // Steps of 0.53 and 0.41 pass these between 8 and 9, at 4.24 to 4.77 and 3.28 to 3.69, so no
      // point lies so near an edge that rounding decides.
      const Vector3 p = World(static_cast<float>(i) * 0.53f, static_cast<float>(j) * 0.41f, 7.0f);
      Vector3 screen;
      Vector4 clip;
      camera->WorldToScreen(screen, clip, p);
      bool inPlanes = true;
      // Only the four side planes count; every point is 7 ahead, so the front plane has no say.
      for (int k = 0; k < 4; ++k) inPlanes = inPlanes && PlaneDistance(f.planes[k], p) >= 0.0f;
      const bool onScreen = screen.x >= 0.0f && screen.x <= 1000.0f && screen.y >= 0.0f && screen.y <= 800.0f;
      EXPECT_EQ(inPlanes, onScreen) << i << "," << j << " at " << screen.x << "," << screen.y;
      inside += onScreen ? 1 : 0;
    }
  }
  // Guards against agreement that proves nothing, as when every point is inside or every one is
  // outside. Here 17 x 17 = 289 of the 625 should be on screen.
  EXPECT_GT(inside, 0);
  EXPECT_LT(inside, 25 * 25);
}

}  // namespace
