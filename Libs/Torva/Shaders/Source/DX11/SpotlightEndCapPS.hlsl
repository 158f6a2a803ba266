#include "SpotlightCone.hlsl"

float4 SpotlightEndCapPS(SpotlightConePixelInput input) : SV_Target {
  return float4(input.colour.rgb, input.alphaRange.y);
}
