#include "Phong.hlsl"

ShadowMapPixelInput PhongWeightedShadowMapVS(SkinnedInput input) {
  SkinnedVertex v = SkinVertex(input.position, input.weights, input.bones, input.normal, input.tangent);
  return ShadowMapVertex(mul(float4(v.position, 1.0), gWorldMatrix).xyz);
}
