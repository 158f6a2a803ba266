/*
 * Picks the lights that cast real-time shadows this frame and renders a shadow map for each.
 * PrepareFrameLights first fills the shared shadow list and gives its lights targets, then draws
 * the maps, since the second step reads that list. Each pass binds and clears the target, stores
 * its matrices and texture view on the light, draws the casters under the scene root and rebinds
 * the scene target. Directional lights use an orthographic box near the camera, while point and
 * spot lights use a perspective view from the light towards the focus.
 */
#include "render/lights/ShadowBuffers.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorNode.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

// First registers of four-register matrices: view-projection fills 0-3, projection 4-7, world
// 12-15 and view 23-26.
constexpr int kRegMatViewProj = 0;
constexpr int kRegMatProj = 4;
constexpr int kRegWorldMatrix = 12;
constexpr int kRegViewMatrix = 23;

// Shadow maps sit on texture slots 7..9; slot 10 is unbound with them.
constexpr int kFirstShadowSlot = 7;
constexpr int kLastShadowSlot = 10;

constexpr float kChooseRadius = 100.0f;
// Only lights well above the camera cast: the normalised y of camera-to-light.
constexpr float kMinLightHeight = 0.4f;
// Full width and height of the orthographic box; the pass halves it to reach 10 units either side
// of the centre.
constexpr float kDirectionalExtent = 20.0f;
constexpr float kDirectionalDistance = 10.0f;
constexpr float kDirectionalFocusLead = 2.0f;
constexpr float kPointFieldOfViewDegrees = 60.0f;
// Beyond this |y| the look direction is too close to the default up vector.
constexpr float kSteepLook = 0.9f;

// False, and v untouched, for a zero or non-finite vector.
bool NormalizeSafe(Vector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  // NaN fails the first test. A vector so large that its squared length overflows to infinity
  // fails the second, where scaling would have turned it into zeros.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v *= 1.0f / length;
  return true;
}

void UploadMatrix(RenderContext& context, int firstRegister, const Matrix4& m) {
  float rows[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[r][c];
  }
  context.SetShaderConstants(kVSConst, firstRegister, rows, 4);
}

bool IsTranslucentAndInvisible(const TorvaSceneNode& node) {
  // Parameter 0 counts just for translucent nodes; an opaque node with a zero there still casts.
  return node.TestFlags(TorvaSceneNode::kFlagTranslucent) && node.GetParam(0) == 0.0f;
}

// Alive model node that casts and is not hidden, whatever its opacity.
bool CastsAndShows(const TorvaSceneNode& node) {
  // The kind test has to stand before the cast, because only a model node may be read as a
  // GatorNode.
  return node.IsAlive() && node.GetKind() == TorvaSceneNode::kKindModel &&
         static_cast<const GatorNode&>(node).CastsShadow() && !node.TestFlags(TorvaSceneNode::kFlagHidden);
}

bool IsCaster(const TorvaSceneNode& node) { return CastsAndShows(node) && !IsTranslucentAndInvisible(node); }

// A model attached to a model draws with its parent's shadow unless the parent is a
// caster faded out to nothing.
bool IsAttachedCaster(const TorvaSceneNode& node) {
  // A node that casts by itself is left to IsCaster, so one that has faded to nothing fails both
  // tests and is not drawn. What remains is models that do not cast or are hidden, judged by their
  // direct parent alone.
  if (!node.IsAlive() || node.GetKind() != TorvaSceneNode::kKindModel || CastsAndShows(node)) return false;
  const TorvaSceneNode* parent = node.GetParent();
  if (parent == nullptr || parent->GetKind() != TorvaSceneNode::kKindModel) return false;
  return !(CastsAndShows(*parent) && IsTranslucentAndInvisible(*parent));
}

enum class CasterMatrix { kLocal, kWorld };

// The root itself is not drawn, only its descendants. Children are visited even below a node that
// fails the tests, so a caster under a plain group node is still found.
void DrawCasters(TorvaSceneNode* root, CasterMatrix matrix, bool withAttached) {
  if (root == nullptr) return;
  // Depth first, children in order, without recursion.
  std::vector<TorvaSceneNode*> pending(root->GetChildren().rbegin(), root->GetChildren().rend());
  while (!pending.empty()) {
    TorvaSceneNode* node = pending.back();
    pending.pop_back();
    if (IsCaster(*node) || (withAttached && IsAttachedCaster(*node))) {
      Matrix4 m;
      if (matrix == CasterMatrix::kLocal) {
        node->GetLocalMatrix(m);
      } else {
        node->GetWorldMatrix(m);
      }
      // The cast holds because both predicates above accept model nodes only.
      static_cast<GatorNode*>(node)->RenderRequest(m, true);
    }
    const std::vector<TorvaSceneNode*>& children = node->GetChildren();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

void BeginShadowPass(RenderContext& context, RenderTarget& target) {
  // A texture must not be bound for reading while it is being rendered to, so the first shadow
  // slot is emptied before the target is set.
  context.SetTextureView(kFirstShadowSlot, nullptr);
  // The whole map: lookups cover it from 0 to 1, whatever size the scene target has.
  context.SetRenderTarget(&target, true, true);
  // Fills the map with 1.0, the value left wherever no caster draws.
  context.Clear(0xFFFFFFFFu, true, true, true);
}

void SetShadowPassConstants(RenderContext& context, LightNode& light, RenderTarget& target, const Matrix4& view,
                            const Matrix4& projection, const Matrix4& viewProjection) {
  // Kept on the light so that later lookups use the same matrices the map was drawn with. The
  // texture view is borrowed from the target, and the light clears it when it releases that
  // target.
  light.SetShadowMatrices(view, projection, viewProjection);
  light.SetShadowTexture(target.GetColorShaderView());
  UploadMatrix(context, kRegViewMatrix, view);
  UploadMatrix(context, kRegMatProj, projection);
  UploadMatrix(context, kRegMatViewProj, viewProjection);
  context.SelectTechnique(kTechniquePhongWeightedShadowMap);
  context.SelectPixelShader(kPixelShaderPhongShadowMap);
}

void EndShadowPass() {
  if (TorvaRenderer* renderer = GetRenderer(); renderer != nullptr) renderer->BindSceneTarget();
}

// The service's scene manager wins, and the engine's is the fallback. With neither the result is
// null, and DrawCasters then draws nothing, leaving the maps cleared.
TorvaSceneNode* ShadowSceneRoot() {
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr) {
    TorvaEngine* engine = TorvaEngine::Instance();
    scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  }
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

std::unique_ptr<RenderTarget> MakeShadowTarget(const LightNode& light) {
  const int size = light.type == LightDefinition::kTypeDirectional ? kDirectionalShadowMapSize : kShadowMapSize;
  // One float channel holds the map's values; the depth buffer beside it lets the nearest caster
  // win at each texel.
  return std::make_unique<RenderTarget>(size, size, platform::GpuFormat::R32_Float,
                                        RenderTarget::kColor | RenderTarget::kDepthStencil);
}

}  // namespace

void PrepareFrameLights(TorvaCamera& camera) {
  ChooseShadowLights(camera);
  GenerateShadowBuffers(camera);
}

void ChooseShadowLights(TorvaCamera& camera) {
  ShadowLightList& shadows = GetShadowLights();
  // Cleared before the switch is tested, so turning shadows off also drops last frame's lights.
  shadows.Clear();
  if (!AreRealTimeShadowsEnabled()) return;

  const std::vector<LightNode*> worldLights = GetWorldLights();
  // Any world light at all rules out the camera-based choice, even if none of them casts world
  // shadows; the list then stays empty.
  if (!worldLights.empty()) {
    for (LightNode* light : worldLights) {
      // A refusal from Add ends the search, so earlier lights in the list take precedence.
      if (light != nullptr && light->castRTWorldShadows && !shadows.Add(light)) break;
    }
  } else {
    const Vector3 eye = camera.GetWorldPosition();
    LightSet set{};
    ChooseLightsForObject(eye, kChooseRadius, set, false, nullptr, false);
    for (LightNode* light : set.lights) {
      // Slots of the set may be null. Directional lights are skipped here, so on this route the
      // maps come from lights with a position.
      if (light == nullptr || light->type == LightDefinition::kTypeDirectional || !light->castRTShadows) continue;
      Vector3 toLight = light->GetWorldPosition() - eye;
      // The height limit is about 24 degrees above the horizon. A light offset by (3, 4, 0) has y
      // 0.8 and passes; one at (10, 2, 0) has about 0.2 and does not. A light exactly at the eye
      // has no direction and is skipped.
      if (!NormalizeSafe(toLight) || !(toLight.y > kMinLightHeight)) continue;
      if (!shadows.Add(light)) break;
    }
  }

  for (LightNode* light : shadows.Get()) {
    // A light keeps its target between frames, so the map is allocated the first time it is chosen
    // and reused after that.
    if (light->GetShadowTarget() == nullptr) light->SetShadowTarget(MakeShadowTarget(*light));
  }
}

void GenerateShadowBuffers(TorvaCamera& camera) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  // Last frame's maps may still be bound for reading, and the passes below are about to render
  // into them.
  for (int slot = kFirstShadowSlot; slot <= kLastShadowSlot; ++slot) context->SetTextureView(slot, nullptr);
  TorvaSceneNode* root = ShadowSceneRoot();
  const Vector3 focus = camera.GetWorldPosition();
  for (LightNode* light : GetShadowLights().Get()) {
    if (RenderTarget* target = light->GetShadowTarget(); target != nullptr) {
      light->GenerateShadowBuffer(*target, root, &focus);
    }
  }
}

void LightNode::GenerateShadowBuffer(RenderTarget& target, TorvaSceneNode* root, const Vector3* focus) {
  switch (type) {
    case kTypePoint:
    case kTypeSpot:
      GeneratePointShadowBuffer(*this, target, root, focus);
      break;
    case kTypeDirectional:
      GenerateDirectionalShadowBuffer(*this, target, root, focus);
      break;
    // An ambient light has no position or direction to render from, so its target is left
    // untouched.
    default:
      break;
  }
}

void GenerateDirectionalShadowBuffer(LightNode& light, RenderTarget& target, TorvaSceneNode* root,
                                     const Vector3* focus) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  BeginShadowPass(*context, target);

  // Without an active camera the default lens stands in for it.
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  float nearPlane = 0.01f;
  float farPlane = 1000.0f;
  Vector3 forward(0.0f, 0.0f, 1.0f);
  if (camera != nullptr) {
    nearPlane = camera->nearPlane;
    farPlane = camera->farPlane;
    camera->GetWorldForward(forward);
  }
  const float half = kDirectionalExtent * 0.5f;
  const Matrix4 projection = Matrix4::OrthographicFromExtent(-half, half, -half, half, nearPlane, farPlane);
  const Vector3 up(0.0f, 1.0f, 0.0f);

  Vector3 centre;
  if (focus != nullptr) {
    centre = *focus;
    // Lead the map ahead of the camera; a camera looking straight down has no lead.
    Vector3 lead(forward.x, 0.0f, forward.z);
    // Flattening the view direction keeps the lead horizontal. With the camera at (5, 2, 0)
    // looking along (0, -0.6, 0.8), the lead becomes (0, 0, 1) and the centre (5, 2, 2).
    if (NormalizeSafe(lead)) centre += lead * kDirectionalFocusLead;
  }
  const Vector3& d = light.direction;
  // Steps back against the light's direction, 10 units for a unit vector. The 0.001 keeps a light
  // shining straight down usable: for (0, -1, 0) the eye is at centre + (0, 10, 0.001), so the
  // view is not exactly parallel to the up vector.
  const Vector3 eye = centre - Vector3(kDirectionalDistance * d.x, kDirectionalDistance * d.y,
                                       kDirectionalDistance * d.z - 0.001f);
  const Matrix4 view = Matrix4::LookAt(eye, centre, up);
  Matrix4 viewProjection;
  Matrix4::Multiply(view, projection, viewProjection);

  SetShadowPassConstants(*context, light, target, view, projection, viewProjection);
  DrawCasters(root, CasterMatrix::kLocal, false);
  EndShadowPass();
}

void GeneratePointShadowBuffer(LightNode& light, RenderTarget& target, TorvaSceneNode* root, const Vector3* focus) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  BeginShadowPass(*context, target);

  const Vector3 position = light.GetWorldPosition();
  // A temporary camera supplies the view and projection maths; the scene's own camera is not
  // changed. Its aspect ratio is 1 because the map is square.
  TorvaCamera camera;
  camera.SetPosition(position);
  camera.SetAspectRatio(1.0f);

  const Vector3 ownDirection = light.GetWorldRotation().Rotate(light.direction);
  // With a focus, even a spot light's map looks towards it rather than along the cone. The light's
  // own direction, turned by its node's rotation, serves when there is no usable focus.
  Vector3 look = focus != nullptr ? *focus - position : ownDirection;
  // A focus on the light itself leaves only the light's own direction to look along.
  if (!NormalizeSafe(look)) {
    look = ownDirection;
    if (!NormalizeSafe(look)) look = Vector3(0.0f, 0.0f, 1.0f);
  }
  camera.SetRotation(Quaternion::FromDirection(look));
  // Above 0.9 the look direction is steeper than about 64 degrees and nears the default up axis,
  // which would make the view basis unstable; +Z is well away from it.
  if (std::fabs(look.y) > kSteepLook) camera.SetUpVector(Vector3(0.0f, 0.0f, 1.0f));
  // Fixed at 60 degrees, about 1.047 radians, whatever the spot's cone angle. Casters outside that
  // view leave no mark in the map.
  camera.SetFieldOfView(kPointFieldOfViewDegrees * std::numbers::pi_v<float> / 180.0f);

  Matrix4 view;
  camera.GetViewMatrix(view);
  const Matrix4 projection = camera.GetProjectionMatrix();
  Matrix4 viewProjection;
  Matrix4::Multiply(view, projection, viewProjection);

  SetShadowPassConstants(*context, light, target, view, projection, viewProjection);
  UploadMatrix(*context, kRegWorldMatrix, Matrix4());
  // World matrices place nested models correctly, and attached models that do not cast by
  // themselves are included here, unlike in the directional pass.
  DrawCasters(root, CasterMatrix::kWorld, true);
  EndShadowPass();
}
