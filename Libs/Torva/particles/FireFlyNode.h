#pragma once

// The scene node of one particle effect (kind 5). It owns the loaded effect and its
// emitters' textures, advances every emitter in fixed steps from the game clock (or the
// real-time clock with node flag 0x1000), keeps its bounds in node space, stops emitting
// after a limited duration, destroys itself when its particles are gone if asked to,
// can follow a bone of the model it hangs under, and draws its emitters through the
// particle renderer. Main thread only; the scene collection's workers read
// GetParticleBounds after the update.

#include <cstdint>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "particles/FFlyEffect.h"
#include "particles/FireFlyEffectAsset.h"
#include "render/assets/TextureAsset.h"
#include "scene/TorvaSceneNode.h"

class ParticleDrawTarget;

class FireFlyNode : public TorvaSceneNode {
 public:
  // No frame advances an emitter by more than this, whatever time was lost.
  static constexpr double kMaxFrameAdvance = 0.05;

  FireFlyNode();
  explicit FireFlyNode(const AssetHandle<FireFlyEffectAsset>& effect);
  ~FireFlyNode() override;

  void SetEffect(const AssetHandle<FireFlyEffectAsset>& effect);
  void Start();
  void ClearStarted() { started_ = false; }
  // Back to not started with empty emitters; the next Start restarts them from time 0.
  void Kill();
  void StopEmitting();
  void ResumeEmitting();
  void SetParticleSizeScale(float factor);
  void SetParticleAlphaScale(float factor);
  void SetRemoveWhenDone(bool remove) { removeWhenDone_ = remove; }
  // -1 stops following. The bone is only followed while the parent is a model node
  // whose model has that bone.
  void SetBoneIndex(std::int32_t bone) { boneIndex_ = bone; }

  // Scene node.
  void Render(const Matrix4& world) override;
  void LateUpdate() override { UpdateEffect(); }

  // Draws the emitters for a node whose world matrix is `world`, through the target.
  virtual void RenderEmitters(const Matrix4& world, ParticleDrawTarget& target);
  // Grows the box by the world-space box of the live particles: what the scene collection
  // culls and sorts the node by.
  virtual void GetParticleBounds(BoundingBox& box);
  virtual bool IsClone() const { return false; }
  virtual FireFlyNode* GetTemplate() const { return nullptr; }
  virtual void UpdateEffect();

  const FFlyEffect& GetEffect() const { return effect_; }
  const std::vector<std::vector<TextureHandle>>& GetTextures() const { return textures_; }
  bool IsEmitting() const { return emitting_; }
  bool IsStarted() const { return started_; }
  bool GetRemoveWhenDone() const { return removeWhenDone_; }
  std::int32_t GetBoneIndex() const { return boneIndex_; }
  std::uint32_t GetLiveCount() const { return liveCount_; }
  float GetLargestSize() const { return largestSize_; }
  float GetElapsed() const { return elapsed_; }
  double GetLastClock() const { return lastClock_; }
  float GetSizeScale() const { return sizeScale_; }
  float GetAlphaScale() const { return alphaScale_; }

  // The clock this node runs on.
  double ReadClock() const;
  // Local transform from the followed bone, when the bone can be followed.
  void FollowBone();
  // Bounds in node space, about the node's own world rotation and position.
  static void GrowByTransformedBox(BoundingBox& box, const BoundingBox& part, const Matrix4& matrix);
  static Matrix4 RotationTranslation(const Quaternion& rotation, const Vector3& position);

 protected:
  // Restarts an emitter without memory, else runs the whole steps owed since its last clock.
  static void AdvanceEmitter(FFlyEmitter& emitter, double now);
  // Grows the box by the live particles of the effect's emitters, placed as a node at this
  // node's world rotation and position (world-space emitters as they are).
  void GrowByEffectBounds(BoundingBox& box, const FFlyEffect& effect);

 private:
  void ReleaseEffect();
  // M: the local rotation, scale and position, then the parent's world matrix below a root.
  Matrix4 NodeMatrix() const;

  FFlyEffect effect_;
  std::vector<std::vector<TextureHandle>> textures_;
  bool emitting_ = true;
  bool started_ = false;
  bool removeWhenDone_ = false;
  std::uint32_t liveCount_ = 0;
  std::int32_t boneIndex_ = -1;
  float largestSize_ = 0.0f;
  float elapsed_ = 0.0f;
  double lastClock_ = 0.0;
  float sizeScale_ = 1.0f;
  float alphaScale_ = 1.0f;
};
