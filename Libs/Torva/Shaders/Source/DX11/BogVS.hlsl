#include "World.hlsl"

BogPixelInput BogVS(BogVertexInput input) {
  BogPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = float4(input.colour, 1.0);
  output.uv0 = input.uv0 * gT0Scaling.w + gT0Scaling.xy;
  output.worldPosition = world.xyz;
  output.textureIndex = input.textureIndex;
  return output;
}
