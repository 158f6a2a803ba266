#pragma once

// Forces act on an emitter's particles each step, after the acceleration is reset to
// the constant one and before integration. Wind and attractor add to the acceleration;
// floor and vortex move the current and previous positions. Vortex and attractor places
// are in node space, carried by the emitter's world matrix; wind and floor values are
// used as they stand. Constant accelerations (type 0) are folded in at load.

#include <cstdint>
#include <memory>

#include "foundation/math/Vector3.h"

class FFlyEmitter;
struct FFlyParticle;

class FFlyForce {
 public:
  static constexpr std::uint32_t kConstant = 0;
  static constexpr std::uint32_t kWind = 1;
  static constexpr std::uint32_t kFloor = 2;
  static constexpr std::uint32_t kVortex = 3;
  static constexpr std::uint32_t kAttractor = 4;

  virtual ~FFlyForce() = default;
  // Works through slots 0..count-1 of the emitter's particles.
  virtual void Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) = 0;
};

// Null for types other than 1..4.
std::unique_ptr<FFlyForce> CreateForce(std::uint32_t type);

// Pushes every slot that moved less than step * speed limit in its last step.
class FFlyWind : public FFlyForce {
 public:
  void Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) override;
  Vector3 acceleration;
  float speedLimit = 1.0f;
};

// Puts slots below the height on it, their vertical velocity reversed and scaled.
class FFlyFloor : public FFlyForce {
 public:
  void Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) override;
  float restitution = 1.0f;
  float height = 0.0f;
};

// Carries live particles inside the cone about the axis around it, strength units a
// second, without changing their velocity.
class FFlyVortex : public FFlyForce {
 public:
  void Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) override;
  float coneAngle = 0.7853982f;
  float strength = 10.0f;
  Vector3 axis{0.0f, 1.0f, 0.0f};
  Vector3 centre;
};

// Pulls live particles toward the centre: full strength within the inner radius, fading
// to none at the outer one.
class FFlyAttractor : public FFlyForce {
 public:
  void Apply(const FFlyEmitter& emitter, FFlyParticle* particles, std::uint32_t count) override;
  float strength = 10.0f;
  float innerRadius = 1000.0f;
  float outerRadius = 1000.0f;
  Vector3 centre;
};
