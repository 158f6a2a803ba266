#include "FloatyBits.hlsl"

float4 FloatyBitsPS(FloatyBitsPixelInput input) : SV_Target {
  return input.colour * gDiffuseTexture.Sample(gLinearSampler, input.uv0);
}
