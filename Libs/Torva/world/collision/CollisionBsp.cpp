#include "world/collision/CollisionBsp.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/LittleEndian.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Plane.h"

namespace {

constexpr uint32_t kVersion = 4;
constexpr uint64_t kHeaderSize = 32;
constexpr uint64_t kPlaneSize = 16;
constexpr uint64_t kTriangleSize = 20;
constexpr uint64_t kPointSize = 12;
constexpr uint64_t kIndexWordSize = 4;
constexpr uint64_t kNodeSize = 12;
constexpr uint32_t kNoChild = UINT32_MAX;

// Bit for bit: a stored edge plane stands in for a worked-out one only when the plane it
// was made with is exactly the one the sweep would use.
bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// A swept sphere's edge contact also counts near a corner within sqrt(1.05) radii.
constexpr float kCornerSlack = 1.05f;
constexpr float kThird = 0.33333334f;

Vector3 ReadVector3(const uint8_t* p) { return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)}; }

// Keeps a crossing at t on a part of the path that spans lo..hi of the whole query
// (hi < lo when the part runs backwards) inside 0..1 of the query.
float ClampCrossing(float t, float lo, float hi) {
  const float span = hi - lo;
  if (span == 0.0f) {
    return std::max(0.0f, std::min(t, 1.0f));
  }
  const float atStart = -lo / span;
  const float atEnd = (1.0f - lo) / span;
  return std::max(std::min(atStart, atEnd), std::min(t, std::max(atStart, atEnd)));
}

// sqrt(x) as x * 1/sqrt(x), with the estimate floored at the smallest normal float.
float SquareRootFast(float x) { return x * ReciprocalSqrtFast(x); }

// Trace frames live on the C stack; a tree deeper than kInline (only a degenerate one)
// gets a heap block sized by its depth, measured at load.
template <class Frame, size_t kInline = 64>
class FrameStack {
 public:
  explicit FrameStack(size_t capacity) : capacity_(capacity) {
    static_assert(std::is_trivially_copyable_v<Frame> && std::is_trivially_destructible_v<Frame>);
    if (capacity > kInline) {
      heap_ = std::make_unique<Frame[]>(capacity);
      frames_ = heap_.get();
    } else {
      frames_ = reinterpret_cast<Frame*>(storage_);
    }
  }
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  // The returned frame stays put until it is popped: the stack never reallocates.
  Frame& Push(const Frame& frame) {
    assert(size_ < capacity_);
    return *std::construct_at(frames_ + size_++, frame);
  }
  Frame& Top() { return frames_[size_ - 1]; }
  void Pop() { --size_; }
  bool Empty() const { return size_ == 0; }

 private:
  alignas(Frame) unsigned char storage_[sizeof(Frame) * kInline];
  std::unique_ptr<Frame[]> heap_;
  Frame* frames_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

CollisionBsp::CollisionBsp(const uint8_t* image, size_t size) {
  loaded_ = Load(image, size);
  if (!loaded_) {
    triangles_.clear();
    edgePlanes_.clear();
    nodePlanes_.clear();
    indexWords_.clear();
    nodes_.clear();
    maxDepth_ = 0;
  }
}

bool CollisionBsp::Load(const uint8_t* image, size_t size) {
  if (image == nullptr || size < kHeaderSize || std::memcmp(image, "BSP ", 4) != 0 ||
      ReadU32(image + 4) != kVersion) {
    return false;
  }
  const uint64_t planeCount = ReadU32(image + 12);
  const uint64_t triangleCount = ReadU32(image + 16);
  const uint64_t pointCount = ReadU32(image + 20);
  const uint64_t indexWordCount = ReadU32(image + 24);

  // 64-bit sums of 32-bit counts times small sizes cannot overflow.
  const uint64_t planesAt = kHeaderSize;
  const uint64_t trianglesAt = planesAt + planeCount * kPlaneSize;
  const uint64_t pointsAt = trianglesAt + triangleCount * kTriangleSize;
  const uint64_t indexWordsAt = pointsAt + pointCount * kPointSize;
  const uint64_t nodesAt = indexWordsAt + indexWordCount * kIndexWordSize;
  if (nodesAt > size) {
    return false;
  }
  const uint64_t nodeCount = (size - nodesAt) / kNodeSize;
  if (nodeCount == 0 || nodeCount > kNoChild) {
    return false;
  }

  std::vector<Vector4> planes(planeCount);
  for (uint64_t i = 0; i < planeCount; ++i) {
    const uint8_t* p = image + planesAt + i * kPlaneSize;
    planes[i] = Vector4(ReadVector3(p), ReadF32(p + 12));
    if (!planes[i].XYZ().IsFinite() || !std::isfinite(planes[i].w)) {
      return false;
    }
  }

  std::vector<Vector3> points(pointCount);
  for (uint64_t i = 0; i < pointCount; ++i) {
    points[i] = ReadVector3(image + pointsAt + i * kPointSize);
    if (!points[i].IsFinite()) {
      return false;
    }
  }

  triangles_.resize(triangleCount);
  std::vector<uint32_t> trianglePlanes(triangleCount);
  for (uint64_t i = 0; i < triangleCount; ++i) {
    const uint8_t* p = image + trianglesAt + i * kTriangleSize;
    for (int corner = 0; corner < 3; ++corner) {
      const uint32_t point = ReadU32(p + 4 * corner);
      if (point >= pointCount) {
        return false;
      }
      triangles_[i].corners[corner] = points[point];
    }
    trianglePlanes[i] = ReadU32(p + 12);
    if (trianglePlanes[i] >= planeCount) {
      return false;
    }
    triangles_[i].flags = ReadU32(p + 16);
  }
  boundsKnown_ = triangleCount > 0;
  if (boundsKnown_) {
    boundsMin_ = triangles_[0].corners[0];
    boundsMax_ = boundsMin_;
  }
  for (uint64_t i = 0; i < triangleCount && boundsKnown_; ++i) {
    for (const Vector3& c : triangles_[i].corners) {
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
        boundsKnown_ = false;
        break;
      }
      boundsMin_ = Vector3(std::min(boundsMin_.x, c.x), std::min(boundsMin_.y, c.y), std::min(boundsMin_.z, c.z));
      boundsMax_ = Vector3(std::max(boundsMax_.x, c.x), std::max(boundsMax_.y, c.y), std::max(boundsMax_.z, c.z));
    }
  }
  boundsScale_ = std::max({std::fabs(boundsMin_.x), std::fabs(boundsMin_.y), std::fabs(boundsMin_.z),
                           std::fabs(boundsMax_.x), std::fabs(boundsMax_.y), std::fabs(boundsMax_.z)});

  edgePlanes_.resize(triangleCount * 3);
  for (uint64_t i = 0; i < triangleCount; ++i) {
    const Vector3 n = planes[trianglePlanes[i]].XYZ();
    for (int edge = 0; edge < 3; ++edge) {
      edgePlanes_[i * 3 + edge] = MakeEdgePlane(n, triangles_[i], edge);
    }
  }

  indexWords_.resize(indexWordCount);
  for (uint64_t i = 0; i < indexWordCount; ++i) {
    indexWords_[i] = ReadU32(image + indexWordsAt + i * kIndexWordSize);
    if (indexWords_[i] >= triangleCount) {
      return false;
    }
  }

  // The raw node fields; each node reached from the root is checked below.
  nodes_.resize(nodeCount);
  for (uint64_t i = 0; i < nodeCount; ++i) {
    const uint8_t* p = image + nodesAt + i * kNodeSize;
    Node& node = nodes_[i];
    node.count = ReadU16(p);
    node.hasFront = ReadU16(p + 2) != 0;
    node.first = ReadU32(p + 4);
    node.back = ReadU32(p + 8);
  }

  // Walk every node reachable from the root. Children always have larger indices than
  // their parent (the front child is the next node, the back child must be later), so the
  // walk ends; a node reached twice would make traces revisit whole subtrees, so the
  // nodes must form a tree. Nodes nothing reaches (data after the tree) are never read.
  struct Pending {
    uint32_t node;
    uint32_t depth;
  };
  std::vector<uint8_t> seen(nodeCount, 0);
  std::vector<Pending> pending{{0, 1}};
  maxDepth_ = 0;
  while (!pending.empty()) {
    const Pending item = pending.back();
    pending.pop_back();
    if (seen[item.node]) {
      return false;
    }
    seen[item.node] = 1;
    maxDepth_ = std::max<size_t>(maxDepth_, item.depth);

    Node& node = nodes_[item.node];
    if (node.count == 0) {
      return false;
    }
    if (node.count == 1) {
      if (node.first >= triangleCount) {
        return false;
      }
    } else if (static_cast<uint64_t>(node.first) + node.count > indexWordCount) {
      return false;
    }
    node.plane = planes[trianglePlanes[TriangleOf(node, 0)]];
    node.edgePlanesFit = true;
    for (uint32_t i = 1; i < node.count && node.edgePlanesFit; ++i) {
      node.edgePlanesFit = SameBits(planes[trianglePlanes[TriangleOf(node, i)]].XYZ(), node.plane.XYZ());
    }

    if (node.back != 0) {
      if (node.back <= item.node || node.back >= nodeCount) {
        return false;
      }
      pending.push_back({node.back, item.depth + 1});
    }
    if (node.hasFront) {
      if (item.node + 1 >= nodeCount) {
        return false;
      }
      pending.push_back({item.node + 1, item.depth + 1});
    }
  }
  for (Node& node : nodes_) {
    if (node.back == 0) {
      node.back = kNoChild;
    }
  }

  nodePlanes_.clear();
  for (uint64_t i = 0; i < nodeCount; ++i) {
    if (!seen[i]) continue;
    const Vector4& plane = nodes_[i].plane;
    const bool known = std::any_of(nodePlanes_.begin(), nodePlanes_.end(), [&](const Vector4& p) {
      return std::memcmp(&p, &plane, sizeof(Vector4)) == 0;
    });
    if (known) continue;
    if (nodePlanes_.size() == kMaxNodePlanes) {
      nodePlanes_.clear();
      break;
    }
    nodePlanes_.push_back(plane);
  }
  return true;
}

RefHandle<CollisionHit> CollisionBsp::MakeHit(const Result& result) const {
  RefHandle<CollisionHit> hit = MakeEmptyHit();
  if (result.flags != 0) {
    hit->flags = result.flags;
    hit->fraction = result.fraction;
    hit->plane = nodes_[result.node].plane;
  }
  return hit;
}

CollisionBsp::EdgePlane CollisionBsp::MakeEdgePlane(const Vector3& n, const Triangle& tri, int edge) {
  const Vector3& e0 = tri.corners[edge];
  const Vector3& e1 = tri.corners[edge == 2 ? 0 : edge + 1];
  EdgePlane plane;
  plane.normal = n.Cross(e1 - e0);
  plane.normal *= ReciprocalSqrtFast(plane.normal.LengthSquared());
  plane.offset = -plane.normal.Dot(e0);
  return plane;
}

bool CollisionBsp::FindTriangleAt(const Node& node, const Vector3& m, uint32_t skipMask,
                                  uint32_t& flags) const {
  const Vector3 n = node.plane.XYZ();
  for (uint32_t i = 0; i < node.count; ++i) {
    const Triangle& tri = triangles_[TriangleOf(node, i)];
    if (tri.flags == 0 || (tri.flags & skipMask) != 0) {
      continue;
    }
    const Vector3 e0 = tri.corners[0] - m;
    const Vector3 e1 = tri.corners[1] - m;
    const Vector3 e2 = tri.corners[2] - m;
    if (n.Dot(e0.Cross(e1)) >= 0.0f && n.Dot(e1.Cross(e2)) >= 0.0f && n.Dot(e2.Cross(e0)) >= 0.0f) {
      flags = tri.flags;
      return true;
    }
  }
  return false;
}

RefHandle<CollisionHit> CollisionBsp::TraceSegment(const Vector3& a, const Vector3& b,
                                                   uint32_t skipMask) const {
  if (!loaded_) {
    return MakeEmptyHit();
  }
  enum Stage : uint8_t { kEnter, kAfterNear, kAfterFar };
  struct Frame {
    Vector3 a, b, m;
    float lo, hi;  // where a and b lie on the whole query, 0..1
    float t;
    uint32_t node;
    uint32_t far;
    bool testTriangles;
    Stage stage;
  };

  // Depth-first, near side first; `ret` carries a finished child's result to its parent,
  // relative to that child's own segment.
  FrameStack<Frame> stack(maxDepth_);
  stack.Push({a, b, {}, 0.0f, 1.0f, 0.0f, 0, kNoChild, false, kEnter});
  Result ret;
  while (!stack.Empty()) {
    Frame& f = stack.Top();
    const Node& node = nodes_[f.node];
    const uint32_t front = node.hasFront ? f.node + 1 : kNoChild;
    switch (f.stage) {
      case kEnter: {
        const float da = PlaneDistance(node.plane, f.a);
        const float db = PlaneDistance(node.plane, f.b);
        uint32_t only = kNoChild;
        bool oneSide = true;
        if ((da > kSegmentEpsilon && db > kSegmentEpsilon) || (da == db && da >= 0.0f)) {
          only = front;
        } else if ((da < -kSegmentEpsilon && db < -kSegmentEpsilon) || da == db) {
          only = node.back;
        } else {
          oneSide = false;
        }
        if (oneSide) {
          // The child's answer is this node's answer: continue in the same frame.
          if (only == kNoChild) {
            ret = Result();
            stack.Pop();
          } else {
            f.node = only;
          }
          break;
        }
        // With an end inside the epsilon band the crossing can lie beyond this part of the
        // path; that is still the true crossing as long as it lies on the query, but never
        // before its start or after its end.
        f.t = ClampCrossing(da / (da - db), f.lo, f.hi);
        f.m = f.a + (f.b - f.a) * f.t;
        f.testTriangles = da > db;
        const uint32_t nearChild = da > db ? front : node.back;
        f.far = da > db ? node.back : front;
        f.stage = kAfterNear;
        if (nearChild == kNoChild) {
          ret = Result();
        } else {
          const float mid = f.lo + (f.hi - f.lo) * f.t;
          stack.Push({f.a, f.m, {}, f.lo, mid, 0.0f, nearChild, kNoChild, false, kEnter});
        }
        break;
      }
      case kAfterNear: {
        if (ret.flags != 0) {
          ret.fraction *= f.t;
          stack.Pop();
          break;
        }
        uint32_t flags = 0;
        if (f.testTriangles && FindTriangleAt(node, f.m, skipMask, flags)) {
          ret = {flags, f.t, f.node};
          stack.Pop();
          break;
        }
        if (f.far == kNoChild) {
          ret = Result();
          stack.Pop();
          break;
        }
        f.stage = kAfterFar;
        const float mid = f.lo + (f.hi - f.lo) * f.t;
        stack.Push({f.m, f.b, {}, mid, f.hi, 0.0f, f.far, kNoChild, false, kEnter});
        break;
      }
      case kAfterFar:
        if (ret.flags != 0) {
          ret.fraction = f.t + (1.0f - f.t) * ret.fraction;
        }
        stack.Pop();
        break;
    }
  }
  ret.fraction = std::max(0.0f, std::min(ret.fraction, 1.0f));  // rounding, and -0 to 0
  return MakeHit(ret);
}

bool CollisionBsp::SweepTriangles(const Node& node, const Vector3& a, const Vector3& b, float radius,
                                  float da, float db, uint32_t skipMask, Result& result) const {
  const Vector3 n = node.plane.XYZ();
  const float r = radius;
  const float dh = db - da;
  uint32_t bestFlags = 0;
  float bestTime = FLT_MAX;
  for (uint32_t i = 0; i < node.count; ++i) {
    const Triangle& tri = triangles_[TriangleOf(node, i)];
    if (tri.flags == 0 || (tri.flags & skipMask) != 0) {
      continue;
    }
    float entry = -FLT_MAX;
    bool face = true;
    bool rejected = false;
    const EdgePlane* stored = node.edgePlanesFit ? &edgePlanes_[size_t{TriangleOf(node, i)} * 3] : nullptr;
    for (int edge = 0; edge < 3 && !rejected; ++edge) {
      const EdgePlane plane = stored != nullptr ? stored[edge] : MakeEdgePlane(n, tri, edge);
      const Vector3& m = plane.normal;
      const float e = plane.offset;
      const float sa = m.Dot(a) + e;
      const float sb = m.Dot(b) + e;
      if (sa < -r && sb < -r) {
        rejected = true;  // passes wholly outside this edge
        break;
      }
      // Cross-section through the edge: s = distance to the edge plane, h = distance to the
      // triangle's plane; the edge is the origin and the centre moves (sa, da) -> (sb, db).
      const float ds = sb - sa;
      const float inverseLength = ReciprocalSqrtFast(ds * ds + dh * dh);
      const float us = ds * inverseLength;
      const float uh = dh * inverseLength;
      const float c = us * da - uh * sa;
      const float k = uh * sa - us * da;
      const float nearestS = uh * k;
      const float nearestH = -us * k;

      float edgeTime = 0.0f;
      bool faceContact = false;
      if (nearestS >= 0.0f) {
        // When the centre comes within r of the plane, still no more than r outside the edge.
        const float tf = (r - da) / (db - da);
        if (sa + (sb - sa) * tf >= -r) {
          edgeTime = tf;
          faceContact = true;
        }
      }
      if (!faceContact) {
        const float q = r * r - c * c;
        if (q < 0.0f) {
          rejected = true;  // the motion line stays more than r from the edge
          break;
        }
        const float w = SquareRootFast(q);
        const float contactH = nearestH - w * uh;
        float t = (da - contactH) / (da - db);
        if (t > 1.0f) {
          rejected = true;
          break;
        }
        if (t < 0.0f) {
          t = 0.0f;
          if (sa < 0.0f && us * sa + uh * da > 0.0f) {
            rejected = true;  // starts outside the edge and moves away from it
            break;
          }
        }
        face = false;
        edgeTime = t;
      }
      entry = std::max(entry, edgeTime);
    }
    if (rejected || entry >= bestTime) {
      continue;
    }
    if (!face) {
      // An edge-line contact counts only near a corner or beside the edge itself.
      const Vector3 x = a + (b - a) * entry;
      const Vector3 g = (tri.corners[0] + tri.corners[1] + tri.corners[2]) * kThird;
      const float cornerLimit = kCornerSlack * r * r;
      bool accept = false;
      for (const Vector3& q : tri.corners) {
        if ((x - q).LengthSquared() <= cornerLimit) {
          accept = true;
          break;
        }
      }
      if (!accept) {
        accept = true;
        for (const Vector3& q : tri.corners) {
          if ((g - q).Dot(x - q) < 0.0f) {
            accept = false;
            break;
          }
        }
      }
      if (!accept) {
        continue;
      }
    }
    bestFlags = tri.flags;
    bestTime = entry;
    if (entry <= 0.0f) {
      bestTime = 0.0f;
      break;
    }
  }
  if (bestFlags == 0) {
    return false;
  }
  result.flags = bestFlags;
  result.fraction = bestTime;
  return true;
}

bool CollisionBsp::SweepMayMeet(const Vector3& a, const Vector3& b, float radius) const {
  if (!loaded_ || !boundsKnown_) return true;
  // A sweep from or to no place is never skipped (a sum of huge values counts too).
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z + radius)) return true;
  float scale = boundsScale_;
  for (const float v : {a.x, a.y, a.z, b.x, b.y, b.z}) scale = std::max(scale, std::fabs(v));
  // Wider than any slack the traces allow past a triangle: the segment epsilon, the
  // corner slack on the radius and the rounding of the distances.
  const float reach = std::fabs(radius) * 1.25f + 4.0f * kSegmentEpsilon + 1e-3f * scale;
  const bool clear = std::max(a.x, b.x) + reach < boundsMin_.x || std::min(a.x, b.x) - reach > boundsMax_.x ||
                     std::max(a.y, b.y) + reach < boundsMin_.y || std::min(a.y, b.y) - reach > boundsMax_.y ||
                     std::max(a.z, b.z) + reach < boundsMin_.z || std::min(a.z, b.z) - reach > boundsMax_.z;
  return !clear;
}

RefHandle<CollisionHit> CollisionBsp::TraceSphere(const Vector3& a, const Vector3& b, float radius,
                                                  uint32_t skipMask) const {
  if (!loaded_) {
    return MakeEmptyHit();
  }
  enum Stage : uint8_t { kEnter, kFront, kAfterFront, kBack, kAfterBack };
  enum Mapping : uint8_t { kWhole, kFirstPart, kLastPart };
  struct Frame {
    Vector3 a, b;
    float da, db;
    float t;
    uint32_t node;
    Result best;
    Stage stage;
    Mapping mapping;
  };
  const float r = radius;

  // Every child whose side the sphere's slab reaches is searched; `ret` carries a finished
  // child's result to its parent, relative to that child's own segment.
  FrameStack<Frame> stack(maxDepth_);
  stack.Push({a, b, 0.0f, 0.0f, 0.0f, 0, Result(), kEnter, kWhole});
  Result ret;
  while (!stack.Empty()) {
    Frame& f = stack.Top();
    const Node& node = nodes_[f.node];
    const uint32_t front = node.hasFront ? f.node + 1 : kNoChild;
    switch (f.stage) {
      case kEnter: {
        f.da = PlaneDistance(node.plane, f.a);
        f.db = PlaneDistance(node.plane, f.b);
        uint32_t only = kNoChild;
        bool oneSide = true;
        if (f.da > r && f.db > r) {
          only = front;
        } else if (f.da < -r && f.db < -r) {
          only = node.back;
        } else {
          oneSide = false;
        }
        if (oneSide) {
          if (only == kNoChild) {
            ret = Result();
            stack.Pop();
          } else {
            f.node = only;
          }
          break;
        }
        f.best = Result();
        Result own;
        if (f.da > f.db && f.da > 0.0f &&
            SweepTriangles(node, f.a, f.b, r, f.da, f.db, skipMask, own) &&
            own.fraction <= f.best.fraction) {
          f.best = {own.flags, own.fraction, f.node};
        }
        f.stage = kFront;
        break;
      }
      case kFront:
      case kBack: {
        const bool isFront = f.stage == kFront;
        const uint32_t child = isFront ? front : node.back;
        if (child == kNoChild) {
          if (isFront) {
            f.stage = kBack;
          } else {
            ret = f.best;
            stack.Pop();
          }
          break;
        }
        // Search the child only over the part of the path where the sphere reaches its side.
        const float da = f.da;
        const float db = f.db;
        Vector3 from = f.a;
        Vector3 to = f.b;
        f.mapping = kWhole;
        if (isFront ? (da > db && db < -r) : (da <= db && db > r)) {
          f.t = (isFront ? da + r : da - r) / (da - db);
          to = f.a + (f.b - f.a) * f.t;
          f.mapping = kFirstPart;
        } else if (isFront ? (da <= db && da < -r) : (da > db && da > r)) {
          f.t = (isFront ? da + r : da - r) / (da - db);
          from = f.a + (f.b - f.a) * f.t;
          f.mapping = kLastPart;
        }
        f.stage = isFront ? kAfterFront : kAfterBack;
        // A child reached only from t on gives fractions of t or more (its own are never
        // negative): with a contact at or before t in hand, it cannot give a nearer one.
        if (f.mapping == kLastPart && f.best.fraction <= f.t) {
          ret = Result();
          break;
        }
        stack.Push({from, to, 0.0f, 0.0f, 0.0f, child, Result(), kEnter, kWhole});
        break;
      }
      case kAfterFront:
      case kAfterBack: {
        if (ret.flags != 0) {
          if (f.mapping == kFirstPart) {
            ret.fraction *= f.t;
          } else if (f.mapping == kLastPart) {
            ret.fraction = f.t + (1.0f - f.t) * ret.fraction;
          }
          if (ret.fraction < f.best.fraction) {
            f.best = ret;
          }
        }
        if (f.stage == kAfterFront) {
          f.stage = kBack;
        } else {
          ret = f.best;
          stack.Pop();
        }
        break;
      }
    }
  }
  return MakeHit(ret);
}
