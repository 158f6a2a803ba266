#include "ShaderCommon.hlsl"

float4 SubRegionPS(BasicPixelInput input) : SV_Target {
  return gDiffuseTexture.Sample(gLinearSampler, input.position.xy / PSSubRegionParams.textureSize.xy);
}
