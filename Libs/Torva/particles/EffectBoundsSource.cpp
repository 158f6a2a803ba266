/*
 * Passes bounds requests for effect nodes on to FireFlyNode, leaving the box alone for other
 * nodes; Install registers the one shared instance.
 */
#include "particles/EffectBoundsSource.h"

#include "particles/FireFlyNode.h"

void EffectBoundsSource::GetParticleBounds(TorvaSceneNode& node, BoundingBox& box) {
  if (auto* effect = dynamic_cast<FireFlyNode*>(&node)) effect->GetParticleBounds(box);
}

EffectBoundsSource& EffectBoundsSource::Instance() {
  static EffectBoundsSource source;
  return source;
}

void EffectBoundsSource::Install() { SetParticleBoundsSource(&Instance()); }
