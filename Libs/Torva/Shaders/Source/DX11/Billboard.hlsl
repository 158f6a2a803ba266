// Camera-facing particle quads, and the shared declarations of every billboard-like shader:
// the 36-byte particle vertex (PointSprite, Billboard, BillboardFixedNormals, HeatShimmer) and
// the two stage interfaces of the geometry-shader billboards (Billboard1).
#ifndef BILLBOARD_HLSL
#define BILLBOARD_HLSL

#include "ShaderCommon.hlsl"

// The particle vertex. The corner pair (TEXCOORD1) is not written by the point-sprite path, so
// the expansion reads the texture coordinates: (0, 0) is the top-left corner.
struct ParticleInput {
  float3 position : POSITION;
  float4 colour : COLOR;
  float size : PSIZE;
  float2 corner : TEXCOORD1;
  float2 uv0 : TEXCOORD0;
};

// Billboard1 vertex input: one point a quad. The texture rectangle is (left u, top v, right u,
// bottom v); the corner offsets are (left, right, top, bottom) in view units.
struct Billboard1Input {
  float3 position : POSITION;
  float4 colour : COLOR;
  float4 textureRect : TEXCOORD0;
  float4 cornerOffsets : TEXCOORD1;
};

// Billboard1 vertex shader to geometry shader.
struct Billboard1Vertex {
  float4 viewPosition : TEXCOORD0;
  float4 colour : COLOR0;
  float4 textureRect : TEXCOORD1;
  float4 cornerOffsets : TEXCOORD2;
};

// Billboard1 geometry shader to pixel shader.
struct Billboard1PixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
  float fogDistance : TEXCOORD1;  // distance from the eye
};

// The corner's offset from the particle centre: x right, y up, from the texture coordinates.
float2 ParticleCornerDirection(float2 uv) {
  return float2(2.0 * uv.x - 1.0, -(2.0 * uv.y - 1.0));
}

// gMatViewProj holds the view (or model-view) matrix here; gMatProj the projection.
BasicPixelInput BillboardVS(ParticleInput input) {
  BasicPixelInput output;
  float4 view = mul(float4(input.position, 1.0), gMatViewProj);
  view.xy += ParticleCornerDirection(input.uv0) * input.size;
  output.position = mul(view, gMatProj);
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}

// The corners are already placed on the fixed plane.
BasicPixelInput BillboardFixedNormalsVS(ParticleInput input) {
  BasicPixelInput output;
  output.position = mul(float4(input.position, 1.0), gMatViewProj);
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = float2(0.0, 0.0);
  return output;
}

float4 BillboardPS(BasicPixelInput input) : SV_Target {
  return input.colour * gDiffuseTexture.Sample(gLinearSampler, input.uv0);
}

#endif  // BILLBOARD_HLSL
