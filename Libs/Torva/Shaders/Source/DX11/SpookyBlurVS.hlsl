// A full-screen quad: the texture coordinates through gOrthoMatrix, at depth 0.5.
#include "SpookyBlur.hlsl"

SpookyBlurPixelInput SpookyBlurVS(PositionColourUVInput input) {
  SpookyBlurPixelInput output;
  // gOrthoMatrix is column_major (see ShaderCommon), hence matrix-first.
  output.position = mul(gOrthoMatrix, float4(input.uv0, 0.0, 1.0));
  output.position.z = 0.5;
  output.position.w = 1.0;
  output.colour = input.colour;
  output.tap0 = input.uv0 + gSpookyTextureOffsets.offsets[0].xy;
  output.tap1 = input.uv0 + gSpookyTextureOffsets.offsets[1].xy;
  output.tap2 = input.uv0 + gSpookyTextureOffsets.offsets[2].xy;
  output.tap3 = input.uv0 + gSpookyTextureOffsets.offsets[3].xy;
  return output;
}
