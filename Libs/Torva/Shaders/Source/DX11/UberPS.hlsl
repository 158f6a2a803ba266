// One permutation of the lit-surface pixel shader, compiled at run time by the shader cache.
// The defines fix what PhongPS reads from its constants: which lights of gLight shine and of
// what type, whether shadows are looked up, which maps are sampled, the detail blend mode,
// specular and alpha test. Everything else (colours, positions, reference values) still
// comes from the constants. Takes the Phong-family stage interface.
#include "Phong.hlsl"

// Two bits per light of gLight, light i at bits 2i: 0 none, 1 point, 2 spot, 3 directional.
#ifndef UBER_LIGHT_TYPES
#define UBER_LIGHT_TYPES 0
#endif
// The same for the shadow lights; non-zero turns the shadow lookup on.
#ifndef UBER_SHADOW_TYPES
#define UBER_SHADOW_TYPES 0
#endif
// kDiffuseMap ... kEnvMap bits.
#ifndef UBER_FEATURES
#define UBER_FEATURES 0
#endif
#ifndef UBER_BLEND_MODE
#define UBER_BLEND_MODE MAYABLEND_NONE
#endif
#ifndef UBER_SPECULAR
#define UBER_SPECULAR 0
#endif
#ifndef UBER_ALPHA_TEST
#define UBER_ALPHA_TEST 0
#endif

float4 UberPS(PhongPixelInput input) : SV_Target {
  PhongSurface surface;
  surface.features = UBER_FEATURES;
  surface.blendMode = UBER_BLEND_MODE;
  surface.specularPower = UBER_SPECULAR != 0 ? gMaterial.specularPower : 0.0;
  surface.alphaTest = UBER_ALPHA_TEST != 0;
  surface.alphaReference = gAlphaTest.reference;
  surface.specularColour = gPhongSpecularColor;
  float4 base = PhongBase(input, surface);
  float3 normal = PhongNormal(input, surface);

  LightingResult lighting = ZeroLighting();
  [unroll] for (int i = 0; i < kMaxLight; ++i) {
    int type = (UBER_LIGHT_TYPES >> (2 * i)) & 3;
    if (type != 0) {
      AddLight(lighting, gLight[i], type, input.worldPosition, normal, input.eye, surface.specularPower, true);
    }
  }
  lighting.diffuse = saturate(lighting.diffuse + gAmbientColor.rgb * gPhongAmbientColor.rgb);

  float4 shadow = float4(1.0, 1.0, 1.0, 1.0);
#if UBER_SHADOW_TYPES != 0
  shadow = CalculateShadow(input.worldPosition);
#endif
  return ShadePhongSurface(input, surface, base, normal, lighting, shadow);
}
