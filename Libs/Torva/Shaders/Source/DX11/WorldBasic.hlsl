// The instanced world mesh: per-vertex geometry in slot 0, the instance's lights, features,
// colours and material in slot 1.
#include "World.hlsl"

WorldPixelInput WorldBasicVS(WorldVertexInput input) {
  WorldPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = input.colour;
  output.uv0 = input.uv0 * gT0Scaling.w + gT0Scaling.xy;
  output.uv1 = input.uv1 * gT0Scaling.w;
  output.uv2 = input.uv2 * gT0Scaling.w;
  output.worldPosition = world.xyz;
  output.normal = normalize(mul(input.normal, (float3x3)gWorldMatrix));
  output.tangent = normalize(mul(input.tangent, (float3x3)gWorldMatrix));
  output.bitangent = normalize(cross(output.normal, output.tangent));
  output.eye = gEyePosVS.xyz - world.xyz;
  output.lightIndices = input.lightIndices;
  output.lightTypes = input.lightTypes;
  output.features = input.features;
  output.blendMode = uint(input.material.y);
  output.ambient = input.ambient;
  output.specular = input.specular;
  output.material = input.material;
  return output;
}
