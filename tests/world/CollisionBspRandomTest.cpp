// Traces over a compiled tree against loops over every triangle, on random queries.
//
// Segments: an exact front-face crossing test in double precision over the original
// triangles (no tree, no pieces). Spheres: the sweep of each triangle the tree holds, run
// on its own over the part of the path the tree hands to that triangle's node. The sweep
// decides some contacts from where its path starts (its "moving away" rule, contacts
// clamped to the start, the "centre in front" gate), so a sweep over the whole path is
// not the same test; that part is the path clipped, plane by plane from the root, to
// where the sphere reaches the node's side (the slab of +-r).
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
  Vector3 InBox(double half) {
    return Vector3(float(Uniform(-half, half)), float(Uniform(-half, half)), float(Uniform(-half, half)));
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
  D3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: deliberate widening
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

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double SegmentPointDistance(const D3& a, const D3& b, const D3& p) {
  const D3 ab = b - a;
  const double l2 = ab.Dot(ab);
  const double t = l2 > 0 ? Clamp01((p - a).Dot(ab) / l2) : 0.0;
  return (p - (a + ab * t)).Length();
}

// Random triangles, none thin (every angle above 15 degrees) and none tiny. Every tenth has
// flags 0; every seventh also carries the skip bit.
std::vector<Triangle> MakeSoup(Random& random) {
  std::vector<Triangle> soup;
  const double minSine = std::sin(15.0 * 3.141592653589793 / 180.0);
  while (static_cast<int>(soup.size()) < kTriangles) {
    const Vector3 centre = random.InBox(10.0);
    Triangle t;
    for (Vector3& p : t.p) {
      p = centre + random.Direction() * float(random.Uniform(1.0, 3.5));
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
  size_t index = 0;  // which triangle (or piece)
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
      answer = {true, t01, t.flags, i};
    } else {
      second = std::min(second, t01);
    }
  }
  return !(answer.hit && second - answer.fraction < kFractionTolerance);
}

// One single-node tree per triangle of the compiled tree (pieces included), so the loop
// runs the very same sphere sweep on each triangle.
struct PieceTree {
  CollisionBsp tree;
  D3 centre{0, 0, 0};
  double radius = 0;
  uint32_t node = 0;             // the compiled tree's node that holds it
  std::vector<uint32_t> chain;  // that node and its ancestors up to the root
};

// Each node's parent and which side of it the node lies on.
struct Ancestry {
  std::vector<int64_t> parent;
  std::vector<bool> onFront;
  std::vector<Vector4> plane;
};

Ancestry MakeAncestry(const BspImage& image) {
  Ancestry ancestry;
  const size_t count = image.nodes.size();
  ancestry.parent.assign(count, -1);
  ancestry.onFront.assign(count, false);
  for (size_t i = 0; i < count; ++i) {
    const BspImage::Node& node = image.nodes[i];
    const uint32_t first = node.count == 1 ? node.first : image.indexWords[node.first];
    ancestry.plane.push_back(image.planes[image.triangles[first].plane]);
    if (node.front) {
      ancestry.parent[i + 1] = int64_t(i);
      ancestry.onFront[i + 1] = true;
    }
    if (node.back) ancestry.parent[node.back] = int64_t(i);
  }
  return ancestry;
}

std::vector<PieceTree> MakePieceTrees(const BspImage& image, const Ancestry& ancestry) {
  std::vector<PieceTree> pieces(image.triangles.size());
  for (size_t n = 0; n < image.nodes.size(); ++n) {
    const BspImage::Node& node = image.nodes[n];
    for (uint32_t k = 0; k < node.count; ++k) {
      pieces[node.count == 1 ? node.first : image.indexWords[node.first + k]].node = uint32_t(n);
    }
  }
  for (size_t i = 0; i < image.triangles.size(); ++i) {
    const BspImage::Triangle& t = image.triangles[i];
    BspImage single;
    single.planes = {image.planes[t.plane]};
    for (uint32_t point : t.points) single.points.push_back(image.points[point]);
    single.triangles = {{{0, 1, 2}, 0, t.flags}};
    single.nodes = {LeafNode(0)};
    PieceTree& piece = pieces[i];
    piece.tree = LoadTree(single);
    const D3 p[3] = {D3(single.points[0]), D3(single.points[1]), D3(single.points[2])};
    piece.centre = (p[0] + p[1] + p[2]) * (1.0 / 3.0);
    for (const D3& q : p) piece.radius = std::max(piece.radius, (q - piece.centre).Length());
    for (int64_t n = piece.node; n >= 0; n = ancestry.parent[size_t(n)]) piece.chain.push_back(uint32_t(n));
  }
  return pieces;
}

double PlaneDistance(const Vector4& plane, const D3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The part [s0, s1] of the path a->b (as fractions of it) on which the tree sweeps the
// sphere against the node's triangles; false when the sphere never reaches the node's cell.
bool CellPath(const Ancestry& ancestry, const std::vector<uint32_t>& chain, const D3& a, const D3& b, double r,
              double& s0, double& s1) {
  s0 = 0;
  s1 = 1;
  for (size_t i = chain.size() - 1; i > 0; --i) {
    const Vector4& plane = ancestry.plane[chain[i]];
    const bool front = ancestry.onFront[chain[i - 1]];
    const D3 from = a + (b - a) * s0, to = a + (b - a) * s1;
    const double da = PlaneDistance(plane, from), db = PlaneDistance(plane, to);
    const double span = s1 - s0;
    // Off the child's side all the way: never reached. On it all the way: the whole part.
    if (front ? (da < -r && db < -r) : (da > r && db > r)) return false;
    if (front ? (da > r && db > r) : (da < -r && db < -r)) continue;
    const double t = (front ? da + r : da - r) / (da - db);
    if (front ? (da > db && db < -r) : (da <= db && db > r)) {
      s1 = s0 + span * t;
    } else if (front ? (da <= db && da < -r) : (da > db && da > r)) {
      s0 = s0 + span * t;
    }
  }
  return true;
}

// The pieces a sphere of radius up to r on the path might touch: the sweep never reaches
// beyond r*sqrt(2) from a triangle.
std::vector<size_t> NearPieces(const std::vector<PieceTree>& pieces, const Vector3& a, const Vector3& b, float r) {
  std::vector<size_t> near;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (SegmentPointDistance(D3(a), D3(b), pieces[i].centre) <= pieces[i].radius + 2.0 * r + 0.1) near.push_back(i);
  }
  return near;
}

Answer SphereLoop(const std::vector<PieceTree>& pieces, const std::vector<size_t>& near, const Ancestry& ancestry,
                  const Vector3& a, const Vector3& b, float r, uint32_t mask, double& secondDifferent) {
  Answer answer;
  secondDifferent = 2.0;
  for (size_t i : near) {
    const PieceTree& piece = pieces[i];
    double s0 = 0, s1 = 1;
    if (!CellPath(ancestry, piece.chain, D3(a), D3(b), r, s0, s1)) continue;
    const Vector3 from = a + (b - a) * float(s0);
    const Vector3 to = a + (b - a) * float(s1);
    RefHandle<CollisionHit> hit = piece.tree.TraceSphere(from, to, r, mask);
    if (hit->flags == 0) continue;
    const double fraction = s0 + (s1 - s0) * hit->fraction;
    if (!answer.hit || fraction < answer.fraction) {
      if (answer.hit && answer.flags != hit->flags) secondDifferent = answer.fraction;
      answer = {true, fraction, hit->flags, i};
    } else if (hit->flags != answer.flags) {
      secondDifferent = std::min(secondDifferent, fraction);
    }
  }
  return answer;
}

// False for the undecidable queries described at the top.
bool SphereReference(const std::vector<PieceTree>& pieces, const Ancestry& ancestry, const Vector3& a,
                     const Vector3& b, float r, uint32_t mask, Answer& answer) {
  const std::vector<size_t> near = NearPieces(pieces, a, b, r + 1e-3f);
  double second = 2.0;
  answer = SphereLoop(pieces, near, ancestry, a, b, r, mask, second);
  if (answer.hit && second - answer.fraction < 1e-3) return false;
  const Vector3 shift(1e-4f, -1e-4f, 1e-4f);
  struct Variant {
    Vector3 a, b;
    float r;
  };
  for (const Variant& v : {Variant{a, b, r + 1e-4f}, Variant{a, b, r - 1e-4f}, Variant{a + shift, b - shift, r}}) {
    double ignored = 0;
    const Answer other = SphereLoop(pieces, near, ancestry, v.a, v.b, v.r, mask, ignored);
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
  const Ancestry ancestry = MakeAncestry(world.image);
  const std::vector<PieceTree> pieces = MakePieceTrees(world.image, ancestry);
  Random random(11);
  int compared = 0, hits = 0, mismatches = 0, undecided = 0;
  for (int attempt = 0; attempt < kMaxAttempts && compared < kQueries; ++attempt) {
    Vector3 a, b;
    RandomPath(random, 15.0, a, b);
    const float r = float(random.Uniform(0.05, 1.0));
    const uint32_t mask = attempt % 2 ? kSkipBit : 0;
    Answer want;
    if (!SphereReference(pieces, ancestry, a, b, r, mask, want)) {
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
