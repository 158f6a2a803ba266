// 2D simplex noise without tables or textures: lattice corners are hashed with the
// permutation polynomial (34x + 1)x mod 289, and each hash picks one of 41 gradients spread
// around a diamond. The result lies in about -1..1 and is 0 at every corner of the grid.
#ifndef SIMPLEX_NOISE_HLSL
#define SIMPLEX_NOISE_HLSL

float2 SimplexMod289(float2 x) {
  return x - floor(x * (1.0 / 289.0)) * 289.0;
}

float3 SimplexMod289(float3 x) {
  return x - floor(x * (1.0 / 289.0)) * 289.0;
}

float3 SimplexPermute(float3 x) {
  return SimplexMod289((x * 34.0 + 1.0) * x);
}

float SimplexNoise2D(float2 p) {
  const float skew = 0.366025403784439;    // (sqrt(3) - 1) / 2
  const float unskew = 0.211324865405187;  // (3 - sqrt(3)) / 6

  // The triangle holding p: its first corner in the skewed lattice, and p relative to each corner.
  float2 cell = floor(p + (p.x + p.y) * skew);
  const float2 d0 = p - cell + (cell.x + cell.y) * unskew;
  const float2 step = d0.x > d0.y ? float2(1.0, 0.0) : float2(0.0, 1.0);
  const float2 d1 = d0 - step + unskew;
  const float2 d2 = d0 - 1.0 + 2.0 * unskew;

  cell = SimplexMod289(cell);
  const float3 hash =
      SimplexPermute(SimplexPermute(cell.y + float3(0.0, step.y, 1.0)) + cell.x + float3(0.0, step.x, 1.0));

  // Each corner fades as (0.5 - r^2)^4.
  float3 weight = max(0.5 - float3(dot(d0, d0), dot(d1, d1), dot(d2, d2)), 0.0);
  weight *= weight;
  weight *= weight;

  // Gradient from the hash: 41 points on a line folded onto a diamond, lengths evened out by
  // a first-order inverse square root.
  float3 gx = 2.0 * frac(hash * (1.0 / 41.0)) - 1.0;
  const float3 gy = abs(gx) - 0.5;
  gx -= floor(gx + 0.5);
  weight *= 1.79284291400159 - 0.85373472095314 * (gx * gx + gy * gy);

  const float3 along = float3(gx.x * d0.x + gy.x * d0.y, gx.y * d1.x + gy.y * d1.y, gx.z * d2.x + gy.z * d2.y);
  return 130.0 * dot(weight, along);
}

#endif  // SIMPLEX_NOISE_HLSL
