/*
 * Keeps one process-wide bounds source and answers world-box requests through it, or from the
 * node's own bounds when none is installed.
 */
#include "render/scene/ParticleBoundsSource.h"

#include "foundation/math/Matrix4.h"
#include "scene/TorvaSceneNode.h"

namespace {

ParticleBoundsSource*& Installed() {
  static ParticleBoundsSource* source = nullptr;
  return source;
}

}  // namespace

void SetParticleBoundsSource(ParticleBoundsSource* source) { Installed() = source; }

ParticleBoundsSource* GetParticleBoundsSource() { return Installed(); }

void GetParticleWorldBounds(TorvaSceneNode& node, BoundingBox& box) {
  if (ParticleBoundsSource* source = Installed()) {
    source->GetParticleBounds(node, box);
    return;
  }
  const BoundingBox local = node.GetBounds();
  // Empty bounds add no point, so a fresh box stays empty and ClassifyParticles falls back to the
  // node's position with size 0.5.
  if (local.min.x > local.max.x) return;
  Matrix4 world;
  node.GetWorldMatrix(world);
  Vector3 corners[8];
  local.GetCorners(corners);
  for (const Vector3& corner : corners) box.AddPoint(world.TransformPoint(corner));
}
