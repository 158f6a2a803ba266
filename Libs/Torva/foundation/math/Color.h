#pragma once

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

// Packed colours are 0xAARRGGBB.
Vector3 ColorToVector3(uint32_t packed);
Vector4 ColorToVector4(uint32_t packed);
// Channels clamp to 0..1 and round by x 255.5 then truncation; alpha is forced to 0xFF.
uint32_t Vector3ToColor(const Vector3& colour);
uint32_t Vector4ToColor(const Vector4& colour);
