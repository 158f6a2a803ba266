// 2D drawing in a 1920 x 1080 virtual screen: gOrthoScaling maps it onto the target.
#include "ShaderCommon.hlsl"

struct OrthographicInput {
  float2 position : POSITION;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
};

BasicPixelInput OrthographicVS(OrthographicInput input) {
  BasicPixelInput output;
  float2 scaled = input.position * gOrthoScaling.zw + gOrthoScaling.xy;
  // gOrthoMatrix is column_major (see ShaderCommon), hence matrix-first.
  output.position = mul(gOrthoMatrix, float4(scaled, 0.0, 1.0));
  output.position.w = 1.0;
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
