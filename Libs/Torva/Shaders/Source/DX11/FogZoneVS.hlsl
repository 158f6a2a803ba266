// Fog volumes: the pixel shader is also drawn behind BasicNoTextureVS, so the interface is
// the basic one.
#include "ShaderCommon.hlsl"

BasicPixelInput FogZoneVS(MeshInput input) {
  BasicPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = input.colour;
  output.uv0 = input.uv0;
  output.uv1 = input.uv1;
  return output;
}
