#pragma once

// Lights: the definition record a light is built from, the light scene node that carries
// it, and the ways lights are made (light sections of text data, clip light records,
// directional defaults). An enabled light sits in the global light lists, which choose
// the lights of every draw; a light path (a clip) may animate its position, direction,
// colour and reach. Main thread only, except the read-only accessors the render jobs use
// while choosing lights.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/AssetCache.h"
#include "foundation/SmartRef.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "render/assets/TextureAsset.h"
#include "scene/TorvaSceneNode.h"

namespace platform {
class GpuShaderResourceView;
}
class AnimationClip;
class AnimationInstance;
class RenderTarget;
class TextData;

struct LightDefinition {
  static constexpr int32_t kTypeAmbient = 0;      // adds to the ambient term, never takes a slot
  static constexpr int32_t kTypePoint = 1;        // position and reach; glow sprite
  static constexpr int32_t kTypeSpot = 2;         // as point, with direction and cone
  static constexpr int32_t kTypeDirectional = 3;  // direction only

  int32_t type = kTypeAmbient;
  float decay = 0.0f;
  Vector3 colour;  // already multiplied by the intensity
  Vector3 shadowColour;
  float range = 0.0f;
  float glowSize = 0.0f;  // 0: no glow
  float glowIntensity = 0.0f;
  // 0 for a static light; a moving light reaches range * factor (set through
  // LightNode::SetDynamicRange).
  float dynamicRangeFactor = 0.0f;
  Vector3 direction;
  float coneAngle = 0.0f;      // full angle, radians
  float penumbraAngle = 0.0f;  // full angle, radians
  bool lightWorld = false;
  bool lightObjects = false;
  bool castRTShadows = false;
  bool castRTWorldShadows = false;
  // Uploaded as the colour's w and used to rank moving lights; a node turns 0 into 1.
  float colourWeight = 1.0f;
};

// The flat quad a spot light with a glow holds while it is enabled, along its +Z axis.
struct SpotGlow {
  struct Corner {
    Vector3 position;
    float u = 0.0f;
    float v = 0.0f;
  };
  std::array<Corner, 4> corners{};
  TextureHandle texture;  // "spotglow"
  float intensity = 0.0f;
};

class LightNode : public TorvaSceneNode, public LightDefinition {
 public:
  // Copies the definition, fixes it up (spot cosines, decay factor, a near-zero
  // direction becomes +Z, colour weight 0 becomes 1) and enables the light.
  explicit LightNode(const LightDefinition& definition);
  // Hands the shadow target back and deletes it, disables the light, drops the path.
  ~LightNode() override;

  // Scene node.
  void Render(const Matrix4& world) override;  // the glow sprite of a point light
  void Update(int pass) override;                    // the light path
  void LateUpdate() override;                        // re-keys a moved point or spot light

  const LightDefinition& GetDefinition() const { return *this; }
  LightDefinition& GetDefinition() { return *this; }
  // The definition of a light node; null for null or any other node.
  static const LightDefinition* GetDefinition(const TorvaSceneNode* node);

  // The definition's fields, read by the light lists and the shadow code.
  int32_t GetType() const { return type; }
  float GetDefinitionScale() const { return colourWeight; }
  bool LightsWorld() const { return lightWorld; }
  bool LightsObjects() const { return lightObjects; }
  // The switch stored after LightObjects, which is CastRTShadows.
  bool GetExtraFlag() const { return castRTShadows; }
  bool CastsShadows() const { return castRTShadows; }
  bool IsShown() const { return !TestFlags(kFlagHidden); }

  // Idempotent through the enabled flag. Enable registers the light in the lists and
  // makes a spot light's glow quad; Disable unregisters it and frees the quad.
  bool IsEnabled() const { return enabled_; }
  void Enable();
  void Disable();
  // Moving between zero and non-zero moves an enabled light between the sorted and the
  // unsorted lists; otherwise only the factor changes.
  void SetDynamicRange(float factor);
  // Re-registers the light when its world position differs from the registered one
  // (NaN counts as different).
  void UpdatePosition();
  // Stores the decay and its factor 0.01^decay.
  void SetDecay(float decay);

  // Light path. A loaded clip becomes the held instance (no second slot); an empty one
  // clears it. Returns a handle of the held instance.
  SmartRef<AnimationInstance> SetAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse);
  // Plays a path clip; when that yields an instance, its time becomes `time`, the path
  // rate becomes `rate` and the position is re-keyed. True when an instance plays.
  bool PlayLightPath(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse, float rate, float time);
  // Plays no clip and releases the instance.
  void StopAnimation();
  const SmartRef<AnimationInstance>& GetLightPath() const { return lightPath_; }
  float GetLightPathRate() const { return lightPathRate_; }
  void SetLightPathRate(float rate) { lightPathRate_ = rate; }

  // The light's place in the active light array, numbered by UploadActiveLights; -1 while
  // it is not there.
  int32_t GetGlobalIndex() const { return globalIndex_; }
  void SetListIndex(int32_t index) { globalIndex_ = index; }
  // The world position under which the light sits in the sorted lists.
  const Vector3& GetRegisteredPosition() const { return registeredPosition_; }
  void SetRegisteredPosition(const Vector3& position) { registeredPosition_ = position; }
  // cos(angle / 2) of a spot light; -1 for every other type.
  float GetConeCos() const { return coneCos_; }
  float GetPenumbraCos() const { return penumbraCos_; }
  // 0.01^decay: multiplies point and spot colours when they are uploaded.
  float GetDecayFactor() const { return decayFactor_; }
  // Null unless an enabled spot light has a glow.
  const SpotGlow* GetSpotGlow() const { return spotGlow_.get(); }

  // The shadow map. The light owns it; replacing or releasing one hands it back
  // (inUse cleared) and deletes it.
  RenderTarget* GetShadowTarget() const { return shadowTarget_.get(); }
  void SetShadowTarget(std::unique_ptr<RenderTarget> target);
  void ReleaseShadowTarget();
  const Matrix4* GetShadowViewProjMatrix() const { return &shadowViewProjection; }
  const Matrix4* GetShadowViewMatrix() const { return &shadowView; }
  const Matrix4* GetShadowProjMatrix() const { return &shadowProjection; }
  void SetShadowMatrices(const Matrix4& view, const Matrix4& projection, const Matrix4& viewProjection) {
    shadowView = view;
    shadowProjection = projection;
    shadowViewProjection = viewProjection;
  }
  platform::GpuShaderResourceView* GetShadowTexture() const { return shadowTexture; }
  void SetShadowTexture(platform::GpuShaderResourceView* texture) { shadowTexture = texture; }
  // Renders the shadow casters under root into the target from this light (defined
  // with the shadow passes).
  void GenerateShadowBuffer(RenderTarget& target, TorvaSceneNode* root, const Vector3* focus);

  // Written by the shadow passes.
  Matrix4 shadowView;
  Matrix4 shadowProjection;
  Matrix4 shadowViewProjection;
  platform::GpuShaderResourceView* shadowTexture = nullptr;

 private:
  int32_t globalIndex_ = -1;
  Vector3 registeredPosition_;
  float coneCos_ = -1.0f;
  float penumbraCos_ = -1.0f;
  float decayFactor_ = 1.0f;
  std::unique_ptr<RenderTarget> shadowTarget_;
  std::unique_ptr<SpotGlow> spotGlow_;
  bool enabled_ = false;
  SmartRef<AnimationInstance> lightPath_;
  float lightPathRate_ = 1.0f;
};

// A light from a light section of text data, named after the section and placed at its
// "Location"; an animated one plays instanceName + ".lightpath" when that loads. The
// caller attaches it to the scene.
LightNode* CreateLightFromData(const TextData& section);
// A light from a clip's light record (AnimationClip::GetLightRecord), named from the
// clip's string table. Null when the record does not lie whole inside the clip's image.
LightNode* CreateLightFromModelData(const AnimationClip& clip, const uint8_t* record);
// A type-3 light lighting objects only; the direction is kept as given.
LightNode* CreateDirectionalLight(const Vector3& direction, const Vector3& colour);
// The glow quad of a spot light: half-width size * sin(angle / 2), length size.
std::unique_ptr<SpotGlow> CreateSpotGlow(float angle, float size, float intensity);
// Called by the world loader once it has made the world's lights; nothing to do.
inline void OnWorldLightsCreated() {}
