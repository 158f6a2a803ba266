#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

// The parts of a "BSP " version 4 collision tree, written out exactly as given: Serialize
// checks nothing, so tests can also build broken images with it.
struct BspImage {
  struct Triangle {
    uint32_t points[3] = {0, 0, 0};
    uint32_t plane = 0;
    uint32_t flags = 0;
  };
  struct Node {
    uint16_t count = 0;      // triangles in the node
    uint16_t front = 0;      // non-zero: the next node is the front child
    uint32_t first = 0;      // triangle index when count == 1, else first index word
    uint32_t back = 0;       // back child, 0 for none
  };

  uint32_t version = 4;
  std::vector<Vector4> planes;  // n, d
  std::vector<Triangle> triangles;
  std::vector<Vector3> points;
  std::vector<uint32_t> indexWords;
  std::vector<Node> nodes;

  // Little-endian image: header, planes, triangles, points, index words, nodes.
  std::vector<uint8_t> Serialize() const;
};
