#pragma once

// The scene node that shows a GatorModel and animates it: it owns the model handle, the
// primary, second and animated-texture instances, the sampled tracks and the pose, and
// carries what the game attaches to a model (blob shadow, texture swaps, second texture,
// ghost effect, outline glow, locator effects, a light on a light path, scrolling texture
// coordinates). Every creature, pickup and prop is one. Main thread, except that the
// renderer's preparation jobs read the model, the pose, the visibility bits and the swaps
// after the scene update.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "render/models/ModelCache.h"
#include "render/assets/TextureAsset.h"
#include "world/AnimationInstance.h"
#include "world/CollidableCylinder.h"

class AnimationClip;
class GaussianBlur;
class GatorNode;
class LightNode;
class RenderTarget;
class SceneInstanceData;
class TextureSwapList;
struct ModelDrawRecord;
struct ModelDrawRequest;
using ModelDrawList = std::vector<ModelDrawRecord>;

// What the node reaches in systems that come later (shadows, particles, lights). With
// none installed the node skips those steps.
class GatorNodeServices {
 public:
  virtual ~GatorNodeServices() = default;

  // A blob shadow of the size for the owner (the owner adds it as its child); null for none.
  virtual TorvaSceneNode* CreateShadow(GatorNode& owner, float size) = 0;
  // Places the shadow under its model once a frame; parameter: the shadow bone or -1.
  virtual void UpdateShadow(TorvaSceneNode& shadow, int32_t parameter) = 0;

  // A started particle effect, or null when there is no such effect.
  virtual TorvaSceneNode* CreateEffect(std::string_view nodeName, std::string_view effectName) = 0;
  // Makes an effect child follow a bone of its model node.
  virtual void SetEffectBone(TorvaSceneNode& effect, int32_t bone) = 0;
  // An effect an animation event starts: with event flag 1 a child following the bone,
  // else placed once at the bone.
  virtual void StartAnimationEffect(GatorNode& owner, std::string_view effectName, int32_t bone,
                                    uint32_t eventFlags) = 0;

  // Draws the blob shadow with the node's shadow texture and opacity factor.
  virtual void RenderShadow(TorvaSceneNode& shadow, const TextureHandle& texture, float opacityFactor) = 0;
};

// The clock readings the node uses: the game step, game time and frame number.
class GatorNodeClock {
 public:
  virtual ~GatorNodeClock() = default;
  virtual float GetStep() const = 0;
  virtual float GetGameTime() const = 0;
  virtual uint32_t GetFrameNumber() const = 0;
};

// The ghost effect's settings; the renderer's effect draws with them.
struct SpookyEffectSettings {
  int32_t first = 0;  // stored, not read
  int32_t second = 0;
  uint32_t clearColour = 0;  // 24-bit RGB, alpha 0
  int32_t blendMode = 0;     // 0 or 1
};

class GatorNode : public CollidableCylinder {
 public:
  // Script messages a replaced animation posts.
  static constexpr int32_t kMessageAnimationReplaced = 2;
  static constexpr int32_t kMessageSecondAnimationReplaced = 3;
  static constexpr uint32_t kFlagModelNode = 0x10000000;
  static constexpr uint32_t kFlagModelReady = 0x40000;
  static constexpr uint32_t kFlagSecondTexture = 0x20;
  static constexpr uint32_t kFlagSortByDistance = 0x10;
  static constexpr uint32_t kFlagGhost = 0x2010;
  static constexpr uint32_t kFlagFollowsBone = 0x400;
  // Frames a node may go undrawn before the unseen bone count applies.
  static constexpr uint32_t kUnseenFrames = 2;
  // Links followed at most when looking for the skeleton owner.
  static constexpr int kMaxSkeletonLinks = 16;

  explicit GatorNode(const ModelHandle& model = ModelHandle());
  ~GatorNode() override;

  // Scene node.
  Vector3 GetWorldPosition() override;
  void SetWorldPosition(const Vector3& point) override;
  void Destroy() override;
  void Update(int pass) override;
  void LateUpdate() override;
  virtual void SetModel(const ModelHandle& model);

  // Bone trees for the collision queries.
  bool HasCollisionParts() const override { return hasCollisionParts_; }
  uint32_t GetCollisionBoneCount() const override;
  const CollisionBsp* GetBoneCollisionTree(uint32_t bone) const override;
  void GetBonePoseMatrix(uint32_t bone, Matrix4& out) const override;
  bool IsMovingPlatform() const override { return movingPlatform_; }
  // The pivot bone's offset follows the animation.
  bool ReportsAnimatedPosition() const override { return pivotBone_ > 0; }
  bool GetPreviousBonePoseMatrix(uint32_t bone, Matrix4& out) const override;
  void GetPreviousTransform(Quaternion& rotation, Vector3& position) override;
  // Marked changed with the transform, the model, the pose, last frame's pose and the
  // cached placement.
  uint64_t GetCollisionPlacementStamp() const override { return GetPlacementStamp(); }

  // Animation.
  void SetAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse);
  void ClearAnimation() { SetAnimation(AssetHandle<AnimationClip>(), false, false); }
  void SetSecondAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse);
  void BlendToAnimation(const AssetHandle<AnimationClip>& clip, float seconds, bool loop, bool reverse);
  void SetAnimationSpeed(float signedSpeed);
  float GetAnimationSpeed() const;
  AnimationInstanceRef GetAnimation() const { return primary_; }
  AnimationInstanceRef GetSecondAnimation() const { return second_; }
  AnimationInstanceRef GetTextureAnimation() const { return textureAnimation_; }
  // While undrawn for more than 2 frames with a clean pose, only the first count bones
  // are posed (0: always every bone).
  void SetSkipAnimationWhenUnseen(uint32_t count) { unseenBoneCount_ = count; }
  bool IsBlending() const { return blending_; }
  // Merged into the flags of every instance the node starts from now on.
  void SetExtraAnimationFlags(uint32_t flags) { extraAnimationFlags_ = flags; }
  uint32_t GetExtraAnimationFlags() const { return extraAnimationFlags_; }
  float GetBlendWeight() const { return blendWeight_; }

  // Model and bones. Unknown bones give the identity (or origin) and false.
  const ModelHandle& GetModel() const { return model_; }
  // The pose of the skeleton owner (the node the skeleton link leads to).
  std::span<const Matrix4> GetSkeletonPose() const;
  // This node's own skinning matrices, one per bone.
  std::span<const Matrix4> GetPose() const { return pose_; }
  const std::vector<TrackSample>& GetPrimarySamples() const { return primarySamples_; }
  const std::vector<TrackSample>& GetSecondSamples() const { return secondSamples_; }
  // Model space: the bone's bind matrix x the owner's pose matrix.
  bool GetBoneMatrix(Matrix4& out, int32_t bone) const;
  bool GetBoneMatrixByName(Matrix4& out, std::string_view name) const;
  bool GetBoneTransform(int32_t bone, Quaternion& rotation, Vector3& position) const;
  bool GetBoneTransformByName(std::string_view name, Quaternion& rotation, Vector3& position) const;
  // The bounds from cubes around the first count bones, or (0) from every bone box.
  void UpdateBoneBounds(uint32_t count);
  // The node whose pose this one uses: the slot names it; null, or a slot holding no node,
  // unlinks. The link is dropped when that node dies.
  void SetSkeletonLink(GatorNode* const* slot) { skeletonLink_ = slot; }
  std::vector<bool>& GetMeshVisibility() { return meshVisible_; }
  const std::vector<bool>& GetMeshVisibility() const { return meshVisible_; }

  // Appearance.
  void SetShadow(bool on, float size);
  TorvaSceneNode* GetShadow() const { return shadow_; }
  void SetShadowParameter(int32_t parameter) { shadowParameter_ = parameter; }
  void SetShadowTexture(const TextureHandle& texture) { shadowTexture_ = texture; }
  const TextureHandle& GetShadowTexture() const { return shadowTexture_; }
  // The second asset, a texture or a model (one at a time: setting one drops the other); flag
  // 0x20 while either is set, an empty handle clears it.
  void SetSecondTexture(const TextureHandle& texture);
  const TextureHandle& GetSecondTexture() const { return secondTexture_; }
  // A second model is a shape laid on the ground beneath the node, such as a falling rock's
  // shadow: drawn with the node's blob shadow, where that shadow found the ground.
  void SetSecondTexture(const ModelHandle& model);
  const ModelHandle& GetSecondModel() const { return secondModel_; }
  // The two placement vectors that follow the second asset: a point, whose x and z place
  // the second model (until set, the node's own ground point does), and its scale.
  void SetSecondPlacement(const Vector3& point, const Vector3& scale);
  const Vector3& GetSecondScale() const { return secondScale_; }
  // The second model's world matrix over a ground point: the placement's scale, standing at
  // the point's height under the placement point. False without a second model.
  bool SecondModelWorld(const Vector3& ground, Matrix4& world) const;
  // Draws the second model over the ground point, lit as it is; nothing without one.
  void RenderSecondModel(const Vector3& ground);
  void SetOutlineGlow(const TextureHandle& texture, const Vector3& colour, float thicknessA, float thicknessB,
                      float pulseRate);
  void SetSpookyEffect(int32_t first, int32_t second, uint32_t colour, float opacity, bool blend);
  const SpookyEffectSettings* GetSpookyEffect() const { return spooky_.get(); }
  void SetTextureSwap(const TextureHandle& source, const TextureHandle& replacement);
  void SetTextureSwapByName(std::string_view source, std::string_view replacement);
  // Null when the node swaps nothing.
  const TextureSwapList* GetTextureSwaps() const { return swaps_.get(); }
  void EnableUVScrolling();
  // The offsets stay where they are until scrolling is enabled again.
  void DisableUVScrolling() { uvScrolling_ = false; }
  bool IsUVScrolling() const { return uvScrolling_; }
  void SetUVScrollScale(float u, float v) {
    uvScale_[0] = u;
    uvScale_[1] = v;
  }
  float GetUVScrollScale(int axis) const { return uvScale_[axis & 1]; }
  // Per mesh (u, v) offsets of texture-coordinate set 0 or 1.
  const std::vector<std::array<float, 2>>& GetUVOffsets(int set) const { return uvOffsets_[set & 1]; }

  // Draw settings the renderer reads.
  void SetDrawModeEnabled(bool on) { drawModeEnabled_ = on; }
  bool IsDrawModeEnabled() const { return drawModeEnabled_; }
  void SetDrawMode(int32_t mode) { drawMode_ = mode; }
  int32_t GetDrawMode() const { return drawMode_; }
  void SetForceGlow(bool on) { forceGlow_ = on; }
  bool GetForceGlow() const { return forceGlow_; }
  void SetModelLights(uint8_t value) { modelLights_ = value; }
  uint8_t GetModelLights() const { return modelLights_; }
  void SetLightOption(uint8_t value) { lightOption_ = value; }
  uint8_t GetLightOption() const { return lightOption_; }
  void SetAmbientOffset(const Vector3& offset) { ambientOffset_ = offset; }
  const Vector3& GetAmbientOffset() const { return ambientOffset_; }
  void SetDrawFlags(uint32_t flags) { drawFlags_ = flags; }
  uint32_t GetDrawFlags() const { return drawFlags_; }
  const TextureHandle& GetGlowTexture() const { return glowTexture_; }
  const Vector3& GetGlowColour() const { return glowColour_; }
  float GetGlowMinThickness() const { return glowMinThickness_; }
  float GetGlowMaxThickness() const { return glowMaxThickness_; }
  float GetGlowPulseRate() const { return glowPulseRate_; }

  // Transform.
  void SetPivotBone(int32_t bone) {
    pivotBone_ = bone;
    NotifyTransformWatcher();
  }
  int32_t GetPivotBone() const { return pivotBone_; }
  // The bone whose travel a walk clip carries; kept for the scripts that move by it.
  void SetMoveBone(int32_t bone) { moveBone_ = bone; }
  int32_t GetMoveBone() const { return moveBone_; }
  void UpdateCachedTransform();

  // While clear the pose does not advance: it holds where the clips last put it.
  void SetAnimateFlag(bool on) { animate_ = on; }
  bool GetAnimateFlag() const { return animate_; }
  // The per-bone buffers sized to the model's bone count and cleared (identity), and the
  // animate flag set.
  void ResizeBoneBuffers();

  // Game settings.
  void SetMovingPlatform(bool on) { movingPlatform_ = on; }
  // The hero landing on this monster stays on it instead of being pushed off.
  void SetNoPush(bool on) { noPush_ = on; }
  bool IsNoPush() const { return noPush_; }
  // Where level data placed the platform.
  void SetPlatformReference(const Vector3& position) { platformReference_ = position; }
  const Vector3& GetPlatformReference() const { return platformReference_; }
  // For a teleport: the placement cached for the collision queries moves too, so a
  // platform sweep sees no motion from the old place.
  void SetCachedPosition(const Vector3& position) {
    cachedPosition_ = position;
    MarkPlacementChanged();
  }
  void SetCastsShadow(bool on) { castsShadow_ = on; }
  bool CastsShadow() const { return castsShadow_; }
  void SetLightPathEnabled(bool on) { lightPathEnabled_ = on; }
  LightNode* GetLight() const { return light_; }
  void SetSoundSettings(float distance, float volume, uint32_t flags) {
    soundDistance_ = distance;
    soundVolume_ = volume;
    soundFlags_ = flags;
  }
  float GetSoundDistance() const { return soundDistance_; }
  float GetSoundVolume() const { return soundVolume_; }
  uint32_t GetSoundFlags() const { return soundFlags_; }

  // Drawing. Nothing without a model or while the primary instance is hidden.
  void Render(const Matrix4& world) override;
  // The model alone with the node's flags ORed with 0xFFFFF: the caller owns the state.
  void RenderRequest(const Matrix4& world, bool withPose);
  // Only the meshes flagged 1 or 2, with the same kind of request.
  void RenderFlaggedMeshes(const Matrix4& world);
  // Worker-thread safe: reads the node, its model and pose; writes only into the instance
  // data and the list.
  void PrepareInstancedDraw(SceneInstanceData& scene, const Matrix4& world, ModelDrawList& list);
  // passStateKept: in, whether the pass's shared state is still as the last plain draw of
  // this pass left it; out, whether it is so after this draw (a glow or a ghost changes it).
  void RenderPass(SceneInstanceData& scene, const Matrix4& world, const ModelDrawList& list, int passType,
                  bool& passStateKept);
  void RenderPass(SceneInstanceData& scene, const Matrix4& world, const ModelDrawList& list, int passType) {
    bool passStateKept = false;
    RenderPass(scene, world, list, passType, passStateKept);
  }
  // False when it drew nothing and set nothing.
  bool DrawInstancedMeshes(SceneInstanceData& scene, const ModelDrawList& list, uint32_t flags, int passType);
  void RenderOutlineGlowInstanced(SceneInstanceData& scene, const Matrix4& world, const ModelDrawList& list);
  // The glow's pulsing thickness at the current game time.
  float GetGlowThickness() const;
  // Opacity / 255 when the node blends (flag 0x8) or has a ghost effect; else 1.
  float GetOpacityFactor() const;

  // Null skips the shadow, effect and light steps.
  static void SetServices(GatorNodeServices* services);
  static GatorNodeServices* GetServices();
  // Null restores the engine's input manager and frame counter.
  static void SetClock(const GatorNodeClock* clock);
  static const GatorNodeClock& GetClock();
  // A locator bone's name split into the effect name and the effect node's suffix:
  // "fx_steam02" gives "steam" and "steam02".
  static void SplitLocatorName(std::string_view boneName, std::string_view& effectName, std::string_view& suffix);

 protected:
  void RefreshModel();
  void Animate();
  // For nodes that place their bones themselves rather than by a clip.
  std::vector<Matrix4>& GetMutablePose() {
    MarkPlacementChanged();
    return pose_;
  }
  void UpdateLightPath();

 private:
  void RenderOutlineGlow(ModelDrawRequest& request);
  // Target, rectangle and blur quads of the instanced glow; the target is acquired and cleared.
  RenderTarget* BeginOutlineGlow(SceneInstanceData& scene, const Matrix4& world, GaussianBlur& blur);
  void EndOutlineGlow(RenderTarget* target, GaussianBlur& blur);
  // Draws the request, inside the ghost effect's capture when the node has one.
  void DrawModel(ModelDrawRequest& request, float opacityFactor);

  void CreateLocatorEffects();
  void DestroyLight();
  void ScrollTextureCoordinates();
  // The pivot bone's model-space position turned by the world rotation; zero without one.
  Vector3 PivotOffset();

  ModelHandle model_;
  ModelHandle pendingModel_;
  bool modelChanged_ = false;
  bool poseDirty_ = false;

  bool drawModeEnabled_ = false;
  int32_t drawMode_ = 0;
  bool forceGlow_ = false;
  uint8_t modelLights_ = 0;
  uint8_t lightOption_ = 0;
  Vector3 ambientOffset_;

  TorvaSceneNode* shadow_ = nullptr;
  int32_t shadowParameter_ = -1;
  TextureHandle shadowTexture_;
  TextureHandle secondTexture_;
  ModelHandle secondModel_;
  Vector3 secondPoint_;
  Vector3 secondScale_{1.0f, 1.0f, 1.0f};
  bool secondPointSet_ = false;

  TextureHandle glowTexture_;
  Vector3 glowColour_{0.0f, 1.0f, 0.0f};
  float glowMinThickness_ = 0.01f;
  float glowMaxThickness_ = 0.015f;
  float glowPulseRate_ = 3.5f;

  std::unique_ptr<SpookyEffectSettings> spooky_;
  std::unique_ptr<TextureSwapList> swaps_;

  AnimationInstanceRef primary_;
  AnimationInstanceRef second_;
  AnimationInstanceRef textureAnimation_;
  std::vector<TrackSample> primarySamples_;
  std::vector<TrackSample> secondSamples_;
  std::vector<Matrix4> pose_;

  bool hasCollisionParts_ = false;
  bool movingPlatform_ = false;
  bool noPush_ = false;
  bool animate_ = true;
  Vector3 platformReference_;
  std::vector<Matrix4> previousPose_;

  bool blending_ = false;
  float blendWeight_ = 1.0f;
  float blendLeft_ = 0.0f;
  float blendTotal_ = 0.0f;

  uint32_t unseenBoneCount_ = 0;
  bool castsShadow_ = false;
  int32_t pivotBone_ = 0;
  int32_t moveBone_ = -1;
  GatorNode* const* skeletonLink_ = nullptr;

  bool lightPathEnabled_ = true;
  LightNode* light_ = nullptr;

  std::vector<bool> meshVisible_;

  bool uvScrolling_ = true;
  float uvScale_[2] = {1.0f, 1.0f};
  std::vector<std::array<float, 2>> uvOffsets_[2];

  float soundDistance_ = 16.0f;
  float soundVolume_ = 1.0f;
  uint32_t soundFlags_ = 0;

  Vector3 cachedPosition_;
  Quaternion cachedRotation_;
  float cachedStamp_ = -1.0f;
  bool hasCachedTransform_ = false;

  uint32_t drawFlags_ = 0;
  uint32_t extraAnimationFlags_ = 0;
};

// Registers the frame-profiler timers "RenderModel" and "RenderGatorNode".
void InitGatorNodeMetrics();
