// Bog billboards: one point a quad, expanded by Billboard1GS. The vertex shader only moves the
// point into view space.
#include "Billboard.hlsl"

Billboard1Vertex Billboard1VS(Billboard1Input input) {
  Billboard1Vertex output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.viewPosition = mul(world, gViewMatrix);
  output.colour = input.colour;
  output.textureRect = input.textureRect;
  output.cornerOffsets = input.cornerOffsets;
  return output;
}
