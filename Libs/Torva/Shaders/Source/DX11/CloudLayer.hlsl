// The cloud layer: one scrolling, tiled texture, drawn with the BasicOneTexture pixel shader.
#include "PhongCommon.hlsl"

BasicPixelInput CloudLayerVS(SkinnedInput input) {
  BasicPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = float4(1.0, 1.0, 1.0, 1.0);
  output.uv0 = (input.uv0 + gUVScroll.xy) * 6.0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}
