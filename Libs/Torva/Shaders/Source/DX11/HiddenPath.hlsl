// A path revealed around a moving point: the model's textures, faded out by a mask texture
// laid flat on the ground (x, z) under the revealer.
#ifndef HIDDEN_PATH_HLSL
#define HIDDEN_PATH_HLSL

#include "ShaderCommon.hlsl"
#include "PhongCommon.hlsl"

// The mask's slot (t2) keeps its own sampler state: the drawing code clamps its addressing.
SamplerState gMaskSampler : register(s2);

struct HiddenPathPixelInput {
  float4 position : SV_Position;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 maskUV : TEXCOORD2;
};

#endif  // HIDDEN_PATH_HLSL
