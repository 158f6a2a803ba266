// Light cones under spotlights: a cone-coloured shell whose alpha flickers with simplex noise.
// The cone parameters are vertex constants; the interface carries what the pixel shaders need.
#ifndef SPOTLIGHT_CONE_HLSL
#define SPOTLIGHT_CONE_HLSL

#include "ShaderCommon.hlsl"

struct SpotlightConeInput {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float alpha : TEXCOORD0;
};

struct SpotlightConePixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;           // cone colour; alpha = vertex alpha x cone alpha
  float3 noisePosition : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float3 camera : TEXCOORD2;
  float2 alphaRange : TEXCOORD3;    // minimum alpha, maximum alpha
};

#endif  // SPOTLIGHT_CONE_HLSL
