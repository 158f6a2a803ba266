#pragma once

// Emitter surfaces give newly spawned particles their starting point and launch. Each
// shape picks a point in emitter space, carries it into the particles' space with the
// emission matrix (local then world), and launches it inside a cone about the emitter's
// +Y axis (the aligned sphere: about the sphere's outward normal) at the speed of
// target 8 and the cone angle of target 7. Random draws, per particle and in this order:
// the shape's, the speed controller's, the azimuth, the cone controller's.

#include <cstdint>
#include <memory>

#include "foundation/math/Vector3.h"

class FFlyEmitter;

class FFlyEmitterSurface {
 public:
  static constexpr std::uint32_t kPoint = 1;
  static constexpr std::uint32_t kSphere = 2;
  static constexpr std::uint32_t kEllipse = 3;
  static constexpr std::uint32_t kRing = 4;
  static constexpr std::uint32_t kPlane = 5;
  static constexpr std::uint32_t kAlignedSphere = 6;

  virtual ~FFlyEmitterSurface() = default;
  // Activates the slots first..first+count-1 that carry the new bit (live ones are left
  // alone); returns how many it activated. The span must lie within the emitter's pool.
  std::uint32_t Emit(FFlyEmitter& emitter, std::uint32_t first, float a, float b, std::uint32_t count);

  // Length with the squared length floored at the smallest normal float, by a
  // reciprocal-square-root estimate and one Newton step.
  static float ApproximateLength(const Vector3& v);

 protected:
  // A point of the shape in emitter space, from surface parameters A and B.
  virtual Vector3 ChoosePoint(float a, float b) const = 0;
  // The launch direction in emitter space for a point, azimuth h and cone angle theta.
  virtual Vector3 LaunchDirection(const Vector3& point, float h, float theta) const;
};

// Null for types other than 1..6.
std::unique_ptr<FFlyEmitterSurface> CreateEmitterSurface(std::uint32_t type);

class FFlyPointSurf : public FFlyEmitterSurface {
 protected:
  Vector3 ChoosePoint(float a, float b) const override;
};

// Between radius B (inner) and A (outer), in a direction taken in the cube and normalised.
class FFlySphereSurf : public FFlyEmitterSurface {
 protected:
  Vector3 ChoosePoint(float a, float b) const override;
};

// In the flat ellipse of semi-axes A (X) and B (Z), each axis scaled by its own draw.
class FFlyEllipseSurf : public FFlyEmitterSurface {
 protected:
  Vector3 ChoosePoint(float a, float b) const override;
};

// On the flat annulus between radius B and A in the XZ plane.
class FFlyRingSurf : public FFlyEmitterSurface {
 protected:
  Vector3 ChoosePoint(float a, float b) const override;
};

// On the rectangle A wide (X) and B deep (Z) about the origin.
class FFlyPlaneSurf : public FFlyEmitterSurface {
 protected:
  Vector3 ChoosePoint(float a, float b) const override;
};

// The sphere's points, launched about the outward normal.
class FFlyAlignedSphereSurf : public FFlySphereSurf {
 protected:
  Vector3 LaunchDirection(const Vector3& point, float h, float theta) const override;
};
