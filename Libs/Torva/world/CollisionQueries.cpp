#include "world/CollisionQueries.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/math/Matrix4.h"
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
// The collidable lists' build the grid was last built from.
uint64_t gridBuiltFrom = 0;
bool gridBuilt = false;

// Open batches and pauses, and the number the readings taken in the current stretch
// of a batch carry; a reading is trusted only while its number is the current one.
int batchDepth = 0;
int batchPauses = 0;
uint64_t batchStretch = 0;
uint64_t batchStretchCounter = 0;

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
  if (TorvaScript* script = node->GetScript()) {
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
  // and the bone count were last read in full.
  uint64_t stretch = 0;
  bool stretchPrevious = false;
  uint32_t boneCount = 0;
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

BonePlacement& PlaceBone(ModelPlacement& place, uint32_t bone, const Matrix4& pose, const Matrix4* previousPose) {
  if (place.bones.size() <= bone) place.bones.resize(bone + 1);
  BonePlacement& b = place.bones[bone];
  if (b.generation != place.generation || !SamePlacementBits(b.pose, pose)) {
    b.generation = place.generation;
    b.pose = pose;
    Matrix4::Multiply(pose, place.current, b.mc);
    b.mcInverse = RigidInverse(b.mc);
    b.previousKnown = false;
    b.turnKnown = false;
  }
  if (previousPose != nullptr && (!b.previousKnown || !SamePlacementBits(b.previousPose, *previousPose))) {
    b.previousKnown = true;
    b.previousPose = *previousPose;
    Matrix4::Multiply(*previousPose, place.previous, b.mp);
    b.mpInverse = RigidInverse(b.mp);
    b.turnKnown = false;
  }
  return b;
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

void SweepBoneTrees(const Query& q, size_t index, CollidableLists::Entry& entry, RefHandle<CollisionHit>& result) {
  CollidableNode* node = entry.node;
  CollidableLists::EnsureModelSphere(entry);
  // The trees sit on the model as drawn: the scene node's own placement, without the
  // pivot a node may add to the position it reports.
  const Vector3 nodeOrigin = node->TorvaSceneNode::GetWorldPosition();
  if (OutsideSphere(nodeOrigin + entry.offset, entry.radius, q.centre, q.reach)) return;

  const bool platform = (q.flags & kCollideMovingPlatforms) != 0 && node->IsMovingPlatform();
  if (!platform && (q.flags & kCollideSkipModels) != 0) return;

  // Read in full earlier in this stretch of a batch: nothing has moved since.
  const uint64_t stretch = TrustedStretch();
  ModelPlacement* trusted = nullptr;
  if (stretch != 0 && index < placementsByModel.size()) {
    ModelPlacement& kept = placementsByModel[index];
    if (kept.stretch == stretch && kept.node == node && (kept.stretchPrevious || !platform)) trusted = &kept;
  }
  ModelPlacement* placed = trusted;
  if (placed == nullptr) {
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
  }
  ModelPlacement& place = *placed;

  const uint32_t bones = place.boneCount;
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
      kept = &PlaceBone(place, j, pose, platform ? &previousPose : nullptr);
      kept->tree = tree;
      kept->stretch = stretch;
    }
    BonePlacement& b = *kept;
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
}

void SweepOtherNode(const Query& q, CollidableNode* node, RefHandle<CollisionHit>& result) {
  // The bounds first: most nodes are far off, and a node's own filter can cost far more.
  const float bound = node->GetBoundingRadius();
  if (OutsideSphere(node->GetWorldPosition() + Vector3(0.0f, bound, 0.0f), bound, q.centre, q.reach)) return;
  if (!node->AcceptsContact(q.mover, q.b - q.a)) return;
  RefHandle<CollisionHit> hit;
  node->Intersect(hit, q.a, q.b, q.radius);
  if (!hit || !hit->IsHit() || !(hit->fraction < result->fraction)) return;
  if (!q.moverLookedUp) {
    q.moverCollidable = dynamic_cast<CollidableNode*>(q.mover);
    q.moverLookedUp = true;
  }
  const bool stops = q.moverCollidable == nullptr || q.moverCollidable->ShouldCollideWith(node, q.kind == 0);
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
// visit move or change any listed node, the rest of the list is walked in full.
void SweepOtherNodes(const Query& q, CollidableLists& lists, RefHandle<CollisionHit>& result) {
  std::vector<CollidableLists::Entry>& others = lists.GetList(CollidableLists::kOtherList);
  CollidableGrid& grid = CollidableGrid::Global();
  if (!gridBuilt || gridBuiltFrom != lists.GetBuildCount() || !grid.IsWatching()) {
    grid.Build(others);
    gridBuiltFrom = lists.GetBuildCount();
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
      VisitOtherNode(q, others[slot].node, result);
      next = slot + 1;
      if (grid.GetChangeCount() != changes) break;
    }
    if (at == gathered.size()) return;
  }
  // By index: a script told of a contact may run a query of its own.
  for (size_t i = next; i < others.size(); ++i) VisitOtherNode(q, others[i].node, result);
}

}  // namespace

RefHandle<CollisionHit>& Collide(RefHandle<CollisionHit>& result, const Vector3& start, const Vector3& end,
                                 float radius, TorvaSceneNode* mover, uint32_t flags) {
  QueryScope scope;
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

  TorvaEngine* engine = TorvaEngine::Instance();
  const CollisionBsp* world = engine != nullptr ? engine->GetWorldCollisionTree() : nullptr;
  // A sweep that goes nowhere meets nothing in a tree: both traces test a triangle only
  // on a way into its plane. The world is left out then, and so are the other nodes,
  // whose swept tests find no contact without motion either.
  const bool still = start.x == end.x && start.y == end.y && start.z == end.z;
  RefHandle<CollisionHit> r;
  if (world != nullptr && (flags & kCollideNoWorld) == 0 && !still) {
    r = Trace(*world, start, end, radius, q.skipMask);
  } else {
    r = MakeEmptyHit();
  }

  CollidableLists& lists = CollidableLists::Global();
  if (queryDepth == 1) {
    lists.Refresh(engine != nullptr ? engine->GetSceneManager() : nullptr,
                  engine != nullptr ? engine->GetFrameCount() : 0);
  }

  // By index: a script told of a contact may run a query of its own.
  std::vector<CollidableLists::Entry>& models = lists.GetList(CollidableLists::kModelList);
  for (size_t i = 0; i < models.size(); ++i) {
    CollidableNode* node = models[i].node;
    if (node == mover || !node->IsAlive() || !node->IsCollisionEnabled()) continue;
    SweepBoneTrees(q, i, models[i], r);
  }
  if (mover != nullptr && !still) SweepOtherNodes(q, lists, r);

  TorvaSceneNode* hitNode = r->node;
  if (mover != nullptr && mover->IsAlive() && hitNode != nullptr && hitNode->IsAlive()) {
    TellCollidedBy(hitNode, q.kind, mover, r.Get());
    if (mover->IsAlive() && hitNode->IsAlive()) TellCollision(mover, q.kind, hitNode, r.Get());
  }
  result = std::move(r);
  return result;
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
    Collide(low, lower, lower + motion, radius, mover, flags);
    Collide(high, upper, upper + motion, radius, mover, flags);
    result = high->fraction < low->fraction ? std::move(high) : std::move(low);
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
  const float half = height * 0.5f;
  Vector3 start = base;
  Vector3 end = base;
  if (distance >= 0.0f) {
    start.y += half - radius;
    end.y += height - radius + distance;
  } else {
    start.y += half + radius;
    end.y += distance + radius;
  }
  Collide(result, start, end, radius, mover, flags);
  if (result->IsHit()) {
    // Rescale so the fraction measures the requested travel rather than the swept span.
    float x = half / (end.y - start.y);
    if (distance < 0.0f) x = -x;
    if (1.0f - x > 0.001f) result->fraction = (result->fraction - x) / (1.0f - x);
  }
  return result;
}

CollisionQueryBatch::CollisionQueryBatch() {
  ++batchDepth;
  StartBatchStretch();
}

CollisionQueryBatch::~CollisionQueryBatch() {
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
