#pragma once

// The soft blob shadow under a model: a dark square laid on the ground below its owner,
// found by a sweep straight down, which shrinks as the owner rises and is gone with no
// ground within 10 units or over ground flagged 0x400. A child of its owner, hidden from
// the scene walk: the owner's render or the DotShadow bucket draws it, at most once a
// frame in each view.

#include <array>
#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "render/assets/TextureAsset.h"
#include "scene/TorvaSceneNode.h"
#include "world/collision/CollisionHit.h"

class GatorNode;

class TorvaShadow : public TorvaSceneNode {
 public:
  static constexpr uint32_t kShadowFlags = kFlagHidden;
  static constexpr uint32_t kNoShadowSurface = 0x400;
  static constexpr float kSweepRadius = 0.005f;
  static constexpr float kSweepDepth = 10.0f;
  static constexpr float kAlphaScale = 0.85f;

  // The ground query; Collide unless a test installs its own.
  using GroundQuery = RefHandle<CollisionHit>& (*)(RefHandle<CollisionHit>& result, const Vector3& start,
                                                   const Vector3& end, float radius, TorvaSceneNode* mover,
                                                   uint32_t flags);
  // Null restores Collide.
  static void SetGroundQuery(GroundQuery query);

  // Size: half the width at full strength; 0 takes the owner's cylinder radius.
  TorvaShadow(float size, GatorNode& owner);
  ~TorvaShadow() override;

  // Places the shadow under the owner's base (bone: the owner's pivot bone, -1 none). Not
  // named Update: that is the scene update's per-frame call.
  void UpdateShadow(int32_t bone);
  // Draws with the texture (null: the circle texture) at the owner's opacity factor. The
  // texture reference is the caller's and is dropped with the argument on every path.
  void Render(TextureHandle texture, float factor);
  // The DotShadow bucket's draw: the owner's shadow texture and opacity.
  void Render(const Matrix4& world) override;

  float GetSize() const { return size_; }
  float GetStrength() const { return strength_; }
  // (int)(0.85 x factor x 255): the alpha of a draw at that factor.
  static uint32_t AlphaFor(float factor);
  // The owner while the shadow is still its child; else null.
  GatorNode* GetOwner() const;

 private:
  GatorNode* owner_;
  float size_;
  float strength_ = 0.0f;
  // The frame and view of the last draw: a second draw of the same view is skipped.
  bool drawn_ = false;
  uint32_t drawnFrame_ = 0;
  Matrix4 drawnViewProj_;
};
