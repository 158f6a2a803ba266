// Gamma on the left half of the picture only (u < 0.5), so both can be compared side by side.
#include "ShaderCommon.hlsl"

float4 GammaPS(BasicPixelInput input) : SV_Target {
  float3 colour = gDiffuseTexture.Sample(gLinearSampler, input.uv0).rgb;
  if (input.uv0.x < 0.5) colour = pow(colour, PSGamma.x);
  return float4(colour, 1.0);
}
