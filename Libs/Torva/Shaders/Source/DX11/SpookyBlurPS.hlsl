#include "SpookyBlur.hlsl"

float4 SpookyBlurPS(SpookyBlurPixelInput input) : SV_Target {
  return gDiffuseTexture.Sample(gLinearSampler, input.tap0) * 0.4 +
         gDiffuseTexture.Sample(gLinearSampler, input.tap1) * 0.3 +
         gDiffuseTexture.Sample(gLinearSampler, input.tap2) * 0.2 +
         gDiffuseTexture.Sample(gLinearSampler, input.tap3) * 0.1;
}
