// The wake trail is laid out in world space already.
#include "ShaderCommon.hlsl"

BasicPixelInput BoatWakeVS(PositionColourUVInput input) {
  BasicPixelInput output;
  output.position = mul(float4(input.position, 1.0), gMatViewProj);
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}
