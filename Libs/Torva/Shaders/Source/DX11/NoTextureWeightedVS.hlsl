// Skinned, untextured: vertex colour x gConstColor.
#include "PhongCommon.hlsl"

BasicPixelInput NoTextureWeightedVS(SkinnedInput input) {
  SkinnedVertex v = SkinVertex(input.position, input.weights, input.bones, input.normal, input.tangent);
  BasicPixelInput output;
  output.position = mul(mul(float4(v.position, 1.0), gWorldMatrix), gMatViewProj);
  output.colour = input.colour * gConstColor;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
