// The scene renderer's draw passes over its lists: world chunks, nodes, the bog chunks and
// their billboards, and the debug bounds.

#include "render/scene/SceneDrawPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "foundation/math/BoundingBox.h"
#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/assets/Material.h"
#include "render/assets/MaterialCache.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelDrawRequest.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/BogChunk.h"
#include "render/world/WorldSettings.h"
#include "render/world/ZoneNode.h"
#include "scene/InputManager.h"

namespace {

// Sets up and issues the draws for lists the scene renderer has already collected, with one
// function per pass. A pass first checks its bit in renderFlags_ and the render context, then sets
// the state its items share, then walks its items. World items go through BindChunkMaterial, which
// skips rebinding while material and zone stay the same; nodes go through ChooseNodeDrawPath,
// which picks a plain draw, an occlusion-tested draw or none. The bog chunk pass has to run before
// the billboard pass, because it fills billboardChunkList_ for it. Bog chunks keep a sorting job
// running between frames, so each draw uses an index list prepared earlier.
constexpr int kChunkVertexStride = static_cast<int>(BogImage::kVertexSize);
constexpr int kBillboardStride = static_cast<int>(BogImage::kBillboardRecordSize);
constexpr int kLightMapSlot = 6;
constexpr float kScrollUnit = 16.0f;
// Used with a strict Greater comparison, so an alpha equal to the reference is rejected: 0x80
// fails and 0x81 passes.
constexpr std::uint32_t kOpaqueAlphaRef = 0x80;
// View-space depth of a node's origin; at exactly 10 or nearer the node is drawn without an
// occlusion test.
constexpr float kOcclusionNearDepth = 10.0f;
// Volume of the node's bounds; only a larger value opts the node out of occlusion testing.
constexpr float kOcclusionMaxVolume = 100.0f;

constexpr std::uint32_t kDebugWhite = 0xFFFFFFFF;
constexpr std::uint32_t kDebugFireFly = 0xFF0000FF;
constexpr std::uint32_t kDebugAboveWater = 0xFF00FF00;

void SetRegister(RenderContext& context, int buffer, int reg, const float (&v)[4]) {
  context.SetShaderConstants(buffer, reg, v, 1);
}

// Row r of the matrix lands in register reg + r, with no transpose. Translation sits in row 3, so
// it ends up in reg + 3.
void SetMatrixRegisters(RenderContext& context, int reg, const Matrix4& m) {
  float rows[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[r][c];
  }
  context.SetShaderConstants(kVSConst, reg, rows, 4);
}

// The blend factors are written only when blending is turned on; turning it off leaves the old
// factors in place, where they have no effect. With these factors a source alpha of 0.25 gives a
// quarter of the new colour and three quarters of what is already there.
void SetBlending(RenderContext& context, bool on) {
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, on ? RenderContext::kStateOn : RenderContext::kStateOff);
  if (on) {
    context.SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
    context.SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  }
}

// Counts 16-bit indices, so a buffer of 1200 bytes holds 600. A null buffer counts as 0, which
// makes callers clamp to an empty draw.
std::uint32_t IndexCapacity(const platform::GpuBuffer* buffer) {
  return buffer != nullptr ? buffer->GetDesc().byteWidth / 2 : 0;
}

// Equal corners pass, so a flat or single-point box is valid. A box inverted on even one axis
// fails, as does one holding a NaN, since any comparison with NaN is false.
bool ValidBox(const BoundingBox& box) {
  return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// The chunk a bog item draws: the zone's chunk of the record's chunk index.
BogChunk* ItemChunk(const RenderItem& item, std::uint32_t& chunkIndex) {
  // The cast is unchecked, so items passed here must carry a ZoneNode. Callers must test the
  // returned pointer and not chunkIndex: chunkIndex stays untouched when node or primitive is
  // null, but is written even when it turns out to be out of range. With 5 chunks, index 4 is the
  // last that can give a chunk.
  if (item.node == nullptr || item.primitive == nullptr) return nullptr;
  const auto* zone = static_cast<const ZoneNode*>(item.node);
  chunkIndex = item.primitive->localMaterial;
  const std::vector<std::unique_ptr<BogChunk>>& chunks = zone->GetChunks();
  return chunkIndex < chunks.size() ? chunks[chunkIndex].get() : nullptr;
}

// The chunk pass's shared constants: the model transforms, fog, wrapped sampler 0, the
// material register and no texture-coordinate scroll.
void SetBogPassConstants(RenderContext& context) {
  Matrix4 viewProj;
  SetModelTransformConstants(viewProj);
  SetFogConstants(true);
  context.SetSamplerState(0, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
  context.SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
  SetRegister(context, kPSConst, kRegMaterial, {0.0f, 0.0f, 0.5f, 1.0f});
  SetRegister(context, kVSConst, kRegT0Scaling, {0.0f, 0.0f, 0.0f, kScrollUnit});
}

}  // namespace

// ---------------------------------------------------------------------------------------

namespace SceneDrawPasses {

// Depth writes are turned back on explicitly because the alpha states turn them off, and the two
// kinds of pass share one context.
void ApplyOpaqueStates(RenderContext& context) {
  SetBlending(context, false);
  context.SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateAlphaFunc, platform::GpuComparison::Greater);
  context.SetRenderState(RenderContext::kStateAlphaRef, kOpaqueAlphaRef);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
}

// Blended surfaces do not write depth, so one drawn early cannot hide another drawn behind it
// later. The alpha function and reference are left alone, as they do not matter while the test is
// off.
void ApplyAlphaStates(RenderContext& context) {
  SetBlending(context, true);
  context.SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
}

// Turns a material's scroll rates into offsets for the given time. A null or unanimated material
// gets zero offsets but still the unit in the fourth component, so the registers can be uploaded
// either way.
UvScrollRegisters ChunkUvScroll(const Material* material, double gameTime) {
  UvScrollRegisters out{{0.0f, 0.0f, 0.0f, kScrollUnit}, {0.0f, 0.0f, 0.0f, kScrollUnit}};
  if (material == nullptr || !material->uvAnimated) return out;
  const auto scroll = [gameTime](float rate) {
    // The product is taken in double and wrapped before narrowing, so a long game time does not
    // eat the fraction's precision. A rate of 0.25 at time 10 gives 2.5, which wraps to 0.5. fmod
    // keeps the sign, so a rate of -0.25 gives -0.5.
    return static_cast<float>(std::fmod(static_cast<double>(rate) * gameTime, 1.0));
  };
  out.t0[0] = scroll(material->uvRate1[0]);
  out.t0[1] = scroll(material->uvRate1[1]);
  out.t1[0] = scroll(material->uvRate2[0]);
  out.t1[1] = scroll(material->uvRate2[1]);
  return out;
}

// Not a pure query: it may change the node's flags before choosing. Calling it twice for one node
// is harmless, as the measuring request is used up by the first call.
NodeDrawPath ChooseNodeDrawPath(TorvaSceneNode& node, float viewZ, std::uint32_t renderFlags) {
  if (node.TestFlags(SceneRenderer::kNodeFlagMeasureVolume)) {
    // Cleared first so the volume is measured once per request and not on each draw. A box of 5 by
    // 5 by 5 has volume 125 and gets the no-occlusion flag; 4 by 5 by 5 is exactly 100 and does
    // not. The flag is only ever set here, so a later, smaller measurement does not remove it.
    node.SetFlags(SceneRenderer::kNodeFlagMeasureVolume, false, false);
    const BoundingBox box = node.GetBounds();
    const float volume = (box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z);
    if (volume > kOcclusionMaxVolume) node.SetFlags(SceneRenderer::kNodeFlagNoOcclusion, true, false);
  }
  const bool particles = node.GetKind() == TorvaSceneNode::kKindParticle;
  // Particles are either skipped or drawn directly; the condition below keeps them out of the
  // occlusion path.
  if (particles && (renderFlags & SceneRenderer::kFlagParticles) == 0) return NodeDrawPath::kSkip;
  // All four conditions must hold. A depth of 10 or less, negative values included, falls through
  // to a direct draw, so a node close to or around the camera is not judged by its box.
  if (!node.TestFlags(SceneRenderer::kNodeFlagNoOcclusion) && viewZ > kOcclusionNearDepth && !particles &&
      (renderFlags & SceneRenderer::kFlagOcclusion) != 0) {
    return NodeDrawPath::kOcclusion;
  }
  return NodeDrawPath::kDirect;
}

// A reference of 1 selects pure blending without depth writes. With any other value, such as 128,
// the pixels that pass the alpha test also write depth and can hide what is drawn behind them
// later.
void ApplyBillboardStates(RenderContext& context, std::int32_t billboardAlphaRef) {
  SetBlending(context, true);
  context.SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateAlphaRef, static_cast<std::uint32_t>(billboardAlphaRef));
  context.SetRenderState(RenderContext::kStateZWriteEnable,
                         billboardAlphaRef == 1 ? RenderContext::kStateOff : RenderContext::kStateOn);
}

// Returns how many indices were really copied, and the caller must draw that many and not the
// list's size. For a list of 900, a capacity of 600 and a buffer of 1200 bytes the result is 600.
// A failed map returns 0, so nothing is drawn from stale contents. The buffer must allow
// WriteDiscard mapping, which drops all its old data.
std::uint32_t UploadIndexList(platform::GpuDeviceContext& device, platform::GpuBuffer& buffer, std::uint32_t capacity,
                              std::span<const std::uint16_t> indices) {
  // The list may be longer than the buffer was made for: never write past either.
  const std::size_t count = std::min<std::size_t>({indices.size(), capacity, IndexCapacity(&buffer)});
  platform::GpuMappedSubresource mapped;
  if (device.Map(&buffer, 0, platform::GpuMap::WriteDiscard, 0, mapped) != platform::GpuResult::Ok ||
      mapped.data == nullptr) {
    return 0;
  }
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (count != 0) std::memcpy(mapped.data, indices.data(), count * sizeof(std::uint16_t));
  device.Unmap(&buffer, 0);
  return static_cast<std::uint32_t>(count);
}

}  // namespace SceneDrawPasses

// ---------------------------------------------------------------------------------------

void SceneRenderer::RenderWorldList(int pass, RenderItemList& list, int first, int end, int step) {
  // Pass 1 is the blended pass and any other value is treated as opaque. The caller picks the
  // walking direction: for 5 items, first 4, end -1 and step -1 visit 4, 3, 2, 1, 0.
  const std::uint32_t needed = pass == 1 ? kFlagAlphaWorld : kFlagOpaqueWorld;
  if ((renderFlags_ & needed) == 0) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  // A default matrix stands in for the world transform, so the chunks' vertices are taken as
  // already being in world space. No zone transform is applied in this pass.
  SetMatrixRegisters(*context, kRegWorld, Matrix4{});
  SetMatrixRegisters(*context, kRegView, context->viewMatrix);
  SetMatrixRegisters(*context, kRegProjection, context->projectionMatrix);
  SetMatrixRegisters(*context, kRegViewProj, viewProj);
  context->SelectTechnique(kTechniqueWorld);
  SetFogConstants(true);
  if (pass == 1) {
    SceneDrawPasses::ApplyAlphaStates(*context);
    context->SelectPixelShader(kPixelShaderWorld);
  } else {
    SceneDrawPasses::ApplyOpaqueStates(*context);
    context->SelectPixelShader(kPixelShaderWorldAlphaTest);
  }

  // Forgets the last binding so that the first item binds in full: other passes may have replaced
  // the textures, and scroll offsets depend on the current time. A null zone can match no item,
  // because BindChunkMaterial returns early for a null node.
  cachedMaterial_ = -1;
  cachedZone_ = nullptr;
  UploadShadowConstants();
  instanceData_.BindChunkStream();

  platform::GpuDeviceContext* device = context->GetDeviceContext();
  const int size = static_cast<int>(list.size());
  for (int i = first; i != end; i += step) {
    // The loop ends on i != end, which a step larger than one can jump over. With 5 items, end 5
    // and step 2 the walk is 0, 2, 4, 6, and this check stops it at 6.
    if (i < 0 || i >= size) break;
    const RenderItem& item = list[static_cast<std::size_t>(i)];
    // The lists mix chunks and nodes. This pass takes the chunks and RenderNodes skips exactly
    // those, so both can walk the same list.
    if (item.isChunk == 0 || item.primitive == nullptr) continue;
    const ZoneRecord& record = *item.primitive;
    BindChunkMaterial(item);
    // A record without buffers (none made without a device) has nothing to draw.
    if (record.vertexBuffer == nullptr || record.indexBuffer == nullptr || device == nullptr) continue;
    context->SetStreamSource(0, record.vertexBuffer.get(), WorldData::kVertexSize, 0);
    device->IASetIndexBuffer(record.indexBuffer.get(), platform::GpuFormat::R16_Uint, 0);
    // Clamped so that a record claiming more indices than its buffer holds cannot read past the
    // end.
    const std::uint32_t count = std::min(record.indexCount, IndexCapacity(record.indexBuffer.get()));
    if (count == 0) continue;
    context->DrawIndexedInstanced(platform::GpuTopology::TriangleStrip, 0, static_cast<int>(count), 1,
                                  item.instanceIndex);
  }
}

// Binds what a chunk's material needs: scroll registers, address modes, textures and the light map
// slot. RenderWorldList resets the cache it relies on before each walk.
void SceneRenderer::BindChunkMaterial(const RenderItem& item) {
  if (item.primitive == nullptr || item.node == nullptr) return;
  const ZoneRecord& record = *item.primitive;
  const auto* zone = static_cast<const ZoneNode*>(item.node);
  const auto index = static_cast<std::int32_t>(record.localMaterial);
  // A local material index means something only within its zone, so index 3 in two zones is two
  // materials and both values are compared. The address modes below come from the record but are
  // applied only on a miss, so records sharing zone and material need to share them too.
  if (index == cachedMaterial_ && zone == cachedZone_) return;
  cachedMaterial_ = index;
  cachedZone_ = zone;

  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  Material* material = zone->GetMaterialOrDefault(record.localMaterial);
  const SceneDrawPasses::UvScrollRegisters scroll =
      SceneDrawPasses::ChunkUvScroll(material, InputManager::EngineGameTime());
  SetRegister(*context, kVSConst, kRegT0Scaling, scroll.t0);
  SetRegister(*context, kVSConst, kRegT1Scaling, scroll.t1);

  context->SetSamplerState(0, RenderContext::kSamplerAddressU, record.addressU);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, record.addressV);

  // Runs before the light map slot is handled, so the black texture below replaces whatever this
  // call leaves in that slot.
  if (material != nullptr) material->BindTextures(nullptr);
  if (material == nullptr || (material->renderFlags & Material::kFlagLightmap) == 0) {
    // Without this, a material that has no light map would be drawn with the one bound for an
    // earlier material.
    if (TextureCache* textures = GetTextureCache()) context->SetTexture(kLightMapSlot, textures->GetDefaultBlackTexture());
  } else {
    // Border addressing with a zero colour makes samples outside the light map read as zero
    // instead of repeating its edge or wrapping round.
    context->SetSamplerState(kLightMapSlot, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Border);
    context->SetSamplerState(kLightMapSlot, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Border);
    context->SetSamplerState(kLightMapSlot, RenderContext::kSamplerBorderColor, 0);
  }
}

// Draws the node items of a list. Pass 1 blends; pass 0 and pass 2 both use the opaque flag and
// opaque states, and pass 2 is further limited to models with prepared records. The walk follows
// the same first, end and step rules as RenderWorldList.
void SceneRenderer::RenderNodes(int pass, RenderItemList& list, int first, int end, int step) {
  // Placed before the early returns, so it happens even when the pass goes on to draw nothing.
  instanceData_.ForgetUploadedPage();
  const std::uint32_t needed = pass == 1 ? kFlagAlphaNodes : kFlagOpaqueNodes;
  if ((renderFlags_ & needed) == 0) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  if (pass == 1) {
    SceneDrawPasses::ApplyAlphaStates(*context);
  } else {
    SceneDrawPasses::ApplyOpaqueStates(*context);
  }
  instanceData_.BindInstanceStream();

  // Drawn nodes are stamped after the pass, all together, in their packed slots away from
  // the nodes. Kept as a range of the list so that a capture drawing through this renderer
  // from inside a node's draw leaves this pass's entries alone.
  const std::size_t firstDrawn = drawnNodes_.size();
  // Whether the state every model of the pass shares is still set; any other draw between
  // two models may change it.
  bool passStateKept = false;
  const int size = static_cast<int>(list.size());
  for (int i = first; i != end; i += step) {
    if (i < 0 || i >= size) break;
    RenderItem& item = list[static_cast<std::size_t>(i)];
    if (item.isChunk != 0 || item.node == nullptr) continue;
    // Pass 2 draws prepared models only: the others are passed over without reading their
    // node, which in a long alpha list of effects is most of the pass.
    if (pass == 2 && item.records.empty()) continue;
    TorvaSceneNode& node = *item.node;
    // A model with prepared records draws the meshes of the pass it is given. Any other
    // node draws whole, so of the two passes over the alpha list only the alpha pass (1)
    // draws it: drawn in pass 2 as well, a blended node would blend twice.
    const bool drawsByPass = node.GetKind() == TorvaSceneNode::kKindModel && !item.records.empty();
    if (pass == 2 && !drawsByPass) continue;
    Matrix4 world = item.world;
    // The item's stored matrix is used only when it is marked as known; otherwise the node is
    // asked, and the copy is overwritten while the item stays unchanged.
    if (item.worldKnown == 0) node.GetWorldMatrix(world);
    // Depth is that of the node's origin, its translation row, and not of the centre of its
    // bounds.
    const float viewZ = view_.TransformPoint(Vector3{world.m[3][0], world.m[3][1], world.m[3][2]}).z;

    // Captures by reference, including this iteration's world matrix and item, so it must be run
    // before the iteration ends. Both the direct and the occlusion path use it, which keeps the
    // list of drawn nodes in step with the draws issued.
    const auto drawNode = [&] {
      if (drawsByPass) {
        static_cast<GatorNode&>(node).RenderPass(instanceData_, world, item.records, pass, passStateKept);
      } else {
        node.Render(world);
        passStateKept = false;
      }
      drawnNodes_.push_back(&node);
    };

    switch (SceneDrawPasses::ChooseNodeDrawPath(node, viewZ, renderFlags_)) {
      case SceneDrawPasses::NodeDrawPath::kSkip:
        break;
      case SceneDrawPasses::NodeDrawPath::kDirect:
        drawNode();
        break;
      case SceneDrawPasses::NodeDrawPath::kOcclusion: {
        auto* record = static_cast<OcclusionPredicateRecord*>(node.GetOcclusionQuery(0));
        // The record is acquired the first time a node takes this path and stored on the node, so
        // later frames find the same one.
        if (record == nullptr) {
          record = AcquireOcclusionPredicate();
          node.SetOcclusionQuery(0, record);
        }
        DrawWithOcclusionPredicate(record, [&](bool test) {
          if (!test) {
            drawNode();
          } else if (TorvaRenderer* renderer = GetRenderer()) {
            renderer->DrawOcclusionBox(world, node.GetBounds());
          }
        });
        // Cleared here even if a model was drawn last, because the box draw may have changed
        // shaders and states that the next model would otherwise take as still set.
        passStateKept = false;
        break;
      }
    }
  }
  // Only this call's own range is stamped and then removed. If an outer pass has 40 entries when a
  // nested one starts, the nested pass has firstDrawn 40, stamps 40 to 44 for its five nodes and
  // shrinks the list back to 40, and the outer pass carries on from there.
  for (std::size_t i = firstDrawn; i < drawnNodes_.size(); ++i) drawnNodes_[i]->SetLastDrawnFrame(frameNumber_);
  drawnNodes_.resize(firstDrawn);
}

// Draws the chunks that have no billboards and puts the others off to RenderBogBillboardPass. The
// shared states are set once here, so RenderBogChunks only sets what differs from chunk to chunk.
void SceneRenderer::RenderBogChunkPass() {
  if ((renderFlags_ & kFlagBog) == 0 || bogChunkList_.empty()) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  SetBogPassConstants(*context);
  context->SelectTechnique(kTechniqueBog);
  context->SelectPixelShader(kPixelShaderBog);
  SetBlending(*context, true);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateAlphaRef, static_cast<std::uint32_t>(GetWorldSettings().alphaRef));

  billboardChunkList_.clear();
  for (RenderItem& item : bogChunkList_) {
    std::uint32_t chunkIndex = 0;
    const BogChunk* chunk = ItemChunk(item, chunkIndex);
    if (chunk == nullptr) continue;
    if (chunk->GetBillboardCount() == 0) {
      RenderBogChunks(item);
    } else {
      // Stores a copy, so the centres, depths and order that the billboard pass changes do not
      // disturb bogChunkList_.
      billboardChunkList_.push_back(item);
    }
  }

  context->SetRenderState(RenderContext::kStateFillMode, platform::GpuFill::Solid);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
}

// Draws one chunk with the index list its job has sorted, then starts the sort for the next draw.
// The order matters: wait for the job, upload its list, draw, swap the index buffers, queue again.
void SceneRenderer::RenderBogChunks(RenderItem& item) {
  std::uint32_t chunkIndex = 0;
  BogChunk* chunk = ItemChunk(item, chunkIndex);
  RenderContext* context = GetRenderContext();
  if (chunk == nullptr || context == nullptr || context->GetDeviceContext() == nullptr) return;
  // A chunk without triangle buffers (no device, or billboards only) has nothing to draw.
  if (chunk->GetVertexBuffer() == nullptr || chunk->GetCurrentIndexBuffer() == nullptr) return;
  platform::GpuDeviceContext& device = *context->GetDeviceContext();
  auto* zone = static_cast<ZoneNode*>(item.node);

  // Built from rotation and position alone; a scale on the zone has no part in it.
  Matrix4 world = Matrix4::FromQuaternion(zone->GetWorldRotation());
  const Vector3 position = zone->GetWorldPosition();
  world.m[3][0] = position.x;
  world.m[3][1] = position.y;
  world.m[3][2] = position.z;
  SetMatrixRegisters(*context, kRegWorld, world);
  // Fetched once and used for both binding and upload, so the indices written are the ones drawn.
  // SwapIndexBuffers at the end changes which buffer is current.
  platform::GpuBuffer* indexBuffer = chunk->GetCurrentIndexBuffer();
  context->SetStreamSource(0, chunk->GetVertexBuffer(), kChunkVertexStride, 0);
  device.IASetIndexBuffer(indexBuffer, platform::GpuFormat::R16_Uint, 0);

  // The first draw of a chunk sorts for this view and waits; later draws find last
  // frame's job done.
  CWorkQueue* queue = workQueue_ != nullptr ? workQueue_ : GetWorkQueue();
  if (chunk->GetJob() == nullptr) chunk->QueueJob(queue);
  // Must come before GetIndexList is read, as the job may still be producing that list on a
  // worker.
  chunk->WaitForJob();

  const std::uint32_t count = SceneDrawPasses::UploadIndexList(device, *indexBuffer, chunk->GetIndexBufferCapacity(),
                                                               chunk->GetJob()->GetIndexList());

  const std::vector<TextureHandle>& textures = zone->GetChunkTextures(chunkIndex);
  // Textures beyond the context's slot count are ignored, and an empty handle leaves its slot as
  // it was.
  const std::size_t slots = std::min<std::size_t>(textures.size(), RenderContext::kTextureSlotCount);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    if (textures[slot]) context->SetTexture(static_cast<int>(slot), textures[slot]);
  }
  if (chunk->GetVerticesChanged()) {
    const std::span<const std::uint8_t> vertices = chunk->GetVertices();
    platform::GpuMappedSubresource mapped;
    if (device.Map(chunk->GetVertexBuffer(), 0, platform::GpuMap::WriteDiscard, 0, mapped) == platform::GpuResult::Ok &&
        mapped.data != nullptr) {
      const std::size_t bytes = std::min<std::size_t>(vertices.size(), chunk->GetVertexBuffer()->GetDesc().byteWidth);
      if (bytes != 0) std::memcpy(mapped.data, vertices.data(), bytes);
      device.Unmap(chunk->GetVertexBuffer(), 0);
      // Cleared only after a successful map, so a failed upload is tried again at the next draw.
      chunk->SetVerticesChanged(false);
    }
  }

  context->SetRenderState(RenderContext::kStateFillMode, platform::GpuFill::Solid);
  // A count of 0, from an empty list or a failed map, skips only the draw. The swap and the new
  // job still follow, so the next frame has a job to wait for.
  if (count != 0) context->DrawIndexed(platform::GpuTopology::TriangleList, 0, static_cast<int>(count));

  // The list drawn next frame is sorted for this frame's view while the frame goes on.
  chunk->SwapIndexBuffers();
  chunk->QueueJob(queue);
}

// Sets the point-to-quad pipeline once, orders the chunks by view depth, draws them, and then puts
// back the states that later draws would otherwise inherit.
void SceneRenderer::RenderBogBillboardPass() {
  if ((renderFlags_ & kFlagBog) == 0 || billboardChunkList_.empty()) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  SetBogPassConstants(*context);
  // The geometry stage turns each point into its quad: corners face the camera as they are
  // and are projected by the frame's projection.
  context->SetShaderConstants(kGSConst, kRegGSProjection, &context->projectionMatrix.m[0][0], 4);
  const Matrix4 facing;
  context->SetShaderConstants(kGSConst, kRegGSBillboard, &facing.m[0][0], 4);
  SceneDrawPasses::ApplyBillboardStates(*context, GetWorldSettings().billboardAlphaRef);
  context->SelectTechnique(kTechniqueBillboard1);
  context->SelectGeometryShader(kGeometryShaderBillboard1);
  context->SelectPixelShader(kPixelShaderBillboard1);

  for (RenderItem& item : billboardChunkList_) {
    // The collection leaves a chunk record's centre at the origin: the record's box says
    // where its billboards stand.
    if (item.primitive != nullptr && ValidBox(item.primitive->box)) {
      // The midpoint of the box: corners (0, 0, 0) and (10, 4, 6) give (5, 2, 3). An item without
      // a valid box keeps the centre it came with.
      item.centre = (item.primitive->box.min + item.primitive->box.max) * 0.5f;
    }
    item.viewDepth = view_.TransformPoint(item.centre).z;
  }
  // Sorts by ascending view depth, so depths 12, 3, 7 are drawn as 3, 7, 12. Being stable, it
  // keeps chunks of equal depth in collection order, so they do not swap places between frames.
  // Whole chunks are ordered here; billboards inside a chunk stay in primitive order.
  std::stable_sort(billboardChunkList_.begin(), billboardChunkList_.end(),
                   [](const RenderItem& a, const RenderItem& b) { return a.viewDepth < b.viewDepth; });
  for (RenderItem& item : billboardChunkList_) RenderBogBillboards(item);

  // Left selected, the geometry shader would also process the draws of later passes, which do not
  // send points.
  context->SelectGeometryShader(RenderContext::kNoShader);
  // ApplyBillboardStates may have turned depth writes off, depending on the world's alpha
  // reference.
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  // The context swaps the two culling windings itself while the cull is flipped.
  context->SetCullMode(RenderContext::kCullCounterClockwise);
  context->SetRenderState(RenderContext::kStateFillMode, platform::GpuFill::Solid);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
}

// Issues one single-point draw per billboard, since each may need its own texture in slot 0.
void SceneRenderer::RenderBogBillboards(RenderItem& item) {
  std::uint32_t chunkIndex = 0;
  BogChunk* chunk = ItemChunk(item, chunkIndex);
  RenderContext* context = GetRenderContext();
  if (chunk == nullptr || context == nullptr || chunk->GetBillboardBuffer() == nullptr) return;
  auto* zone = static_cast<ZoneNode*>(item.node);

  // No culling, or clockwise while the cull is flipped (the context swaps 3 to 2 then).
  context->SetCullMode(context->GetMirror() ? RenderContext::kCullCounterClockwise : RenderContext::kCullNone);
  context->SetStreamSource(0, chunk->GetBillboardBuffer(), kBillboardStride, 0);
  const std::vector<TextureHandle>& textures = zone->GetChunkTextures(chunkIndex);
  const std::uint32_t billboards = chunk->GetBillboardCount();
  // The buffer holds one record per billboard primitive, in primitive order.
  std::uint32_t vertex = 0;
  for (const BogPrimitive& primitive : chunk->GetPrimitives()) {
    if (!primitive.IsBillboard()) continue;
    // Stops if the primitives list more billboards than the buffer is said to hold, so no draw
    // starts past its last record.
    if (vertex >= billboards) break;
    if (primitive.textureSlot < textures.size()) context->SetTexture(0, textures[primitive.textureSlot]);
    // The draw below goes straight to the device, so the texture and states set through the
    // context have to be flushed first. For the same reason the primitive is counted by hand
    // afterwards.
    context->FlushState(platform::GpuTopology::PointList);
    if (platform::GpuDeviceContext* device = context->GetDeviceContext()) device->Draw(1, vertex);
    context->CountDrawnPrimitives(platform::GpuTopology::PointList, 1);
    // Counts billboards and not primitives: for the sequence triangle, billboard, triangle,
    // billboard the two draws use vertices 0 and 1. It advances even when no texture was set, to
    // stay in step with the buffer.
    ++vertex;
  }
}

// Outlines what the lists hold, with separate flags for nodes and chunks. An item found both in a
// main list and in a bucket is outlined twice, the bucket's colour coming later.
void SceneRenderer::DrawDebugBounds() {
  TorvaRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const bool nodes = (renderFlags_ & kFlagDebugNodeBounds) != 0;
  const bool chunks = (renderFlags_ & kFlagDebugChunkBounds) != 0;
  const auto outline = [&](const RenderItem& item, std::uint32_t colour) {
    if (item.isChunk != 0) {
      // Chunk items store their box in world space, hence the default matrix; a node's bounds are
      // in its own space and need its world matrix.
      if (chunks) renderer->DrawBox(Matrix4{}, BoundingBox(item.boxMin, item.boxMax), colour, false);
    } else if (nodes && item.node != nullptr) {
      Matrix4 world;
      item.node->GetWorldMatrix(world);
      renderer->DrawBox(world, item.node->GetBounds(), colour, false);
    }
  };
  for (const RenderItemList* list : {&opaqueList_, &alphaList_}) {
    for (const RenderItem& item : *list) outline(item, kDebugWhite);
  }
  for (const RenderItem& item : buckets_[kBucketFireFly]) outline(item, kDebugFireFly);
  for (const RenderItem& item : buckets_[kBucketRenderGatorAboveWater]) outline(item, kDebugAboveWater);
  // Mirror meshes carry their world-space box.
  if (nodes) {
    for (const RenderItem& item : mirrorMeshList_) {
      // Skips an item whose box is inverted, which has no extent to outline.
      if (ValidBox(BoundingBox(item.boxMin, item.boxMax))) {
        renderer->DrawBox(Matrix4{}, BoundingBox(item.boxMin, item.boxMax), kDebugWhite, false);
      }
    }
  }
}
