// Mirrors of the scene renderer: choosing the mirrors in view, each mirror's reflected view,
// the stencil mark and the reflected scene drawn inside it.

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/Frustum.h"
#include "foundation/math/Quaternion.h"
#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelDrawRequest.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/RenderWorkThread.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/ZoneNode.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr int kMetricNumMirrors = 12;
constexpr float kMirrorCullDistance = 10.0f;
constexpr std::uint32_t kColourWritesAll = 0xF;

// Takes view and projection from the context, not from a SceneRenderer, so the result depends on
// whose matrices are set there at the time. The mirror's surface is marked and closed while the
// parent's are set, so both draws land on the same pixels.
void SetViewConstants(RenderContext& context, const Matrix4& world) {
  Matrix4 viewProj;
  Matrix4::Multiply(context.viewMatrix, context.projectionMatrix, viewProj);
  context.SetVertexMatrix(kRegWorld, world);
  context.SetVertexMatrix(kRegView, context.viewMatrix);
  context.SetVertexMatrix(kRegProjection, context.projectionMatrix);
  context.SetVertexMatrix(kRegViewProj, viewProj);
}

// An item without a node gets the default matrix, the identity.
Matrix4 ItemWorldMatrix(const RenderItem& item) {
  Matrix4 world;
  if (item.node != nullptr) item.node->GetWorldMatrix(world);
  return world;
}

// A model mirror's mesh carried into world space: its bone's model-space matrix × the node's.
Matrix4 MirrorMeshMatrix(const RenderItem& item) {
  Matrix4 bone;
  const auto* gator = dynamic_cast<const GatorNode*>(item.node);
  if (gator == nullptr || item.mirrorMesh == nullptr || !gator->GetBoneMatrix(bone, item.mirrorMesh->bone)) {
    // Falls back to the identity, so nothing a failed lookup left in bone is used and the mesh is
    // placed by its node alone.
    bone = Matrix4{};
  }
  Matrix4 result;
  Matrix4::Multiply(bone, ItemWorldMatrix(item), result);
  return result;
}

// The key a mirror's query record is found by.
const void* MirrorKey(const RenderItem& item) {
  // Items are copied into each mirror renderer, so an item's own address would not identify the
  // mirror; the zone record or node it points to is the same for every copy.
  if (item.isChunk != 0) return item.primitive;
  return item.node;
}

// The mirror's own surface, with the technique the caller chose for a world mirror; a model
// mirror draws its flagged meshes untextured.
void DrawMirrorSurface(RenderContext& context, const RenderItem& item, SceneRenderer& owner) {
  // The model branch picks its own technique and shader, so what the caller selected counts only
  // for world chunks.
  if (item.isChunk == 0) {
    auto* gator = dynamic_cast<GatorNode*>(item.node);
    if (gator == nullptr) return;
    context.SelectTechnique(kTechniqueNoTextureWeighted);
    context.SelectPixelShader(kPixelShaderNoTexture);
    gator->RenderFlaggedMeshes(ItemWorldMatrix(item));
    return;
  }
  const ZoneRecord* record = item.primitive;
  platform::GpuDeviceContext* device = context.GetDeviceContext();
  if (record == nullptr || record->vertexBuffer == nullptr || record->indexBuffer == nullptr || device == nullptr) {
    return;
  }
  // Never past the record's index data.
  const std::uint32_t capacity = record->indexBuffer->GetDesc().byteWidth / 2;
  // Indices are 16 bits wide: a 600-byte buffer holds 300, so a record claiming 320 draws 300.
  const std::uint32_t count = std::min(record->indexCount, capacity);
  if (count == 0) return;
  context.SetStreamSource(0, record->vertexBuffer.get(), WorldData::kVertexSize, 0);
  device->IASetIndexBuffer(record->indexBuffer.get(), platform::GpuFormat::R16_Uint, 0);
  // The technique reads a chunk record per instance: the main renderer's buffer of this frame.
  owner.GetInstanceData().BindChunkStream();
  // The item's instanceIndex is the start instance and counts in the owner's chunk records. That
  // is why callers pass the parent: a mirror renderer refills its own records with the reflected
  // chunks, where the index would mean another chunk.
  context.DrawIndexedInstanced(platform::GpuTopology::TriangleStrip, 0, static_cast<int>(count), 1,
                               item.instanceIndex);
}

}  // namespace

// Rebuilds the list of mirror renderers from the collected mirror items, world chunks before model
// meshes, so chunks get the indices first when there are more mirrors than allowed.
void SceneRenderer::PrepareMirrors() {
  mirrorRenderers_.clear();
  // Starts at 1 because 0 is the stencil value CloseMirrorSurface leaves behind, so it cannot
  // stand for a mirror.
  int nextIndex = 1;
  const auto consider = [this, &nextIndex](const RenderItem& item) {
    const Vector3& c = item.centre;
    float value = 0.0f;
    // A sphere test: with size 2, a centre 2 or more units behind any one plane drops the mirror.
    // After the loop, value still holds the distance to the last plane, which the range test below
    // uses.
    for (const Vector4& plane : planes_) {
      value = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
      if (value <= -item.size) return;
    }
    // Written as a negated less-than so that a NaN distance, which passes the loop, is refused
    // here.
    if (!(value < item.size + kMirrorRange)) return;
    // The index is the mirror's 8-bit stencil reference: the rest of the frame's mirrors wait.
    if (nextIndex > static_cast<int>(kMaxMirrors)) return;
    auto mirror = std::make_unique<SceneRenderer>(this, item, nextIndex++);
    mirror->SetupMirrorView();
    mirrorRenderers_.push_back(std::move(mirror));
  };
  for (const RenderItem& item : mirrorChunkList_) consider(item);
  for (const RenderItem& item : mirrorMeshList_) consider(item);
}

// Works out the mirror plane, a culling frustum for the reflected camera and the matrices to draw
// with. It needs the parent's view and projection as they are for this frame, and does nothing for
// a renderer without a parent.
void SceneRenderer::SetupMirrorView() {
  if (parent_ == nullptr) return;
  Vector4 plane;
  if (mirrorItem_.isChunk != 0) {
    if (mirrorItem_.primitive != nullptr) plane = mirrorItem_.primitive->plane;
  } else if (mirrorItem_.mirrorMesh != nullptr) {
    const Matrix4 mesh = MirrorMeshMatrix(mirrorItem_);
    plane = MirrorMath::TransformPlane(mirrorItem_.mirrorMesh->plane, mesh);
    BoundingBox box;
    const BoundingBox& local = mirrorItem_.mirrorMesh->box;
    // The bits of corner choose min or max per axis: corner 5 (binary 101) is max x, min y, max z.
    // All eight are transformed because a rotated box can have its new extremes at any of them.
    // The results go into this renderer's own copy of the item.
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 p{(corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                      (corner & 4) ? local.max.z : local.min.z};
      box.AddPoint(mesh.TransformPoint(p));
    }
    mirrorItem_.boxMin = box.min;
    mirrorItem_.boxMax = box.max;
    mirrorItem_.centre = (box.min + box.max) * 0.5f;
  }
  const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
  // Scales the distance term along with the normal, so (0, 2, 0, -6) becomes (0, 1, 0, -3) and
  // plane values are true distances. A plane without a normal is left alone to avoid dividing by
  // zero.
  if (length > 0.0f) plane = plane * (1.0f / length);
  // The reflection is the same from either side; the oblique clip keeps the camera's side.
  const Vector3& eye = cameraPosition_;
  // With the plane (0, 1, 0, -3) and the eye at height 1 the value is -2, so the plane turns into
  // (0, -1, 0, 3) and the eye lies at +2.
  if (plane.x * eye.x + plane.y * eye.y + plane.z * eye.z + plane.w < 0.0f) plane = -plane;
  mirrorPlane_ = plane;

  // The temporary camera only gives the reflected frustum; it goes on every path.
  std::unique_ptr<TorvaCamera> reflected =
      camera_ != nullptr ? std::make_unique<TorvaCamera>(*camera_) : std::make_unique<TorvaCamera>();
  Vector3 forward{0.0f, 0.0f, 1.0f};
  if (camera_ != nullptr) {
    const Matrix4 rotation = Matrix4::FromQuaternion(camera_->GetWorldRotation());
    // The third row is where the rotation takes the z axis, the direction used as forward when
    // there is no camera.
    forward = Vector3{rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]};
  }
  // Reflecting the eye and a point one unit ahead gives the mirrored direction as their
  // difference. For the plane y = 0, an eye at height 3 looking straight down gives points at -3
  // and -2, so the reflected camera looks up.
  const Vector3 reflectedEye = MirrorMath::ReflectPoint(plane, eye);
  const Vector3 reflectedTarget = MirrorMath::ReflectPoint(plane, eye + forward);
  reflected->SetPosition(reflectedEye);
  reflected->SetRotation(Quaternion::FromDirection(reflectedTarget - reflectedEye));
  Frustum frustum;
  reflected->ComputeFrustum(frustum, false);
  for (int i = 0; i < 5; ++i) planes_[static_cast<std::size_t>(i)] = frustum.planes[i];
  const float farClip = camera_ != nullptr ? camera_->farPlane : reflected->farPlane;
  reflected.reset();

  // The world is reflected first and then seen through the parent's camera, so the image lines up
  // with the mirror on screen. A reflection turns triangle winding round, which is why
  // RenderMirrorScene switches the context's mirror state.
  Matrix4::Multiply(Matrix4::FromReflectionPlane(plane), parent_->view_, view_);
  // Takes the parent's view, not the reflected one just stored in view_, together with the
  // world-space plane.
  projection_ = MirrorMath::ObliqueProjection(parent_->projection_, parent_->view_, plane, farClip);
  cullDistance_ = kMirrorCullDistance;
}

// Decides from an earlier occlusion measurement whether the reflected scene is worth drawing. The
// mirror's surface is marked in the stencil on either path, and that draw is also what the query
// counts, so a result serves a later call and the CPU never waits for it.
void SceneRenderer::RenderMirror() {
  const void* key = MirrorKey(mirrorItem_);
  MirrorQueryRecord* record = FindMirrorQuery(key);
  if (record == nullptr) {
    record = AcquireMirrorQuery(key, mirrorItem_.isChunk != 0 ? nullptr : mirrorItem_.node);
  }
  TorvaRenderer* renderer = GetRenderer();
  platform::GpuDevice* device = renderer != nullptr ? renderer->GetDevice() : nullptr;
  platform::GpuDeviceContext* gpu = device != nullptr ? device->GetImmediateContext() : nullptr;
  platform::GpuQuery* query = gpu != nullptr ? record->query.get() : nullptr;

  if (record->pending && query != nullptr) {
    std::uint64_t samples = 0;
    // A result that is not ready leaves the record pending, and the next call asks again.
    if (gpu->GetData(query, &samples, sizeof samples, platform::kGpuGetDataDoNotFlush) == platform::GpuResult::Ok) {
      record->samples = samples;
      record->pending = false;
    }
  }
  // A measurement still pending starts no new one; its count was zeroed when it began.
  const auto measure = [&]() {
    const bool begin = !record->pending && query != nullptr;
    if (begin) {
      gpu->Begin(query);
      record->samples = 0;
      record->pending = true;
    }
    MarkMirrorStencil(mirrorItem_);
    if (begin) gpu->End(query);
  };
  // The count must be tested before measure runs, because starting a new measurement sets it to
  // zero.
  if (record->samples != 0) {
    record->visible = true;
    AddMetric(kMetricNumMirrors, 1);
    measure();
    RenderMirrorScene(mirrorItem_);
  } else {
    record->visible = false;
    // A hidden mirror is measured too; otherwise its count could never rise above zero and it
    // would stay hidden.
    measure();
  }
}

// Writes the mirror's index into the stencil wherever its surface passes the depth test in force,
// without touching colour. RenderMirrorScene later draws only where that index stands. The pass
// operation stays at Replace on return; ResetMirrorDepth sets it back to Keep.
void SceneRenderer::MarkMirrorStencil(const RenderItem& item) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  SetViewConstants(*context, ItemWorldMatrix(item));
  context->SetRenderState(RenderContext::kStateColorWriteEnable, 0);
  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateStencilPass, platform::GpuStencilOp::Replace);
  context->SetRenderState(RenderContext::kStateStencilFunc, platform::GpuComparison::Always);
  context->SetRenderState(RenderContext::kStateStencilRef, static_cast<std::uint32_t>(mirrorIndex_));
  // Only a chunk needs its technique chosen here, as DrawMirrorSurface selects one itself for
  // models.
  if (item.isChunk != 0) {
    context->SelectTechnique(kTechniqueWorldNoTexture);
    context->SelectPixelShader(kPixelShaderNoTexture);
  }
  DrawMirrorSurface(*context, item, parent_ != nullptr ? *parent_ : *this);
  context->SetStreamSource(0, nullptr, 0, 0);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, kColourWritesAll);
  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOff);
}

// Collects and sorts what the reflected view sees, draws it inside the marked pixels, then puts
// the parent's matrices back and closes the surface. The context is shared with the parent, so
// every state changed here has to be restored before returning.
void SceneRenderer::RenderMirrorScene(const RenderItem& item) {
  RenderContext* context = GetRenderContext();
  if (parent_ == nullptr || context == nullptr) return;
  CollectNodes();
  // These are the mirror's own records; the parent's must survive, since the mirror's surface is
  // drawn from them again at the end. They are emptied before the two culls and uploaded after
  // both, so one upload covers both.
  instanceData_.ResetChunkRecords();
  droppedChunks_ = 0;
  CullWorldChunks(0);
  CullWorldChunks(1);
  instanceData_.UploadChunkRecords();
  SortByDepth(opaqueList_);
  SortByDepth(alphaList_);
  SortByDepth(buckets_[kBucketFireFly]);
  PreparePoses();
  instanceData_.UploadInstances();

  RenderLayerList& layers = GetRenderLayerList();
  layers.mirrorPass = true;
  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateStencilFunc, platform::GpuComparison::Equal);
  context->SetRenderState(RenderContext::kStateStencilRef, static_cast<std::uint32_t>(mirrorIndex_));
  // Has to follow the stencil test: the quad fills the whole screen, and only that test confines
  // it to the mirror. Without the reset, the depth of the parent's scene would hide the
  // reflection.
  ResetMirrorDepth(1.0f);

  const Matrix4 parentView = context->viewMatrix;
  const Matrix4 parentProjection = context->projectionMatrix;
  context->viewMatrix = view_;
  context->projectionMatrix = projection_;
  Matrix4 viewProj;
  SetModelTransformConstants(viewProj);
  // Switches rather than sets the state, so the same call after the passes restores whatever was
  // there before.
  context->SetMirror(!context->GetMirror());

  const std::uint32_t allowed = parent_->renderFlags_;
  if ((allowed & kFlagOpaqueWorld) != 0) RenderPass(0, true, false);
  RenderBucket(kBucketDotShadow);
  if ((allowed & kFlagOpaqueNodes) != 0) {
    RenderPass(0, false, true);
    RenderPass(2, false, true);
  }
  if ((renderFlags_ & kFlagWater) != 0 && waterNode_ != nullptr && !IsCameraUnderWater()) DrawWater();
  if (!bogChunkList_.empty() && (allowed & kFlagBog) != 0) RenderBogChunkPass();
  if ((allowed & (kFlagAlphaWorld | kFlagAlphaNodes)) != 0) RenderPass(1, true, true);
  if ((allowed & kFlagParticles) != 0) RenderBucket(kBucketFireFly);

  // The parent's matrices must be back before CloseMirrorSurface, which places the surface with
  // the context's matrices and has to cover the pixels that were marked.
  context->viewMatrix = parentView;
  context->projectionMatrix = parentProjection;
  SetModelTransformConstants(viewProj);
  context->SetMirror(!context->GetMirror());
  CloseMirrorSurface(item);

  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateStencilPass, platform::GpuStencilOp::Keep);
  context->SetRenderState(RenderContext::kStateStencilFail, platform::GpuStencilOp::Keep);
  context->SetRenderState(RenderContext::kStateStencilZFail, platform::GpuStencilOp::Keep);
  layers.mirrorPass = false;
}

// Overwrites depth by drawing a full-screen quad whose depth test always passes, with colour
// writes off. Unlike a clear, a draw obeys the stencil test, so it can be limited to one mirror.
// At depth 1, anything drawn afterwards with LessEqual can pass.
void SceneRenderer::ResetMirrorDepth(float depth) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectTechnique(kTechniqueBasicOneTexture);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  context->BindDefaultTexture(0);
  context->SetConstColor(0xFF00FFFFu);
  // The quad is given in clip space: world and view-projection are the identity for it.
  context->SetVertexMatrix(kRegWorld, Matrix4{});
  context->SetVertexMatrix(kRegViewProj, Matrix4{});
  context->SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::Always);
  // The quad must not alter the stencil marks; MarkMirrorStencil leaves the pass operation at
  // Replace.
  context->SetRenderState(RenderContext::kStateStencilPass, platform::GpuStencilOp::Keep);
  context->SetRenderState(RenderContext::kStateStencilFail, platform::GpuStencilOp::Keep);
  context->SetRenderState(RenderContext::kStateStencilZFail, platform::GpuStencilOp::Keep);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, 0);

  struct QuadVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
  };
  // The size is passed as the vertex stride: 12 bytes of position, 4 of colour and 8 of texture
  // coordinates.
  static_assert(sizeof(QuadVertex) == 24);
  const QuadVertex quad[6] = {
      {-1.0f, 1.0f, depth, 0xFFFFFFFFu, 0.0f, 0.0f},  {1.0f, 1.0f, depth, 0xFFFFFFFFu, 1.0f, 0.0f},
      {-1.0f, -1.0f, depth, 0xFFFFFFFFu, 0.0f, 1.0f}, {-1.0f, -1.0f, depth, 0xFFFFFFFFu, 0.0f, 1.0f},
      {1.0f, 1.0f, depth, 0xFFFFFFFFu, 1.0f, 0.0f},   {1.0f, -1.0f, depth, 0xFFFFFFFFu, 1.0f, 1.0f}};
  // Either winding: the quad must cover the screen whatever the cull mode.
  const int cull = context->SetCullMode(RenderContext::kCullNone);
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, quad, sizeof(QuadVertex));
  context->SetCullMode(cull);

  context->SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::LessEqual);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, kColourWritesAll);
  Matrix4 viewProj;
  // Called to load the transform constants again after the identity matrices above; the returned
  // matrix is not needed.
  SetModelTransformConstants(viewProj);
}

// Drops the reflected scene's depth inside the mirror, then draws the mirror's surface once more
// to set its stencil marks back to 0. The stencil comparison is not set here, so it relies on the
// Equal test from RenderMirrorScene.
void SceneRenderer::CloseMirrorSurface(const RenderItem& item) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  ResetMirrorDepth(1.0f);
  // Must follow ResetMirrorDepth, which loaded other matrices for its quad. The same goes for the
  // stencil, depth and colour-write states below: that call sets Keep, LessEqual and full colour
  // writes, and would undo them if it came later.
  SetViewConstants(*context, ItemWorldMatrix(item));
  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateStencilPass, platform::GpuStencilOp::Zero);
  context->SetRenderState(RenderContext::kStateStencilRef, static_cast<std::uint32_t>(mirrorIndex_));
  context->SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::Always);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, 0);
  // A world mirror keeps the technique ResetMirrorDepth chose, with its own material bound.
  if (item.isChunk != 0) BindChunkMaterial(item);
  DrawMirrorSurface(*context, item, parent_ != nullptr ? *parent_ : *this);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, kColourWritesAll);
  context->SetStreamSource(0, nullptr, 0, 0);
  context->SetRenderState(RenderContext::kStateStencilEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::LessEqual);
}

// The parent is held as a plain pointer and read again in SetupMirrorView and while drawing, so it
// must outlive this renderer; PrepareMirrors ensures that by keeping mirrors in the parent's own
// list.
SceneRenderer::SceneRenderer(SceneRenderer* parent, const RenderItem& mirrorItem, int mirrorIndex)
    : parent_(parent), mirrorItem_(mirrorItem), mirrorIndex_(mirrorIndex) {
  // Comes before the copies, so whatever it clears is filled in again from the parent. The view,
  // projection and culling planes copied below are only starting values, which SetupMirrorView
  // replaces with the reflected ones.
  Reset();
  if (parent != nullptr) {
    root_ = parent->root_;
    camera_ = parent->camera_;
    cameraPosition_ = parent->cameraPosition_;
    view_ = parent->view_;
    projection_ = parent->projection_;
    planes_ = parent->planes_;
    frameNumber_ = parent->frameNumber_;
    renderFlags_ = parent->renderFlags_;
    workQueue_ = parent->workQueue_;
  }
  CreateBuffers();
}
