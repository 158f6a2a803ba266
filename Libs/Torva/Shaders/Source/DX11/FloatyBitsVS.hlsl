#include "FloatyBits.hlsl"

FloatyBitsPixelInput FloatyBitsVS(PositionColourUVInput input) {
  FloatyBitsPixelInput output;
  const FloatyParams params = gFloatyParams;
  const float3 placed = mul(float4(input.position, 1.0), params.transform).xyz * params.offset.w + params.offset.xyz;
  float4 view = mul(float4(placed, 1.0), gViewMatrix);
  view.xy += (2.0 * input.uv0 - 1.0) * kFloatyBitsCornerSize;
  output.position = mul(view, gMatProj);
  output.colour = float4(input.colour.rgb, 0.5);
  output.uv0 = input.uv0;
  return output;
}
