/*
 * Turns slots marked new into live particles. Emit joins the emitter's two matrices, then for each
 * new slot asks the shape for a point and a launch direction and carries both into the particles'
 * space. Velocity is not stored as such: previous is set one step behind position, and their
 * difference is the motion. The order of random draws decides where particles land, so the draws
 * sit in separate statements to fix it.
 */
#include "particles/FFlyEmitterSurface.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "particles/FFlyEmitter.h"
#include "particles/ParticleRandom.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kOriginEpsilon = 0.000000001f;

float Draw() { return ParticleRandom::NextFloat(); }
float DrawSigned() { return 2.0f * Draw() - 1.0f; }

// The point at radius B + (A - B) u along v.
Vector3 AtRadius(const Vector3& v, float a, float b) {
  // With A = 5 and B = 2 a draw of 0.5 gives radius 3.5.
  const float radius = b + (a - b) * Draw();
  return v * (radius / FFlyEmitterSurface::ApproximateLength(v));
}

}  // namespace

float FFlyEmitterSurface::ApproximateLength(const Vector3& v) {
  // s * (1 / sqrt(s)) is sqrt(s): 9 * 1/3 = 3. The floor keeps the result above zero, so callers
  // can divide by it even for a zero vector.
  const float squared = v.LengthSquared();
  // ReciprocalSqrtFast floors the squared length the same way.
  return std::max(squared, 1.17549435e-38f) * ReciprocalSqrtFast(squared);
}

std::uint32_t FFlyEmitterSurface::Emit(FFlyEmitter& emitter, std::uint32_t first, float a, float b,
                                        std::uint32_t count) {
  FFlyParticle* particles = emitter.GetParticles();
  if (particles == nullptr) return 0;
  Matrix4 emission;
  Matrix4::MultiplyAffine(emitter.GetLocalMatrix(), emitter.GetWorldMatrix(), emission);
  const double time = emitter.GetTime();
  // The 64-bit sums cannot wrap here, so a span running past the pool is cut at its last slot.
  const std::uint64_t slots = std::uint64_t{emitter.GetPageCount()} * FFlyEmitter::kParticlesPerPage;
  const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{first} + count, slots));
  std::uint32_t activated = 0;
  for (std::uint32_t i = first; i < end; ++i) {
    FFlyParticle& particle = particles[i];
    if ((particle.flags & FFlyParticle::kNew) == 0) continue;
    // Plain assignment drops the new bit, so a second call passes this slot by.
    particle.flags = FFlyParticle::kAlive;
    const Vector3 point = ChoosePoint(a, b);
    particle.position = emission.TransformPoint(point);
    // Speed is per second and previous lies one step back: speed 30 and step 0.1 give 3 units.
    const float distance = emitter.Value(8, time) * emitter.GetStep();
    const float h = Draw() * kTwoPi;
    const float theta = emitter.Value(7, time);
    const Vector3 displacement = emission.TransformDirection(LaunchDirection(point, h, theta) * distance);
    particle.previous = particle.position - displacement;
    ++activated;
  }
  return activated;
}

Vector3 FFlyEmitterSurface::LaunchDirection(const Vector3&, float h, float theta) const {
  const float sinTheta = std::sin(theta);
  // Unit length whatever the angles; theta 0 gives +Y, and a larger theta tilts away from it
  // toward azimuth h.
  return {std::sin(h) * sinTheta, std::cos(theta), std::cos(h) * sinTheta};
}

std::unique_ptr<FFlyEmitterSurface> CreateEmitterSurface(std::uint32_t type) {
  switch (type) {
    case FFlyEmitterSurface::kPoint: return std::make_unique<FFlyPointSurf>();
    case FFlyEmitterSurface::kSphere: return std::make_unique<FFlySphereSurf>();
    case FFlyEmitterSurface::kEllipse: return std::make_unique<FFlyEllipseSurf>();
    case FFlyEmitterSurface::kRing: return std::make_unique<FFlyRingSurf>();
    case FFlyEmitterSurface::kPlane: return std::make_unique<FFlyPlaneSurf>();
    case FFlyEmitterSurface::kAlignedSphere: return std::make_unique<FFlyAlignedSphereSurf>();
    default: return nullptr;
  }
}

Vector3 FFlyPointSurf::ChoosePoint(float, float) const { return {}; }

Vector3 FFlySphereSurf::ChoosePoint(float a, float b) const {
  const float z = DrawSigned();
  const float y = DrawSigned();
  const float x = DrawSigned();
  return AtRadius({x, y, z}, a, b);
}

Vector3 FFlyEllipseSurf::ChoosePoint(float a, float b) const {
  const float z0 = DrawSigned();
  const float x0 = DrawSigned();
  const float length = ApproximateLength({x0, 0.0f, z0});
  // Dividing by length gives a unit direction, then two separate draws scale the axes, x before z.
  const float x = x0 / length * (Draw() * a);
  const float z = z0 / length * (Draw() * b);
  return {x, 0.0f, z};
}

Vector3 FFlyRingSurf::ChoosePoint(float a, float b) const {
  const float z0 = DrawSigned();
  const float x0 = DrawSigned();
  return AtRadius({x0, 0.0f, z0}, a, b);
}

Vector3 FFlyPlaneSurf::ChoosePoint(float a, float b) const {
  const float u1 = Draw();
  const float u2 = Draw();
  // For A = 4 a draw of 0.75 gives (6 - 4) * 0.5 = 1, within -2..2.
  return {(2.0f * a * u2 - a) * 0.5f, 0.0f, (2.0f * b * u1 - b) * 0.5f};
}

Vector3 FFlyAlignedSphereSurf::LaunchDirection(const Vector3& point, float h, float theta) const {
  // A point at the centre has no outward direction, so +Y stands in; the frame below then becomes
  // t = +X, bitangent = +Z, which is the base class's cone.
  const bool atOrigin =
      std::fabs(point.x) < kOriginEpsilon && std::fabs(point.y) < kOriginEpsilon && std::fabs(point.z) < kOriginEpsilon;
  const Vector3 n = atOrigin ? Vector3{0.0f, 1.0f, 0.0f} : point * ReciprocalSqrtFast(point.LengthSquared());
  // A tangent across the largest signed component; not normalised.
  Vector3 t;
  // The three choices of t are perpendicular to n; for the last, -n.z * n.x + n.x * n.z = 0.
  if (atOrigin || (n.y >= n.x && n.y >= n.z)) {
    t = {n.y, -n.x, 0.0f};
  } else if (n.x >= n.y && n.x >= n.z) {
    t = {-n.y, n.x, 0.0f};
  } else {
    t = {-n.z, 0.0f, n.x};
  }
  const Vector3 bitangent = t.Cross(n);
  const float sinTheta = std::sin(theta);
  return t * (std::sin(h) * sinTheta) + n * std::cos(theta) + bitangent * (std::cos(h) * sinTheta);
}
