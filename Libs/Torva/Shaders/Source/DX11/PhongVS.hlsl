// Per-draw lit mesh: texture coordinates repeat six times, colour tinted by gConstColor.
#include "Phong.hlsl"

PhongPixelInput PhongVS(MeshInput input) {
  return PhongWorldVertex(input.position, input.normal, input.tangent, input.colour * gConstColor, input.uv0 * 6.0,
                          input.uv1 * 6.0);
}
