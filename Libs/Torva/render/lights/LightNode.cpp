/*
 * Builds lights from text sections, clip records or plain directions, and keeps each node's
 * derived values, list registration and glow in step with its definition. The factories fill a
 * LightDefinition, and the constructor corrects it and registers the node through Enable, so a
 * light is live before its factory has placed it. While a path plays, Update writes position,
 * direction, colour and range from the clip, and LateUpdate then re-keys a point or spot light
 * whose world position changed. The enabled flag guards the shared light lists: a disabled node
 * must stay out of them, and a destroyed one must leave them first.
 */
#include "render/lights/LightNode.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/LittleEndian.h"
#include "foundation/TextData.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/lights/LightLists.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

// Squared length under which a direction counts as none.
constexpr float kMinDirectionSquared = 1e-9f;
// Vertex registers of the glow sprite: view in 0-3, projection in 4-7.
constexpr int kRegGlowView = 0;
constexpr int kRegGlowProjection = 4;
constexpr int kGlowVertexCount = 6;
// Nine 4-byte words make a 36-byte stride: position (3), packed colour (1), size (1), two
// constants and the corner (2).
constexpr int kGlowVertexWords = 9;

// Unit length, or +Z for a direction too short to have one.
Vector3 NormalizedOrForward(const Vector3& direction) {
  const float lengthSquared = direction.LengthSquared();
  // The negated test also sends a NaN length to +Z. A direction of (0, 0, 0.00002) has a squared
  // length of 4e-10, below the limit, so it too becomes +Z.
  if (!(lengthSquared >= kMinDirectionSquared)) return {0.0f, 0.0f, 1.0f};
  return direction * (1.0f / std::sqrt(lengthSquared));
}

// Flattens row by row, so row 2, column 1 lands at index 9; each group of four floats fills one
// shader register.
void MatrixRows(const Matrix4& m, float out[16]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[r][c];
  }
}

// Returns null both when there is no engine and when its cache is not an AnimationCache, so
// callers have to test the result.
AnimationCache* EngineAnimationCache() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

bool IsPositional(int32_t type) { return type == LightDefinition::kTypePoint || type == LightDefinition::kTypeSpot; }

}  // namespace

LightNode::LightNode(const LightDefinition& definition)
    : TorvaSceneNode(kKindLight), LightDefinition(definition) {
  // The angles are full angles, hence the halves: a cone of pi/2 gives cos(pi/4), about 0.707.
  // Other types keep the -1 set in the class.
  if (type == kTypeSpot) {
    coneCos_ = std::cos(coneAngle * 0.5f);
    penumbraCos_ = std::cos(penumbraAngle * 0.5f);
  }
  // Goes through the setter because the copied definition holds the decay but not the factor
  // derived from it.
  SetDecay(decay);
  // Replaces a missing direction but does not normalise the others, so a caller that needs unit
  // length has to supply it.
  if (!(direction.LengthSquared() >= kMinDirectionSquared)) direction = {0.0f, 0.0f, 1.0f};
  if (glowSize > 0.0f) SetFlags(kFlagDistanceSorted, true, false);
  if (colourWeight == 0.0f) colourWeight = 1.0f;
  // Comes last because it publishes this node in the global lists and reads the type and glow
  // settings fixed up above.
  Enable();
}

// Disable has to run before the memory goes, or the global lists would keep a pointer to a dead
// light.
LightNode::~LightNode() {
  ReleaseShadowTarget();
  Disable();
  lightPath_.Release();
}

const LightDefinition* LightNode::GetDefinition(const TorvaSceneNode* node) {
  const auto* light = dynamic_cast<const LightNode*>(node);
  return light != nullptr ? &light->GetDefinition() : nullptr;
}

void LightNode::Enable() {
  if (enabled_) return;
  enabled_ = true;
  RegisterLight(this);
  if (type == kTypeSpot && glowSize > 0.0f) {
    // The glow's angle is nine tenths cone and one tenth penumbra: 1.0 and 0.5 radians give 0.95.
    // The quad is built from the values at this moment, so a later change of angle or size shows
    // only after Disable and Enable.
    spotGlow_ = CreateSpotGlow(coneAngle * 0.9f + penumbraAngle * 0.1f, glowSize, glowIntensity);
  }
}

void LightNode::Disable() {
  if (!enabled_) return;
  enabled_ = false;
  UnregisterLight(this);
  spotGlow_.reset();
}

void LightNode::SetDynamicRange(float factor) {
  // Only a registered light moves between the lists; a disabled one must stay out of them.
  if (enabled_ && (factor != 0.0f) != (dynamicRangeFactor != 0.0f)) {
    // The factor decides which lists hold the light, so it changes between the two calls: removal
    // still sees the old value and registration the new one. Going from 0 to 1.5 takes this route,
    // while 1.5 to 2 just stores the number.
    UnregisterLight(this);
    dynamicRangeFactor = factor;
    RegisterLight(this);
  } else {
    dynamicRangeFactor = factor;
  }
}

void LightNode::UpdatePosition() {
  const Vector3 position = GetWorldPosition();
  // Written with != so that a NaN component counts as a change.
  const bool changed = position.x != registeredPosition_.x || position.y != registeredPosition_.y ||
                       position.z != registeredPosition_.z;
  if (!changed) return;
  if (!enabled_) {
    // Keyed afresh when enabled; registering here would leave a disabled light listed.
    registeredPosition_ = position;
    return;
  }
  // registeredPosition_ is not written here beforehand, so the old key is still readable while the
  // light is being moved.
  MoveRegisteredLight(this, position);
}

// A decay of 0 gives factor 1, 0.5 gives 0.1 and 1 gives 0.01. Writing the decay field directly
// would leave the factor stale.
void LightNode::SetDecay(float value) {
  decay = value;
  decayFactor_ = std::pow(0.01f, value);
}

// Replacing or clearing lightPath_ drops this node's reference to the previous instance. A clip
// that is set but not loaded counts as empty, so it also stops the path that was playing.
SmartRef<AnimationInstance> LightNode::SetAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse) {
  if (clip && clip->IsLoaded()) {
    lightPath_ = SmartRef<AnimationInstance>(new AnimationInstance(clip, this, loop, reverse, false));
  } else {
    lightPath_.Release();
  }
  return lightPath_;
}

bool LightNode::PlayLightPath(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse, float rate,
                              float time) {
  const SmartRef<AnimationInstance> instance = SetAnimation(clip, loop, reverse);
  // On failure the earlier path is already gone, but the stored rate is unchanged.
  if (!instance) return false;
  lightPathRate_ = rate;
  instance->SetTime(time);
  UpdatePosition();
  return true;
}

void LightNode::StopAnimation() { SetAnimation(AssetHandle<AnimationClip>(), false, false); }

void LightNode::Update(int pass) {
  if (pass == 0 || !lightPath_) return;
  // Held for the call: an event may stop the path while it advances.
  const SmartRef<AnimationInstance> path = lightPath_;
  // The rate alone: a signed speed would turn a reversed path forward again.
  path->SetRate(std::fabs(lightPathRate_));
  TrackSample sample;
  // When no sample comes back, the light keeps the position, colour and range of the last one.
  if (!path->AdvanceAndSampleRoot(GetScript(), sample, true)) return;
  SetPosition(sample.translation);
  const Quaternion turn = Quaternion::FromEulerAngles(sample.rotation.x, sample.rotation.y, sample.rotation.z);
  // A path's unrotated light points along -Z, unlike the +Z used when a definition has no
  // direction.
  direction = turn.Rotate(Vector3{0.0f, 0.0f, -1.0f});
  // The clip's scale track carries the colour and its extra value the intensity. A scale of (1,
  // 0.5, 0) with extra 40 gives colour (40, 20, 0) and, for a point or spot light, range 2.
  colour = sample.scale * sample.extra;
  if (IsPositional(type)) range = sample.extra * 0.05f;
}

void LightNode::LateUpdate() {
  if (enabled_ && IsPositional(type)) UpdatePosition();
}

void LightNode::Render(const Matrix4&) {
  // Leaves before any render state is touched when there is no glow to show; a black or NaN colour
  // has no hue to normalise.
  if (!(glowSize > 0.0f) || !(glowIntensity > 0.0f) || !(colour.LengthSquared() >= kMinDirectionSquared)) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  // Additive blending: the sprite, scaled by its alpha, brightens what is behind it. Depth writes
  // are off so that the glow does not hide things drawn later.
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::One);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);

  if (type == kTypePoint) {
    float rows[16];
    MatrixRows(context->viewMatrix, rows);
    context->SetShaderConstants(kVSConst, kRegGlowView, rows, 4);
    MatrixRows(context->projectionMatrix, rows);
    context->SetShaderConstants(kVSConst, kRegGlowProjection, rows, 4);

    const Vector3 position = GetWorldPosition();
    // Normalising removes the light's intensity, so glowIntensity alone sets the brightness:
    // colour (40, 20, 0) at 0.75 packs about (0.67, 0.34, 0).
    const std::uint32_t packed = Vector3ToColor(NormalizedOrForward(colour) * glowIntensity);
    if (TextureCache* cache = GetTextureCache()) {
      context->SetTexture(0, cache->GetCircleTexture());
    }
    context->SelectTechnique(kTechniqueBillboard);
    context->SelectPixelShader(kPixelShaderBillboard);

    // Two triangles share the diagonal from (1, 1) to (0, 0). All six vertices carry the same
    // centre and differ just in this corner, so the vertex shader has to spread them by the size.
    static constexpr float kCorners[kGlowVertexCount][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
    std::array<std::uint32_t, kGlowVertexCount * kGlowVertexWords> vertices{};
    for (int i = 0; i < kGlowVertexCount; ++i) {
      std::uint32_t* v = vertices.data() + i * kGlowVertexWords;
      v[0] = std::bit_cast<std::uint32_t>(position.x);
      v[1] = std::bit_cast<std::uint32_t>(position.y);
      v[2] = std::bit_cast<std::uint32_t>(position.z);
      v[3] = packed;
      v[4] = std::bit_cast<std::uint32_t>(glowSize);
      v[5] = std::bit_cast<std::uint32_t>(0.0f);
      v[6] = std::bit_cast<std::uint32_t>(1.0f);
      v[7] = std::bit_cast<std::uint32_t>(kCorners[i][0]);
      v[8] = std::bit_cast<std::uint32_t>(kCorners[i][1]);
    }
    context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, kGlowVertexCount, vertices.data(),
                             kGlowVertexWords * sizeof(std::uint32_t));
  }

  // Puts back fixed values rather than the states found on entry; the blend factors stay as set
  // above.
  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
}

void LightNode::SetShadowTarget(std::unique_ptr<RenderTarget> target) {
  ReleaseShadowTarget();
  shadowTarget_ = std::move(target);
}

void LightNode::ReleaseShadowTarget() {
  if (shadowTarget_ == nullptr) return;
  // Has to happen while the target still exists, as does the view comparison below.
  shadowTarget_->inUse = false;
  // The map's view dies with the target.
  if (shadowTexture == shadowTarget_->GetColorShaderView()) shadowTexture = nullptr;
  shadowTarget_.reset();
}

LightNode* CreateLightFromData(const TextData& section) {
  LightDefinition definition;
  const bool animated = section.GetBool("Animated", false);
  definition.type = section.GetInt("Type", LightDefinition::kTypeDirectional);
  const Vector3 location = section.GetVector3("Location", Vector3{});
  definition.direction = NormalizedOrForward(section.GetVector3("Direction", Vector3{}));
  const Vector3 colour = section.GetVector3("Color", Vector3{});
  definition.shadowColour = section.GetVector3("ShadowColor", Vector3{});
  // Read ahead of the range because the default range depends on it: intensity 100 with no Range
  // gives 5.
  const float intensity = static_cast<float>(section.GetFloat("Intensity", 1.0));
  definition.colour = colour * intensity;
  definition.decay = static_cast<float>(section.GetFloat("Decay", 1.0));
  definition.range = static_cast<float>(section.GetFloat("Range", intensity * 0.05f));
  definition.coneAngle = static_cast<float>(section.GetFloat("ConeAngle", 0.0));
  definition.penumbraAngle = static_cast<float>(section.GetFloat("PenumbraAngle", 0.0));
  definition.lightObjects = section.GetBool("LightObjects", true);
  // An animated light always lights the world.
  definition.lightWorld = animated || section.GetBool("LightWorld", false);
  definition.glowIntensity = static_cast<float>(section.GetFloat("GlowIntensity", 0.75));
  definition.glowSize = static_cast<float>(section.GetFloat("GlowSize", 0.0));
  definition.castRTShadows = section.GetBool("CastRTShadows", false);
  definition.castRTWorldShadows = section.GetBool("CastRTWorldShadows", false);
  definition.colourWeight = 1.0f;

  auto* light = new LightNode(definition);
  light->SetPosition(location);
  light->SetName(section.GetName());
  if (animated) {
    // Sections may share one path by naming the same instance; without that key the section's own
    // name is used. If the clip is not found, the light simply stays still.
    const std::string base = section.GetString("instanceName", section.GetName());
    if (AnimationCache* cache = EngineAnimationCache()) {
      const AssetHandle<AnimationClip> path = cache->Get(base + ".lightpath");
      if (path) light->SetAnimation(path, true, false);
    }
  }
  return light;
}

LightNode* CreateLightFromModelData(const AnimationClip& clip, const uint8_t* record) {
  const uint8_t* image = clip.GetImage();
  // The size test comes first so that the unsigned subtraction in the bounds check below cannot
  // wrap round.
  if (image == nullptr || record == nullptr || clip.GetImageSize() < AnimationClip::kLightRecordSize) return nullptr;
  // The whole record must lie inside the clip's image.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(image);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(record);
  // Compared as integers because the record pointer may lie outside the image. The last start
  // accepted is image size minus record size, which leaves exactly one record.
  if (at < start || at - start > clip.GetImageSize() - AnimationClip::kLightRecordSize) return nullptr;

  LightDefinition definition;
  const std::uint16_t nameIndex = ReadU16(record);
  definition.type = ReadU16(record + 4);
  // The type was read as unsigned, so this one upper bound rejects every value outside the four
  // known types.
  if (definition.type > LightDefinition::kTypeDirectional) return nullptr;
  definition.decay = static_cast<float>(ReadU16(record + 6));
  definition.lightObjects = record[8] != 0;
  definition.castRTShadows = record[9] != 0;
  definition.castRTWorldShadows = record[10] != 0;
  const float intensity = ReadF32(record + 12);
  definition.range = ReadF32(record + 16);
  definition.coneAngle = ReadF32(record + 20);
  definition.penumbraAngle = ReadF32(record + 24);
  const Vector3 position{ReadF32(record + 28), ReadF32(record + 32), ReadF32(record + 36)};
  definition.direction = NormalizedOrForward({ReadF32(record + 40), ReadF32(record + 44), ReadF32(record + 48)});
  definition.colour = Vector3{ReadF32(record + 52), ReadF32(record + 56), ReadF32(record + 60)} * intensity;
  definition.shadowColour = {ReadF32(record + 64), ReadF32(record + 68), ReadF32(record + 72)};
  definition.glowSize = ReadF32(record + 76);
  definition.glowIntensity = ReadF32(record + 80);
  definition.lightWorld = true;
  definition.colourWeight = 0.0f;  // the node makes it 1

  auto* light = new LightNode(definition);
  light->SetPosition(position);
  light->SetName(clip.GetImageString(nameIndex));
  return light;
}

// The direction is not normalised, though the constructor still turns a near-zero one into +Z.
// Fields not set here, such as range, glow and the shadow switches, keep their zero or false
// defaults.
LightNode* CreateDirectionalLight(const Vector3& direction, const Vector3& colour) {
  LightDefinition definition;
  definition.type = LightDefinition::kTypeDirectional;
  definition.direction = direction;
  definition.colour = colour;
  definition.lightObjects = true;
  definition.colourWeight = 0.0f;  // the node makes it 1
  return new LightNode(definition);
}

std::unique_ptr<SpotGlow> CreateSpotGlow(float angle, float size, float intensity) {
  auto glow = std::make_unique<SpotGlow>();
  // Half the width: angle 1 and size 2 give 2 * sin(0.5), about 0.96. The quad keeps this width
  // along its whole length, with v running from 0 at the light to 1 at the far end.
  const float r = size * std::sin(angle * 0.5f);
  glow->corners[0] = {{r, 0.0f, 0.0f}, 1.0f, 0.0f};
  glow->corners[1] = {{r, 0.0f, size}, 1.0f, 1.0f};
  glow->corners[2] = {{-r, 0.0f, size}, 0.0f, 1.0f};
  glow->corners[3] = {{-r, 0.0f, 0.0f}, 0.0f, 0.0f};
  if (TextureCache* cache = GetTextureCache()) glow->texture = cache->Get("spotglow");
  glow->intensity = intensity;
  return glow;
}
