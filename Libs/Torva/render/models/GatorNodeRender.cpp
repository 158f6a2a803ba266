// Drawing of model nodes: the direct path (GatorNode::Render and the request helpers), the
// outline glow, and the instanced path the scene renderer's preparation jobs feed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/MetricsRegistry.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Vector4.h"
#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/assets/AnimationInstanceTextureSource.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/effects/GaussianBlur.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/assets/Material.h"
#include "render/models/ModelDrawRequest.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/scene/SceneInstanceData.h"
#include "render/shaders/ShaderConstants.h"
#include "render/effects/SpookyEffect.h"
#include "render/assets/TextureCache.h"
#include "render/models/TextureSwapList.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

// Node flags the drawing reads.
constexpr uint32_t kNodeTranslucent = 0x8;
// Full white ambient and no gathered lights.
constexpr uint32_t kNodeUnlit = 0x200;
constexpr uint32_t kNodeFogOff = 0x8000;
// Takes the global lights instead of choosing lights around the object's position.
constexpr uint32_t kNodeGlobalLights = 0x80000;
// Limits the instanced glow to pass type 1; without it RenderPass draws the glow in whichever pass
// it is called for.
constexpr uint32_t kNodeGlowInTranslucentPass = 0x200000;

// The request flags of the glow's flat-colour draw: the glow owns every state but the
// matrices and eye constants.
constexpr uint32_t kGlowModelFlags = 0xCFFFF;
// Instanced draws inside the glow keep its technique, pixel shader and depth state.
constexpr uint32_t kGlowInstancedFlags = kDrawKeepTechnique | kDrawKeepPixelShader | kDrawKeepDepthWrite;

// Both glow paths share the radius and sharpness. The clear inset belongs to the direct path, the
// two margins to the instanced one, all in pixels.
constexpr int kGlowBlurRadius = 10;
constexpr float kGlowBlurSharpness = 1.0f;
constexpr float kGlowClearInset = 20.0f;
constexpr float kGlowPassMargin = 20.0f;
constexpr float kGlowClearMargin = 40.0f;

// Compared on a 0..255 scale: records of pass 0 carry the first value, records of pass 1 the
// second.
constexpr float kOpaqueAlphaReference = 200.0f;
constexpr float kTranslucentAlphaReference = 1.0f;
// Set on every instance record; the material's own render flags are ORed in beside it.
constexpr uint32_t kInstanceFlagBase = 0x80;
constexpr uint32_t kInstanceFlagLightOption = 0x100;

// Callers treat a negative result as a constant the shaders do not have.
int Register(int buffer, const char* name) { return FindShaderConstantRegister(buffer, name); }

// The count is in registers of four floats, so a 4x4 matrix passes 4. A name that is not found is
// skipped silently.
void SetRegisters(RenderContext& context, int buffer, const char* name, const float* data, int count) {
  const int reg = Register(buffer, name);
  if (reg >= 0) context.SetShaderConstants(buffer, reg, data, count);
}

// The node's opacity parameter held to 0..255, so a colour built from it cannot wrap.
uint32_t ClampedOpacity(const TorvaSceneNode& node) {
  // Written as a negated test so that NaN also gives 0; casting NaN to an integer is undefined.
  // Fractions are cut off: 127.9 gives 127.
  const float opacity = node.GetParam(0);
  if (!(opacity > 0.0f)) return 0;
  if (opacity >= 255.0f) return 255;
  return static_cast<uint32_t>(opacity);
}

// A colour channel above 1 would wrap in the packed byte; hold each to 0..1 first.
uint32_t PackClamped(const Vector4& colour) {
  // NaN needs its own test because std::clamp hands it back unchanged.
  const auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  return FloatToPackedColor(Vector4(clamp(colour.x), clamp(colour.y), clamp(colour.z), clamp(colour.w)));
}

// The alpha byte is forced to full whatever PackClamped made of the zero passed in, so only the
// three colour channels vary.
uint32_t PackGlowColour(const Vector3& colour) {
  return 0xFF000000u | (PackClamped(Vector4(colour.x, colour.y, colour.z, 0.0f)) & 0x00FFFFFFu);
}

Vector3 BoundsCentre(const BoundingBox& box) { return (box.min + box.max) * 0.5f; }

// Radius of the sphere around the box's centre that reaches its corners: a box of 3 x 4 x 12 has a
// diagonal of 13 and gives 6.5.
float HalfDiagonal(const BoundingBox& box) {
  const Vector3 d = box.max - box.min;
  return std::sqrt(d.LengthSquared()) * 0.5f;
}

// Null when there is no engine or no active camera; ScreenRect then falls back to the whole
// target.
TorvaCamera* ActiveCamera() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetActiveCamera() : nullptr;
}

// The screen rectangle of the bounds' eight corners, held to the target.
QuadRect ScreenRect(const BoundingBox& bounds, const Matrix4& world, float width, float height) {
  QuadRect rect{0.0f, 0.0f, width, height, 0.0f};
  TorvaCamera* camera = ActiveCamera();
  if (camera == nullptr) return rect;
  Vector3 corners[8];
  bounds.GetCorners(corners);
  // The limits start inverted, at the largest and lowest floats, so the first ordinary corner
  // replaces all four.
  float minX = std::numeric_limits<float>::max();
  float minY = minX;
  float maxX = -minX;
  float maxY = -minX;
  for (const Vector3& corner : corners) {
    Vector3 screen;
    Vector4 clip;
    // The corners are projected one by one because a rotated box's screen extent cannot be had
    // from its min and max alone. The clip position is an output of the call that is not used
    // here.
    camera->WorldToScreen(screen, clip, world.TransformPoint(corner));
    minX = std::min(minX, screen.x);
    minY = std::min(minY, screen.y);
    maxX = std::max(maxX, screen.x);
    maxY = std::max(maxY, screen.y);
  }
  // NaN corners (a point on the eye plane) leave the whole target.
  rect.left = std::isnan(minX) ? 0.0f : std::max(minX, 0.0f);
  rect.top = std::isnan(minY) ? 0.0f : std::max(minY, 0.0f);
  rect.right = std::isnan(maxX) ? width : std::min(maxX, width);
  rect.bottom = std::isnan(maxY) ? height : std::min(maxY, height);
  return rect;
}

// Both ends of each side are clamped, so the result stays on the target. On a 1280 wide target
// with margin 20, left 5 becomes 0 and right 1270 becomes 1280.
QuadRect Grown(const QuadRect& rect, float margin, float width, float height) {
  QuadRect out;
  out.left = std::clamp(rect.left - margin, 0.0f, width);
  out.top = std::clamp(rect.top - margin, 0.0f, height);
  out.right = std::clamp(rect.right + margin, 0.0f, width);
  out.bottom = std::clamp(rect.bottom + margin, 0.0f, height);
  out.depth = std::clamp(rect.depth, 0.0f, 1.0f);
  return out;
}

// Maps pixel (x, y) of a width x height target to clip space.
void SetPixelViewProjection(RenderContext& context, float width, float height) {
  // Row-vector layout with the translation in the last row. For a width of 1280, x = 0 gives -1,
  // 640 gives 0 and 1280 gives 1; y is negated because pixels count downward while clip space
  // points up.
  const float rows[16] = {2.0f / width, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f / height, 0.0f, 0.0f,
                          0.0f,         0.0f, 1.0f, 0.0f, -1.0f, 1.0f,          0.0f, 1.0f};
  SetRegisters(context, kVSConst, "gMatViewProj", rows, 4);
}

// Six vertices make two separate triangles. The stride of 24 bytes must match what
// PackQuadVertices writes for a vertex.
void DrawQuad(RenderContext& context, const QuadVertex quad[6]) {
  uint8_t bytes[6 * 24];
  PackQuadVertices(quad, bytes);
  context.DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, bytes, 24);
}

// Adds the blurred glow target over the scene through the pass quad and hands it back.
void CompositeGlow(RenderContext& context, TorvaRenderer& renderer, RenderTarget& target, int technique,
                   const QuadVertex passQuad[6]) {
  context.SetTextureView(0, target.GetColorShaderView());
  // Source alpha with a destination factor of One adds the glow to the scene and never darkens it.
  // Depth writes are off so the flat quad leaves no depth behind.
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context.SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::One);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  const float size[4] = {static_cast<float>(target.GetWidth()), static_cast<float>(target.GetHeight()), 0.0f, 0.0f};
  SetRegisters(context, kPSConst, "PSSubRegionParams", size, 1);
  context.SelectTechnique(technique);
  context.SelectPixelShader(kPixelShaderSubRegion);
  DrawQuad(context, passQuad);
  // The scene is bound again before the target is released, so the next user of the target does
  // not find it still bound for drawing.
  renderer.BindSceneTarget();
  target.inUse = false;
  // Only these two states are put back; the additive blend factors remain, so a caller that blends
  // afterwards has to set its own.
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}

// The frame-profiler handles of model drawing. The profiler keeps only its root scope, so
// both name it.
uint32_t gRenderModelTimer = MetricsRegistry::kRootKey;
uint32_t gRenderGatorNodeTimer = MetricsRegistry::kRootKey;

}  // namespace

void InitGatorNodeMetrics() {
  // The handles already start at the root key, so calling this again changes nothing.
  MetricsRegistry::Instance();
  gRenderModelTimer = MetricsRegistry::kRootKey;
  gRenderGatorNodeTimer = MetricsRegistry::kRootKey;
}

// Opacity counts only for translucent or spooky nodes; others are fully opaque whatever the
// parameter holds. A parameter of 128 gives about 0.502.
float GatorNode::GetOpacityFactor() const {
  if (!TestFlags(kNodeTranslucent) && !spooky_) return 1.0f;
  return static_cast<float>(ClampedOpacity(*this)) / 255.0f;
}

float GatorNode::GetGlowThickness() const {
  // Squaring the sine keeps the pulse within 0..1, so the thickness runs between its two limits.
  // With limits 1 and 3 and a sine of 0.5, it is 1 + 2 * 0.25 = 1.5. The angle is computed in
  // double because game time keeps growing and a float would lose its small steps.
  const double s = std::sin(double(glowPulseRate_) * double(GetClock().GetGameTime()));
  return glowMinThickness_ + (glowMaxThickness_ - glowMinThickness_) * static_cast<float>(s * s);
}

// ---------------------------------------------------------------------------------------
// Direct path.

void GatorNode::Render(const Matrix4& world) {
  const GatorModel* model = model_.Get();
  if (model == nullptr || !model->IsLoaded()) return;
  if (primary_ && !primary_->IsVisible()) return;
  RenderContext* context = GetRenderContext();

  // The same opacity in two forms: the factor serves the shadow and the ghost composite, the
  // packed colour carries it in its top byte for the model. Opacity 128 gives about 0.502 and
  // 0x80FFFFFF.
  const float factor = GetOpacityFactor();
  const uint32_t colour =
      TestFlags(kNodeTranslucent) || spooky_ ? ClampedOpacity(*this) << 24 | 0x00FFFFFFu : 0xFFFFFFFFu;

  GatorNodeServices* services = GetServices();
  // The parent test keeps a shadow that now hangs under another node from being drawn here. The
  // null test has to come first, as the later ones read the shadow.
  if (services != nullptr && shadow_ != nullptr && shadow_->GetParent() == this && shadow_->IsAlive()) {
    services->RenderShadow(*shadow_, shadowTexture_, factor);
  }

  TextureCache* textures = GetTextureCache();
  AnimationInstanceTextureSource textureSource(textureAnimation_.Get());
  if (textures != nullptr) {
    if (textureAnimation_) {
      // The override refers to a source on this function's stack, so it must be cleared before
      // returning. Between here and that call there must be no early return.
      textures->SetAnimationOverride(&textureSource, GetClock().GetStep());
    } else {
      // A node without texture animation must not draw with an override set earlier by something
      // else.
      textures->ClearAnimationOverride();
    }
  }

  const BoundingBox bounds = GetBounds();
  LightSet set{};
  LightSetList modelLights;
  const LightSet* lights = &set;
  // The first match wins: unlit, then the per-model light list, then global lights or lights near
  // the object. The ambient offset is applied only in the last branch.
  if (TestFlags(kNodeUnlit)) {
    set.ambient = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  } else if (modelLights_ != 0) {
    ChooseLightsForModel(modelLights, GetWorldPosition(), 2.0f);
    lights = &modelLights.GetSet(0);
  } else {
    const Vector3 centre = world.TransformPoint(BoundsCentre(bounds));
    if (TestFlags(kNodeGlobalLights)) {
      ChooseGlobalLights(set, model->IsPrelit());
    } else {
      ChooseLightsForObject(centre, HalfDiagonal(bounds), set, model->IsPrelit(), nullptr, false);
    }
    set.ambient.x += ambientOffset_.x;
    set.ambient.y += ambientOffset_.y;
    set.ambient.z += ambientOffset_.z;
    set.ambient.w += 1.0f;
  }

  // The request borrows rather than copies: world, lights, visibility and UV offsets are passed as
  // addresses, so they must stay alive and unmoved until the last draw below has returned.
  ModelDrawRequest request;
  InitModelDrawRequest(request);
  request.node = this;
  request.world = &world;
  request.pose = GetSkeletonPose();
  request.lights = lights;
  request.visibility = &meshVisible_;
  request.swaps = swaps_.get();
  request.drawFlags = drawFlags_ | (TestFlags(kNodeFogOff) ? kDrawFogOff : 0u);
  // An empty list leaves the pointer as InitModelDrawRequest set it, so no address of an empty
  // vector is passed on.
  if (!uvOffsets_[0].empty()) request.uvOffsets0 = &uvOffsets_[0];
  if (!uvOffsets_[1].empty()) request.uvOffsets1 = &uvOffsets_[1];
  request.colour = colour;
  request.lightOption = lightOption_;

  // A disabled switch counts as mode 0, the plain draw. Modes 2 and 3 draw the glow as well; any
  // other value, such as 1, draws nothing on this path.
  const int mode = drawModeEnabled_ ? drawMode_ : 0;
  if (mode == 0) {
    DrawModel(request, factor);
  } else if (mode == 2 || mode == 3) {
    // The glow goes first so that the model is drawn over its middle and the rim stays visible. It
    // leaves additive blend factors behind, hence the reset before the model.
    RenderOutlineGlow(request);
    if (context != nullptr) context->ResetBlendStates();
    DrawModel(request, factor);
  }

  if (context != nullptr) context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  // Must happen before textureSource goes out of scope at the end of this function.
  if (textures != nullptr) textures->ClearAnimationOverride();
  if (context != nullptr) context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}

// SecondModelWorld builds the matrix from the ground point and may decline, in which case nothing
// is drawn.
void GatorNode::RenderSecondModel(const Vector3& ground) {
  const GatorModel* model = secondModel_.Get();
  Matrix4 world;
  if (model == nullptr || !model->IsLoaded() || !SecondModelWorld(ground, world)) return;
  // A shape on the ground in the node's stead: its own colours, no lights gathered.
  LightSet set{};
  set.ambient = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  // Its bones at rest: the skinned draw reads their matrices.
  const std::vector<Matrix4> rest(std::max<std::size_t>(model->GetBoneCount(), 1));
  ModelDrawRequest request;
  InitModelDrawRequest(request);
  request.node = this;
  request.world = &world;
  // The request only views this vector, so it has to outlive the draw. It has at least one matrix,
  // even for a model without bones.
  request.pose = rest;
  request.lights = &set;
  // Only the translucent flag brings in opacity here; a spooky node without it draws its second
  // model fully opaque.
  request.colour = TestFlags(kNodeTranslucent) ? ClampedOpacity(*this) << 24 | 0x00FFFFFFu : 0xFFFFFFFFu;
  model->Draw(request);
  if (RenderContext* context = GetRenderContext()) {
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  }
}

// Without the spooky effect this is a plain draw. With it, the model is captured on its own and
// composited once, so overlapping meshes do not blend with each other.
void GatorNode::DrawModel(ModelDrawRequest& request, float opacityFactor) {
  const GatorModel* model = model_.Get();
  if (model == nullptr) return;
  if (!spooky_) {
    model->Draw(request);
    return;
  }
  SpookyEffect effect;
  effect.clearColour = spooky_->clearColour;
  effect.blendMode = spooky_->blendMode;
  effect.BeginCapture();
  // Opacity is applied by the composite, so the capture must be opaque or it would count twice:
  // 0x80FFFFFF becomes 0xFFFFFFFF. The request is the caller's and keeps the changed colour
  // afterwards.
  request.colour |= 0xFF000000u;
  model->Draw(request);
  effect.DrawComposite(opacityFactor, request.world->TransformPoint(BoundsCentre(GetBounds())));
}

// Draws with the node's pose, visibility and texture swaps but sets neither lights nor colour, so
// those stay at the request's initial values. Without withPose the pose stays at its initial value
// too.
void GatorNode::RenderRequest(const Matrix4& world, bool withPose) {
  const GatorModel* model = model_.Get();
  if (model == nullptr || !model->IsLoaded()) return;
  if (primary_ && !primary_->IsVisible()) return;
  ModelDrawRequest request;
  InitModelDrawRequest(request);
  request.node = this;
  request.world = &world;
  if (withPose) request.pose = GetSkeletonPose();
  request.visibility = &meshVisible_;
  request.swaps = swaps_.get();
  request.drawFlags = drawFlags_ | kDrawNodeRequestFlags;
  model->Draw(request);
}

// Works by lending RenderRequest a different visibility list for one draw. The list replaces the
// node's own, so a flagged mesh is drawn even when the node has hidden it.
void GatorNode::RenderFlaggedMeshes(const Matrix4& world) {
  const GatorModel* model = model_.Get();
  if (model == nullptr || !model->IsLoaded()) return;
  std::vector<bool> flagged(model->GetMeshes().size());
  for (size_t i = 0; i < flagged.size(); ++i) {
    flagged[i] = (model->GetMeshes()[i].flags & GatorModel::kFlaggedMeshMask) != 0;
  }
  // The node's own bits come back however the draw ends.
  std::swap(meshVisible_, flagged);
  RenderRequest(world, true);
  std::swap(meshVisible_, flagged);
}

// Draws the model in a flat glow colour into a separate target, blurs that and adds it to the
// scene. The request is borrowed from Render, which draws the model with it afterwards.
void GatorNode::RenderOutlineGlow(ModelDrawRequest& request) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  const GatorModel* model = model_.Get();
  if (renderer == nullptr || context == nullptr || model == nullptr) return;
  const int width = renderer->GetSceneWidth();
  const int height = renderer->GetSceneHeight();
  if (width <= 0 || height <= 0) return;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);

  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SelectTechnique(kTechniqueScalerWeighted);
  context->SelectPixelShader(kPixelShaderNoTexture);

  // colour in the first register; only size of the second, the rest stays as it is.
  const int scaler = Register(kVSConst, "gScalerParams");
  if (scaler >= 0) {
    const float colour[4] = {glowColour_.x, glowColour_.y, glowColour_.z, 1.0f};
    context->SetShaderConstants(kVSConst, scaler, colour, 1);
    const ConstantBuffer& buffer = context->GetConstantBuffer(kVSConst);
    const size_t offset = static_cast<size_t>(scaler + 1) * kShaderRegisterBytes;
    // Constants are set by whole registers, so the current one is read back and only its first
    // float replaced. If it lies beyond the buffer's end, the other three floats are sent as zero.
    float sizeRegister[4] = {};
    if (offset + sizeof(sizeRegister) <= buffer.data.size()) {
      std::memcpy(sizeRegister, buffer.data.data() + offset, sizeof(sizeRegister));
    }
    sizeRegister[0] = GetGlowThickness();
    context->SetShaderConstants(kVSConst, scaler + 1, sizeRegister, 1);
  }

  RenderTarget* target = renderer->AcquireRenderTarget(width, height, RenderTarget::kColor);
  if (target == nullptr) return;
  context->SetRenderTarget(target, true, false);
  // Starts from transparent black, so outside the model there is nothing for the composite to add.
  context->Clear(0x00000000u, true, false, false);
  // Saved because the caller reuses this request for the model itself; left changed, the model
  // would be drawn with the glow's flags and in opaque white.
  const uint32_t flags = request.drawFlags;
  const uint32_t colour = request.colour;
  request.drawFlags = kGlowModelFlags;
  request.colour = 0xFFFFFFFF;
  model->Draw(request);
  request.drawFlags = flags;
  request.colour = colour;

  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  renderer->BindSceneTarget();
  GaussianBlur blur;
  const QuadRect rect = ScreenRect(GetBounds(), *request.world, w, h);
  BuildQuadVertices(blur.passQuad, rect, width, height);
  QuadRect clearRect = rect;
  // Moves the left and top edges in to at least 20 pixels: a left edge of 5 becomes 20, one of 300
  // stays. Right and bottom are untouched, and so is the quad used for the composite.
  clearRect.left = std::max(clearRect.left, kGlowClearInset);
  clearRect.top = std::max(clearRect.top, kGlowClearInset);
  BuildQuadVertices(blur.clearQuad, clearRect, width, height);
  // The quads are in pixels, so the view-projection must map pixels to clip space before the blur
  // and the composite draw them.
  SetPixelViewProjection(*context, w, h);
  blur.radius = kGlowBlurRadius;
  blur.sharpness = kGlowBlurSharpness;
  blur.Blur(*target);
  // The blur leaves its own target bound; the composite goes over the scene.
  renderer->BindSceneTarget();
  CompositeGlow(*context, *renderer, *target, kTechniqueBasicOneTexture, blur.passQuad);
}

// ---------------------------------------------------------------------------------------
// Instanced path.

void GatorNode::PrepareInstancedDraw(SceneInstanceData& scene, const Matrix4& world, ModelDrawList& list) {
  // Collects what DrawInstancedMeshes needs later: bone matrices, one instance record for each
  // mesh drawn, and a list entry pointing at both. No draw call is issued here, and an early
  // return leaves the list as it was.
  const GatorModel* model = model_.Get();
  if (model == nullptr || !model->IsLoaded()) return;
  if (primary_ && !primary_->IsVisible()) return;

  const std::span<const Matrix4> pose = GetSkeletonPose();
  uint32_t firstBone = 0;
  uint32_t page = SceneInstanceData::kNoPage;
  if (!pose.empty()) {
    float* data = nullptr;
    // A skeleton larger than a whole page cannot be drawn this way.
    if (!scene.AllocateInstanceData(static_cast<uint32_t>(pose.size()), data, firstBone, page)) return;
    // Room is taken for the whole pose but only the skinned bones are filled in. The smaller count
    // keeps the loop inside both the pose and the allocation.
    const size_t skinned = std::min<size_t>(model->GetSkinnedBoneCount(), pose.size());
    for (size_t i = 0; i < skinned; ++i) {
      Matrix4 k;
      // The node's world matrix is folded into each bone, so vertices land in world space directly
      // and no world constant is needed when drawing.
      Matrix4::MultiplyAffine(pose[i], world, k);
      float* out = data + i * SceneInstanceData::kBoneEntryFloats;
      for (int c = 0; c < 3; ++c) {
        // Stored transposed as three groups of four floats, leaving out the last column, which an
        // affine matrix holds constant. The translation k.m[3][0] ends up in out[3], k.m[3][1] in
        // out[7] and k.m[3][2] in out[11].
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = k.m[r][c];
      }
    }
  }

  // A ghost is recorded at full opacity because RenderPass applies its opacity when compositing;
  // recording it here too would apply it twice.
  const float factor = TestFlags(kNodeTranslucent) && !spooky_ ? float(ClampedOpacity(*this)) / 255.0f : 1.0f;

  // The bucket entry is handled apart from the model's own list, so the shadow is queued even if
  // no mesh passes the tests below.
  if (shadow_ != nullptr && shadow_->GetParent() == this && shadow_->IsAlive()) {
    scene.GetShadowBucket().push_back({shadow_, world});
  }
  // The force-glow byte counts as the switch here; RenderPass sets the switch itself on the
  // main thread, so the job writes nothing into the node.
  const bool glow = (drawModeEnabled_ || forceGlow_) && drawMode_ != 0;
  if (glow) scene.GetGlowBucket().push_back({this, world});

  LightSet set{};
  const bool prelit = model->IsPrelit();
  if (TestFlags(kNodeUnlit)) {
    set.ambient = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  } else {
    const BoundingBox bounds = GetBounds();
    const Vector3 centre = world.TransformPoint(BoundsCentre(bounds));
    if (TestFlags(kNodeGlobalLights)) {
      ChooseGlobalLights(set, prelit);
    } else {
      ChooseLightsForObject(centre, HalfDiagonal(bounds), set, prelit, nullptr, false);
    }
  }
  // Prelit models take plain white and ignore both the gathered ambient and the offset. For others
  // the sum may exceed 1; PackClamped limits it before it is packed into bytes.
  const Vector4 ambient = prelit ? Vector4(1.0f, 1.0f, 1.0f, 1.0f)
                                 : Vector4(set.ambient.x + ambientOffset_.x, set.ambient.y + ambientOffset_.y,
                                           set.ambient.z + ambientOffset_.z, set.ambient.w + 1.0f);

  // Fields common to the whole model are filled once and copied for each mesh below.
  ModelInstanceFields base;
  for (int i = 0; i < kMaxLight; ++i) {
    const LightNode* light = set.lights[i];
    if (light == nullptr) continue;
    const int32_t index = light->GetGlobalIndex();
    // The record has one byte for each slot, with 0xFF as the out-of-range mark: index 254 is
    // stored as is, while 255 or -1 becomes 0xFF. An empty slot keeps its initial value.
    base.lightSlots[i] = index >= 0 && index < 0xFF ? static_cast<uint8_t>(index) : 0xFF;
    base.lightTypes[i] = light->type >= 0 && light->type < 0xFF ? static_cast<uint8_t>(light->type) : 0xFF;
  }
  base.firstBone = firstBone;
  base.opacityColour = static_cast<uint32_t>(factor * 255.0f) << 24 | 0x00FFFFFFu;
  if (glow) {
    base.glowThickness = GetGlowThickness();
    base.glowColour = PackGlowColour(glowColour_);
  }
  const uint32_t ambientColour = PackClamped(ambient);

  const std::vector<GatorMesh>& meshes = model->GetMeshes();
  const size_t indexCount = model->GetIndices().size();
  const bool split = model->HasTranslucentTextures();
  // Only a model with translucent textures is walked twice, opaque meshes first and translucent
  // ones second. Otherwise one walk puts every drawable mesh in pass 0 without looking at
  // materials.
  for (uint8_t pass = 0; pass < (split ? 2 : 1); ++pass) {
    uint32_t position = 0;
    for (size_t i = 0; i < meshes.size(); ++i) {
      const GatorMesh& mesh = meshes[i];
      // The offset advances before any skip, because hidden or filtered meshes still occupy their
      // indices. With counts 30, 12 and 50 the third mesh starts at 42 even if the second is not
      // drawn. It restarts at 0 for the second pass.
      const uint32_t first = position;
      position += mesh.indexCount;
      if (i < meshVisible_.size() && !meshVisible_[i]) continue;
      // The model holds its materials for the frame: no reference per mesh (an atomic
      // count that every worker preparing this model would share).
      const Material* material = model->PeekMaterial(mesh.materialSlot);
      if (split && BaseMapTranslucent(material) != (pass == 1)) continue;
      // Empty meshes and ranges running past the index buffer are left out. Adding as size_t keeps
      // the sum from wrapping at 32 bits on 64-bit builds.
      if (mesh.indexCount == 0 || size_t(first) + mesh.indexCount > indexCount) continue;

      ModelInstanceFields fields = base;
      fields.flags = kInstanceFlagBase | (lightOption_ != 0 ? kInstanceFlagLightOption : 0u);
      // A mesh without a material keeps the initial blend, specular and material values.
      if (const Material* m = material) {
        fields.flags |= m->renderFlags;
        fields.blendMode = static_cast<uint32_t>(m->blendMode);
        fields.materialValue = m->shaderParams[0];
        fields.specularValue = m->shaderParams[3];
        fields.specularColour = m->packedSpecular;
      }
      for (int uvSet = 0; uvSet < 2; ++uvSet) {
        float* out = uvSet == 0 ? fields.uvOffset0 : fields.uvOffset1;
        // The offset lists may be shorter than the mesh list; meshes beyond their end keep the
        // initial offsets.
        if (i < uvOffsets_[uvSet].size()) {
          out[0] = uvOffsets_[uvSet][i][0];
          out[1] = uvOffsets_[uvSet][i][1];
        }
      }
      fields.alphaReference = pass == 0 ? kOpaqueAlphaReference : kTranslucentAlphaReference;
      // A mesh colour of 0 means none was given, so the lit ambient is used in its place.
      fields.colour = mesh.colour != 0 ? mesh.colour : ambientColour;

      uint8_t* bytes = nullptr;
      // The returned index ties the list entry to its record: DrawInstancedMeshes passes it as the
      // start instance, so a record has to be appended for every entry.
      const uint32_t instance = scene.AppendInstanceRecord(bytes);
      WriteModelInstanceRecord(bytes, fields);
      list.push_back(ModelDrawRecord{pass, static_cast<uint32_t>(i), first, instance, page});
    }
  }
}

// Pass type 1 draws every record, other types only the opaque ones. passStateKept tells the next
// node whether the shared shader, matrix and blend state still stands; anything drawn with other
// state has to clear it.
void GatorNode::RenderPass(SceneInstanceData& scene, const Matrix4& world, const ModelDrawList& list, int passType,
                           bool& passStateKept) {
  // A node its own opacity blends is drawn whole in the blended pass (1). Drawn in the pass
  // of the blended nodes' opaque meshes (2) as well, those meshes would blend twice. A ghost
  // always composites at its opacity, so it too is drawn in the blended pass only.
  if (passType == 2 && (spooky_ || (TestFlags(kNodeTranslucent) && ClampedOpacity(*this) < 255))) return;
  // The switch stays on after this call, so a forced glow also shows on the direct path from then
  // on.
  if (forceGlow_) drawModeEnabled_ = true;
  if (drawModeEnabled_ && drawMode_ != 0) {
    // With this flag the glow appears once, in pass type 1. Pass type 2 becomes 0, which still
    // draws just the opaque records and no glow, and a call with type 0 also goes on without it.
    if (TestFlags(kNodeGlowInTranslucentPass)) {
      if (passType == 2) {
        passType = 0;
      } else if (passType == 1) {
        RenderOutlineGlowInstanced(scene, world, list);
        passStateKept = false;
      }
    } else {
      RenderOutlineGlowInstanced(scene, world, list);
      passStateKept = false;
    }
  }
  if (!spooky_) {
    // The state is marked as kept only when the draw reports success, since a failed one returns
    // before setting anything. On failure the flag keeps its earlier value, which still holds.
    if (DrawInstancedMeshes(scene, list, passStateKept ? kDrawKeepPassState : 0u, passType)) passStateKept = true;
    return;
  }
  // The capture and composite change the state, so the next node must set it again. The draw
  // inside the capture passes no keep flags for the same reason.
  passStateKept = false;
  SpookyEffect effect;
  effect.clearColour = spooky_->clearColour;
  effect.blendMode = spooky_->blendMode;
  effect.BeginCapture();
  DrawInstancedMeshes(scene, list, 0, passType);
  effect.DrawComposite(static_cast<float>(ClampedOpacity(*this)) / 255.0f,
                       world.TransformPoint(BoundsCentre(GetBounds())));
}

// Returns false before touching any state if the device, context or model buffers are missing;
// true means the pass state is in place, even if the list was empty.
bool GatorNode::DrawInstancedMeshes(SceneInstanceData& scene, const ModelDrawList& list, uint32_t flags,
                                    int passType) {
  const GatorModel* model = model_.Get();
  RenderContext* context = GetRenderContext();
  if (model == nullptr || context == nullptr || context->GetDeviceContext() == nullptr) return false;
  if (model->GetVertexBuffer() == nullptr || model->GetIndexBuffer() == nullptr) return false;

  // The same for every model of a pass: set by the first, skipped by those after it while
  // nothing else draws in between (the node pass is the frame's one serial stretch).
  if ((flags & kDrawKeepPassState) == 0) {
    const Matrix4& viewProj = context->GetViewProjection();
    // Looked up once: every model drawn sets both. A matrix's rows are its registers.
    static const int viewProjRegister = Register(kVSConst, "gMatViewProj");
    static const int viewRegister = Register(kVSConst, "gViewMatrix");
    if (viewProjRegister >= 0) context->SetShaderConstants(kVSConst, viewProjRegister, &viewProj.m[0][0], 4);
    if (viewRegister >= 0) context->SetShaderConstants(kVSConst, viewRegister, &context->viewMatrix.m[0][0], 4);
    SetFogConstants(true);
    // The glow passes keep flags for these two, so the technique and pixel shader chosen in
    // BeginOutlineGlow survive while matrices, fog and blending are still set.
    if ((flags & kDrawKeepTechnique) == 0) context->SelectTechnique(kTechniqueOptimizedPhongWeighted);
    if ((flags & kDrawKeepPixelShader) == 0) context->SelectPixelShader(kPixelShaderOptimizedPhong);
    scene.BindInstanceStream();
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
    context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  }
  // Vertex and index buffers belong to the model, so they are bound for each one even when the
  // pass state is kept.
  context->SetStreamSource(0, model->GetVertexBuffer(), static_cast<int>(GatorModel::kVertexStride), 0);
  context->GetDeviceContext()->IASetIndexBuffer(model->GetIndexBuffer(), platform::GpuFormat::R16_Uint, 0);

  const std::vector<GatorMesh>& meshes = model->GetMeshes();
  const size_t indexCount = model->GetIndices().size();
  for (const ModelDrawRecord& record : list) {
    if (record.meshIndex >= meshes.size()) continue;
    const GatorMesh& mesh = meshes[record.meshIndex];
    // kNoPage marks a model prepared without a pose. Otherwise the page must be uploaded before
    // the draw that reads its bones.
    if (record.bonePage != SceneInstanceData::kNoPage) scene.UploadInstancePage(record.bonePage);
    // Pass type 1 takes every record; the others leave the translucent ones to it.
    if (passType != 1 && record.pass != 0) continue;
    if (mesh.indexCount == 0 || size_t(record.firstIndex) + mesh.indexCount > indexCount) continue;
    if ((flags & kDrawKeepDepthWrite) == 0) {
      // Translucent meshes write no depth, so they do not hide what is drawn behind them later.
      // The glow keeps its own setting through the flag.
      context->SetRenderState(RenderContext::kStateZWriteEnable,
                              record.pass == 0 ? RenderContext::kStateOn : RenderContext::kStateOff);
    }
    context->SetSamplerState(0, RenderContext::kSamplerAddressU, mesh.addressU);
    context->SetSamplerState(0, RenderContext::kSamplerAddressV, mesh.addressV);
    if (Material* m = model->PeekMaterial(mesh.materialSlot)) m->BindTextures(swaps_.get());
    // Draws a single instance, starting at this mesh's record, so the instance stream supplies its
    // colour, lights and first bone.
    context->DrawIndexedInstanced(platform::GpuTopology::TriangleStrip, static_cast<int>(record.firstIndex),
                                  static_cast<int>(mesh.indexCount), 1, record.instanceIndex);
  }
  return true;
}

// Begin hands over a target and End gives it back, so nothing between the two may return early.
// The draws omit kDrawKeepPassState, which makes them set up matrices, fog and the instance stream
// themselves.
void GatorNode::RenderOutlineGlowInstanced(SceneInstanceData& scene, const Matrix4& world, const ModelDrawList& list) {
  GaussianBlur blur;
  RenderTarget* target = BeginOutlineGlow(scene, world, blur);
  if (target == nullptr) return;
  DrawInstancedMeshes(scene, list, kGlowInstancedFlags, 0);
  DrawInstancedMeshes(scene, list, kGlowInstancedFlags, 1);
  EndOutlineGlow(target, blur);
}

// Returns null, with no target taken, when the glow cannot be drawn. Otherwise the target stays in
// use until EndOutlineGlow gets it, along with the same blur object.
RenderTarget* GatorNode::BeginOutlineGlow(SceneInstanceData&, const Matrix4& world, GaussianBlur& blur) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (renderer == nullptr || context == nullptr) return nullptr;
  const int width = renderer->GetSceneWidth();
  const int height = renderer->GetSceneHeight();
  if (width <= 0 || height <= 0) return nullptr;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);

  const QuadRect rect = ScreenRect(GetBounds(), world, w, h);
  // The composited quad reaches 20 pixels past the model, beyond the blur radius of 10, and the
  // cleared one 40. A left edge of 100 gives 80 and 60, so the composite stays within pixels that
  // were cleared.
  BuildQuadVertices(blur.passQuad, Grown(rect, kGlowPassMargin, w, h), width, height);
  BuildQuadVertices(blur.clearQuad, Grown(rect, kGlowClearMargin, w, h), width, height);
  blur.radius = kGlowBlurRadius;
  blur.sharpness = kGlowBlurSharpness;

  RenderTarget* target = renderer->AcquireRenderTarget(width, height, RenderTarget::kColor);
  if (target == nullptr) return nullptr;
  context->SetRenderTarget(target, true, false);
  uint8_t clear[6 * 24];
  PackQuadVertices(blur.clearQuad, clear);
  // Resets just the clear quad instead of the whole target, so pixels outside it may hold older
  // content and must not reach the composite.
  renderer->DrawColoredQuad(clear);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SelectTechnique(kTechniqueEdgeGlowWeighted);
  context->SelectPixelShader(kPixelShaderEdgeGlowBlur);
  return target;
}

void GatorNode::EndOutlineGlow(RenderTarget* target, GaussianBlur& blur) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (target == nullptr) return;
  if (renderer == nullptr || context == nullptr) {
    // The blur and composite cannot run, but the target still has to be marked free or it would
    // stay taken.
    target->inUse = false;
    return;
  }
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  renderer->BindSceneTarget();
  blur.Blur(*target);
  // The blur leaves another target bound, so the scene is bound again before the glow is added to
  // it. CompositeGlow then frees the target, which must not be used afterwards.
  renderer->BindSceneTarget();
  CompositeGlow(*context, *renderer, *target, kTechniqueOrtho3DOneTexture, blur.passQuad);
}
