// Bog billboards: vertex colour x diffuse texture, alpha test, distance fog.
#include "Billboard.hlsl"
#include "Lighting.hlsl"

float4 Billboard1PS(Billboard1PixelInput input) : SV_Target {
  const float4 colour = input.colour * gDiffuseTexture.Sample(gLinearSampler, input.uv);
  if (gAlphaTest.enabled != 0 && colour.a * 255.0 < gAlphaTest.reference) discard;
  return ComputeFog(colour, input.fogDistance);
}
