// The world mesh untextured (mirror stencils): drawn with the NoTexture pixel shader.
#include "World.hlsl"

BasicPixelInput WorldNoTextureVS(WorldVertexInput input) {
  BasicPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = input.colour * gConstColor;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
