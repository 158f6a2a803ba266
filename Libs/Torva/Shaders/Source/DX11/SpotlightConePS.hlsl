#include "SimplexNoise.hlsl"
#include "SpotlightCone.hlsl"

float4 SpotlightConePS(SpotlightConePixelInput input) : SV_Target {
  const float facing = dot(normalize(input.normal), normalize(input.camera));
  const float n = (SimplexNoise2D(float2(0.0, input.noisePosition.z)) + 1.0) * 0.5;
  const float alpha = input.colour.a * input.colour.a *
                      (input.alphaRange.x + n * (input.alphaRange.y - input.alphaRange.x));
  return float4(input.colour.rgb * (facing * facing * facing), alpha);
}
