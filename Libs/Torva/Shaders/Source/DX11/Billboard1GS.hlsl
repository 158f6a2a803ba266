// Expands a Billboard1 point into a quad: each corner offset is turned by GSBillboardMatrix,
// added to the view position and projected by GSProjMatrix.
#include "Billboard.hlsl"

Billboard1PixelInput Billboard1Corner(Billboard1Vertex vertex, float x, float y, float2 uv) {
  Billboard1PixelInput output;
  float4 corner = vertex.viewPosition + mul(float4(x, y, 0.0, 0.0), GSBillboardMatrix);
  output.position = mul(corner, GSProjMatrix);
  output.colour = vertex.colour;
  output.uv = uv;
  output.fogDistance = length(corner.xyz);
  return output;
}

// Strip order: top left, top right, bottom left, bottom right (clockwise on screen).
[maxvertexcount(4)]
void Billboard1GS(point Billboard1Vertex input[1], inout TriangleStream<Billboard1PixelInput> stream) {
  const Billboard1Vertex vertex = input[0];
  const float4 offsets = vertex.cornerOffsets;  // left, right, top, bottom
  const float4 rect = vertex.textureRect;       // left u, top v, right u, bottom v
  stream.Append(Billboard1Corner(vertex, offsets.x, offsets.z, rect.xy));
  stream.Append(Billboard1Corner(vertex, offsets.y, offsets.z, rect.zy));
  stream.Append(Billboard1Corner(vertex, offsets.x, offsets.w, rect.xw));
  stream.Append(Billboard1Corner(vertex, offsets.y, offsets.w, rect.zw));
  stream.RestartStrip();
}
