#pragma once

// GPU visibility tests of the scene renderer. A distant node is drawn under an occlusion
// predicate (its bounding box tested first, the real draw skipped by the GPU when no sample
// of the box passed); a mirror is measured with an occlusion query read a frame or more
// later. The pools and the mirror map are process-wide, shared by every renderer, and used
// on the main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

namespace platform {
class GpuDevice;
class GpuQuery;
}  // namespace platform
class TorvaSceneNode;

// What a scene node keeps in its two occlusion slots: slot 0 its occlusion predicate
// record, slot 1 the query record of the mirror mesh it carries. The node gives them back
// through the render source when it dies (slot 0 to the predicate pool, slot 1 to the
// mirror-query pool, out of the mirror map).
struct OcclusionQuery {
 protected:
  OcclusionQuery() = default;
  ~OcclusionQuery() = default;
};

struct OcclusionPredicateRecord : OcclusionQuery {
  static constexpr int kFresh = 0;
  static constexpr int kUsed = 1;           // drawn under its predicate at least once
  static constexpr int kCreationFailed = 3;  // no predicate: the node draws unpredicated

  OcclusionPredicateRecord();
  ~OcclusionPredicateRecord();

  int state = kFresh;
  std::unique_ptr<platform::GpuQuery> predicate;
};

struct MirrorQueryRecord : OcclusionQuery {
  MirrorQueryRecord();
  ~MirrorQueryRecord();

  bool visible = false;       // drawn with its reflection this frame
  bool pending = false;       // a measurement was issued and not read yet
  std::uint64_t samples = 0;  // the last result: samples of the mirror mark that passed
  std::unique_ptr<platform::GpuQuery> query;
  const void* key = nullptr;
  TorvaSceneNode* node = nullptr;  // a model mirror's node, which holds the record in slot 1
};

// The device the records' queries are made on and issued to: the renderer's unless one is
// set here (tests). Null returns to the renderer's.
void SetOcclusionQueryDevice(platform::GpuDevice* device);

// A pooled predicate record (state reset to 0) or a new one; state 3 when its predicate
// cannot be made.
OcclusionPredicateRecord* AcquireOcclusionPredicate();

// Runs draw(true) inside the predicate (the test: the node's bounding box, no colour or
// depth writes), then draw(false) predicated on "some sample passed" (the real draw), and
// marks the record used. Without a predicate, only draw(false) runs, unpredicated.
void DrawWithOcclusionPredicate(OcclusionPredicateRecord* record, void (*draw)(void* context, bool test),
                                void* context);
template <class Draw>
void DrawWithOcclusionPredicate(OcclusionPredicateRecord* record, Draw&& draw) {
  using Callable = std::remove_reference_t<Draw>;
  DrawWithOcclusionPredicate(
      record, [](void* context, bool test) { (*static_cast<Callable*>(context))(test); },
      const_cast<void*>(static_cast<const void*>(&draw)));
}

// The free predicate records; a dying node's record goes back here.
std::vector<OcclusionPredicateRecord*>& GetQueryPool();

// Frees the pooled predicate records and every mirror-query record (pooled or mapped).
// The queries belong to the device: the scene manager's shutdown calls this while it lives.
void ReleaseOcclusionQueries();

// The record of a mirror key (a world mirror's primitive record, a model mirror's node),
// or null.
MirrorQueryRecord* FindMirrorQuery(const void* key);
// A pooled record (visible, pending and samples reset) or a new one, mapped under the key.
// A model mirror passes its node: the node keeps the record in slot 1, so the record goes
// when the node dies and a node made later at the same address starts afresh.
MirrorQueryRecord* AcquireMirrorQuery(const void* key, TorvaSceneNode* node = nullptr);
// Takes the record out of the map and back to the pool (its node died).
void ReturnMirrorQuery(MirrorQueryRecord* record);
// Empties the map into the pool (a world reset: the keys are about to go).
void ClearMirrorQueries();
std::size_t GetMirrorQueryCount();
std::size_t GetMirrorQueryPoolSize();

// Mirror geometry. Planes are (a, b, c, d) with a unit normal: a·x + b·y + c·z + d = 0.
namespace MirrorMath {
// E' = E - 2(n·E + d)n.
Vector3 ReflectPoint(const Vector4& plane, const Vector3& point);
// The parent's projection with its third column replaced by -(the plane in the parent's
// view space) / far. Drawn with the reflected view (reflection × parent view), depth 0 then
// lies on the mirror: what is behind the mirror (the plane's negative side) is clipped.
Matrix4 ObliqueProjection(const Matrix4& projection, const Matrix4& parentView, const Vector4& worldPlane,
                          float farClip);
// A plane carried by a row-vector transform (points p go to p × m).
Vector4 TransformPlane(const Vector4& plane, const Matrix4& m);
}  // namespace MirrorMath
