// Instanced skinned lit mesh: bones from the instance's place in the bone page, material,
// lights and colours from the instance record.
#include "Phong.hlsl"

PhongPixelInput OptimizedPhongWeightedVS(InstancedSkinnedInput input) {
  SkinnedVertex v = SkinVertexFromPage(input.position, input.weights, input.bones, input.instance.x, input.normal,
                                       input.tangent);
  float2 uv0 = input.uv0 * input.uvOffset0.w + input.uvOffset0.xy;
  float2 uv1 = input.uv1 * input.uvOffset1.w + input.uvOffset1.xy;
  PhongPixelInput output =
      PhongVertex(v.position, v.normal, v.tangent, float4(1.0, 1.0, 1.0, input.constColour.a), uv0, uv1);
  output.lightIndices = input.lightIndices;
  output.lightTypes = input.lightTypes;
  output.material = uint4(input.instance.y, input.instance.z, 0, 0);
  output.materialValues = input.materialValues;
  output.ambient = input.ambient;
  output.specular = input.specular;
  return output;
}
