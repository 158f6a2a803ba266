// Interfaces of the world-geometry shaders: the instanced world mesh (World, WolrdNoTexture),
// the bog chunks and the fog zones. GL pairs vertex outputs with pixel inputs by declaration
// order, so each pair of stages shares one of these structures.
#ifndef WORLD_HLSL
#define WORLD_HLSL

#include "ShaderCommon.hlsl"
#include "PhongCommon.hlsl"

// Per-vertex stream (76 bytes) and per-instance stream of the world mesh.
struct WorldVertexInput {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float3 extra : TEXCOORD3;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 uv2 : TEXCOORD2;
  uint4 lightIndices : BLENDINDICES0;
  uint4 lightTypes : BLENDINDICES1;
  uint features : COLOR1;
  float4 ambient : COLOR2;
  float4 specular : COLOR3;
  float4 material : TEXCOORD4;  // reflectivity, blend mode, unused, specular power
};

struct WorldPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv0 : TEXCOORD0;  // diffuse, normal and specular maps
  float2 uv1 : TEXCOORD1;  // detail map
  float2 uv2 : TEXCOORD2;  // light map
  float3 worldPosition : TEXCOORD3;
  float3 normal : TEXCOORD4;
  float3 tangent : TEXCOORD5;
  float3 bitangent : TEXCOORD6;
  float3 eye : TEXCOORD7;  // from the point to the eye, not normalised
  nointerpolation uint4 lightIndices : TEXCOORD8;
  nointerpolation uint4 lightTypes : TEXCOORD9;
  nointerpolation uint features : TEXCOORD10;
  nointerpolation uint blendMode : TEXCOORD11;
  float4 ambient : COLOR1;
  float4 specular : COLOR2;
  float4 material : TEXCOORD12;
};

// Bog chunk vertex (64 bytes): colour as three floats, the texture slot last.
struct BogVertexInput {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 uv2 : TEXCOORD2;
  uint textureIndex : COLOR1;
};

struct BogPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv0 : TEXCOORD0;
  float3 worldPosition : TEXCOORD1;
  nointerpolation uint textureIndex : TEXCOORD2;
};

// The light map is read as if its sampler had a black border: nothing outside 0..1.
float3 SampleLightMap(float2 uv) {
  if (any(uv < 0.0) || any(uv > 1.0)) {
    return float3(0.0, 0.0, 0.0);
  }
  return gLightMapTexture.Sample(gLinearSampler, uv).rgb;
}

// The lit world surface, shared by the World and World_Alpha_Test pixel shaders.
float4 WorldShade(WorldPixelInput input, bool alphaTest) {
  float4 base = gDiffuseTexture.Sample(gLinearSampler, input.uv0);
  if (alphaTest) {
    AlphaTestDiscard(base.a, gAlphaTest.reference);
  }
  float3 normal = normalize(input.normal);
  if ((input.features & kNormalMap) != 0) {
    normal = ApplyNormalMap(input.normal, input.tangent, input.bitangent, input.uv0);
  }
  if ((input.features & kDetailMap) != 0) {
    base = BlendDetailMap(base, gDetailTexture.Sample(gLinearSampler, input.uv1), input.blendMode);
  }

  float4 shadowColour;
  LightingResult lighting = ComputePhong2(input.worldPosition, normal, input.eye, input.material.w,
                                          input.lightIndices, input.lightTypes, shadowColour);
  float3 diffuse = lighting.diffuse + input.ambient.rgb * gPhongAmbientColor.rgb;
  float3 lightMap = float3(0.0, 0.0, 0.0);
  if ((input.features & kLightMap) != 0) {
    lightMap = SampleLightMap(input.uv2);
  }

  float4 colour;
  colour.rgb = saturate((input.colour.rgb + saturate(lightMap + diffuse)) * base.rgb) * shadowColour.rgb;
  colour.a = base.a;
  float3 specularColour = input.specular.rgb;
  if ((input.features & kSpecularMap) != 0) {
    specularColour = gSpecularTexture.Sample(gLinearSampler, input.uv0).rgb;
  }
  colour.rgb += specularColour * lighting.specular + gPhongEmissiveColor.rgb;
  if ((input.features & kEnvMap) != 0) {
    float3 view = normalize(input.eye);
    colour.rgb += specularColour * gEnvironmentTexture.Sample(gLinearSampler, reflect(-view, normal)).rgb;
  }
  return ComputeFog(colour, length(input.eye));
}

#endif  // WORLD_HLSL
