// Bog chunks blend up to ten textures per zone; each vertex names its slot.
#include "World.hlsl"

// Slot 3 holds a plain texture here, not the environment cube.
Texture2D gBogTexture3 : register(t3);

#define kBogTextureCount 10

// Gradients are taken before the branch so every slot filters alike.
float4 SampleBogTexture(uint index, float2 uv, float2 dx, float2 dy) {
  switch (index) {
    case 0: return gDiffuseTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 1: return gDetailTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 2: return gNormalTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 3: return gBogTexture3.SampleGrad(gLinearSampler, uv, dx, dy);
    case 4: return gSpecularTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 5: return gEmissiveTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 6: return gLightMapTexture.SampleGrad(gLinearSampler, uv, dx, dy);
    case 7: return gShadowMap0.SampleGrad(gLinearSampler, uv, dx, dy);
    case 8: return gShadowMap1.SampleGrad(gLinearSampler, uv, dx, dy);
    case 9: return gShadowMap2.SampleGrad(gLinearSampler, uv, dx, dy);
    default: return float4(1.0, 0.0, 0.0, 1.0);  // a slot the zone never bound shows up red
  }
}

float4 BogPS(BogPixelInput input) : SV_Target {
  float4 texel = SampleBogTexture(input.textureIndex, input.uv0, ddx(input.uv0), ddy(input.uv0));
  AlphaTestDiscard(texel.a, gAlphaTest.reference);
  return ComputeFog(input.colour * texel, distance(input.worldPosition, gEyePosPS.xyz));
}
