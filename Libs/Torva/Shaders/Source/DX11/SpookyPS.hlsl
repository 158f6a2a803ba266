#include "ShaderCommon.hlsl"

float4 SpookyPS(BasicPixelInput input) : SV_Target {
  const float4 texel = gDiffuseTexture.Sample(gLinearSampler, input.uv0);
  return float4(texel.rgb, input.colour.a * texel.a);
}
