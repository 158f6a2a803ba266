// Skinned mesh grown along its normals by gScalerParams size, in gScalerParams colour (the
// outline-glow silhouette, drawn with the NoTexture pixel shader).
#include "PhongCommon.hlsl"

BasicPixelInput ScalerWeightedVS(SkinnedInput input) {
  SkinnedVertex v = SkinVertex(input.position, input.weights, input.bones, input.normal, input.tangent);
  float3 world = mul(float4(v.position, 1.0), gWorldMatrix).xyz;
  float3 normal = normalize(mul(float4(v.normal, 0.0), gWorldMatrix).xyz);
  BasicPixelInput output;
  output.position = mul(float4(world + normal * gScalerParams.size, 1.0), gMatViewProj);
  output.colour = gScalerParams.colour;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
