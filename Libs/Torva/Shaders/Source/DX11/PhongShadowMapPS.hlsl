// Shadow-map depth: z / w in red.
#include "Phong.hlsl"

float4 PhongShadowMapPS(ShadowMapPixelInput input) : SV_Target {
  return float4(input.depth.x / input.depth.y, 1.0, 1.0, 1.0);
}
