#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "world/collision/CollisionHit.h"

// Read-only binary space partition of triangles, loaded from a "BSP " version 4 image
// (little-endian): a 32-byte header (magic, version, unused, plane count P, triangle
// count T, point count N, index word count I, unused), then 16-byte planes (n, d),
// 20-byte triangles (three point indices, plane index, flags), 12-byte points, 4-byte
// index words (triangle indices) and 12-byte nodes up to the end of the image:
// u16 triangle count k, u16 front flag (the front child is the next node), u32 triangle
// index when k = 1 else the first of k index words, u32 back child (0 = none).
//
// The image is read field by field and checked completely; a malformed image gives an
// empty tree whose traces report nothing. The image need not outlive the tree.
//
// Traces hand out pooled hits, so they run on the main thread.
class CollisionBsp {
 public:
  // Segment endpoints this close to a node plane count as lying on it.
  static constexpr float kSegmentEpsilon = 0.01f;

  CollisionBsp() = default;
  CollisionBsp(const uint8_t* image, size_t size);

  bool IsLoaded() const { return loaded_; }

  // Nearest triangle that the segment a->b enters from its front side. Triangles whose
  // flags share a bit with skipMask, and triangles with flags 0, are ignored.
  RefHandle<CollisionHit> TraceSegment(const Vector3& a, const Vector3& b, uint32_t skipMask) const;
  // Nearest contact of a sphere of the given radius swept from a to b.
  RefHandle<CollisionHit> TraceSphere(const Vector3& a, const Vector3& b, float radius,
                                      uint32_t skipMask) const;
  // False only when a sphere of the given radius (0 for a segment) swept from a to b
  // stays well clear of the box round every triangle, so that a trace would meet
  // nothing; lets a caller skip a trace and its pooled hit.
  bool SweepMayMeet(const Vector3& a, const Vector3& b, float radius) const;
  // The box round every triangle corner; false, with nothing written, when the tree has
  // no triangles or a corner that is not finite.
  bool GetBounds(Vector3& min, Vector3& max) const {
    if (!boundsKnown_) return false;
    min = boundsMin_;
    max = boundsMax_;
    return true;
  }

  // Most distinct node planes a tree lists in GetNodePlanes.
  static constexpr size_t kMaxNodePlanes = 4;
  // Every plane of a node a trace can reach, when there are at most kMaxNodePlanes; else
  // none. A trace whose two ends lie in front of each of them by more than its radius and
  // kSegmentEpsilon (with the rounding of the distances) only ever goes to front children,
  // tests no triangle and meets nothing.
  const std::vector<Vector4>& GetNodePlanes() const { return nodePlanes_; }

 private:
  struct Triangle {
    Vector3 corners[3];
    uint32_t flags = 0;
  };
  // The plane through a triangle edge, upright to the triangle, its normal pointing
  // inside: worked out once at load, as every sphere trace over the triangle needs it.
  struct EdgePlane {
    Vector3 normal;
    float offset = 0.0f;
  };
  struct Node {
    Vector4 plane;        // the plane of the node's first triangle
    uint32_t first = 0;   // triangle index when count == 1, else first index word
    uint32_t back = 0;    // back child, kNoChild when none
    uint16_t count = 0;
    bool hasFront = false;
    // Every triangle of the node lies in the node's own plane, so their stored edge
    // planes are the ones a sweep against this node works out.
    bool edgePlanesFit = false;
  };
  // A trace result before it goes into a pooled hit; a hit when flags != 0.
  struct Result {
    uint32_t flags = 0;
    float fraction = 1.0f;
    uint32_t node = 0;
  };

  bool Load(const uint8_t* image, size_t size);
  bool ValidateNodes();
  uint32_t TriangleOf(const Node& node, uint32_t i) const {
    return node.count == 1 ? node.first : indexWords_[node.first + i];
  }
  // The edge's plane for a triangle lying in a plane of normal n.
  static EdgePlane MakeEdgePlane(const Vector3& n, const Triangle& tri, int edge);
  bool FindTriangleAt(const Node& node, const Vector3& m, uint32_t skipMask, uint32_t& flags) const;
  bool SweepTriangles(const Node& node, const Vector3& a, const Vector3& b, float radius, float da,
                      float db, uint32_t skipMask, Result& result) const;
  RefHandle<CollisionHit> MakeHit(const Result& result) const;

  std::vector<Triangle> triangles_;
  // Three for each triangle, made with the triangle's own plane.
  std::vector<EdgePlane> edgePlanes_;
  std::vector<uint32_t> indexWords_;
  std::vector<Node> nodes_;
  std::vector<Vector4> nodePlanes_;
  // Nodes on the longest root-to-leaf path: the most frames a trace can stack.
  size_t maxDepth_ = 0;
  // The box round every triangle corner; unknown for a tree without triangles or with a
  // corner that is not finite.
  Vector3 boundsMin_;
  Vector3 boundsMax_;
  // The largest magnitude of any of the box's coordinates.
  float boundsScale_ = 0.0f;
  bool boundsKnown_ = false;
  bool loaded_ = false;
};
