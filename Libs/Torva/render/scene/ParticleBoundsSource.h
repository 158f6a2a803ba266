#pragma once

// Where the scene collection finds the world-space box of a particle node's live particles:
// the particle library, which sits above the renderer, installs its own when the game's
// particle services are made (EffectBoundsSource::Install). With none installed a particle
// node's box is its own bounds placed at its world matrix.

#include "foundation/math/BoundingBox.h"

class TorvaSceneNode;

class ParticleBoundsSource {
 public:
  virtual ~ParticleBoundsSource() = default;
  // Grows the box by the world-space box of the node's live particles. Called from the
  // collection's worker threads, which only read the node and its particles.
  virtual void GetParticleBounds(TorvaSceneNode& node, BoundingBox& box) = 0;
};

// Set before any frame is drawn; null restores the node's own bounds.
void SetParticleBoundsSource(ParticleBoundsSource* source);
ParticleBoundsSource* GetParticleBoundsSource();

// The world box of a particle node (kind 5), through the installed source.
void GetParticleWorldBounds(TorvaSceneNode& node, BoundingBox& box);
