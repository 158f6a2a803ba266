// Four-tap blur of the spooky target. The tap offsets are vertex constants, so the vertex
// shader forms the four coordinates and this interface carries them to the pixel shader.
#ifndef SPOOKY_BLUR_HLSL
#define SPOOKY_BLUR_HLSL

#include "ShaderCommon.hlsl"

struct SpookyBlurPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 tap0 : TEXCOORD0;
  float2 tap1 : TEXCOORD1;
  float2 tap2 : TEXCOORD2;
  float2 tap3 : TEXCOORD3;
};

#endif  // SPOOKY_BLUR_HLSL
