// The basic one- and two-texture and untextured shaders.
#include "ShaderCommon.hlsl"

struct BasicTwoTextureInput {
  float3 position : POSITION;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
};

BasicPixelInput BasicTransform(float3 position, float4 colour, float2 uv0, float2 uv1) {
  BasicPixelInput output;
  float4 world = mul(float4(position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = colour;
  output.uv0 = uv0;
  output.uv1 = uv1;
  return output;
}

BasicPixelInput BasicOneTextureVS(PositionColourUVInput input) {
  return BasicTransform(input.position, input.colour, input.uv0, float2(0.0, 0.0));
}

BasicPixelInput BasicTwoTextureVS(BasicTwoTextureInput input) {
  return BasicTransform(input.position, input.colour, input.uv0, input.uv1);
}

BasicPixelInput BasicNoTextureVS(PositionColourUVInput input) {
  return BasicTransform(input.position, input.colour * gConstColor, input.uv0, float2(0.0, 0.0));
}

float4 BasicOneTexturePS(BasicPixelInput input) : SV_Target {
  return input.colour * gDiffuseTexture.Sample(gLinearSampler, input.uv0);
}

float4 BasicTwoTexturePS(BasicPixelInput input) : SV_Target {
  return input.colour * gDiffuseTexture.Sample(gLinearSampler, input.uv0) *
         gDetailTexture.Sample(gLinearSampler, input.uv1);
}

float4 BasicNoTexturePS(BasicPixelInput input) : SV_Target {
  return input.colour;
}
