#pragma once

// An emitter's definition as a ".fly" file stores it: 332 bytes of 32-bit fields. Each
// min/max pair is the range of one value controller's target (FFlyEmitter). The struct
// mirrors the file's order, but images are read field by field (Read), never copied.

#include <cstddef>
#include <cstdint>

#include "foundation/math/Vector3.h"

struct FFlyEmitterDef {
  static constexpr std::size_t kSize = 332;
  static constexpr int kTargetCount = 16;

  std::uint32_t surfaceType = 0;       // 0 none, 1..6 (FFlyEmitterSurface)
  float surfaceA[2] = {};              // target 1
  float surfaceB[2] = {};              // target 2
  Vector3 offset[2];                   // target 3
  Vector3 rotation[2];                 // target 4, radians
  Vector3 pivot;
  std::uint32_t flags = 0;             // FFlyEmitter::kFlag*
  float staticBounds[6] = {};          // min x y z, max x y z
  float staticMaxSize = 0.0f;
  std::uint32_t maxParticles = 0;
  std::uint32_t initialBurst = 0;
  float spawnRate[2] = {};             // target 5, per second
  float lifetime[2] = {};              // target 6, seconds; the maximum is L
  float coneAngle[2] = {};             // target 7, radians
  float speed[2] = {};                 // target 8, units per second
  Vector3 colour[2];                   // target 9
  float alpha[2] = {};                 // target 10
  float frame[2] = {};                 // target 11
  float size[2] = {};                  // target 12
  std::uint32_t surfaceKind = 0;       // controller kind of targets 1 and 2
  std::uint32_t kinds3To12[10] = {};
  Vector3 endColour[2];                // target 13
  float endAlpha[2] = {};              // target 14
  float endFrame[2] = {};              // target 15
  float endSize[2] = {};               // target 16
  Vector3 fixedNormal;
  std::uint32_t kinds13To16[4] = {};
  Vector3 constantAcceleration;        // replaced at load by the sum of constant forces

  // Targets 3, 4, 9 and 13 are vectors, the others scalars.
  static bool IsVectorTarget(int target) { return target == 3 || target == 4 || target == 9 || target == 13; }
  // The controller kind the definition gives a target (1..16); 0 outside. Inline: the
  // file writer (tools/flybuild) uses them without linking the particle library.
  std::uint32_t KindOf(int target) const {
    if (target == 1 || target == 2) return surfaceKind;
    if (target >= 3 && target <= 12) return kinds3To12[target - 3];
    if (target >= 13 && target <= 16) return kinds13To16[target - 13];
    return 0;
  }
  void SetKind(int target, std::uint32_t kind) {
    if (target == 1 || target == 2) surfaceKind = kind;
    if (target >= 3 && target <= 12) kinds3To12[target - 3] = kind;
    if (target >= 13 && target <= 16) kinds13To16[target - 13] = kind;
  }
  // The {minimum, maximum} pair of a scalar target, or of a vector target; null for
  // targets of the other shape or outside 1..16.
  const float* ScalarRange(int target) const;
  float* ScalarRange(int target);
  const Vector3* VectorRange(int target) const;
  Vector3* VectorRange(int target);

  // The kSize bytes at `bytes` (any alignment), little-endian, field by field.
  static FFlyEmitterDef Read(const std::uint8_t* bytes);
};

static_assert(sizeof(FFlyEmitterDef) == FFlyEmitterDef::kSize, "the definition keeps the file's 332 bytes");
