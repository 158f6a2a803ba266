#include "ShaderCommon.hlsl"

float4 BoxPS(BasicPixelInput input) : SV_Target {
  return input.colour;
}
