// The sky dome: two layers, the second scrolling; drawn with the BasicTwoTexture pixel shader,
// so the output is its BasicPixelInput.
#include "PhongCommon.hlsl"

BasicPixelInput DayNightSkyVS(SkinnedInput input) {
  BasicPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = float4(1.0, 1.0, 1.0, 1.0);
  output.uv0 = input.uv0 * gMiscScaling.z;
  output.uv1 = input.uv1 * gMiscScaling.z + gUVScroll.xy;
  return output;
}
