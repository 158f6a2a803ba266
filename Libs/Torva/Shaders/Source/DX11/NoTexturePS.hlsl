#include "ShaderCommon.hlsl"

float4 NoTexturePS(BasicPixelInput input) : SV_Target {
  return input.colour;
}
