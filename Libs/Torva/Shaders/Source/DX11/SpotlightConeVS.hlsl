#include "SpotlightCone.hlsl"

SpotlightConePixelInput SpotlightConeVS(SpotlightConeInput input) {
  SpotlightConePixelInput output;
  const SpotLightConeParams cone = gSpotLightConeParams;
  float4 world = mul(float4(input.position, 1.0), gWorldMatrix);
  output.position = mul(world, gMatViewProj);
  output.colour = float4(cone.colour.rgb, input.alpha * cone.colour.a);
  output.noisePosition = input.position * cone.time.w + cone.time.xyz;
  output.normal = input.normal;
  // A camera w of 0 asks for the vertex normal, which faces the viewer fully.
  output.camera = cone.camera.w == 0.0 ? input.normal : cone.camera.xyz;
  output.alphaRange = cone.params.xy;
  return output;
}
