// Instanced skinned mesh grown along its normals by the instance's glow thickness, in its
// glow colour.
#include "Phong.hlsl"

BasicPixelInput EdgeGlowWeightedVS(InstancedSkinnedInput input) {
  SkinnedVertex v = SkinVertexFromPage(input.position, input.weights, input.bones, input.instance.x, input.normal,
                                       input.tangent);
  BasicPixelInput output;
  output.position = mul(float4(v.position + v.normal * input.materialValues.z, 1.0), gMatViewProj);
  output.colour = input.glow;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
