// Shared lighting: light attenuation, directional, point and spot lights, the per-draw and
// per-instance light sums, shadows and fog.
//
// Positions and directions are world space. `eyeVector` is eye position - surface position
// (not normalised).

#ifndef LIGHTING_HLSL
#define LIGHTING_HLSL

#include "ShaderCommon.hlsl"

// Light types as the per-instance record packs them: one byte each, 0xFF for an empty slot.
#define kInstanceLightNone 0xFF

// Keeps 1/d^2 finite at a light's own position.
#define kMinLightDistanceSq 1.0e-6

// Diffuse and specular sums of some lights at one surface point.
struct LightingResult {
  float3 diffuse;
  float3 specular;
};

LightingResult ZeroLighting() {
  LightingResult result;
  result.diffuse = float3(0.0, 0.0, 0.0);
  result.specular = float3(0.0, 0.0, 0.0);
  return result;
}

// Point and spot attenuation at squared distance d2. Inside the squared range position.w: an
// intensity (colour.w) of exactly 1 means physical 1/d^2 falloff, any other intensity a linear
// falloff in d^2 scaled by that intensity.
float LightAttenuation(LightSource light, float distanceSq) {
  if (distanceSq >= light.position.w) {
    return 0.0;
  }
  if (light.colour.w == 1.0) {
    return 1.0 / max(distanceSq, kMinLightDistanceSq);
  }
  return (1.0 - distanceSq / light.position.w) * light.colour.w;
}

// Directional light: N.L with L = -direction, counted when positive. The per-draw form takes
// its colour divided by the intensity (when there is one).
float3 DirectionalLight(LightSource light, float3 normal, bool perDraw) {
  float3 toLight = -normalize(light.direction.xyz);
  float nDotL = dot(normal, toLight);
  if (nDotL <= 0.0) {
    return float3(0.0, 0.0, 0.0);
  }
  float3 colour = light.colour.rgb;
  if (perDraw && light.colour.w != 0.0) {
    colour /= light.colour.w;
  }
  return nDotL * colour;
}

// Diffuse and specular of a light at `position` with the given attenuation (shared by the
// point and spot forms). Specular counts only where the light reaches.
void AddAttenuatedLight(inout LightingResult result, LightSource light, float3 toLight, float attenuation,
                        float3 normal, float3 eyeVector, float specularPower) {
  if (attenuation <= 0.0) {
    return;
  }
  float nDotL = dot(normal, toLight);
  if (nDotL > 0.0) {
    result.diffuse += nDotL * light.colour.rgb * gPhongDiffuseColor.rgb * attenuation;
  }
  if (specularPower != 0.0) {
    float3 r = reflect(toLight, normal);
    float3 v = -normalize(eyeVector);
    result.specular += pow(saturate(dot(r, v)), specularPower) * attenuation;
  }
}

void AddPointLight(inout LightingResult result, LightSource light, float3 position, float3 normal,
                   float3 eyeVector, float specularPower) {
  float3 offset = light.position.xyz - position;
  float distanceSq = dot(offset, offset);
  float attenuation = LightAttenuation(light, distanceSq);
  float3 toLight = offset * rsqrt(max(distanceSq, kMinLightDistanceSq));
  AddAttenuatedLight(result, light, toLight, attenuation, normal, eyeVector, specularPower);
}

// Spot light: a point light inside the penumbra cone (factors.y), faded in by smoothstep from
// the penumbra cosine to the cone cosine (factors.x).
void AddSpotLight(inout LightingResult result, LightSource light, float3 position, float3 normal,
                  float3 eyeVector, float specularPower) {
  float3 offset = light.position.xyz - position;
  float distanceSq = dot(offset, offset);
  float3 toLight = offset * rsqrt(max(distanceSq, kMinLightDistanceSq));
  float cosAngle = dot(normalize(light.direction.xyz), -toLight);
  if (cosAngle <= light.factors.y) {
    return;
  }
  float attenuation = LightAttenuation(light, distanceSq) * smoothstep(light.factors.y, light.factors.x, cosAngle);
  AddAttenuatedLight(result, light, toLight, attenuation, normal, eyeVector, specularPower);
}

void AddLight(inout LightingResult result, LightSource light, int type, float3 position, float3 normal,
              float3 eyeVector, float specularPower, bool perDraw) {
  if (type == kLightTypeDirectional) {
    result.diffuse += DirectionalLight(light, normal, perDraw);
  } else if (type == kLightTypePoint) {
    AddPointLight(result, light, position, normal, eyeVector, specularPower);
  } else if (type == kLightTypeSpot) {
    AddSpotLight(result, light, position, normal, eyeVector, specularPower);
  }
}

// Texture coordinates of a clip-space point in a shadow map: y runs down the map.
float2 ShadowMapUV(float4 clip) {
  float2 uv = 0.5 * clip.xy / clip.w + 0.5;
  return float2(uv.x, 1.0 - uv.y);
}

// Shadow slot k reads map t7+k with its point sampler s7+k (kMaxShadows slots).
float SampleShadowMap(int slot, float2 uv) {
  if (slot == 0) {
    return gShadowMap0.SampleLevel(gShadowSampler0, uv, 0).r;
  }
  if (slot == 1) {
    return gShadowMap1.SampleLevel(gShadowSampler1, uv, 0).r;
  }
  return gShadowMap2.SampleLevel(gShadowSampler2, uv, 0).r;
}

// The colour the shadow maps leave at a world position: white where nothing shadows it.
float4 CalculateShadow(float3 position) {
  float4 result = float4(1.0, 1.0, 1.0, 1.0);
  [unroll] for (int slot = 0; slot < kMaxShadows; ++slot) {
    int type = gShadowTypes[slot];
    ShadowParams shadow = gShadowParams[slot];
    if (type == kLightTypeDirectional) {
      float4 clip = mul(mul(float4(position, 1.0), shadow.view), shadow.proj);
      float2 uv = ShadowMapUV(clip);
      if (all(uv >= 0.0) && all(uv <= 1.0)) {
        float depth = clip.z / clip.w;
        if (depth - 0.001 > SampleShadowMap(slot, uv)) {
          result = lerp(result, shadow.colour, 0.5);
        }
      }
    } else if (type == kLightTypePoint || type == kLightTypeSpot) {
      float range = shadow.position.w;
      float pct = range > 0.0 ? 1.0 - distance(position, shadow.position.xyz) / range : 0.0;
      if (pct > 0.0) {
        float4 clip = mul(float4(position, 1.0), shadow.viewProj);
        float depth = clip.z / clip.w;
        if (depth < 1.0 && SampleShadowMap(slot, ShadowMapUV(clip)) < depth) {
          result = lerp(result, shadow.colour, pct);
        }
      }
    }
  }
  return result;
}

// Per-draw lighting: the lights of gLight by gLightType, plus the ambient term; diffuse is
// clamped to 1.
LightingResult ComputePhong(float3 position, float3 normal, float3 eyeVector, float specularPower,
                            out float4 shadowColour) {
  LightingResult result = ZeroLighting();
  [unroll] for (int i = 0; i < kMaxLight; ++i) {
    AddLight(result, gLight[i], gLightType[i], position, normal, eyeVector, specularPower, true);
  }
  result.diffuse = saturate(result.diffuse + gAmbientColor.rgb * gPhongAmbientColor.rgb);
  shadowColour = CalculateShadow(position);
  return result;
}

// Per-instance lighting: up to four lights of PSLights by the instance's light indices and
// types (0xFF = none), without the ambient term.
LightingResult ComputePhong2(float3 position, float3 normal, float3 eyeVector, float specularPower,
                             uint4 lightIndices, uint4 lightTypes, out float4 shadowColour) {
  LightingResult result = ZeroLighting();
  [unroll] for (int i = 0; i < 4; ++i) {
    uint index = lightIndices[i];
    uint type = lightTypes[i];
    if (index < kMaxTotalLights && type != kInstanceLightNone) {
      AddLight(result, PSLights[index], int(type), position, normal, eyeVector, specularPower, false);
    }
  }
  shadowColour = CalculateShadow(position);
  return result;
}

// Distance fog between gFogParams near and far distances: the colour fades to gFogColor,
// alpha is kept.
float4 ComputeFog(float4 colour, float distanceFromEye) {
  float range = gFogParams.farDistance - gFogParams.nearDistance;
  float f = range != 0.0 ? saturate((gFogParams.farDistance - distanceFromEye) / range)
                         : (distanceFromEye < gFogParams.farDistance ? 1.0 : 0.0);
  return float4(lerp(gFogColor.rgb, colour.rgb, f), colour.a);
}

#endif  // LIGHTING_HLSL
