#include "core/RandomFloatInRange.h"

#include <cmath>

#include "foundation/CoreSystem.h"

float RandomFloatInRange(float min, float max) {
  const double r = static_cast<double>(NextRandom());
  float value = static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * r / 4294967296.0);
  // Rounding to float can land on max itself.
  if (min < max && value >= max) value = std::nextafter(max, min);
  return value;
}
