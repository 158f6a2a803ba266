#pragma once

// A view into the scene: the eye and the way it looks (the node's transform), the lens and
// the mapping from the projection to screen pixels. The field of view is the horizontal
// angle; the vertical one follows from the aspect ratio. A camera may be driven by an
// animation whose first track places it each frame and whose events go to its script.

#include "foundation/SmartRef.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "scene/SceneAnimation.h"
#include "scene/TorvaSceneNode.h"

// Normalised device coordinates to pixels: screen = offset + scale * ndc.
struct CameraViewport {
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float scaleZ = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float offsetZ = 0.0f;
};

class TorvaCamera : public TorvaSceneNode {
 public:
  TorvaCamera();
  // Lens, up vector and animation speed of the other camera, placed where it is and
  // facing its way; no animation.
  TorvaCamera(const TorvaCamera& other);
  TorvaCamera& operator=(const TorvaCamera&) = delete;
  ~TorvaCamera() override;

  // The animation plays in the second pass only.
  void Update(int pass) override;
  void LateUpdate() override;
  virtual void GetEyePosition(Vector3& out);
  virtual void GetViewMatrix(Matrix4& out);
  // Cached until a lens setter runs.
  virtual Matrix4 GetProjectionMatrix();

  void SetFieldOfView(float radians);
  void SetAspectRatio(float ratio);
  void SetFarPlane(float distance);
  void SetUpVector(const Vector3& up) { upVector = up; }
  // Replaces the animation with a new instance of the clip; a null clip just drops it.
  SmartRef<SceneAnimation> SetAnimation(const AssetHandle<CachedAsset>& clip, bool loop, bool reverse);
  // Faces the placement's Z axis from its translation.
  void SetPose(const Matrix4& placement);

  // Left, top, right, bottom and front planes, normals inward; no far plane. The front
  // plane passes through the eye, or through the near plane with frontAtNear.
  void ComputeFrustum(Frustum& out, bool frontAtNear);
  // Pixels from the top-left corner with depth 0..1 into screen, the clip-space vector into
  // clip. Returns 0 outside the depth range, else how many pixels one world unit spans
  // across at that depth.
  float WorldToScreen(Vector3& screen, Vector4& clip, const Vector3& world);
  float WorldToScreenWithMatrices(Vector3& screen, Vector4& clip, const Vector3& world, const Matrix4& projection,
                                  const Matrix4& view);

  float fieldOfView = 1.3f;
  // Width over height; a new camera takes the shape of the frame the scene is drawn into
  // (the 16:9 letterbox, whatever the window's shape).
  float aspectRatio = 16.0f / 9.0f;
  float nearPlane = 0.01f;
  float farPlane = 1000.0f;
  CameraViewport viewport;
  Vector3 upVector{0.0f, 1.0f, 0.0f};
  // Left, right, top, bottom of the unit window orthoProjection covers.
  float orthoWindow[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  Matrix4 orthoProjection;
  SmartRef<SceneAnimation> animation;
  // The sign gives the direction, the absolute value the rate.
  float animationSpeed = 1.0f;

 protected:
  bool projectionValid = false;
  Matrix4 projection;

 private:
  void UpdateViewport();
  void BuildOrthoProjection();
};
