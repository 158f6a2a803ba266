// Heat shimmer: particle points expanded into view-facing quads that refract the back buffer.
// The two stage interfaces live here so the three stages declare them once.
#ifndef HEAT_SHIMMER_HLSL
#define HEAT_SHIMMER_HLSL

#include "Billboard.hlsl"

// Vertex shader to geometry shader.
struct HeatShimmerVertex {
  float4 viewPosition : TEXCOORD0;
  float size : TEXCOORD1;
};

// Geometry shader to pixel shader: the quad's own coordinates (for the mask) and the two
// noise layers' (first in xy, second in zw).
struct HeatShimmerPixelInput {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  float4 noiseUv : TEXCOORD1;
};

#endif  // HEAT_SHIMMER_HLSL
