#pragma once

// A particle node with no particles of its own: it advances its shared effect's template
// once a frame (whichever clone updates first) and draws the template's particles at its
// own place. Start, Kill, emission and the scales act on the clone's own (empty) state
// only. The last clone to go deletes the template.

#include "particles/FireFlyNode.h"

struct SharedEffectEntry;

class FireFlyNodeClone : public FireFlyNode {
 public:
  // The entry outlives every clone: shared entries are never removed.
  explicit FireFlyNodeClone(SharedEffectEntry* entry);
  ~FireFlyNodeClone() override;

  BoundingBox GetBounds() const override;
  void Render(const Matrix4& world) override;
  void RenderEmitters(const Matrix4& world, ParticleDrawTarget& target) override;
  void GetParticleBounds(BoundingBox& box) override;
  bool IsClone() const override { return true; }
  FireFlyNode* GetTemplate() const override;
  void UpdateEffect() override;

  SharedEffectEntry* GetEntry() const { return entry_; }

 private:
  SharedEffectEntry* entry_;
};
