// A unit box placed by gBoxParams (size, then offset), then to world and clip space. The box
// draw sets the view-projection itself, so it does not rely on the camera's projection.
#include "ShaderCommon.hlsl"

BasicPixelInput BoxVS(PositionColourInput input) {
  BasicPixelInput output;
  float3 local = input.position * gBoxParams.size.xyz + gBoxParams.offset.xyz;
  float4 world = mul(float4(local, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = input.colour * gConstColor;
  output.uv0 = float2(0.0, 0.0);
  output.uv1 = float2(0.0, 0.0);
  return output;
}
