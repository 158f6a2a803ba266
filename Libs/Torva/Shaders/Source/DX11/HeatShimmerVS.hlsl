#include "HeatShimmer.hlsl"

HeatShimmerVertex HeatShimmerVS(ParticleInput input) {
  HeatShimmerVertex output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.viewPosition = mul(world, gViewMatrix);
  output.size = input.size;
  return output;
}
