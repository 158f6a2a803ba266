/*
 * Compiles collected triangles into the parts of a BSP tree. Build gives each usable triangle its
 * points and its own plane inside a Compiler, then hands the pieces to Run. Run works through a
 * stack of tasks: it picks one piece's plane as splitter, keeps the pieces lying in that plane,
 * and sorts or cuts the others into front and back tasks. Points and planes are held twice under
 * the same index, as floats in the image and as doubles for arithmetic, so both lists must grow
 * together. Run moves the image out at its end, so a Compiler is good for one Run.
 */
#include "tools/bspbuild/BspBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

// Marks a task with no back link to fill in: the root, or a front child, which is found by its
// position right after the parent.
constexpr uint32_t kNoParent = UINT32_MAX;
// Splitters are picked among this many triangles of a node's set, spread evenly over it.
constexpr size_t kCandidates = 16;
// A split costs this much more than one triangle of imbalance.
constexpr long kSplitCost = 8;
constexpr size_t kMaxNodeTriangles = 0xFFFF;

struct DVec {
  double x = 0, y = 0, z = 0;
  DVec operator+(const DVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  DVec operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
  DVec Cross(const DVec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double Length() const { return std::sqrt(Dot(*this)); }
};

DVec ToD(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 ToF(const DVec& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The points with n.p + d = 0. Distance is positive on the side n points to, and is a true length
// only because Build normalises n.
struct DPlane {
  DVec n;
  double d = 0;
  double Distance(const DVec& p) const { return n.Dot(p) + d; }
};

// A triangle or a part of one, as indices into the Compiler's points and planes. Parts keep the
// index of the uncut triangle's plane, so a thin part never needs a normal of its own.
struct Piece {
  uint32_t points[3];
  uint32_t plane;
  uint32_t flags;
};

enum class Placement { kOn, kFront, kBack, kSplit };

class Compiler {
 public:
  explicit Compiler(double epsilon) : epsilon_(epsilon) {}

  // Returns the index of a point, adding it when new. Points are matched by bit pattern, without
  // tolerance: 0.0 and -0.0 become two points, and a NaN cannot upset the map's ordering.
  uint32_t AddPoint(const Vector3& p) {
    const auto key = std::make_tuple(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                                     std::bit_cast<uint32_t>(p.z));
    auto [it, inserted] = pointIndex_.try_emplace(key, static_cast<uint32_t>(image_.points.size()));
    if (inserted) {
      image_.points.push_back(p);
      points_.push_back(ToD(p));
    }
    return it->second;
  }

  // The tree uses the plane as stored (floats), so classification does too.
  uint32_t AddPlane(const DVec& n, double d) {
    const Vector4 stored(ToF(n), static_cast<float>(d));
    image_.planes.push_back(stored);
    planes_.push_back({ToD(stored.XYZ()), stored.w});
    return static_cast<uint32_t>(image_.planes.size() - 1);
  }

  BspImage Run(std::vector<Piece> all);

 private:
  struct Task {
    std::vector<Piece> pieces;
    uint32_t backOf;  // node whose back child this task becomes
  };

  // Places a piece relative to a plane, and leaves the distances and signs in dist and side for
  // Split. A corner within epsilon_ counts as on the plane: with epsilon 0.001, distances 0.0005,
  // 2 and 3 give sides 0, 1, 1, which is kFront and not a split.
  Placement Classify(const Piece& piece, const DPlane& plane, double dist[3], int side[3]) const {
    int front = 0;
    int back = 0;
    for (int i = 0; i < 3; ++i) {
      dist[i] = plane.Distance(points_[piece.points[i]]);
      side[i] = dist[i] > epsilon_ ? 1 : dist[i] < -epsilon_ ? -1 : 0;
      front += side[i] > 0;
      back += side[i] < 0;
    }
    if (front == 0 && back == 0) {
      // In the plane: facing the same way it belongs to the node, else behind it.
      return planes_[piece.plane].n.Dot(plane.n) > 0 ? Placement::kOn : Placement::kBack;
    }
    if (back == 0) {
      return Placement::kFront;
    }
    if (front == 0) {
      return Placement::kBack;
    }
    return Placement::kSplit;
  }

  // Tries up to kCandidates planes against all the pieces and returns the index of the lowest
  // score; on a tie the earlier candidate stays. The list must not be empty, since Run uses the
  // result as an index.
  size_t ChooseSplitter(const std::vector<Piece>& pieces) const {
    const size_t count = pieces.size();
    const size_t candidates = std::min(count, kCandidates);
    size_t best = 0;
    long bestScore = 0;
    for (size_t c = 0; c < candidates; ++c) {
      // With 100 pieces this tries 0, 6, 12, 18 and so on; with 16 or fewer it tries each piece
      // once.
      const size_t index = c * count / candidates;
      const DPlane& plane = planes_[pieces[index].plane];
      long front = 0;
      long back = 0;
      long splits = 0;
      for (const Piece& piece : pieces) {
        double dist[3];
        int side[3];
        switch (Classify(piece, plane, dist, side)) {
          case Placement::kOn: break;
          case Placement::kFront: ++front; break;
          case Placement::kBack: ++back; break;
          case Placement::kSplit: ++splits; break;
        }
      }
      // For example, 10 in front, 4 behind and 2 splits score 6 + 16 = 22, so an uncut 15 to 1
      // division (14) beats it.
      const long score = std::labs(front - back) + kSplitCost * splits;
      if (c == 0 || score < bestScore) {
        best = index;
        bestScore = score;
      }
    }
    return best;
  }

  // The point where edge (i, j) meets the plane, computed from the lower point index so
  // that both triangles sharing the edge get the very same point.
  uint32_t EdgePoint(uint32_t i, uint32_t j, double di, double dj) {
    if (i > j) {
      std::swap(i, j);
      std::swap(di, dj);
    }
    // Split calls this only for ends on strictly opposite sides, so the divisor is not zero and t
    // lies between 0 and 1: distances 3 and -1 give t = 0.75.
    const double t = di / (di - dj);
    return AddPoint(ToF(points_[i] + (points_[j] - points_[i]) * t));
  }

  // Cuts a convex polygon into a fan around its first corner, keeping the winding: corners 0 1 2 3
  // give 0 1 2 and 0 2 3. Fewer than three corners give nothing. Triangles with no area, as when a
  // cut point rounds onto a corner, are dropped.
  void AddPolygon(const uint32_t* polygon, int count, const Piece& source, std::vector<Piece>& out) {
    for (int i = 1; i + 1 < count; ++i) {
      Piece piece{{polygon[0], polygon[i], polygon[i + 1]}, source.plane, source.flags};
      const DVec& p0 = points_[piece.points[0]];
      const DVec area = (points_[piece.points[1]] - p0).Cross(points_[piece.points[2]] - p0);
      if (area.Length() > 0.0) {
        out.push_back(piece);
      }
    }
  }

  // Walks the three edges and builds both polygons in winding order. A corner on the plane goes to
  // both. With sides 1, -1, -1 the front gets corner 0 and two cuts, the back gets two cuts and
  // corners 1 and 2, so four slots are enough.
  void Split(const Piece& piece, const double dist[3], const int side[3], std::vector<Piece>& front,
             std::vector<Piece>& back) {
    uint32_t frontPolygon[4];
    uint32_t backPolygon[4];
    int frontCount = 0;
    int backCount = 0;
    for (int i = 0; i < 3; ++i) {
      const int j = i == 2 ? 0 : i + 1;
      if (side[i] >= 0) {
        frontPolygon[frontCount++] = piece.points[i];
      }
      if (side[i] <= 0) {
        backPolygon[backCount++] = piece.points[i];
      }
      // Negative only when the edge truly crosses; an edge that ends on the plane already shares
      // that corner and needs no cut.
      if (side[i] * side[j] < 0) {
        const uint32_t cut = EdgePoint(piece.points[i], piece.points[j], dist[i], dist[j]);
        frontPolygon[frontCount++] = cut;
        backPolygon[backCount++] = cut;
      }
    }
    AddPolygon(frontPolygon, frontCount, piece, front);
    AddPolygon(backPolygon, backCount, piece, back);
  }

  uint32_t AddTriangle(const Piece& piece) {
    image_.triangles.push_back({{piece.points[0], piece.points[1], piece.points[2]}, piece.plane, piece.flags});
    return static_cast<uint32_t>(image_.triangles.size() - 1);
  }

  double epsilon_;
  BspImage image_;
  std::vector<DVec> points_;
  std::vector<DPlane> planes_;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> pointIndex_;
};

BspImage Compiler::Run(std::vector<Piece> all) {
  // Nodes are written in pre-order with the front subtree right after its parent, so the
  // front child is always the next node and a back child always comes later.
  std::vector<Task> tasks;
  if (!all.empty()) {
    tasks.push_back({std::move(all), kNoParent});
  }
  while (!tasks.empty()) {
    Task task = std::move(tasks.back());
    tasks.pop_back();
    const uint32_t nodeIndex = static_cast<uint32_t>(image_.nodes.size());
    // A back child's index is known only now, after the parent's whole front subtree has been
    // written.
    if (task.backOf != kNoParent) {
      image_.nodes[task.backOf].back = nodeIndex;
    }
    image_.nodes.emplace_back();

    const size_t splitter = ChooseSplitter(task.pieces);
    const DPlane plane = planes_[task.pieces[splitter].plane];
    // The splitter goes to the node without being classified, so each node holds at least one
    // triangle.
    std::vector<Piece> on{task.pieces[splitter]};
    std::vector<Piece> front;
    std::vector<Piece> back;
    for (size_t i = 0; i < task.pieces.size(); ++i) {
      if (i == splitter) {
        continue;
      }
      const Piece& piece = task.pieces[i];
      double dist[3];
      int side[3];
      switch (Classify(piece, plane, dist, side)) {
        case Placement::kOn:
          // The count is 16 bits; the rest lie on the node's front boundary, where the
          // front subtree finds them.
          (on.size() < kMaxNodeTriangles ? on : front).push_back(piece);
          break;
        case Placement::kFront: front.push_back(piece); break;
        case Placement::kBack: back.push_back(piece); break;
        case Placement::kSplit: Split(piece, dist, side, front, back); break;
      }
    }
    task.pieces.clear();
    task.pieces.shrink_to_fit();

    // The reference stays valid because nodes grows only at the top of the loop.
    BspImage::Node& node = image_.nodes[nodeIndex];
    node.count = static_cast<uint16_t>(on.size());
    if (on.size() == 1) {
      node.first = AddTriangle(on[0]);
    } else {
      // Three triangles with 10 words already stored give first = 10 and fill words 10 to 12.
      node.first = static_cast<uint32_t>(image_.indexWords.size());
      for (const Piece& piece : on) {
        image_.indexWords.push_back(AddTriangle(piece));
      }
    }
    // The back task must be pushed before the front one: the stack then yields the front next,
    // giving it index nodeIndex + 1.
    if (!back.empty()) {
      tasks.push_back({std::move(back), nodeIndex});
    }
    if (!front.empty()) {
      node.front = 1;
      tasks.push_back({std::move(front), kNoParent});
    }
  }
  return std::move(image_);
}

}  // namespace

void BspBuilder::AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags) {
  input_.push_back({{p0, p1, p2}, flags});
}

BspImage BspBuilder::Build() const {
  // Starting at 1 keeps epsilon from going below 1e-5 for small models; a largest coordinate of
  // 500 gives 0.005.
  double extent = 1.0;
  for (const InputTriangle& t : input_) {
    for (const Vector3& p : t.corners) {
      extent = std::max({extent, std::fabs(double(p.x)), std::fabs(double(p.y)), std::fabs(double(p.z))});
    }
  }
  // Well above float rounding of coordinates and cut points, far below any real feature.
  Compiler compiler(1e-5 * extent);

  std::vector<Piece> pieces;
  pieces.reserve(input_.size());
  for (const InputTriangle& t : input_) {
    const DVec p0 = ToD(t.corners[0]);
    const DVec e1 = ToD(t.corners[1]) - p0;
    const DVec e2 = ToD(t.corners[2]) - p0;
    const DVec cross = e1.Cross(e2);
    const double length = cross.Length();
    // The cross product's length is the product of the edge lengths and the sine of their angle,
    // so this tests the angle and not the size. The negated form also rejects NaN, and a
    // zero-length edge fails as 0 > 0.
    if (!(length > 1e-7 * e1.Length() * e2.Length()) || !std::isfinite(length)) {
      continue;  // no usable plane
    }
    const DVec n = cross * (1.0 / length);
    const DVec centre = (ToD(t.corners[0]) + ToD(t.corners[1]) + ToD(t.corners[2])) * (1.0 / 3.0);
    Piece piece;
    for (int i = 0; i < 3; ++i) {
      piece.points[i] = compiler.AddPoint(t.corners[i]);
    }
    // A triangle at height z = 5 facing up gets n = (0, 0, 1) and d = -5. Coplanar triangles still
    // get separate planes; Classify brings them together in one node.
    piece.plane = compiler.AddPlane(n, -n.Dot(centre));
    piece.flags = t.flags;
    pieces.push_back(piece);
  }
  return compiler.Run(std::move(pieces));
}
