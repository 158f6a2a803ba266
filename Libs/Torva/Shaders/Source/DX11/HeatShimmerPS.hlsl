// Refracts the copy of the frame by two layers of noise normals, faded out by the mask.
#include "HeatShimmer.hlsl"

Texture2D gShimmerNormalTexture : register(t0);
Texture2D gShimmerMaskTexture : register(t1);
Texture2D gShimmerBackBufferTexture : register(t2);
// The pass clamps gLinearSampler: a bend past the frame's edge must not wrap to the other
// side. The noise tiles by taking its coordinates' fractions.

// A noise normal, stored as 0.5 n + 0.5.
float2 ShimmerNormal(float2 uv) {
  return gShimmerNormalTexture.Sample(gLinearSampler, frac(uv)).xy * 2.0 - 1.0;
}

float4 HeatShimmerPS(HeatShimmerPixelInput input) : SV_Target {
  const float2 normal = ShimmerNormal(input.noiseUv.xy) * PSHeatShimmerParams.offset.xy +
                        ShimmerNormal(input.noiseUv.zw) * PSHeatShimmerParams.offset.zw;
  const float mask = gShimmerMaskTexture.Sample(gLinearSampler, input.uv).a;
  const float2 screen =
      input.position.xy / PSHeatShimmerParams.screenSize.xy + normal * PSHeatShimmerParams.bumpiness;
  return float4(gShimmerBackBufferTexture.Sample(gLinearSampler, screen).rgb, mask);
}
