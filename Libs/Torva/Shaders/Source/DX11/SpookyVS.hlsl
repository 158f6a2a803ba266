// Texture coordinates given in target pixels, scaled to 0..1 by the spooky target's size.
#include "ShaderCommon.hlsl"

BasicPixelInput SpookyVS(PositionColourUVInput input) {
  BasicPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = input.colour;
  output.uv0 = input.uv0 / gSpookyRenderTargetSize.xy;
  output.uv1 = float2(0.0, 0.0);
  return output;
}
