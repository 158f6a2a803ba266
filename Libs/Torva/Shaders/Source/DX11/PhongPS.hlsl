// Per-draw lit surface: lights of gLight, material from gMaterial, maps by gFeatures.
#include "Phong.hlsl"

float4 PhongPS(PhongPixelInput input) : SV_Target {
  PhongSurface surface;
  surface.features = PerDrawFeatures();
  surface.blendMode = gMaterial.blendMode;
  surface.specularPower = gMaterial.specularPower;
  surface.alphaTest = gAlphaTest.enabled != 0;
  surface.alphaReference = gAlphaTest.reference;
  surface.specularColour = gPhongSpecularColor;
  float4 base = PhongBase(input, surface);
  float3 normal = PhongNormal(input, surface);
  float4 shadow;
  LightingResult lighting = ComputePhong(input.worldPosition, normal, input.eye, surface.specularPower, shadow);
  return ShadePhongSurface(input, surface, base, normal, lighting, shadow);
}
