/*
 * Steers particles by four kinds of force, each Apply making one pass over the slots it is given.
 * Velocity is the difference between position and previous, so a force changes motion by adding to
 * the acceleration or rewriting previous, and moves a particle without changing its motion by
 * shifting both. Vortex and attractor skip slots that are not alive; wind and floor test no flag.
 */
#include "particles/FFlyForce.h"

#include <cmath>

#include "foundation/math/Matrix4.h"
#include "particles/FFlyEmitter.h"
#include "particles/FFlyEmitterSurface.h"

namespace {

constexpr float kCentreEpsilon = 0.000000001f;

bool AtCentre(const Vector3& v) {
  return std::fabs(v.x) < kCentreEpsilon && std::fabs(v.y) < kCentreEpsilon && std::fabs(v.z) < kCentreEpsilon;
}

bool IsAlive(const FFlyParticle& particle) { return (particle.flags & FFlyParticle::kAlive) != 0; }

}  // namespace

std::unique_ptr<FFlyForce> CreateForce(std::uint32_t type) {
  switch (type) {
    case FFlyForce::kWind: return std::make_unique<FFlyWind>();
    case FFlyForce::kFloor: return std::make_unique<FFlyFloor>();
    case FFlyForce::kVortex: return std::make_unique<FFlyVortex>();
    case FFlyForce::kAttractor: return std::make_unique<FFlyAttractor>();
    default: return nullptr;
  }
}

void FFlyWind::Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) {
  // The limit per second times the step gives a distance per step: limit 5 and step 0.1 compare
  // against 0.5 units.
  const float threshold = emitter.GetStep() * speedLimit;
  for (std::uint32_t i = 0; i < count; ++i) {
    FFlyParticle& particle = particles[i];
    if (FFlyEmitterSurface::ApproximateLength(particle.position - particle.previous) < threshold) {
      particle.acceleration += acceleration;
    }
  }
}

void FFlyFloor::Apply(const FFlyEmitter&, FFlyParticle* particles, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    FFlyParticle& particle = particles[i];
    if (particle.position.y >= height) continue;
    // Needs the old position.y, so it comes before the line that replaces it. With height 0,
    // restitution 0.5, position -1 and previous 3, previous becomes (-1 - 3) * 0.5 = -2, and a
    // fall of 4 a step turns into a rise of 2.
    particle.previous.y = (particle.position.y - particle.previous.y) * restitution + height;
    particle.position.y = height;
  }
}

void FFlyVortex::Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) {
  const float k = strength * emitter.GetStep();
  const float cosine = std::cos(coneAngle);
  const Matrix4& world = emitter.GetWorldMatrix();
  const Vector3 place = world.TransformPoint(centre);
  const Vector3 turnedAxis = world.TransformDirection(axis);  // not normalised
  for (std::uint32_t i = 0; i < count; ++i) {
    FFlyParticle& particle = particles[i];
    if (!IsAlive(particle)) continue;
    const Vector3 r = particle.position - place;
    if (AtCentre(r)) continue;
    const Vector3 n = r * (1.0f / FFlyEmitterSurface::ApproximateLength(r));
    if (n.Dot(turnedAxis) < cosine) continue;
    // Tangent to the circle about the axis, and shorter near it: axis (0, 1, 0) and n (0.6, 0.8,
    // 0) give (0, 0, -0.6) before k.
    const Vector3 push = turnedAxis.Cross(n) * k;
    particle.position += push;
    particle.previous += push;
  }
}

void FFlyAttractor::Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) {
  const Vector3 place = emitter.GetWorldMatrix().TransformPoint(centre);
  // An inner radius at or beyond the outer one leaves no ramp: full pull out to the outer.
  const float ramp = outerRadius - innerRadius;
  for (std::uint32_t i = 0; i < count; ++i) {
    FFlyParticle& particle = particles[i];
    if (!IsAlive(particle)) continue;
    const Vector3 d = place - particle.position;
    if (AtCentre(d)) continue;
    const float distance = FFlyEmitterSurface::ApproximateLength(d);
    if (distance > outerRadius) continue;
    float pull = strength;
    // Inner 2, outer 6, strength 10: at distance 5 the pull is 10 * (1 - 3 / 4) = 2.5.
    if (distance > innerRadius && ramp > 0.0f) pull = strength * (1.0f - (distance - innerRadius) / ramp);
    particle.acceleration += d * (pull / distance);
  }
}
