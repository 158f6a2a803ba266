#include "foundation/math/MathFunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// The estimates are exact on every processor. The SSE estimate instructions give different
// bits on different makers' processors, and a critter's turn (an arc cosine near 1), a hang
// test or a belt contact built on them then went another way: the same recording played
// differently from one machine to the next.
float ReciprocalSqrtEstimate(float x) { return 1.0f / std::sqrt(x); }
float ReciprocalEstimate(float x) { return 1.0f / x; }

float ReciprocalSqrtFast(float x) {
  const float m = std::max(x, FLT_MIN);
  const float r = ReciprocalSqrtEstimate(m);
  return 0.5f * r * (3.0f - m * r * r);
}

float SquareRoot(float x) { return std::sqrt(x); }
float ArcCosine(float x) { return std::acos(x); }
float Tangent(float x) { return std::tan(x); }
