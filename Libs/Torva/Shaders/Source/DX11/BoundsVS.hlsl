// Positions arrive in world space.
#include "ShaderCommon.hlsl"

BasicPixelInput BoundsVS(PositionColourInput input) {
  BasicPixelInput output;
  output.position = mul(float4(input.position, 1.0), gMatViewProj);
  output.colour = input.colour;
  output.uv0 = float2(0.0, 0.0);
  output.uv1 = float2(0.0, 0.0);
  return output;
}
