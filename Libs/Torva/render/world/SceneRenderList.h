#pragma once

// The scene's frame draw: the walk that culls the tree with the camera frustum, the shared
// render list that every node not drawn at once joins with a sort key, and the draw of that
// list from the largest key to the smallest. World zones join the same list through the zone
// pass. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"

class RenderContext;
class SceneManager;
class TorvaSceneNode;
class ZoneNode;
struct Frustum;
struct OverlayScene;
struct ZoneRecord;

// One element of the render list. A record draws either its node or, without a node, one
// record of a zone (its drawable) at the camera position.
struct RenderRecord {
  Matrix4 world;
  float sortKey = 0.0f;  // larger keys draw first
  TorvaSceneNode* node = nullptr;
  ZoneNode* drawable = nullptr;
  const ZoneRecord* drawableArgument = nullptr;
  // False only for a model node, or a particle node with flag 0x400, seen from outside its
  // bounding sphere.
  bool cameraInside = true;
};

// What the walk hands down the tree.
struct RenderCollectContext {
  Matrix4 parent;  // the parent's world matrix
  const Frustum* frustum = nullptr;
  Vector3 camera;         // world position of the camera
  Vector3 cameraForward;  // the active camera's world forward axis
};

// Sort keys of the fixed rows.
inline constexpr float kSortKeyDrawnLast = -3.4028235e38f;   // flag 0x4000
inline constexpr float kSortKeyInterface = -1.7014117e38f;   // kind 3
inline constexpr float kSortKeyWater = 1.7014117e38f;        // kind 7
inline constexpr float kSortKeyFixed = 3.4028235e37f;        // flag 0x20
inline constexpr float kSortKeyFirstOpaque = 3.4028235e38f;  // flag 0x40
inline constexpr float kSortKeyOpaque = 3.062541e38f;

// The process-wide list; empty between renders.
std::vector<RenderRecord>& GetRenderList();
void AppendRenderRecord(const RenderRecord& record);

// d^2 times the reciprocal-square-root estimate of d^2; 0 when d^2 is 0.
float EstimateLength(float lengthSquared);

// The node's key at its world matrix (bounds are the node's own, untransformed).
float ComputeSortKey(TorvaSceneNode& node, const Matrix4& world, const BoundingBox& bounds,
                     const RenderCollectContext& context);

// Culls the node, draws a loaded model at once or appends a record, then walks the children
// (also those of hidden and culled nodes).
void CollectForRender(TorvaSceneNode& node, const RenderCollectContext& context);

// Sorts the records from `first` to the end, draws them largest key first and cuts the list
// back to `first`.
void DrawRenderList(std::size_t first, const Vector3& camera);

// The debug box of flag 0x100: the node's bounds as white lines at the world matrix.
void DrawBounds(TorvaSceneNode& node, const Matrix4& world);

// The main scene: the sky, the zone pass, the root's other children, the portal loop and the
// render list.
void RenderScene(SceneManager& scene, const Vector3& camera, const Frustum& frustum, RenderContext& context);

// SceneManager::Render's drawing: root frame, camera matrices into the context, RenderScene.
void RenderSceneFrame(SceneManager& scene);
// SceneManager::RenderOverlay's drawing.
void RenderOverlayScene(SceneManager& scene, const OverlayScene& overlay);

// Makes SceneManager::Render and SceneManager::RenderOverlay draw through the two above.
void InstallSceneRender();

// The record DrawRenderList is drawing (for a node's Render that needs its camera-inside
// mark); null outside the draw.
const RenderRecord* GetDrawingRecord();

// The render-context operations of the scene draw.
namespace SceneRenderContext {
// Pending built-in vertex technique and pixel shader.
void SetVertexShader(RenderContext& context, int technique);
void SetPixelShader(RenderContext& context, int pixelShader);
// count float4 vectors into the first vertex constant buffer from firstRegister.
void SetVSConstants(RenderContext& context, int firstRegister, const float* vectors, int count);
// The ARGB colour as (r, g, b, a) in 0..1: the current constant colour, uploaded to register 36.
void SetConstColorCopy(RenderContext& context, std::uint32_t argb);
void GetViewMatrix(const RenderContext& context, Matrix4& out);
void GetProjectionMatrix(const RenderContext& context, Matrix4& out);
void ApplyRenderState(RenderContext& context, std::uint32_t state, std::uint32_t value);
}  // namespace SceneRenderContext
