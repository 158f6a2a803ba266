// The water surface: a tinted diffuse colour under a sun, mixed by a Fresnel term with the
// reflected environment and a sun highlight.
#include "ShaderCommon.hlsl"
#include "Lighting.hlsl"

struct WaterVertexInput {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 uv2 : TEXCOORD2;
};

struct WaterPixelInput {
  float4 position : SV_Position;
  float3 normal : TEXCOORD0;
  float3 eye : TEXCOORD1;  // from the point to the eye, not normalised
};

WaterPixelInput WaterVS(WaterVertexInput input) {
  WaterPixelInput output;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.normal = mul(input.normal, (float3x3)gWorldMatrix);
  output.eye = gEyePosVS.xyz - world.xyz;
  return output;
}

// Fresnel weight of the water's own colour: bias 0, scale 1, power 5.
float WaterFresnel(float3 view, float3 normal) {
  return pow(saturate(dot(view, normal)), 5.0);
}

float4 WaterPS(WaterPixelInput input) : SV_Target {
  float3 normal = normalize(input.normal);
  float3 view = normalize(input.eye);
  float nDotL = saturate(dot(normal, gWaterParams.light.xyz));
  float4 colour = float4(gWaterParams.colour.rgb * nDotL, gWaterParams.colour.a);

  float3 reflected = reflect(-view, normal);
  float3 sun = pow(saturate(dot(reflected, gWaterParams.sunDirection.xyz)), gWaterParams.sunShininess) *
               gWaterParams.sunColour.rgb * gWaterParams.sunStrength;
  float3 environment = gEnvironmentTexture.Sample(gLinearSampler, reflected).rgb;
  float3 reflection = colour.rgb + (environment + sun) * gWaterParams.reflectivity;

  float4 result = float4(lerp(reflection, colour.rgb, WaterFresnel(view, normal)), colour.a);
  return ComputeFog(result, length(input.eye));
}
