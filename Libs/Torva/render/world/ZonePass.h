#pragma once

// One frame's pass over the world zones: which zones the camera stands in or sees, which
// of them draw now, and the portal step that settles the zones left undecided. The scene
// render builds one on its stack with CollectZoneNodes. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/math/Frustum.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

class GatorNode;
class TorvaSceneNode;
class ZoneNode;
template <class T>
class AssetHandle;
class TextureAsset;

// A zone drawn by the pass and the frustum planes it was drawn with.
struct DrawnZone {
  ZoneNode* zone = nullptr;
  std::array<Vector4, 5> planes{};
};

// Where a zone stands for the camera; the first that holds wins.
enum ZoneClass : int {
  kZoneClassNone = -1,
  kZoneClassCameraInside = 1,       // camera in the zone's bounds, faces included
  kZoneClassCameraInSecond = 2,     // camera in the second record tree's root bounds
  kZoneClassSeen = 3,               // the frustum sees the zone's bounds
  kZoneClassSecondSeen = 4,         // the frustum sees the second tree's root bounds
};

struct ZonePass {
  static constexpr std::int32_t kStateSettled = -1;
  static constexpr std::int32_t kStateUndecided = 0;

  Vector3 cameraPosition;
  const Frustum* frustum = nullptr;
  const std::vector<TorvaSceneNode*>* children = nullptr;
  std::vector<DrawnZone> drawnZones;
  // The root's zone children in list order; states and done run parallel to it. These grow
  // with the zone count: a world may hold any number of zones.
  std::vector<ZoneNode*> zones;
  // -1 settled, 0 undecided; after the portal step a bit mask of visible portals.
  std::vector<std::int32_t> states;
  std::vector<std::uint8_t> done;

  // Classifies the zones and draws those of the best class.
  void DrawStartZones();
  // Visits each undecided zone against the drawn zones' portals; true when it set a done byte.
  bool PropagatePortals();
};

// Copies the inputs and takes every zone child (kind 1) of the list in order.
ZonePass CollectZoneNodes(const Vector3& camera, const Frustum& frustum,
                          const std::vector<TorvaSceneNode*>& rootChildren);

// The zone's class for this camera and frustum (ZoneClass).
int ClassifyZone(const ZoneNode& zone, const Vector3& camera, const Frustum& frustum);

// The first live model node, drawn into the shadow map, named exactly "taddo"; null if none.
GatorNode* FindHeroModelNode(TorvaSceneNode* root);

// Far limit of the world record cull: 0 (the start) is none; level scripts set it.
void SetWorldFarLimit(float farLimit);
float GetWorldFarLimit();

// On the renderer's render context.
void SetTexture(int slot, const AssetHandle<TextureAsset>& texture);
// FlushState with the topology, an indexed draw of count indices from first (base vertex 0),
// and the primitive count.
void DrawIndexedRange(std::uint32_t topology, int firstIndex, int indexCount);
