// The Phong family: the vertex inputs and stage interfaces its vertex and pixel shaders share,
// and the surface shading of the per-draw and per-instance pixel shaders.

#ifndef PHONG_HLSL
#define PHONG_HLSL

#include "PhongCommon.hlsl"

// Skinned vertex plus the per-instance record of the optimized techniques (second stream).
struct InstancedSkinnedInput {
  float3 position : POSITION;
  float4 weights : BLENDWEIGHT;
  uint4 bones : BLENDINDICES;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  uint4 lightIndices : TEXCOORD2;    // PSLights slot per light, 0xFF none
  uint4 lightTypes : TEXCOORD3;      // light type per light, 0xFF none
  uint4 instance : TEXCOORD4;        // first bone, features, blend mode, unused
  float4 uvOffset0 : TEXCOORD5;      // offset u, v; scale in w
  float4 uvOffset1 : TEXCOORD6;
  float4 materialValues : TEXCOORD7; // material x, alpha reference, glow thickness, specular power
  float4 ambient : COLOR1;
  float4 specular : COLOR2;
  float4 constColour : COLOR3;
  float4 glow : COLOR4;
};

// Interface of every Phong-family vertex shader with PhongPS and OptimizedPhongPS. GL pairs
// the stages by declaration order, so both pixel shaders take this one struct; the per-draw
// vertex shaders leave the per-instance part zero.
struct PhongPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float3 worldPosition : TEXCOORD2;
  float3 normal : TEXCOORD3;
  float3 tangent : TEXCOORD4;
  float3 bitangent : TEXCOORD5;
  float3 eye : TEXCOORD6;  // eye position - world position
  nointerpolation uint4 lightIndices : TEXCOORD7;
  nointerpolation uint4 lightTypes : TEXCOORD8;
  nointerpolation uint4 material : TEXCOORD9;          // features, blend mode
  nointerpolation float4 materialValues : TEXCOORD10;  // as the instance's TEXCOORD7
  nointerpolation float4 ambient : TEXCOORD11;
  nointerpolation float4 specular : TEXCOORD12;
};

// Interface of the shadow-map pass: clip position and its z and w.
struct ShadowMapPixelInput {
  float4 position : SV_Position;
  float2 depth : TEXCOORD0;
};

ShadowMapPixelInput ShadowMapVertex(float3 world) {
  ShadowMapPixelInput output;
  output.position = mul(float4(world, 1.0), gMatViewProj);
  output.depth = output.position.zw;
  return output;
}

// Fills the lit-surface interface from a world-space vertex; per-instance fields zero.
PhongPixelInput PhongVertex(float3 world, float3 normal, float3 tangent, float4 colour, float2 uv0, float2 uv1) {
  PhongPixelInput output;
  output.position = mul(float4(world, 1.0), gMatViewProj);
  output.colour = colour;
  output.uv0 = uv0;
  output.uv1 = uv1;
  output.worldPosition = world;
  output.normal = normal;
  output.tangent = tangent;
  output.bitangent = normalize(cross(normal, tangent));
  output.eye = gEyePosVS.xyz - world;
  output.lightIndices = uint4(0, 0, 0, 0);
  output.lightTypes = uint4(0, 0, 0, 0);
  output.material = uint4(0, 0, 0, 0);
  output.materialValues = float4(0.0, 0.0, 0.0, 0.0);
  output.ambient = float4(0.0, 0.0, 0.0, 0.0);
  output.specular = float4(0.0, 0.0, 0.0, 0.0);
  return output;
}

// A mesh-space vertex placed by gWorldMatrix.
PhongPixelInput PhongWorldVertex(float3 position, float3 normal, float3 tangent, float4 colour, float2 uv0,
                                 float2 uv1) {
  float3 world = mul(float4(position, 1.0), gWorldMatrix).xyz;
  float3 n = normalize(mul(float4(normal, 0.0), gWorldMatrix).xyz);
  float3 t = normalize(mul(float4(tangent, 0.0), gWorldMatrix).xyz);
  return PhongVertex(world, n, t, colour, uv0, uv1);
}

// Features as kDiffuseMap... bits from the per-draw gFeatures switches.
uint PerDrawFeatures() {
  uint features = 0;
  if (gFeatures.diffuse != 0) features |= kDiffuseMap;
  if (gFeatures.normal != 0) features |= kNormalMap;
  if (gFeatures.specular != 0) features |= kSpecularMap;
  if (gFeatures.emissive != 0) features |= kEmissiveMap;
  if (gFeatures.detail != 0) features |= kDetailMap;
  if (gFeatures.lightMap != 0) features |= kLightMap;
  if (gFeatures.environment != 0) features |= kEnvMap;
  return features;
}

// What the two Phong pixel shaders differ in.
struct PhongSurface {
  uint features;
  uint blendMode;
  float specularPower;
  bool alphaTest;
  float alphaReference;
  float4 specularColour;
};

// Texture x vertex colour x diffuse x shadow + specular colour x specular + emissive, with the
// detail blend, the environment map and fog. `lighting` and `shadow` come from ComputePhong or
// ComputePhong2 at `normal`.
float4 ShadePhongSurface(PhongPixelInput input, PhongSurface surface, float4 base, float3 normal,
                         LightingResult lighting, float4 shadow) {
  float3 specularColour = surface.specularColour.rgb;
  if ((surface.features & kSpecularMap) != 0) {
    specularColour = gSpecularTexture.Sample(gLinearSampler, input.uv0).rgb;
  }
  float3 emissive = gPhongEmissiveColor.rgb;
  if ((surface.features & kEmissiveMap) != 0) {
    emissive = gEmissiveTexture.Sample(gLinearSampler, input.uv0).rgb;
  }
  float4 colour;
  colour.rgb = base.rgb * input.colour.rgb * lighting.diffuse * shadow.rgb + specularColour * lighting.specular +
               emissive;
  colour.a = base.a * input.colour.a;
  if ((surface.features & kEnvMap) != 0) {
    float3 direction = reflect(-normalize(input.eye), normal);
    colour.rgb += specularColour * gEnvironmentTexture.Sample(gLinearSampler, direction).rgb;
  }
  return ComputeFog(colour, length(input.eye));
}

// The base texel: the diffuse map (white without one) with the detail map blended over it.
float4 PhongBase(PhongPixelInput input, PhongSurface surface) {
  float4 base = float4(1.0, 1.0, 1.0, 1.0);
  if ((surface.features & kDiffuseMap) != 0) {
    base = gDiffuseTexture.Sample(gLinearSampler, input.uv0);
  }
  if (surface.alphaTest) {
    AlphaTestDiscard(base.a, surface.alphaReference);
  }
  if ((surface.features & kDetailMap) != 0) {
    base = BlendDetailMap(base, gDetailTexture.Sample(gLinearSampler, input.uv1), surface.blendMode);
  }
  return base;
}

float3 PhongNormal(PhongPixelInput input, PhongSurface surface) {
  if ((surface.features & kNormalMap) != 0) {
    return ApplyNormalMap(input.normal, input.tangent, input.bitangent, input.uv0);
  }
  return normalize(input.normal);
}

#endif  // PHONG_HLSL
