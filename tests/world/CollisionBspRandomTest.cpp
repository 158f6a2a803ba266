// Traces over a compiled tree against loops over every triangle, on random queries.
//
// Segments: an exact front-face crossing test in double precision over the original
// triangles, before any splitting. Spheres: the sweep of each triangle the tree holds
// (pieces included), run on its own over the part of the path the tree hands to that
// triangle's node: the path clipped, plane by plane from the root, to where the sphere's
// slab of +-r reaches the node's side. The sweep decides some contacts from where its
// path starts (the "moving away" rule, contacts clamped to the start, the "centre in
// front" gate) and accepts near misses within r outside an edge, so the same sweep over
// the whole path is a different test, not a reference.
//
// Agreement: the same hit or miss, the same triangle flags (every triangle has its own),
// and fractions within kFractionTolerance. Queries whose answer the two sides may
// legitimately decide differently are drawn again instead of compared:
// - a segment ending within 0.05 of a triangle: the tree treats endpoints within 0.01 of
//   a node plane as lying on it;
// - a segment crossing a triangle's plane within 1e-3 of its border, or at a grazing
//   angle, or two hits within the tolerance of each other: float rounding of the split
//   points decides those;
// - a sphere whose answer changes when the radius or the path moves by 1e-4, or with two
//   contacts within 1e-3: a decision boundary of the sweep, where rounding decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "CollisionTestHelpers.h"
#include "world/collision/CollisionBsp.h"

namespace {

using namespace collision_test;

constexpr int kTriangles = 600;
constexpr int kQueries = 10000;
constexpr int kMaxAttempts = 4 * kQueries;
constexpr double kFractionTolerance = 1e-4;
constexpr uint32_t kSkipBit = 0x2000;

// Small deterministic generator (splitmix64), the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() >> 11) * 0x1.0p-53; }
  // One draw per statement: a call's arguments are drawn in whatever order the compiler
  // picks, so both compilers' builds would otherwise test different worlds.
  Vector3 InBox(double half) {
    const float x = float(Uniform(-half, half));
    const float y = float(Uniform(-half, half));
    const float z = float(Uniform(-half, half));
    return Vector3(x, y, z);
  }
  Vector3 Direction() {
    for (;;) {
      const Vector3 v = InBox(1.0);
      const float l2 = v.LengthSquared();
      if (l2 > 0.01f && l2 <= 1.0f) {
        return v * (1.0f / std::sqrt(l2));
      }
    }
  }

 private:
  uint64_t state_;
};

struct D3 {
  double x, y, z;
  D3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  D3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}  // implicit: widening only
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 Cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double Length() const { return std::sqrt(Dot(*this)); }
};

struct Triangle {
  Vector3 p[3];
  uint32_t flags;
};

// Random triangles, none thin (every angle above 15 degrees) and none tiny. Every tenth has
// flags 0; every seventh also carries the skip bit.
std::vector<Triangle> MakeSoup(Random& random) {
  std::vector<Triangle> soup;
  const double minSine = std::sin(15.0 * 3.141592653589793 / 180.0);
  while (static_cast<int>(soup.size()) < kTriangles) {
    const Vector3 centre = random.InBox(10.0);
    Triangle t;
    for (Vector3& p : t.p) {
      const Vector3 direction = random.Direction();
      p = centre + direction * float(random.Uniform(1.0, 3.5));
    }
    bool good = true;
    for (int i = 0; i < 3 && good; ++i) {
      const D3 e1 = D3(t.p[(i + 1) % 3]) - D3(t.p[i]);
      const D3 e2 = D3(t.p[(i + 2) % 3]) - D3(t.p[i]);
      good = e1.Cross(e2).Length() > minSine * e1.Length() * e2.Length() && e1.Length() > 0.5;
    }
    if (!good) continue;
    const uint32_t i = static_cast<uint32_t>(soup.size());
    t.flags = i % 10 == 3 ? 0 : (i + 1) | (i % 7 == 0 ? kSkipBit : 0);
    soup.push_back(t);
  }
  return soup;
}

struct Answer {
  bool hit = false;
  double fraction = 1.0;
  uint32_t flags = 0;
};

bool Agrees(const Answer& want, const CollisionHit& got) {
  if (want.hit != (got.flags != 0)) return false;
  return !want.hit || (want.flags == got.flags && std::fabs(want.fraction - got.fraction) <= kFractionTolerance);
}

// Exact front-face segment test over the original triangles; false when the query is one
// of the undecidable ones described at the top.
bool SegmentReference(const std::vector<Triangle>& soup, const Vector3& a, const Vector3& b, uint32_t mask,
                      Answer& answer) {
  const D3 da3(a), db3(b);
  const double length = (db3 - da3).Length();
  double second = 2.0;
  answer = Answer();
  for (size_t i = 0; i < soup.size(); ++i) {
    const Triangle& t = soup[i];
    if (t.flags == 0 || (t.flags & mask) != 0) continue;
    const D3 p0(t.p[0]), p1(t.p[1]), p2(t.p[2]);
    D3 n = (p1 - p0).Cross(p2 - p0);
    n = n * (1.0 / n.Length());
    const double d = -n.Dot(p0);
    const double da = n.Dot(da3) + d, db = n.Dot(db3) + d;
    // Signed distance of q's projection from each edge, positive inside.
    auto inside = [&](const D3& q) {
      const D3* corners[3] = {&p0, &p1, &p2};
      double smallest = 1e30;
      for (int e = 0; e < 3; ++e) {
        const D3& e0 = *corners[e];
        const D3& e1 = *corners[(e + 1) % 3];
        const D3 edge = e1 - e0;
        smallest = std::min(smallest, n.Dot(edge.Cross(q - e0)) / edge.Length());
      }
      return smallest;
    };
    for (const D3* end : {&da3, &db3}) {
      if (std::fabs(n.Dot(*end) + d) < 0.05 && inside(*end) > -0.05) return false;
    }
    if (!(da > 0 && db < 0)) continue;
    const double t01 = da / (da - db);
    const D3 m = da3 + (db3 - da3) * t01;
    const double margin = inside(m);
    if (margin > -0.05 && da - db < 0.05 * length) return false;  // grazing
    if (std::fabs(margin) < 1e-3) return false;
    if (margin < 0) continue;
    if (t01 < answer.fraction || !answer.hit) {
      second = answer.hit ? answer.fraction : second;
      answer = {true, t01, t.flags};
    } else {
      second = std::min(second, t01);
    }
  }
  return !(answer.hit && second - answer.fraction < kFractionTolerance);
}

// The compiled tree's nodes as the sphere loop needs them, with one single-node tree per
// triangle (pieces included) so that the loop runs the very same sweep on each triangle.
struct Cells {
  struct Node {
    Vector4 plane;
    bool hasFront = false;
    uint32_t back = 0;
    std::vector<CollisionBsp> triangles;  // each alone, tested against the node's plane
  };
  std::vector<Node> nodes;
};

Cells MakeCells(const BspImage& image) {
  Cells cells;
  for (const BspImage::Node& node : image.nodes) {
    Cells::Node cell;
    const uint32_t first = node.count == 1 ? node.first : image.indexWords[node.first];
    cell.plane = image.planes[image.triangles[first].plane];
    cell.hasFront = node.front != 0;
    cell.back = node.back;
    for (uint32_t k = 0; k < node.count; ++k) {
      const BspImage::Triangle& t = image.triangles[node.count == 1 ? node.first : image.indexWords[node.first + k]];
      BspImage single;
      single.planes = {cell.plane};
      for (uint32_t point : t.points) single.points.push_back(image.points[point]);
      single.triangles = {{{0, 1, 2}, 0, t.flags}};
      single.nodes = {LeafNode(0)};
      cell.triangles.push_back(LoadTree(single));
    }
    cells.nodes.push_back(std::move(cell));
  }
  return cells;
}

double PlaneDistance(const Vector4& plane, const Vector3& p) {
  return double(plane.x) * p.x + double(plane.y) * p.y + double(plane.z) * p.z + plane.w;
}

struct Part {
  bool reached = false;
  double s0 = 0, s1 = 1;  // fractions of the whole path
};

// The part of `parent` on which the sphere reaches one side of a plane: the whole of it,
// the piece before or after the point where the sphere's slab leaves or enters that side,
// or nothing.
Part ChildPart(const Part& parent, bool front, double atA, double atB, double r) {
  Part part = parent;
  const double da = atA + (atB - atA) * parent.s0, db = atA + (atB - atA) * parent.s1;
  const double beyond = front ? -r : r;  // past this the sphere is wholly on the other side
  if (front ? (da < beyond && db < beyond) : (da > beyond && db > beyond)) {
    part.reached = false;
    return part;
  }
  if (front ? (da > r && db > r) : (da < -r && db < -r)) return part;
  const double t = (da - beyond) / (da - db);
  const double at = parent.s0 + (parent.s1 - parent.s0) * t;
  if (front ? (da > db && db < -r) : (da <= db && db > r)) {
    part.s1 = at;
  } else if (front ? (da <= db && da < -r) : (da > db && da > r)) {
    part.s0 = at;
  }
  return part;
}

Answer SphereLoop(const Cells& cells, const Vector3& a, const Vector3& b, float r, uint32_t mask,
                  double& secondDifferent) {
  Answer answer;
  secondDifferent = 2.0;
  // Parents come before their children in the node list.
  std::vector<Part> parts(cells.nodes.size());
  parts[0].reached = true;
  for (size_t n = 0; n < cells.nodes.size(); ++n) {
    const Cells::Node& node = cells.nodes[n];
    const Part& part = parts[n];
    if (!part.reached) continue;
    const double atA = PlaneDistance(node.plane, a), atB = PlaneDistance(node.plane, b);
    if (node.hasFront) parts[n + 1] = ChildPart(part, true, atA, atB, r);
    if (node.back) parts[node.back] = ChildPart(part, false, atA, atB, r);
    // Cheap checks the sweep makes anyway: it needs the sphere to approach the plane from
    // its front and to reach it.
    const double da = atA + (atB - atA) * part.s0, db = atA + (atB - atA) * part.s1;
    if (!(da > db && da > 0) || (da > r && db > r)) continue;
    const Vector3 from = a + (b - a) * float(part.s0);
    const Vector3 to = a + (b - a) * float(part.s1);
    for (const CollisionBsp& triangle : node.triangles) {
      RefHandle<CollisionHit> hit = triangle.TraceSphere(from, to, r, mask);
      if (hit->flags == 0) continue;
      const double fraction = part.s0 + (part.s1 - part.s0) * hit->fraction;
      if (!answer.hit || fraction < answer.fraction) {
        if (answer.hit && answer.flags != hit->flags) secondDifferent = answer.fraction;
        answer = {true, fraction, hit->flags};
      } else if (hit->flags != answer.flags) {
        secondDifferent = std::min(secondDifferent, fraction);
      }
    }
  }
  return answer;
}

// False for the undecidable queries described at the top.
bool SphereReference(const Cells& cells, const Vector3& a, const Vector3& b, float r, uint32_t mask,
                     Answer& answer) {
  double second = 2.0;
  answer = SphereLoop(cells, a, b, r, mask, second);
  if (answer.hit && second - answer.fraction < 1e-3) return false;
  const Vector3 shift(1e-4f, -1e-4f, 1e-4f);
  struct Variant {
    Vector3 a, b;
    float r;
  };
  for (const Variant& v : {Variant{a, b, r + 1e-4f}, Variant{a, b, r - 1e-4f}, Variant{a + shift, b - shift, r}}) {
    double ignored = 0;
    const Answer other = SphereLoop(cells, v.a, v.b, v.r, mask, ignored);
    if (other.hit != answer.hit || other.flags != answer.flags ||
        std::fabs(other.fraction - answer.fraction) > 1e-3) {
      return false;
    }
  }
  return true;
}

struct World {
  std::vector<Triangle> soup;
  BspImage image;
  CollisionBsp tree;
};

World MakeWorld(uint64_t seed) {
  Random random(seed);
  World world;
  world.soup = MakeSoup(random);
  BspBuilder builder;
  for (const Triangle& t : world.soup) builder.AddTriangle(t.p[0], t.p[1], t.p[2], t.flags);
  world.image = builder.Build();
  world.tree = LoadTree(world.image);
  return world;
}

// Half of the paths short, half long enough to cross much of the world.
void RandomPath(Random& random, double longest, Vector3& a, Vector3& b) {
  a = random.InBox(10.0);
  const double length = random.Uniform(0, 1) < 0.5 ? random.Uniform(0.5, 4.0) : random.Uniform(4.0, longest);
  b = a + random.Direction() * float(length);
}

TEST(CollisionBspRandom, SegmentTracesMatchALoopOverAllTriangles) {
  const World world = MakeWorld(20240611);
  ASSERT_TRUE(world.tree.IsLoaded());
  Random random(7);
  int compared = 0, hits = 0, mismatches = 0;
  for (int attempt = 0; attempt < kMaxAttempts && compared < kQueries; ++attempt) {
    Vector3 a, b;
    RandomPath(random, 30.0, a, b);
    const uint32_t mask = attempt % 2 ? kSkipBit : 0;
    Answer want;
    if (!SegmentReference(world.soup, a, b, mask, want)) continue;
    ++compared;
    hits += want.hit;
    RefHandle<CollisionHit> got = world.tree.TraceSegment(a, b, mask);
    if (!Agrees(want, *got) && ++mismatches <= 5) {
      ADD_FAILURE() << "segment (" << a.x << ", " << a.y << ", " << a.z << ") -> (" << b.x << ", " << b.y
                    << ", " << b.z << ") mask " << mask << ": want " << (want.hit ? "hit " : "miss ")
                    << want.fraction << " flags " << want.flags << ", got " << got->fraction << " flags "
                    << got->flags;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GE(compared, kQueries);
  EXPECT_GT(hits, compared / 10) << "too few hits to mean much";
  std::printf("segment queries: %d compared (%d hits)\n", compared, hits);
}

TEST(CollisionBspRandom, SphereTracesMatchALoopOverAllTriangles) {
  const World world = MakeWorld(20240612);
  ASSERT_TRUE(world.tree.IsLoaded());
  const Cells cells = MakeCells(world.image);
  Random random(11);
  int compared = 0, hits = 0, mismatches = 0, undecided = 0;
  for (int attempt = 0; attempt < kMaxAttempts && compared < kQueries; ++attempt) {
    Vector3 a, b;
    RandomPath(random, 15.0, a, b);
    const float r = float(random.Uniform(0.05, 1.0));
    const uint32_t mask = attempt % 2 ? kSkipBit : 0;
    Answer want;
    if (!SphereReference(cells, a, b, r, mask, want)) {
      ++undecided;
      continue;
    }
    ++compared;
    hits += want.hit;
    RefHandle<CollisionHit> got = world.tree.TraceSphere(a, b, r, mask);
    if (!Agrees(want, *got) && ++mismatches <= 5) {
      ADD_FAILURE() << "sphere r " << r << " (" << a.x << ", " << a.y << ", " << a.z << ") -> (" << b.x << ", "
                    << b.y << ", " << b.z << ") mask " << mask << ": want " << (want.hit ? "hit " : "miss ")
                    << want.fraction << " flags " << want.flags << ", got " << got->fraction << " flags "
                    << got->flags;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GE(compared, kQueries) << undecided << " undecided";
  EXPECT_GT(hits, compared / 10) << "too few hits to mean much";
  std::printf("sphere queries: %d compared (%d hits), %d undecided\n", compared, hits, undecided);
}

}  // namespace
