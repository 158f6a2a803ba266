// Skinned lit mesh. The engine folds the world matrix into the bones and sets gWorldMatrix to
// the identity, so applying it keeps unskinned draws of this technique right too.
#include "Phong.hlsl"

PhongPixelInput PhongWeightedVS(SkinnedInput input) {
  SkinnedVertex v = SkinVertex(input.position, input.weights, input.bones, input.normal, input.tangent);
  float2 uv0 = input.uv0 * gT0Scaling.w + gT0Scaling.xy;
  float2 uv1 = input.uv1 * gT1Scaling.w + gT1Scaling.xy;
  return PhongWorldVertex(v.position, v.normal, v.tangent, float4(1.0, 1.0, 1.0, gConstColor.a), uv0, uv1);
}
