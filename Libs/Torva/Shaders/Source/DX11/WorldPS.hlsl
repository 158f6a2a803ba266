#include "World.hlsl"

float4 WorldPS(WorldPixelInput input) : SV_Target {
  return WorldShade(input, false);
}
