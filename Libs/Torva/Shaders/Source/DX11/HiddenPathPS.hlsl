#include "HiddenPath.hlsl"

float4 HiddenPathPS(HiddenPathPixelInput input) : SV_Target {
  float4 colour = gDiffuseTexture.Sample(gLinearSampler, input.uv0) * gDetailTexture.Sample(gLinearSampler, input.uv1);
  colour.a *= gNormalTexture.Sample(gMaskSampler, input.maskUV).a;
  return colour;
}
