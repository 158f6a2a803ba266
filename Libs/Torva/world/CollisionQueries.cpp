#include "world/CollisionQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector4.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollidableLists.h"
#include "world/CollidableNode.h"
#include "world/collision/CollidableGrid.h"
#include "world/collision/CollisionBsp.h"

namespace {

// Queries running now. Scripts told of contacts may query again; those nested queries
// use the lists as they stand, so a rebuild never pulls a list from under a loop.
int queryDepth = 0;

// The gathered slots of each running query, by depth, so nested queries keep their own.
std::deque<std::vector<uint32_t>> gatheredByDepth;
// The collidable lists' build the grid last served, and the tree's shape then.
uint64_t gridBuiltFrom = 0;
uint64_t gridStructure = 0;
bool gridBuilt = false;

// Open batches and pauses, and the number the readings taken in the current stretch
// of a batch carry; a reading is trusted only while its number is the current one.
int batchDepth = 0;
int batchPauses = 0;
uint64_t batchStretch = 0;
uint64_t batchStretchCounter = 0;
// The mover of the innermost batch opened for one, as a collidable node.
CollidableNode* batchMover = nullptr;

void StartBatchStretch() { batchStretch = ++batchStretchCounter; }

// The stretch whose readings may be trusted now, 0 when none may.
uint64_t TrustedStretch() { return batchDepth > 0 && batchPauses == 0 ? batchStretch : 0; }

struct QueryScope {
  QueryScope() { ++queryDepth; }
  ~QueryScope() { --queryDepth; }
  QueryScope(const QueryScope&) = delete;
  QueryScope& operator=(const QueryScope&) = delete;
};

uint32_t SkipMaskFor(uint32_t flags) {
  if ((flags & kCollideSkipMarkedTriangles) != 0) return 0x6000;
  if ((flags & kCollideAllTriangles) != 0) return 0;
  return 0x4000;
}

RefHandle<CollisionHit> Trace(const CollisionBsp& tree, const Vector3& a, const Vector3& b, float radius,
                              uint32_t skipMask) {
  return radius == 0.0f ? tree.TraceSegment(a, b, skipMask) : tree.TraceSphere(a, b, radius, skipMask);
}

Matrix4 PlacementMatrix(const Quaternion& rotation, const Vector3& position) {
  Matrix4 m = Matrix4::FromQuaternion(rotation);
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return m;
}

Matrix4 RigidInverse(const Matrix4& m) {
  Matrix4 inverse = m;
  inverse.InvertRigid();
  return inverse;
}

bool OutsideSphere(const Vector3& centre, float radius, const Vector3& queryCentre, float queryRadius) {
  return std::sqrt((centre - queryCentre).LengthSquared()) > radius + queryRadius;
}

void TellCollision(TorvaSceneNode* node, int32_t kind, TorvaSceneNode* other, CollisionHit* hit) {
  if (TorvaScript* script = node->GetScript()) {
    const CollisionQueryBatch::Pause pause;
    script->OnCollision(kind, other, hit);
  }
}

void TellCollidedBy(TorvaSceneNode* node, int32_t kind, TorvaSceneNode* mover, CollisionHit* hit) {
  TorvaScript* script = node->GetScript();
  // A script whose class keeps the empty base handler would run nothing: what the batch
  // has read stays true.
  if (script != nullptr && script->ListensToCollidedBy()) {
    const CollisionQueryBatch::Pause pause;
    script->OnCollidedBy(kind, mover, hit);
  }
}

struct Query {
  Vector3 a;
  Vector3 b;
  float radius = 0.0f;
  TorvaSceneNode* mover = nullptr;
  // The mover as a collidable node, looked up at the first contact that needs it.
  mutable CollidableNode* moverCollidable = nullptr;
  mutable bool moverLookedUp = false;
  uint32_t flags = 0;
  uint32_t skipMask = 0;
  int32_t kind = 0;
  Vector3 centre;
  float reach = 0.0f;
  // The largest size of the ends' coordinates, for the rounding of distances to them.
  float magnitude = 0.0f;
  // Start and end are one point. Such a sweep meets nothing in a tree (both traces test a
  // triangle only on a way into its plane), nor in another node's swept test.
  bool still = false;
};

// A tree's node planes as world planes at the current and the previous placement (none
// when the tree lists none), and the largest size of the numbers that go into a distance
// from them at each placement, for its rounding. Likewise the six faces of the box round
// the tree's triangles, facing out (none when the tree's box is unknown), and the largest
// size of the box's and the placement's numbers.
using TreePlanes = std::array<Vector4, CollisionBsp::kMaxNodePlanes>;
using BoxPlanes = std::array<Vector4, 6>;
struct PlacedPlanes {
  uint32_t count = 0;
  float scaleNow = 0.0f;
  float scaleBefore = 0.0f;
  TreePlanes now{};
  TreePlanes before{};
  bool boxKnown = false;
  float boxScaleNow = 0.0f;
  float boxScaleBefore = 0.0f;
  BoxPlanes boxNow{};
  BoxPlanes boxBefore{};
};

// A model's bone-tree placements, kept from query to query: every mover near a platform
// sweeps it several times a frame, and its matrices change only when what they are made
// of does. Each input is compared bit for bit, so a kept matrix is the one that would be
// worked out again.
struct BonePlacement {
  uint64_t generation = 0;
  Matrix4 pose;
  Matrix4 mc;
  Matrix4 mcInverse;
  // The bone's tree and the batch stretch in which all of this was last read in full.
  const CollisionBsp* tree = nullptr;
  uint64_t stretch = 0;
  bool previousKnown = false;
  Matrix4 previousPose;
  Matrix4 mp;
  Matrix4 mpInverse;
  bool turnKnown = false;
  Quaternion turn;
  PlacedPlanes planes;
};

struct ModelPlacement {
  const CollidableNode* node = nullptr;
  uint64_t generation = 0;
  Quaternion rotation;
  Vector3 origin;
  Matrix4 current;
  bool previousKnown = false;
  Quaternion previousRotation;
  Vector3 previousPosition;
  Matrix4 previous;
  std::vector<BonePlacement> bones;
  // The batch stretch in which the placement (with the previous one when stretchPrevious)
  // and the bone count were last read in full, or taken on from an earlier stretch.
  uint64_t stretch = 0;
  bool stretchPrevious = false;
  uint32_t boneCount = 0;
  // The node's placement stamp when the placement was last read in full in a stretch; 0
  // for none. While the node shows the same, nothing read from it has changed.
  uint64_t stamp = 0;
};

// By the model list's index; an index that now holds another node starts afresh.
std::vector<ModelPlacement> placementsByModel;
// Every change of a model's placement takes a new number, so no bone of it matches.
uint64_t placementGeneration = 0;

template <typename T>
bool SamePlacementBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

ModelPlacement& PlaceModel(size_t index, const CollidableNode* node, const Quaternion& rotation,
                           const Vector3& origin, const Quaternion* previousRotation,
                           const Vector3* previousPosition) {
  if (placementsByModel.size() <= index) placementsByModel.resize(index + 1);
  ModelPlacement& place = placementsByModel[index];
  bool changed = place.generation == 0 || place.node != node || !SamePlacementBits(place.rotation, rotation) ||
                 !SamePlacementBits(place.origin, origin);
  if (previousRotation != nullptr) {
    changed = changed || !place.previousKnown || !SamePlacementBits(place.previousRotation, *previousRotation) ||
              !SamePlacementBits(place.previousPosition, *previousPosition);
  }
  if (!changed) return place;
  if (place.node != node) place.previousKnown = false;
  place.node = node;
  place.generation = ++placementGeneration;
  place.rotation = rotation;
  place.origin = origin;
  place.current = PlacementMatrix(rotation, origin);
  if (previousRotation != nullptr) {
    place.previousKnown = true;
    place.previousRotation = *previousRotation;
    place.previousPosition = *previousPosition;
    place.previous = PlacementMatrix(*previousRotation, *previousPosition);
  }
  return place;
}

float MaxMagnitude(const Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// The tree-space plane p as a world plane, for the placement whose rigid inverse takes
// world points into the tree: n.(x M) + d = (n turned back).x + (n.t + d).
Vector4 WorldPlane(const Matrix4& inverse, const Vector4& p) {
  const float (&m)[4][4] = inverse.m;
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z, m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + p.w};
}

// The tree's planes in the world at one placement, and the size of the numbers behind a
// distance from them: the placement's translation, the planes' offsets.
float PlaceTreePlanes(const CollisionBsp& tree, const Matrix4& inverse, TreePlanes& out) {
  const std::vector<Vector4>& planes = tree.GetNodePlanes();
  float scale = MaxMagnitude(Vector3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]));
  for (size_t k = 0; k < planes.size(); ++k) {
    out[k] = WorldPlane(inverse, planes[k]);
    scale = std::max({scale, std::fabs(planes[k].w), std::fabs(out[k].w)});
  }
  return scale;
}

// The faces of the box round the tree's triangles in the world at one placement, and the
// size of the numbers behind a distance from them: the placement's translation, the box's
// corners, the planes' offsets.
float PlaceBoxPlanes(const Vector3& min, const Vector3& max, const Matrix4& inverse, BoxPlanes& out) {
  const Vector4 faces[6] = {{1.0f, 0.0f, 0.0f, -max.x}, {-1.0f, 0.0f, 0.0f, min.x}, {0.0f, 1.0f, 0.0f, -max.y},
                            {0.0f, -1.0f, 0.0f, min.y}, {0.0f, 0.0f, 1.0f, -max.z}, {0.0f, 0.0f, -1.0f, min.z}};
  float scale = std::max({MaxMagnitude(Vector3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2])),
                          MaxMagnitude(min), MaxMagnitude(max)});
  for (size_t k = 0; k < out.size(); ++k) {
    out[k] = WorldPlane(inverse, faces[k]);
    scale = std::max(scale, std::fabs(out[k].w));
  }
  return scale;
}

BonePlacement& PlaceBone(ModelPlacement& place, uint32_t bone, const CollisionBsp& tree, const Matrix4& pose,
                         const Matrix4* previousPose) {
  if (place.bones.size() <= bone) place.bones.resize(bone + 1);
  BonePlacement& b = place.bones[bone];
  if (b.generation != place.generation || !SamePlacementBits(b.pose, pose) || b.tree != &tree) {
    b.generation = place.generation;
    b.pose = pose;
    b.tree = &tree;
    Matrix4::Multiply(pose, place.current, b.mc);
    b.mcInverse = RigidInverse(b.mc);
    b.planes.count = static_cast<uint32_t>(tree.GetNodePlanes().size());
    b.planes.scaleNow = PlaceTreePlanes(tree, b.mcInverse, b.planes.now);
    Vector3 boxMin;
    Vector3 boxMax;
    b.planes.boxKnown = tree.GetBounds(boxMin, boxMax);
    if (b.planes.boxKnown) b.planes.boxScaleNow = PlaceBoxPlanes(boxMin, boxMax, b.mcInverse, b.planes.boxNow);
    b.previousKnown = false;
    b.turnKnown = false;
  }
  if (previousPose != nullptr && (!b.previousKnown || !SamePlacementBits(b.previousPose, *previousPose))) {
    b.previousKnown = true;
    b.previousPose = *previousPose;
    Matrix4::Multiply(*previousPose, place.previous, b.mp);
    b.mpInverse = RigidInverse(b.mp);
    b.planes.scaleBefore = PlaceTreePlanes(tree, b.mpInverse, b.planes.before);
    Vector3 boxMin;
    Vector3 boxMax;
    if (b.planes.boxKnown && tree.GetBounds(boxMin, boxMax)) {
      b.planes.boxScaleBefore = PlaceBoxPlanes(boxMin, boxMax, b.mpInverse, b.planes.boxBefore);
    }
    b.turnKnown = false;
  }
  return b;
}

// True when the sweep's two ends lie in front of every plane of the tree by more than
// the trace's reach: the trace then only goes to front children and meets nothing. The
// slack covers the rounding of these distances and of the trace's own, which reaches
// the tree through the placement's inverse.
// Inlined: it runs for most models near a mover, several times a move.
[[gnu::always_inline]] inline bool SweepClearOfPlanes(const PlacedPlanes& planes, const Query& q, bool platform) {
  const bool startBefore = platform;
  const bool endBefore = platform && (q.flags & kCollidePreviousEnd) != 0;
  const TreePlanes& startPlanes = startBefore ? planes.before : planes.now;
  const TreePlanes& endPlanes = endBefore ? planes.before : planes.now;
  const float scale = q.magnitude + (startBefore ? planes.scaleBefore : planes.scaleNow) +
                      (endBefore ? planes.scaleBefore : planes.scaleNow);
  const float reach = q.radius + CollisionBsp::kSegmentEpsilon + 4e-5f * scale + 1e-5f;
  for (uint32_t k = 0; k < planes.count; ++k) {
    // Written so that a distance that is not a number never counts as clear.
    if (!(PlaneDistance(startPlanes[k], q.a) > reach && PlaneDistance(endPlanes[k], q.b) > reach)) return false;
  }
  return true;
}

// True when the sweep's two ends lie in front of one face of the tree's box by more than
// the reach of the tree's own test of its box (CollisionBsp::SweepMayMeet), with the
// rounding of these distances and of the ends' tree coordinates: that test would then
// find the sweep clear of the box, and the trace is skipped either way. A distance that
// is not a number, or a sweep from or to no place, never counts as clear.
[[gnu::always_inline]] inline bool SweepClearOfBox(const PlacedPlanes& planes, const Query& q, bool platform) {
  const bool startBefore = platform;
  const bool endBefore = platform && (q.flags & kCollidePreviousEnd) != 0;
  const BoxPlanes& startPlanes = startBefore ? planes.boxBefore : planes.boxNow;
  const BoxPlanes& endPlanes = endBefore ? planes.boxBefore : planes.boxNow;
  // Beyond every size of the ends' tree coordinates and of the box's.
  const float scale = 2.0f * (q.magnitude + std::max(startBefore ? planes.boxScaleBefore : planes.boxScaleNow,
                                                     endBefore ? planes.boxScaleBefore : planes.boxScaleNow));
  const float reach = std::fabs(q.radius) * 1.25f + 4.0f * CollisionBsp::kSegmentEpsilon + 1.04e-3f * scale + 1e-5f;
  for (size_t k = 0; k < startPlanes.size(); ++k) {
    if (PlaneDistance(startPlanes[k], q.a) > reach && PlaneDistance(endPlanes[k], q.b) > reach) return true;
  }
  return false;
}

// The bone's turn from the previous placement to the current one, through Euler angles.
const Quaternion& BoneTurn(BonePlacement& b) {
  if (!b.turnKnown) {
    Matrix4 turn;
    Matrix4::Multiply(b.mpInverse, b.mc, turn);
    const Vector3 euler = turn.ToEulerAngles();
    b.turn = Quaternion::FromEulerAngles(euler.x, euler.y, euler.z);
    b.turnKnown = true;
  }
  return b.turn;
}

// The models as the current stretch of a batch found them, read by its first query: every
// query of a move goes through all of them, and nothing moves within a stretch.
struct StretchModel {
  Vector3 origin;
  Vector3 centre;
  float radius = 0.0f;
  bool usable = false;
  bool movingPlatform = false;
  // The planes of the model's one tree as placed in this stretch (with those of the
  // previous placement when planesPrevious), once a query read its placement or took it
  // on. The later queries of a stretch tell from them alone that they pass a model,
  // without going through its placement records; every mover near a row of platforms
  // passes most of them several times a move. Nothing moves within a stretch, so the
  // bone's record they belong to stays put until it ends.
  const PlacedPlanes* planes = nullptr;
  bool planesKnown = false;
  bool planesPrevious = false;
};
std::vector<StretchModel> stretchModels;
uint64_t stretchModelsStretch = 0;
uint64_t stretchModelsBuild = 0;
// The pairs of a stretch model and a query whose spheres meet, as model * queries + query,
// gathered by SweepModels (which runs no script, so no query reenters it).
std::vector<uint32_t> nearModelPairs;

// Notes the planes of a model with one tree, whose placement was read in full or taken on
// just now.
void NoteStretchPlanes(size_t index, uint64_t stretch, bool platform, const PlacedPlanes& planes) {
  if (stretch == 0 || stretchModelsStretch != stretch || index >= stretchModels.size()) return;
  if (planes.count == 0 && !planes.boxKnown) return;
  stretchModels[index].planesKnown = true;
  stretchModels[index].planesPrevious = platform;
  stretchModels[index].planes = &planes;
}

// The model's kept placement when it stands as read, in this stretch of a batch: read in
// full earlier in the stretch, or in an earlier one while the node's placement stamp has
// not changed since. Taken on, it and the bones read with it count as read in this
// stretch, and the planes of its one tree are noted. Null when it must be read.
ModelPlacement* KeptPlacement(size_t index, const CollidableNode* node, bool platform, uint64_t stretch) {
  if (stretch == 0 || index >= placementsByModel.size()) return nullptr;
  ModelPlacement& kept = placementsByModel[index];
  if (kept.node != node || !(kept.stretchPrevious || !platform)) return nullptr;
  if (kept.stretch == stretch) return &kept;
  if (kept.stamp == 0 || kept.stamp != node->GetCollisionPlacementStamp()) return nullptr;
  // Every bone with a tree was read in the kept placement's stretch.
  const uint64_t before = kept.stretch;
  kept.stretch = stretch;
  const BonePlacement* onlyTree = nullptr;
  uint32_t trees = 0;
  const size_t bones = std::min<size_t>(kept.boneCount, kept.bones.size());
  for (size_t j = 0; j < bones; ++j) {
    BonePlacement& b = kept.bones[j];
    if (b.stretch != before) continue;
    b.stretch = stretch;
    onlyTree = &b;
    ++trees;
  }
  if (trees == 1) NoteStretchPlanes(index, stretch, kept.stretchPrevious, onlyTree->planes);
  return &kept;
}

// The trees sit on the model as drawn: the scene node's own placement, without the pivot a
// node may add to the position it reports.
Vector3 ModelOrigin(CollidableNode* node) { return node->TorvaSceneNode::GetWorldPosition(); }

// Sweeps the model's bone trees; its origin is that of ModelOrigin, its sphere within reach.
void SweepBoneTrees(const Query& q, size_t index, CollidableNode* node, bool movingPlatform,
                    const Vector3& nodeOrigin, RefHandle<CollisionHit>& result) {
  const bool platform = (q.flags & kCollideMovingPlatforms) != 0 && movingPlatform;
  if (!platform && (q.flags & kCollideSkipModels) != 0) return;

  // Read in full earlier, and nothing has moved since.
  const uint64_t stretch = TrustedStretch();
  ModelPlacement* trusted = KeptPlacement(index, node, platform, stretch);
  ModelPlacement* placed = trusted;
  if (placed == nullptr) {
    const uint64_t stamp = stretch != 0 ? node->GetCollisionPlacementStamp() : 0;
    const Quaternion nodeRotation = node->GetWorldRotation();
    Quaternion previousRotation;
    Vector3 previousPosition;
    if (platform) node->GetPreviousTransform(previousRotation, previousPosition);
    // No query runs between here and the end of the loop, so the placement stays put.
    placed = &PlaceModel(index, node, nodeRotation, nodeOrigin, platform ? &previousRotation : nullptr,
                         platform ? &previousPosition : nullptr);
    placed->boneCount = node->GetCollisionBoneCount();
    if (placed->bones.size() < placed->boneCount) placed->bones.resize(placed->boneCount);
    placed->stretch = stretch;
    placed->stretchPrevious = platform;
    placed->stamp = stamp;
  }
  ModelPlacement& place = *placed;

  const uint32_t bones = place.boneCount;
  const BonePlacement* onlyTree = nullptr;
  uint32_t trees = 0;
  for (uint32_t j = 0; j < bones; ++j) {
    BonePlacement* kept = trusted != nullptr ? &place.bones[j] : nullptr;
    if (kept != nullptr && kept->stretch != stretch) kept = nullptr;
    const CollisionBsp* tree = kept != nullptr ? kept->tree : node->GetBoneCollisionTree(j);
    if (tree == nullptr) continue;
    if (kept == nullptr) {
      Matrix4 pose;
      node->GetBonePoseMatrix(j, pose);
      Matrix4 previousPose;
      if (platform && !node->GetPreviousBonePoseMatrix(j, previousPose)) previousPose = pose;
      kept = &PlaceBone(place, j, *tree, pose, platform ? &previousPose : nullptr);
      kept->stretch = stretch;
    }
    BonePlacement& b = *kept;
    onlyTree = &b;
    ++trees;
    if (b.planes.count != 0 && SweepClearOfPlanes(b.planes, q, platform)) continue;
    Vector3 a;
    Vector3 bEnd;
    if (platform) {
      a = b.mpInverse.TransformPoint(q.a);
      bEnd = (q.flags & kCollidePreviousEnd) != 0 ? b.mpInverse.TransformPoint(q.b) : b.mcInverse.TransformPoint(q.b);
    } else {
      a = b.mcInverse.TransformPoint(q.a);
      bEnd = b.mcInverse.TransformPoint(q.b);
    }

    // Without motion in the tree's own space (a still sweep, or a platform that moved
    // with the sweep) the trace meets nothing.
    if (SamePlacementBits(a, bEnd) || !tree->SweepMayMeet(a, bEnd, q.radius)) continue;
    RefHandle<CollisionHit> hit = Trace(*tree, a, bEnd, q.radius, q.skipMask);
    if (hit->flags == 0 || !(hit->fraction < result->fraction)) continue;
    const Matrix4& mc = b.mc;
    hit->node = node;
    hit->bone = static_cast<uint8_t>(j);
    const Vector4 local = hit->plane;
    const Vector4 turned = mc.TransformVector4(Vector4(local.x, local.y, local.z, 0.0f));
    const Vector3 normal(turned.x, turned.y, turned.z);
    const Vector3 origin(mc.m[3][0], mc.m[3][1], mc.m[3][2]);
    hit->plane = Vector4(normal, local.w - normal.Dot(origin));
    hit->moving = platform;
    if (platform) {
      const Vector3 contact = a + (bEnd - a) * hit->fraction;
      hit->displacement = mc.TransformPoint(contact) - b.mp.TransformPoint(contact);
      hit->rotation = BoneTurn(b);
    }
    result = std::move(hit);
  }
  if (trusted == nullptr && trees == 1) NoteStretchPlanes(index, stretch, platform, onlyTree->planes);
}

// The mover as a collidable node, null when it is none; the mover of the batch it runs in
// is known already.
CollidableNode* MoverCollidable(const Query& q) {
  if (!q.moverLookedUp) {
    const bool known = q.mover != nullptr && q.mover == batchMover;
    q.moverCollidable = known ? batchMover : dynamic_cast<CollidableNode*>(q.mover);
    q.moverLookedUp = true;
  }
  return q.moverCollidable;
}

void SweepOtherNode(const Query& q, CollidableNode* node, RefHandle<CollisionHit>& result) {
  // The bounds first: most nodes are far off, and a node's own filter can cost far more.
  const float bound = node->GetBoundingRadius();
  if (OutsideSphere(node->GetWorldPosition() + Vector3(0.0f, bound, 0.0f), bound, q.centre, q.reach)) return;
  if (!node->AcceptsContact(q.mover, q.b - q.a)) return;
  RefHandle<CollisionHit> hit;
  node->Intersect(hit, q.a, q.b, q.radius);
  if (!hit || !hit->IsHit() || !(hit->fraction < result->fraction)) return;
  CollidableNode* moverCollidable = MoverCollidable(q);
  const bool stops = moverCollidable == nullptr || moverCollidable->ShouldCollideWith(node, q.kind == 0);
  if (stops) {
    result = std::move(hit);
    return;
  }
  // A pass-through contact: the mover goes on, both sides hear of it.
  if (!q.mover->IsAlive() || !node->IsAlive()) return;
  TellCollision(q.mover, q.kind, node, hit.Get());
  if (node->IsAlive()) TellCollidedBy(node, q.kind, q.mover, hit.Get());
}

void VisitOtherNode(const Query& q, CollidableNode* node, RefHandle<CollisionHit>& result) {
  if (node == q.mover || !node->IsAlive() || !node->IsCollisionEnabled()) return;
  SweepOtherNode(q, node, result);
}

// The plain nodes in list order, as a walk of the whole list would visit them, but only
// those the grid finds near the sweep: the others fail the bounds test anyway. Should a
// visit move or change any listed node, the rest of the list is walked in full. One copy
// out of line, as FinishQuery is.
[[gnu::noinline]] void SweepOtherNodes(const Query& q, CollidableLists& lists, RefHandle<CollisionHit>& result) {
  std::vector<CollidableLists::Entry>& others = lists.GetList(CollidableLists::kOtherList);
  CollidableGrid& grid = CollidableGrid::Global();
  if (!gridBuilt || gridBuiltFrom != lists.GetBuildCount() || !grid.IsWatching()) {
    // A new frame lists the same nodes again when nothing joined, left or was switched:
    // the grid, which followed their moves, stays. The tree's shape unchanged since the
    // grid was built says that no node of it was deleted.
    const uint64_t structure = TorvaSceneNode::GetStructureVersion();
    if (!gridBuilt || structure != gridStructure || !grid.Holds(others)) grid.Build(others);
    gridBuiltFrom = lists.GetBuildCount();
    gridStructure = structure;
    gridBuilt = true;
  }
  size_t next = 0;
  if (grid.GetSlotCount() == others.size()) {
    while (gatheredByDepth.size() < static_cast<size_t>(queryDepth)) gatheredByDepth.emplace_back();
    std::vector<uint32_t>& gathered = gatheredByDepth[static_cast<size_t>(queryDepth) - 1];
    gathered.clear();
    grid.Gather(q.centre, q.reach, gathered);
    const uint64_t changes = grid.GetChangeCount();
    size_t at = 0;
    for (; at < gathered.size(); ++at) {
      const uint32_t slot = gathered[at];
      next = slot + 1;
      // Nothing changed since the gather: the sphere the grid placed is the node's own.
      if (grid.PlacedBeyond(slot, q.centre, q.reach)) continue;
      VisitOtherNode(q, others[slot].node, result);
      if (grid.GetChangeCount() != changes) break;
    }
    if (at == gathered.size()) return;
  }
  // By index: a script told of a contact may run a query of its own.
  for (size_t i = next; i < others.size(); ++i) VisitOtherNode(q, others[i].node, result);
}

// Inlined: every query makes one, a still capsule two or three.
[[gnu::always_inline]] inline Query MakeQuery(const Vector3& start, const Vector3& end, float radius,
                                              TorvaSceneNode* mover, uint32_t flags) {
  Query q;
  q.a = start;
  q.b = end;
  q.radius = radius;
  q.mover = mover;
  q.flags = flags;
  q.skipMask = SkipMaskFor(flags);
  q.kind = end.y == start.y ? 0 : 1;
  q.centre = (start + end) * 0.5f;
  q.reach = std::sqrt((q.centre - start).LengthSquared()) + radius;
  q.magnitude = std::max(MaxMagnitude(start), MaxMagnitude(end));
  q.still = start.x == end.x && start.y == end.y && start.z == end.z;
  return q;
}

// The world tree's contact, the first a query finds; none for a sweep that goes nowhere.
RefHandle<CollisionHit> TraceWorld(const Query& q) {
  TorvaEngine* engine = TorvaEngine::Instance();
  const CollisionBsp* world = engine != nullptr ? engine->GetWorldCollisionTree() : nullptr;
  if (world == nullptr || (q.flags & kCollideNoWorld) != 0 || q.still) return MakeEmptyHit();
  return Trace(*world, q.a, q.b, q.radius, q.skipMask);
}

CollidableLists& RefreshLists() {
  CollidableLists& lists = CollidableLists::Global();
  if (queryDepth == 1) {
    TorvaEngine* engine = TorvaEngine::Instance();
    lists.Refresh(engine != nullptr ? engine->GetSceneManager() : nullptr,
                  engine != nullptr ? engine->GetFrameCount() : 0);
  }
  return lists;
}

// The models' bone trees for the queries of one mover, each finding what it would find
// alone (sweeping the trees runs no script). Within a stretch of a batch nothing moves,
// so the models are read once, by the stretch's first query, for all of its queries.
// Inlined, as FinishQuery is, into each caller.
template <int kCount>
[[gnu::always_inline]] inline void SweepModels(const Query* const (&queries)[kCount],
                                               RefHandle<CollisionHit>* const (&results)[kCount],
                                               CollidableLists& lists) {
  TorvaSceneNode* mover = queries[0]->mover;
  std::vector<CollidableLists::Entry>& models = lists.GetList(CollidableLists::kModelList);
  const uint64_t stretch = TrustedStretch();
  if (stretch == 0) {
    // By index: a script told of a contact may run a query of its own.
    for (size_t i = 0; i < models.size(); ++i) {
      CollidableNode* node = models[i].node;
      if (node == mover || !node->IsAlive() || !node->IsCollisionEnabled()) continue;
      CollidableLists::EnsureModelSphere(models[i]);
      const Vector3 origin = ModelOrigin(node);
      for (int k = 0; k < kCount; ++k) {
        const Query& q = *queries[k];
        if (OutsideSphere(origin + models[i].offset, models[i].radius, q.centre, q.reach)) continue;
        SweepBoneTrees(q, i, node, node->IsMovingPlatform(), origin, *results[k]);
      }
    }
    return;
  }
  if (stretchModelsStretch != stretch || stretchModelsBuild != lists.GetBuildCount() ||
      stretchModels.size() != models.size()) {
    stretchModels.resize(models.size());
    for (size_t i = 0; i < models.size(); ++i) {
      CollidableLists::Entry& entry = models[i];
      StretchModel& model = stretchModels[i];
      model.planesKnown = false;
      model.usable = entry.node->IsAlive() && entry.node->IsCollisionEnabled();
      if (!model.usable) continue;
      model.movingPlatform = entry.node->IsMovingPlatform();
      CollidableLists::EnsureModelSphere(entry);
      model.origin = ModelOrigin(entry.node);
      model.centre = model.origin + entry.offset;
      model.radius = entry.radius;
    }
    stretchModelsStretch = stretch;
    stretchModelsBuild = lists.GetBuildCount();
  }
  // The pairs that come near, in the order of the models and then of the queries, gathered
  // without a branch on each test: along a row of platforms the pattern changes from mover
  // to mover, and a branch on it is mispredicted.
  if (nearModelPairs.size() < models.size() * kCount) nearModelPairs.resize(models.size() * kCount);
  uint32_t* const pairs = nearModelPairs.data();
  size_t pairCount = 0;
  for (size_t i = 0; i < models.size(); ++i) {
    const StretchModel& model = stretchModels[i];
    const bool candidate = model.usable & (models[i].node != mover);
    for (int k = 0; k < kCount; ++k) {
      const Query& q = *queries[k];
      pairs[pairCount] = static_cast<uint32_t>(i * kCount + static_cast<size_t>(k));
      pairCount += candidate & !OutsideSphere(model.centre, model.radius, q.centre, q.reach);
    }
  }
  for (size_t at = 0; at < pairCount; ++at) {
    const size_t i = pairs[at] / kCount;
    const StretchModel& model = stretchModels[i];
    const Query& q = *queries[pairs[at] % kCount];
    RefHandle<CollisionHit>& result = *results[pairs[at] % kCount];
    const bool platform = (q.flags & kCollideMovingPlatforms) != 0 && model.movingPlatform;
    if (!platform && (q.flags & kCollideSkipModels) != 0) continue;
    // A placement kept from an earlier move notes its planes here.
    if (!model.planesKnown) KeptPlacement(i, models[i].node, platform, stretch);
    if (model.planesKnown && (model.planesPrevious || !platform)) {
      const PlacedPlanes& planes = *model.planes;
      if (planes.count != 0 && SweepClearOfPlanes(planes, q, platform)) continue;
      if (planes.boxKnown && SweepClearOfBox(planes, q, platform)) continue;
    }
    SweepBoneTrees(q, i, models[i].node, model.movingPlatform, model.origin, result);
  }
}

// The hit node hears that the mover met it, then the mover that it met the node; false
// when neither could be told.
bool TellContact(const Query& q, RefHandle<CollisionHit>& r) {
  TorvaSceneNode* mover = q.mover;
  TorvaSceneNode* hitNode = r->node;
  if (mover == nullptr || !mover->IsAlive() || hitNode == nullptr || !hitNode->IsAlive()) return false;
  TellCollidedBy(hitNode, q.kind, mover, r.Get());
  if (mover->IsAlive() && hitNode->IsAlive()) TellCollision(mover, q.kind, hitNode, r.Get());
  return true;
}

// True when every listed plain node would turn the sweep down: it has a vertical part, each
// node's class refuses such sweeps and the mover leads none. Every mover falls each move.
bool PassesEveryOtherNode(const Query& q, CollidableLists& lists) {
  // As the nodes' filters are given the motion.
  if ((q.b - q.a).y == 0.0f || lists.GetVerticalTakerCount() != 0) return false;
  CollidableNode* mover = MoverCollidable(q);
  return mover != nullptr && !mover->LeadsVerticalContacts();
}

// A query's last steps once the world and the models are swept into r: the other nodes,
// then the contact it ends with is told. One copy out of line serves every caller: a mover
// carried by a platform asks both kinds of query each move, and two inlined copies cost it
// more time in instruction fetches than the calls cost in instructions.
[[gnu::noinline]] void FinishQuery(const Query& q, CollidableLists& lists, RefHandle<CollisionHit>& r) {
  if (q.mover != nullptr && !q.still && !PassesEveryOtherNode(q, lists)) SweepOtherNodes(q, lists, r);
  TellContact(q, r);
}

// The contacts of a still capsule's two spheres, swept into rl and rh, told as two Collide
// calls one after the other tell them. True when low and high are then filled; false when
// the lower sphere's contact was told and the upper sphere must be swept again, as a
// script may have moved anything.
bool TellStillCapsule(const Query& ql, const Query& qh, RefHandle<CollisionHit>& rl, RefHandle<CollisionHit>& rh,
                      RefHandle<CollisionHit>& low, RefHandle<CollisionHit>& high) {
  const bool told = TellContact(ql, rl);
  low = std::move(rl);
  if (told) return false;
  TellContact(qh, rh);
  high = std::move(rh);
  return true;
}

// A capsule's contact from its two spheres': the nearer, the lower one's on a tie.
void PickCapsuleHit(RefHandle<CollisionHit>& result, RefHandle<CollisionHit>& low, RefHandle<CollisionHit>& high) {
  result = high->fraction < low->fraction ? std::move(high) : std::move(low);
}

}  // namespace

RefHandle<CollisionHit>& Collide(RefHandle<CollisionHit>& result, const Vector3& start, const Vector3& end,
                                 float radius, TorvaSceneNode* mover, uint32_t flags) {
  QueryScope scope;
  const Query q = MakeQuery(start, end, radius, mover, flags);
  RefHandle<CollisionHit> r = TraceWorld(q);
  CollidableLists& lists = RefreshLists();
  SweepModels<1>({&q}, {&r}, lists);
  FinishQuery(q, lists, r);
  result = std::move(r);
  return result;
}

namespace {

// The two spheres of a mover's capsule that stays where it is, as two Collide calls one
// after the other find them. Only the models can meet a sweep that goes nowhere, so one
// pass over them serves both; the upper sphere runs alone after a contact of the lower
// one was told, as a script may have moved anything.
void CollideStillCapsule(RefHandle<CollisionHit>& low, RefHandle<CollisionHit>& high, const Vector3& lower,
                         const Vector3& upper, float radius, TorvaSceneNode* mover, uint32_t flags) {
  {
    QueryScope scope;
    const Query ql = MakeQuery(lower, lower, radius, mover, flags);
    const Query qh = MakeQuery(upper, upper, radius, mover, flags);
    // Both start from the one nothing-hit: a sweep only ever replaces its handle.
    RefHandle<CollisionHit> rl = MakeEmptyHit();
    RefHandle<CollisionHit> rh = rl;
    SweepModels<2>({&ql, &qh}, {&rl, &rh}, RefreshLists());
    if (TellStillCapsule(ql, qh, rl, rh, low, high)) return;
  }
  Collide(high, upper, upper, radius, mover, flags);
}

// Where CollideCapsuleVertical sweeps its sphere: from the capsule's middle through the
// requested travel.
struct VerticalSpan {
  Vector3 start;
  Vector3 end;
  float half = 0.0f;
  bool down = false;
};

VerticalSpan MakeVerticalSpan(const Vector3& base, float height, float distance, float radius) {
  VerticalSpan span{base, base, height * 0.5f, distance < 0.0f};
  if (!span.down) {
    span.start.y += span.half - radius;
    span.end.y += height - radius + distance;
  } else {
    span.start.y += span.half + radius;
    span.end.y += distance + radius;
  }
  return span;
}

// Rescales a vertical sweep's contact so that the fraction measures the requested travel
// rather than the swept span.
void MeasureVerticalTravel(CollisionHit& hit, const VerticalSpan& span) {
  float x = span.half / (span.end.y - span.start.y);
  if (span.down) x = -x;
  if (1.0f - x > 0.001f) hit.fraction = (hit.fraction - x) / (1.0f - x);
}

}  // namespace

bool CollideStillCapsuleThenVertical(RefHandle<CollisionHit>& capsule, RefHandle<CollisionHit>& vertical,
                                     const Vector3& base, float height, float radius, const Vector3& verticalBase,
                                     float verticalHeight, float distance, float verticalRadius,
                                     TorvaSceneNode* mover, uint32_t flags) {
  if (mover == nullptr || !(height > 2.0f * radius)) {
    CollideCapsule(capsule, base, height, radius, Vector3(), mover, flags);
    return false;
  }
  const uint32_t capsuleFlags = flags | kCollideMovingPlatforms | kCollideSkipModels;
  uint32_t verticalFlags = flags | kCollideMovingPlatforms | kCollidePreviousEnd;
  if (std::fabs(distance) < 1e-9f) verticalFlags |= kCollideSkipModels;
  const VerticalSpan span = MakeVerticalSpan(verticalBase, verticalHeight, distance, verticalRadius);
  const Vector3 lower = base + Vector3(0.0f, radius, 0.0f);
  const Vector3 upper = base + Vector3(0.0f, height - radius, 0.0f);
  RefHandle<CollisionHit> low;
  RefHandle<CollisionHit> high;
  bool swept = false;
  {
    QueryScope scope;
    const Query ql = MakeQuery(lower, lower, radius, mover, capsuleFlags);
    const Query qh = MakeQuery(upper, upper, radius, mover, capsuleFlags);
    const Query qv = MakeQuery(span.start, span.end, verticalRadius, mover, verticalFlags);
    // Each starts from the one nothing-hit: a sweep only ever replaces its handle.
    RefHandle<CollisionHit> rl = MakeEmptyHit();
    RefHandle<CollisionHit> rh = rl;
    RefHandle<CollisionHit> rv = rl;
    CollidableLists& lists = RefreshLists();
    SweepModels<3>({&ql, &qh, &qv}, {&rl, &rh, &rv}, lists);
    if (!rl->IsHit() && !rh->IsHit()) {
      // Nothing met, nothing told: the vertical sweep goes on as it would have begun. The
      // world's contact stands unless a model's is nearer, as in Collide, which sweeps the
      // world before the models.
      capsule = std::move(rl);
      RefHandle<CollisionHit> r = TraceWorld(qv);
      if (rv->fraction < r->fraction) r = std::move(rv);
      FinishQuery(qv, lists, r);
      if (r->IsHit()) MeasureVerticalTravel(*r, span);
      vertical = std::move(r);
      return true;
    }
    swept = TellStillCapsule(ql, qh, rl, rh, low, high);
  }
  if (!swept) Collide(high, upper, upper, radius, mover, capsuleFlags);
  PickCapsuleHit(capsule, low, high);
  return false;
}

RefHandle<CollisionHit>& CollideCapsule(RefHandle<CollisionHit>& result, const Vector3& base, float height,
                                        float radius, const Vector3& motion, TorvaSceneNode* mover,
                                        uint32_t flags) {
  if (mover != nullptr) flags |= kCollideMovingPlatforms;
  if (std::fabs(motion.x) < 1e-9f && std::fabs(motion.y) < 1e-9f && std::fabs(motion.z) < 1e-9f) {
    if (mover == nullptr) {
      result = MakeEmptyHit();
      return result;
    }
    // Standing still, only a platform moving under the mover can reach it.
    flags |= kCollideSkipModels;
  }
  if (height > 2.0f * radius) {
    const Vector3 lower = base + Vector3(0.0f, radius, 0.0f);
    const Vector3 upper = base + Vector3(0.0f, height - radius, 0.0f);
    RefHandle<CollisionHit> low;
    RefHandle<CollisionHit> high;
    if (mover != nullptr && motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
      CollideStillCapsule(low, high, lower, upper, radius, mover, flags);
    } else {
      Collide(low, lower, lower + motion, radius, mover, flags);
      Collide(high, upper, upper + motion, radius, mover, flags);
    }
    PickCapsuleHit(result, low, high);
    return result;
  }
  const float half = height * 0.5f;
  const Vector3 centre = base + Vector3(0.0f, half, 0.0f);
  return Collide(result, centre, centre + motion, half, mover, flags);
}

RefHandle<CollisionHit>& CollideCapsuleVertical(RefHandle<CollisionHit>& result, const Vector3& base,
                                                float height, float distance, float radius,
                                                TorvaSceneNode* mover, uint32_t flags) {
  if (mover != nullptr) flags |= kCollideMovingPlatforms | kCollidePreviousEnd;
  if (std::fabs(distance) < 1e-9f) {
    if (mover == nullptr) {
      result = MakeEmptyHit();
      return result;
    }
    flags |= kCollideSkipModels;
  }
  const VerticalSpan span = MakeVerticalSpan(base, height, distance, radius);
  Collide(result, span.start, span.end, radius, mover, flags);
  if (result->IsHit()) MeasureVerticalTravel(*result, span);
  return result;
}

CollisionQueryBatch::CollisionQueryBatch() : outerMover_(batchMover) {
  ++batchDepth;
  StartBatchStretch();
}

CollisionQueryBatch::CollisionQueryBatch(CollidableNode* mover) : CollisionQueryBatch() { batchMover = mover; }

CollisionQueryBatch::~CollisionQueryBatch() {
  batchMover = outerMover_;
  --batchDepth;
  StartBatchStretch();
}

CollisionQueryBatch::Pause::Pause() {
  ++batchPauses;
  StartBatchStretch();
}

CollisionQueryBatch::Pause::~Pause() {
  --batchPauses;
  StartBatchStretch();
}
