// Particles expanded on screen around their projected centre.
#include "Billboard.hlsl"

// The particle texture: slot 3, which the lit shaders use for the environment cube.
Texture2D gPointSpriteTexture : register(t3);

BasicPixelInput PointSpriteVS(ParticleInput input) {
  BasicPixelInput output;
  output.position = mul(float4(input.position, 1.0), gMatViewProj);
  output.position.xy += ParticleCornerDirection(input.uv0) * input.size * 0.5;
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}

float4 PointSpritePS(BasicPixelInput input) : SV_Target {
  return input.colour * gPointSpriteTexture.Sample(gLinearSampler, input.uv0);
}
