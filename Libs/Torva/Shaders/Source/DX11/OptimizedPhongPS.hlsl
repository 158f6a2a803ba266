// Per-instance lit surface: the instance's four lights of PSLights, its features, blend mode,
// alpha reference, ambient and specular colours; shadows only for kAcceptsShadows.
#include "Phong.hlsl"

float4 OptimizedPhongPS(PhongPixelInput input) : SV_Target {
  PhongSurface surface;
  surface.features = input.material.x;
  surface.blendMode = input.material.y;
  surface.specularPower = input.materialValues.w;
  surface.alphaTest = (surface.features & kAlphaTest) != 0;
  surface.alphaReference = input.materialValues.y;
  surface.specularColour = input.specular;
  float4 base = PhongBase(input, surface);
  float3 normal = PhongNormal(input, surface);
  float4 shadow;
  LightingResult lighting = ComputePhong2(input.worldPosition, normal, input.eye, surface.specularPower,
                                          input.lightIndices, input.lightTypes, shadow);
  lighting.diffuse = saturate(lighting.diffuse + input.ambient.rgb * gPhongAmbientColor.rgb);
  if ((surface.features & kAcceptsShadows) == 0) {
    shadow = float4(1.0, 1.0, 1.0, 1.0);
  }
  return ShadePhongSurface(input, surface, base, normal, lighting, shadow);
}
