// The glow colour the vertex shader passes.
#include "ShaderCommon.hlsl"

float4 EdgeGlowPS(BasicPixelInput input) : SV_Target {
  return input.colour;
}
