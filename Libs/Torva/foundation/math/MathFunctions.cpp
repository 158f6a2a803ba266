#include "foundation/math/MathFunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// The one place where the math library differs by processor: the SSE estimates where they
// exist, exact division elsewhere (results then differ in the last bits).
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

float ReciprocalSqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
float ReciprocalEstimate(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
#else
float ReciprocalSqrtEstimate(float x) { return 1.0f / std::sqrt(x); }
float ReciprocalEstimate(float x) { return 1.0f / x; }
#endif

float ReciprocalSqrtFast(float x) {
  const float m = std::max(x, FLT_MIN);
  const float r = ReciprocalSqrtEstimate(m);
  return 0.5f * r * (3.0f - m * r * r);
}

float SquareRoot(float x) { return std::sqrt(x); }
float ArcCosine(float x) { return std::acos(x); }
float Tangent(float x) { return std::tan(x); }
