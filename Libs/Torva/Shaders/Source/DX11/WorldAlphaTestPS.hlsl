#include "World.hlsl"

float4 WorldAlphaTestPS(WorldPixelInput input) : SV_Target {
  return WorldShade(input, true);
}
