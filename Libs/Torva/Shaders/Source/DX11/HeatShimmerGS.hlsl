// The point's view position grown by its size in x and y, projected by GSProjMatrix. Each
// noise layer tiles the quad by its scale and scrolls by its offset.
#include "HeatShimmer.hlsl"

HeatShimmerPixelInput HeatShimmerCorner(HeatShimmerVertex vertex, float2 uv) {
  HeatShimmerPixelInput output;
  float4 corner = vertex.viewPosition;
  corner.xy += ParticleCornerDirection(uv) * vertex.size;
  output.position = mul(corner, GSProjMatrix);
  output.uv = uv;
  output.noiseUv =
      float4(uv * GSHeatShimmerParams.noiseTextureScale[0].xy + GSHeatShimmerParams.noiseTextureOffset[0].xy,
             uv * GSHeatShimmerParams.noiseTextureScale[1].xy + GSHeatShimmerParams.noiseTextureOffset[1].xy);
  return output;
}

[maxvertexcount(4)]
void HeatShimmerGS(point HeatShimmerVertex input[1], inout TriangleStream<HeatShimmerPixelInput> stream) {
  stream.Append(HeatShimmerCorner(input[0], float2(0.0, 1.0)));
  stream.Append(HeatShimmerCorner(input[0], float2(1.0, 1.0)));
  stream.Append(HeatShimmerCorner(input[0], float2(0.0, 0.0)));
  stream.Append(HeatShimmerCorner(input[0], float2(1.0, 0.0)));
  stream.RestartStrip();
}
