#pragma once

// One stream of particles of an effect: a pool of 64-byte particles in pages of its own,
// the definition it was loaded with, a surface that places new particles, sixteen value
// controller slots (one per target) and its forces. Its owner advances it in fixed steps;
// motion is position Verlet (current and previous position). Main thread only.
//
// Targets: 1/2 surface A/B, 3 offset, 4 rotation angles, 5 spawn rate, 6 lifetime,
// 7 cone angle, 8 speed, 9 colour, 10 alpha, 11 frame, 12 size, 13..16 the end colour,
// alpha, frame and size over life. An empty slot stands for the definition's minimum.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "particles/FFlyController.h"
#include "particles/FFlyControllerV3.h"
#include "particles/FFlyEmitterDef.h"

class FFlyEmitterSurface;
class FFlyForce;

struct FFlyParticle {
  static constexpr std::uint32_t kAlive = 1;
  static constexpr std::uint32_t kNew = 2;  // spawned, not yet placed by the surface

  std::uint32_t flags = 0;
  float life = 0.0f;  // 1 at a lifetime of L, 0 or below: dead
  Vector3 position;
  Vector3 previous;
  Vector3 acceleration;
  std::uint32_t colour = 0;  // alpha in the top byte, then red, green, blue
  std::int32_t frame = 0;
  float size = 0.0f;
  std::uint32_t unused[2] = {};
};
static_assert(sizeof(FFlyParticle) == 64, "a particle is 64 bytes: 64 to a page");

class FFlyEmitter {
 public:
  // Emitter flags (definition offset 80).
  static constexpr std::uint32_t kFlagColourOverLife = 0x1;
  static constexpr std::uint32_t kFlagAlphaOverLife = 0x2;
  static constexpr std::uint32_t kFlagFrameOverLife = 0x4;
  static constexpr std::uint32_t kFlagDepthWrite = 0x8;
  static constexpr std::uint32_t kFlagAdditive = 0x10;
  static constexpr std::uint32_t kFlagDarken = 0x20;
  static constexpr std::uint32_t kFlagBillboard = 0x40;
  static constexpr std::uint32_t kFlagSizeOverLife = 0x80;
  static constexpr std::uint32_t kFlagFixedNormal = 0x100;
  static constexpr std::uint32_t kFlagWorldSpace = 0x200;

  static constexpr std::uint32_t kParticlesPerPage = 64;
  // Bounds the pool (1024 pages, 4 MB) whatever a file asks for.
  static constexpr std::uint32_t kMaxParticles = 65536;
  static constexpr float kDefaultStep = 0.01667f;

  FFlyEmitter(float step, const FFlyEmitterDef& definition);
  ~FFlyEmitter();
  // Controllers point into the definition copy: an emitter stays where it was made.
  FFlyEmitter(const FFlyEmitter&) = delete;
  FFlyEmitter& operator=(const FFlyEmitter&) = delete;

  // Copies the definition, makes the surface and the controllers its kinds name.
  void SetDefinition(const FFlyEmitterDef& definition);
  // Takes the particle memory and emits the initial burst; nothing when the memory
  // cannot be had (the next Step tries again).
  void Restart();
  void Step();
  // Frees the particle memory and zeroes the run state, emitting again: the next
  // Restart begins afresh with the initial burst.
  void Reset();

  // Grows `box` by each live particle's cube (its size, over life with flag 0x80) in the
  // particles' own space, and raises *largest to the largest size.
  void GetParticleBounds(BoundingBox& box, float* largest) const;
  // Targets 1 and 2 at the emitter time, or the definition's minimums.
  void GetCurrentValues(float& a, float& b) const;
  int FrameOverLife(float life, std::int32_t frame) const;
  float SizeOverLife(float life, float size) const;

  // Each channel clamped to 0..1, times 255.5, truncated; alpha in the top byte.
  static std::uint32_t PackColour(const Vector3& colour, float alpha);
  // The alpha byte times the factor, truncated and kept within 0..255.
  static std::uint32_t ScaleAlpha(std::uint32_t colour, float factor);

  // A target's value at a time: its controller's, or the definition's minimum.
  float Value(int target, double time) const;
  Vector3 VectorValue(int target, double time, const Vector3& fallback) const;
  FFlyController* GetController(int target) const;
  FFlyControllerV3* GetControllerV3(int target) const;

  const FFlyEmitterDef& GetDefinition() const { return definition_; }
  FFlyEmitterSurface* GetSurface() const { return surface_.get(); }
  void AddForce(std::unique_ptr<FFlyForce> force);
  const std::vector<std::unique_ptr<FFlyForce>>& GetForces() const { return forces_; }
  void SetConstantAcceleration(const Vector3& acceleration) { definition_.constantAcceleration = acceleration; }

  FFlyParticle* GetParticles() const { return particles_; }
  bool HasParticleMemory() const { return particles_ != nullptr; }
  std::uint32_t GetPageCount() const { return pages_; }
  // The pool's usable slots: the capped maximum, within the pages.
  std::uint32_t GetSlotLimit() const;
  std::uint32_t GetHighWater() const { return highWater_; }
  std::uint32_t GetFirstFree() const { return firstFree_; }
  std::uint32_t GetLiveCount() const { return liveCount_; }

  float GetStep() const { return step_; }
  float GetStepSquared() const { return stepSquared_; }
  float GetLifeStep() const { return lifeStep_; }
  double GetTime() const { return time_; }
  float GetSpawnAccumulator() const { return spawnAccumulator_; }
  bool IsEmitting() const { return emitting_; }
  void SetEmitting(bool emitting) { emitting_ = emitting; }

  // The owner's clock bookkeeping (FireFlyNode advances the emitter with it).
  double lastClock = 0.0;
  float stepAccumulator = 0.0f;
  float sizeScale = 1.0f;
  float alphaScale = 1.0f;

  const Matrix4& GetLocalMatrix() const { return local_; }
  void SetLocalMatrix(const Matrix4& matrix) { local_ = matrix; }
  // Identity, except for world-space emitters, whose owner copies its world matrix here.
  const Matrix4& GetWorldMatrix() const { return world_; }
  void SetWorldMatrix(const Matrix4& matrix) { world_ = matrix; }

 private:
  bool AllocateParticleMemory();
  void FreeParticleMemory();
  // Rotation about the pivot, then the offset, from targets 4 and 3.
  void RebuildLocalMatrix(const Vector3& rotation, const Vector3& offset);
  bool HasPlacementControllers() const;
  void InitialiseParticle(FFlyParticle& particle, double time) const;
  void AgeAndMove();

  bool emitting_ = true;
  float step_ = kDefaultStep;
  float stepSquared_ = kDefaultStep * kDefaultStep;
  float lifeStep_ = 0.0f;
  double time_ = 0.0;
  float spawnAccumulator_ = 0.0f;
  std::uint32_t firstFree_ = 0;
  std::uint32_t highWater_ = 0;
  std::uint32_t liveCount_ = 0;
  std::uint32_t pages_ = 0;
  FFlyParticle* particles_ = nullptr;
  std::unique_ptr<FFlyEmitterSurface> surface_;
  // Index = target (0 unused); vector targets use the V3 array.
  std::unique_ptr<FFlyController> controllers_[FFlyEmitterDef::kTargetCount + 1];
  std::unique_ptr<FFlyControllerV3> vectorControllers_[FFlyEmitterDef::kTargetCount + 1];
  std::vector<std::unique_ptr<FFlyForce>> forces_;
  Matrix4 local_;
  Matrix4 world_;
  FFlyEmitterDef definition_;
};
