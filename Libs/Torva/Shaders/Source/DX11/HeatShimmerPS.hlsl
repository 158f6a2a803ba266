// Refracts the back-buffer copy by a normal texture, masked.
#include "HeatShimmer.hlsl"

Texture2D gShimmerNormalTexture : register(t0);
Texture2D gShimmerMaskTexture : register(t1);
Texture2D gShimmerBackBufferTexture : register(t2);

float4 HeatShimmerPS(HeatShimmerPixelInput input) : SV_Target {
  // The normal is stored as 0.5 n + 0.5.
  const float2 normal =
      gShimmerNormalTexture.Sample(gLinearSampler, input.uv + PSHeatShimmerParams.offset.xy).xy * 2.0 - 1.0;
  const float mask = gShimmerMaskTexture.Sample(gLinearSampler, input.uv).a;
  const float2 screen =
      input.position.xy / PSHeatShimmerParams.screenSize.xy + normal * PSHeatShimmerParams.bumpiness;
  return float4(gShimmerBackBufferTexture.Sample(gLinearSampler, screen).rgb, mask);
}
