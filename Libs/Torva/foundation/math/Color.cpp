#include "foundation/math/Color.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;

float ByteToUnit(uint32_t packed, int shift) {
  return static_cast<float>((packed >> shift) & 0xFFu) * kByteToUnit;
}

uint32_t UnitToByte(float c) {
  // Written so that NaN lands on 0 instead of reaching an undefined conversion.
  const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
  return static_cast<uint32_t>(clamped * 255.5f);
}

}  // namespace

Vector3 ColorToVector3(uint32_t packed) {
  return {ByteToUnit(packed, 16), ByteToUnit(packed, 8), ByteToUnit(packed, 0)};
}

Vector4 ColorToVector4(uint32_t packed) {
  return {ByteToUnit(packed, 16), ByteToUnit(packed, 8), ByteToUnit(packed, 0),
          ByteToUnit(packed, 24)};
}

uint32_t Vector3ToColor(const Vector3& colour) {
  return 0xFF000000u | UnitToByte(colour.x) << 16 | UnitToByte(colour.y) << 8 |
         UnitToByte(colour.z);
}

uint32_t Vector4ToColor(const Vector4& colour) {
  return UnitToByte(colour.w) << 24 | UnitToByte(colour.x) << 16 | UnitToByte(colour.y) << 8 |
         UnitToByte(colour.z);
}
