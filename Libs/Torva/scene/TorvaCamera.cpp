/*
 * Gives the renderer a view matrix, a perspective matrix, culling planes and a world-to-screen
 * mapping from one scene node. The node holds position and facing, while roll lives apart in
 * upVector; GetViewMatrix joins the three. The perspective matrix is cached: the lens setters
 * clear projectionValid and GetProjectionMatrix rebuilds it on the next request. While a clip is
 * set, Update writes its sampled pose into the node and upVector, so a view matrix fetched before
 * that call no longer matches the camera.
 */
#include "scene/TorvaCamera.h"

#include <cmath>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "scene/SceneServices.h"

namespace {

constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};
constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};

// The scene is drawn into the letterbox, not across the whole window, so a camera's lens
// takes the shape of the frame it draws into.
float FrameAspectRatio() {
  int width = 0;
  int height = 0;
  SceneServices::GetRenderSource().GetRenderSize(width, height);
  // Without a usable size the default frame stands in, which also keeps the division below away
  // from a zero height.
  if (width <= 0 || height <= 0) {
    width = SceneRenderSource::kDefaultWidth;
    height = SceneRenderSource::kDefaultHeight;
  }
  return static_cast<float>(width) / static_cast<float>(height);
}

}  // namespace

TorvaCamera::TorvaCamera() : TorvaSceneNode(kKindCamera) {
  aspectRatio = FrameAspectRatio();
  UpdateViewport();
  BuildOrthoProjection();
}

// Of the animation only the speed is copied, so the copy does not follow the source's clip. The
// ortho matrix is built last because it depends on the copied near and far planes.
TorvaCamera::TorvaCamera(const TorvaCamera& other) : TorvaSceneNode(kKindCamera) {
  fieldOfView = other.fieldOfView;
  aspectRatio = other.aspectRatio;
  nearPlane = other.nearPlane;
  farPlane = other.farPlane;
  upVector = other.upVector;
  animationSpeed = other.animationSpeed;
  Matrix4 placement;
  other.GetLocalMatrix(placement);
  SetPose(placement);
  UpdateViewport();
  BuildOrthoProjection();
}

TorvaCamera::~TorvaCamera() = default;

void TorvaCamera::UpdateViewport() {
  int width = 0;
  int height = 0;
  SceneServices::GetRenderSource().GetRenderSize(width, height);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Maps -1..1 to pixels with y flipped: at 1280x720, x becomes 640 + 640x and y becomes 360 -
  // 360y, so y = 1 lands on the top edge.
  viewport = CameraViewport{w * 0.5f, -h * 0.5f, 1.0f, w * 0.5f, h * 0.5f, 0.0f};
}

void TorvaCamera::BuildOrthoProjection() {
  orthoProjection = Matrix4::OrthographicFromExtent(orthoWindow[0], orthoWindow[1], orthoWindow[3], orthoWindow[2],
                                                    nearPlane, farPlane);
}

void TorvaCamera::SetFieldOfView(float radians) {
  fieldOfView = radians;
  projectionValid = false;
}

void TorvaCamera::SetAspectRatio(float ratio) {
  aspectRatio = ratio;
  projectionValid = false;
}

void TorvaCamera::SetFarPlane(float distance) {
  farPlane = distance;
  projectionValid = false;
}

SmartRef<SceneAnimation> TorvaCamera::SetAnimation(const AssetHandle<CachedAsset>& clip, bool loop, bool reverse) {
  if (!clip) {
    animation.Release();
    return {};
  }
  animation = SceneAnimation::Create(clip, loop, reverse);
  return animation;
}

void TorvaCamera::SetPose(const Matrix4& placement) {
  // Only the forward row and the translation are used; a placement's roll is lost here and has to
  // be set through upVector.
  SetRotationFromDirection(Vector3(placement.m[2][0], placement.m[2][1], placement.m[2][2]));
  SetPosition(Vector3(placement.m[3][0], placement.m[3][1], placement.m[3][2]));
}

void TorvaCamera::GetEyePosition(Vector3& out) { out = GetWorldPosition(); }

void TorvaCamera::GetViewMatrix(Matrix4& out) {
  Vector3 eye;
  GetEyePosition(eye);
  const Vector3 forward = GetWorldRotation().Rotate(kForward);
  out = Matrix4::LookToward(eye, eye + forward, upVector);
}

Matrix4 TorvaCamera::GetProjectionMatrix() {
  if (!projectionValid) {
    // The field of view is horizontal, so the aspect ratio scales y. Depth maps to 0 at the near
    // plane and 1 at the far one: with planes 1 and 101, depth is 1.01 and a point at 101 gives
    // (101 - 1) * 1.01 / 101 = 1.
    const float t = std::tan(fieldOfView * 0.5f);
    const float depth = farPlane / (farPlane - nearPlane);
    Matrix4 p;
    p.m[0][0] = 1.0f / t;
    p.m[1][1] = aspectRatio / t;
    p.m[2][2] = depth;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -nearPlane * depth;
    p.m[3][3] = 0.0f;
    projection = p;
    projectionValid = true;
  }
  return projection;
}

void TorvaCamera::ComputeFrustum(Frustum& out, bool frontAtNear) {
  const float h = fieldOfView * 0.5f;
  const float s = std::sin(h);
  const float c = std::cos(h);
  const float sv = s / aspectRatio;
  const Vector3 leftDir(-s, 0.0f, c);
  const Vector3 rightDir(s, 0.0f, c);
  const Vector3 topDir(0.0f, sv, c);
  const Vector3 bottomDir(0.0f, -sv, c);

  Matrix4 placement;
  GetViewMatrix(placement);
  // The inverted view takes camera space to world space; subtracting the eye from the transformed
  // points below leaves pure directions.
  placement.InvertRigid();
  // The planes pass through the eye the view is built from, so a camera that moves its
  // eye away from its node still gets a frustum that matches its view.
  const Vector3 eye = placement.TransformPoint(Vector3());
  const Vector3 up = placement.TransformPoint(kUp) - eye;
  const Vector3 right = placement.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)) - eye;
  const Vector3 leftEdge = placement.TransformPoint(leftDir) - eye;
  const Vector3 rightEdge = placement.TransformPoint(rightDir) - eye;
  const Vector3 topEdge = placement.TransformPoint(topDir) - eye;
  const Vector3 bottomEdge = placement.TransformPoint(bottomDir) - eye;

  const auto through = [&eye](Vector3 normal) {
    normal.NormalizeFast();
    return Vector4(normal, -normal.Dot(eye));
  };
  // The operand order of each cross product turns its normal inward, so a point inside gives zero
  // or more on each plane. No far plane is written.
  out.planes[0] = through(up.Cross(leftEdge));
  out.planes[1] = through(right.Cross(topEdge));
  out.planes[2] = through(rightEdge.Cross(up));
  out.planes[3] = through(bottomEdge.Cross(right));

  const Vector3 front = GetWorldRotation().Rotate(kForward);
  const Vector3 onPlane = frontAtNear ? eye + front * nearPlane : eye;
  out.planes[4] = Vector4(front, -front.Dot(onPlane));
}

float TorvaCamera::WorldToScreen(Vector3& screen, Vector4& clip, const Vector3& world) {
  Matrix4 view;
  GetViewMatrix(view);
  return WorldToScreenWithMatrices(screen, clip, world, GetProjectionMatrix(), view);
}

float TorvaCamera::WorldToScreenWithMatrices(Vector3& screen, Vector4& clip, const Vector3& world,
                                             const Matrix4& projectionMatrix, const Matrix4& view) {
  UpdateViewport();
  const Vector3 v = view.TransformPoint(world);
  clip = projectionMatrix.TransformVector4(Vector4(v, 1.0f));
  const float k = clip.w == 0.0f ? 100000.0f : 1.0f / clip.w;
  const Vector3 ndc(clip.x * k, clip.y * k, clip.z * k);
  screen = Vector3(viewport.offsetX + viewport.scaleX * ndc.x, viewport.offsetY + viewport.scaleY * ndc.y,
                   viewport.offsetZ + viewport.scaleZ * ndc.z);
  // A point behind the eye has a negative w and ends up above 1 here, so it is rejected too; one
  // merely off to the side is not.
  if (ndc.z < 0.0f || ndc.z > 1.0f) return 0.0f;
  // Pixels per world unit at the point's depth: a 1280-wide frame, a 90 degree field and depth 10
  // give 640 * 0.1 * 1 = 64.
  return viewport.scaleX * k * GetProjectionMatrix().m[0][0];
}

void TorvaCamera::Update(int pass) {
  if (pass != 1 || !animation) return;
  // A speed of 0 reaches the instance too: it holds, keeping its direction.
  animation->SetSpeed(animationSpeed);
  // When Advance returns false, the camera keeps the pose it already has.
  if (!animation->Advance(GetScript())) return;

  Vector3 translation;
  Vector3 angles;
  animation->SampleTrack(0, translation, angles);
  SetWorldPosition(translation);
  const Quaternion q = Quaternion::FromEulerAngles(angles.x, angles.y, angles.z);
  SetRotationFromDirection(q.Rotate(kForward));
  // The clip's roll reaches the view through the up vector.
  upVector = q.Rotate(kUp);
}

void TorvaCamera::LateUpdate() {
  if (animation) animation->UpdateEventTracks(GetScript());
}
