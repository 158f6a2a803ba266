// Drifting specks: each vertex is a corner of a tiny view-facing quad around its particle.
#ifndef FLOATY_BITS_HLSL
#define FLOATY_BITS_HLSL

#include "ShaderCommon.hlsl"

// Half the side of a speck, in view units.
#define kFloatyBitsCornerSize 0.005

struct FloatyBitsPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;  // vertex rgb, alpha one half
  float2 uv0 : TEXCOORD0;
};

#endif  // FLOATY_BITS_HLSL
