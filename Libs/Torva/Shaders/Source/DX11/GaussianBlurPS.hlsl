// One direction of a separable Gaussian blur. The offsets tables sit back to back (horizontal,
// then vertical) and the vertex alpha picks the start: base = alpha x 32, so alpha 0 reads the
// horizontal offsets and alpha 1 the vertical ones.
#include "ShaderCommon.hlsl"

float2 GaussianTapOffset(int index) {
  if (index < kMaxGaussianTableSize) return GaussianParams.horizontalOffsets[index].xy;
  if (index < 2 * kMaxGaussianTableSize) return GaussianParams.verticalOffsets[index - kMaxGaussianTableSize].xy;
  return float2(0.0, 0.0);  // past both tables
}

float4 GaussianBlurPS(BasicPixelInput input) : SV_Target {
  // Rounded, so an interpolated alpha a hair under 1 still starts at the vertical table.
  const int base = int(floor(input.colour.a * kMaxGaussianTableSize + 0.5));
  const int taps = min(GaussianParams.kernelSize, kMaxGaussianTableSize);
  const float2 screen = input.position.xy / float2(GaussianParams.bufferWidth, GaussianParams.bufferHeight);
  float4 sum = float4(0.0, 0.0, 0.0, 0.0);
  for (int i = 0; i < taps; ++i) {
    sum += gDiffuseTexture.Sample(gLinearSampler, screen + GaussianTapOffset(i + base)) * GaussianParams.kernel[i].x;
  }
  return sum;
}
