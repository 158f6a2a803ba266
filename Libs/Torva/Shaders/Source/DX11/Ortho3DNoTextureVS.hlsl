#include "ShaderCommon.hlsl"

BasicPixelInput Ortho3DNoTextureVS(PositionColourUVInput input) {
  BasicPixelInput output;
  output.position = mul(float4(input.position, 1.0), gOrtho3DMatrix);
  output.colour = float4(0.0, 0.0, 0.0, 0.0);
  output.uv0 = input.uv0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}
