// Fog inside a volume: the thicker the stretch of volume in front of the scene, the denser.
#include "ShaderCommon.hlsl"
#include "Lighting.hlsl"

// Slot 2 holds the scene's depth buffer while fog zones draw.
Texture2D gSceneDepth : register(t2);

// View distance of a depth-buffer value between the fog zone's near and far planes.
float LinearDepth(float z) {
  float n = gFogZoneParams.nearPlane;
  float f = gFogZoneParams.farPlane;
  return n * f / (f - z * (f - n));
}

float4 FogZonePS(BasicPixelInput input) : SV_Target {
  float2 screenUV = input.position.xy / gFogZoneParams.renderTargetSize;
  float sceneDepth = LinearDepth(gSceneDepth.Sample(gLinearSampler, screenUV).r);
  float ownDepth = LinearDepth(input.position.z);
  if (sceneDepth < ownDepth) {
    discard;  // the volume's face lies behind what the scene drew there
  }
  float alpha = (sceneDepth - ownDepth) * gFogZoneParams.thickness * gFogZoneParams.density;
  return ComputeFog(float4(gFogZoneColor.rgb, alpha), ownDepth);
}
