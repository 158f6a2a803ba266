#pragma once

// The scene collection's world box of an effect node: the live particles of the node, or of
// a clone's template placed at the clone (FireFlyNode::GetParticleBounds). Installed with the
// game's other particle services when the particle-effect cache is made.

#include "render/scene/ParticleBoundsSource.h"

class EffectBoundsSource : public ParticleBoundsSource {
 public:
  // Nothing for a node that is not an effect node.
  void GetParticleBounds(TorvaSceneNode& node, BoundingBox& box) override;

  static EffectBoundsSource& Instance();
  // Into SetParticleBoundsSource.
  static void Install();
};
