#pragma once

// Writes ".fly" particle effect images: the 48-byte header, the effect-wide force
// records, the 384-byte emitter records, each emitter's controller records, forces and
// texture-name list, then the string offset table and the string pool. Build writes
// exactly what it was given (key counts come from the key lists): tests patch the image
// afterwards to make broken ones (FlyImage has the field offsets).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "particles/FFlyEmitterDef.h"

namespace FlyImage {
// Header.
constexpr uint32_t kMagic = 0;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kDefinitionSize = 8;
constexpr uint32_t kFlags = 12;
constexpr uint32_t kDuration = 16;
constexpr uint32_t kForceCount = 20;
constexpr uint32_t kEmitterCount = 24;
constexpr uint32_t kForceOffset = 32;
constexpr uint32_t kEmitterOffset = 36;
constexpr uint32_t kStringTable = 40;
constexpr uint32_t kStringPool = 44;
constexpr uint32_t kHeaderSize = 48;
// Emitter record, from its start.
constexpr uint32_t kEmitterSize = 384;
constexpr uint32_t kControllerCount = 0;
constexpr uint32_t kEmitterForceCount = 4;
constexpr uint32_t kNameCount = 8;
constexpr uint32_t kControllerOffset = 12;
constexpr uint32_t kEmitterForceOffset = 16;
constexpr uint32_t kNameList = 20;
constexpr uint32_t kPosition = 24;
constexpr uint32_t kRotation = 36;
constexpr uint32_t kDefinition = 52;
// Within the definition.
constexpr uint32_t kDefFlags = 80;
constexpr uint32_t kDefMaxParticles = 112;
constexpr uint32_t kDefInitialBurst = 116;
constexpr uint32_t kDefConstantAcceleration = 320;
// Controller record head.
constexpr uint32_t kControllerHead = 16;
constexpr uint32_t kTarget = 0;
constexpr uint32_t kKind = 2;
constexpr uint32_t kLoop = 4;
constexpr uint32_t kChannels = 6;
constexpr uint32_t kKeyCounts = 8;  // three u16
constexpr uint32_t kKeySize = 16;
constexpr uint32_t kForceSize = 96;

void PutU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value);
void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value);
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset);
// Offset of an emitter record's field in a built image.
inline uint32_t EmitterField(const std::vector<uint8_t>& image, uint32_t index, uint32_t field) {
  return GetU32(image, kEmitterOffset) + index * kEmitterSize + field;
}
}  // namespace FlyImage

namespace FlyBuilder {
// A point emitter of up to 16 particles, 16 a second, living 1 s, white, size 1, its
// spawn values (targets 5..12) drawn by min-max controllers.
FFlyEmitterDef DefaultDefinition();
}  // namespace FlyBuilder

struct FlyKeyDescription {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

struct FlyControllerDescription {
  uint16_t target = 0;
  uint16_t kind = 0;
  uint16_t loop = 0;
  uint16_t channels = 1;
  std::vector<FlyKeyDescription> keys[3];
};

// A 96-byte force record: the type, then 23 words (offset 4 + 4 * i).
struct FlyForceDescription {
  uint32_t type = 0;
  float words[23] = {};

  static FlyForceDescription Constant(const Vector3& acceleration);
  static FlyForceDescription Wind(const Vector3& acceleration, float speedLimit);
  static FlyForceDescription Floor(float restitution, float height);
  static FlyForceDescription Vortex(float coneAngle, float strength, const Vector3& axis, const Vector3& centre);
  static FlyForceDescription Attractor(float strength, float inner, float outer, const Vector3& centre);
};

struct FlyEmitterDescription {
  Vector3 position;
  Quaternion rotation;
  FFlyEmitterDef definition = FlyBuilder::DefaultDefinition();
  std::vector<FlyControllerDescription> controllers;
  std::vector<FlyForceDescription> forces;
  std::vector<std::string> textures;
};

struct FlyDescription {
  uint32_t flags = 0;
  float duration = 0.0f;
  std::vector<FlyForceDescription> forces;
  std::vector<FlyEmitterDescription> emitters;
};

namespace FlyBuilder {
std::vector<uint8_t> Build(const FlyDescription& description);
// Writes Build() to a real path; false on failure.
bool WriteFile(const FlyDescription& description, const std::string& path);
}  // namespace FlyBuilder
