// Loads arbitrary bytes as a collision tree and runs a few traces through it.
#include <cstddef>
#include <cstdint>

#include "foundation/math/Vector3.h"
#include "world/collision/CollisionBsp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CollisionBsp tree(data, size);
  struct Path {
    Vector3 a, b;
    float radius;
  };
  // Through the origin along the axes and diagonals, one along a plane, one standing still.
  static const Path kPaths[] = {
      {{0.2f, 10, 0.1f}, {0.2f, -10, 0.1f}, 0.5f},   {{-10, 0.3f, 0.2f}, {10, 0.3f, 0.2f}, 1.0f},
      {{0.1f, 0.2f, -10}, {0.1f, 0.2f, 10}, 0.25f}, {{-6, 7, -5}, {5, -6, 7}, 2.0f},
      {{-5, 0, -5}, {5, 0, 5}, 0.5f},               {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f},
  };
  for (const Path& path : kPaths) {
    tree.TraceSegment(path.a, path.b, 0);
    tree.TraceSegment(path.b, path.a, 0x2000);
    tree.TraceSphere(path.a, path.b, path.radius, 0);
    tree.TraceSphere(path.b, path.a, path.radius, 0x4000);
  }
  return 0;
}
