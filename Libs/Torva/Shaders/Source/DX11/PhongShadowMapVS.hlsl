#include "Phong.hlsl"

ShadowMapPixelInput PhongShadowMapVS(MeshInput input) {
  return ShadowMapVertex(mul(float4(input.position, 1.0), gWorldMatrix).xyz);
}
