#include "HiddenPath.hlsl"

HiddenPathPixelInput HiddenPathVS(SkinnedInput input) {
  HiddenPathPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.uv0 = input.uv0 * gT0Scaling.w + gT0Scaling.xy;
  output.uv1 = input.uv1 * gT1Scaling.w + gT1Scaling.xy;
  // The mask follows the model's own coordinates, not its placement.
  output.maskUV = (gUVScroll.xy - input.position.xz) * gUVScroll.zw;
  return output;
}
