// ZoneNode's drawing of its render records: the zone render-state bracket, the material and
// light setup of one record, strip records drawn at once or through the scene's render list,
// and chunk records drawn back to front from their sort trees.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/math/Frustum.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/lights/LightLists.h"
#include "render/assets/Material.h"
#include "render/assets/MaterialCache.h"
#include "render/models/ModelDrawRequest.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/BogChunk.h"
#include "render/world/FldImage.h"
#include "render/world/SceneRenderList.h"
#include "render/world/ZoneNode.h"
#include "render/world/ZonePass.h"
#include "scene/InputManager.h"

namespace {

constexpr std::uint32_t kOpaqueAlphaRef = 128;
constexpr std::uint32_t kChunkAlphaRef = 32;

// Flag word of one record draw.
constexpr std::uint32_t kFlagScrolled = 2;     // the scroll registers were set
constexpr std::uint32_t kFlagAddressed = 4;    // sampler 0's address modes were changed

constexpr int kChunkVertexStride = 64;
constexpr int kLightMapSlot = 6;
constexpr float kScrollUnit = 16.0f;

void SetRegister(RenderContext& context, int buffer, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  context.SetShaderConstants(buffer, reg, v, 1);
}

void SetMatrixRegisters(RenderContext& context, int reg, const Matrix4& m) {
  float rows[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[r][c];
  }
  context.SetShaderConstants(kVSConst, reg, rows, 4);
}

void ResetScroll(RenderContext& context) {
  SetRegister(context, kVSConst, kRegT0Scaling, 0.0f, 0.0f, 0.0f, kScrollUnit);
  SetRegister(context, kVSConst, kRegT1Scaling, 0.0f, 0.0f, 0.0f, kScrollUnit);
}

float EstimatedLength(const Vector3& v) {
  const float m = v.LengthSquared();
  return m > 0.0f ? m * ReciprocalSqrtEstimate(m) : 0.0f;
}

bool BaseHasAlpha(const Material* material) {
  const TextureAsset* base = material != nullptr ? material->base.Get() : nullptr;
  return base != nullptr && base->IsTranslucent();
}

// Indices a 16-bit index buffer holds.
std::uint32_t IndexCapacity(const platform::GpuBuffer* buffer) {
  return buffer != nullptr ? buffer->GetDesc().byteWidth / 2 : 0;
}

}  // namespace

void ZoneNode::SubmitRecord(const ZoneRecord& record, const Frustum& frustum, const Vector3& camera) {
  bool sorted = record.type == FldImage::kTypeChunk;
  if (!sorted) {
    if (record.indexCount == 0) return;
    if (!frustum.TestBoxSphere(record.box, GetWorldFarLimit())) return;
    Material* material = GetMaterialOrDefault(record.localMaterial);
    if (BaseHasAlpha(material)) {
      sorted = true;
    } else {
      std::uint32_t flagWord = 0;
      ApplyRecordMaterial(record, material, flagWord);
      DrawRecordGeometry(record);
      FinishRecordMaterial(record, flagWord);
      return;
    }
  }

  // Furthest extent along the view, not below 0.
  Vector3 corners[8];
  record.box.GetCorners(corners);
  const Vector4& view = frustum.planes[4];
  const Vector3 normal{view.x, view.y, view.z};
  float key = 0.0f;
  for (const Vector3& corner : corners) key = std::max(key, (corner - camera).Dot(normal));

  RenderRecord entry;
  entry.sortKey = key;
  entry.drawable = this;
  entry.drawableArgument = &record;
  entry.cameraInside = true;
  AppendRenderRecord(entry);
}

void ZoneNode::DrawRecord(const ZoneRecord& record, const Vector3& camera) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  BeginZoneDraw(true);
  if (record.type == FldImage::kTypeChunk) {
    context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateAlphaRef, kChunkAlphaRef);
    context->SetRenderState(RenderContext::kStateAlphaFunc, platform::GpuComparison::Greater);
    DrawChunkSorted(record, camera);
  } else {
    context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
    std::uint32_t flagWord = 0;
    ApplyRecordMaterial(record, GetMaterialOrDefault(record.localMaterial), flagWord);
    DrawRecordGeometry(record);
    FinishRecordMaterial(record, flagWord);
    context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  }
  EndZoneDraw();
}

void ZoneNode::BeginZoneDraw(bool translucent) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  Matrix4 viewProj;
  SetModelTransformConstants(viewProj);
  SetFogConstants(true);
  SetRegister(*context, kPSConst, kRegMaterial, 0.0f, 0.0f, 0.5f, 1.0f);
  ResetScroll(*context);
  if (translucent) {
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
    context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  } else {
    context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateAlphaFunc, platform::GpuComparison::Greater);
    context->SetRenderState(RenderContext::kStateAlphaRef, kOpaqueAlphaRef);
  }
  context->SetSamplerState(3, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Border);
  context->SetSamplerState(3, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Border);
}

void ZoneNode::EndZoneDraw() {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetRenderState(RenderContext::kStateFogEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
  context->SetSamplerState(3, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
  context->SetSamplerState(3, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
  context->SelectPixelShader(0);
  context->SelectTechnique(0);
  for (int slot = 0; slot < 4; ++slot) context->SetTextureView(slot, context->GetDefaultTextureView());
}

void ZoneNode::ApplyRecordMaterial(const ZoneRecord& record, Material* material, uint32_t& flagWord) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  const float radius = record.box.min.x > record.box.max.x ? 0.0f : EstimatedLength(record.box.max - record.box.min) * 0.5f;
  LightSet lights{};
  ChooseLightsForObject(record.lightPoint, radius, lights, true, &record.lightCacheIndex, false);
  SetLightConstants(&lights, 1, true);

  if (material != nullptr && material->uvAnimated) {
    const double t = InputManager::EngineGameTime();
    const auto scroll = [t](float rate) {
      return static_cast<float>(std::fmod(t * static_cast<double>(rate), 1.0));
    };
    SetRegister(*context, kVSConst, kRegT0Scaling, scroll(material->uvRate1[0]), scroll(material->uvRate1[1]), 0.0f,
                kScrollUnit);
    SetRegister(*context, kVSConst, kRegT1Scaling, scroll(material->uvRate2[0]), scroll(material->uvRate2[1]), 0.0f,
                kScrollUnit);
    flagWord |= kFlagScrolled;
  }

  if (record.addressU != platform::GpuTextureAddress::Wrap || record.addressV != platform::GpuTextureAddress::Wrap) {
    context->SetSamplerState(0, RenderContext::kSamplerAddressU, record.addressU);
    context->SetSamplerState(0, RenderContext::kSamplerAddressV, record.addressV);
    flagWord |= kFlagAddressed;
  }

  std::uint32_t bound = 0;
  if (material != nullptr) bound = GatorModel::BindMaterial(*material, 0, nullptr);
  if ((bound & Material::kBindLightmap) == 0) {
    if (TextureCache* textures = GetTextureCache()) context->SetTexture(kLightMapSlot, textures->GetDefaultBlackTexture());
  }
}

void ZoneNode::FinishRecordMaterial(const ZoneRecord& /*record*/, uint32_t flagWord) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetRenderState(RenderContext::kStateSpecularEnable, RenderContext::kStateOff);
  if ((flagWord & kFlagScrolled) != 0) ResetScroll(*context);
  if ((flagWord & kFlagAddressed) != 0) {
    for (int slot = 0; slot < 3; ++slot) {
      context->SetSamplerState(slot, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
      context->SetSamplerState(slot, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
    }
  }
}

void ZoneNode::DrawRecordGeometry(const ZoneRecord& record) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || context->GetDeviceContext() == nullptr) return;
  context->SetStreamSource(0, record.vertexBuffer.get(), WorldData::kVertexSize, 0);
  context->SelectTechnique(kTechniqueWorld);
  if (record.type != FldImage::kTypeStrip) return;
  // A record without buffers (no device when it was built) has nothing to draw.
  if (record.vertexBuffer == nullptr || record.indexBuffer == nullptr) return;
  context->SelectPixelShader(context->GetRenderState(RenderContext::kStateAlphaTestEnable) != 0
                                 ? kPixelShaderWorldAlphaTest
                                 : kPixelShaderWorld);
  context->GetDeviceContext()->IASetIndexBuffer(record.indexBuffer.get(), platform::GpuFormat::R16_Uint, 0);
  // Never past the record's index data.
  const std::uint32_t count = std::min(record.indexCount, IndexCapacity(record.indexBuffer.get()));
  if (count == 0) return;
  context->DrawIndexed(platform::GpuTopology::TriangleStrip, 0, static_cast<int>(count));
}

void ZoneNode::DrawChunkSorted(const ZoneRecord& record, const Vector3& camera) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || context->GetDeviceContext() == nullptr) return;
  const std::uint32_t chunkIndex = record.localMaterial;
  if (chunkIndex >= GetChunks().size() || GetChunks()[chunkIndex] == nullptr) return;
  BogChunk& chunk = *GetChunks()[chunkIndex];

  if (chunk.GetPrimitiveCount() > 0) {
    DrawChunk(chunk, chunkIndex);
    return;
  }
  if (!chunk.HasSortTree()) return;
  // The sort path draws from the chunk's triangle buffers; a chunk without them has nothing
  // to draw from.
  platform::GpuBuffer* vertexBuffer = chunk.GetVertexBuffer();
  platform::GpuBuffer* indexBuffer = chunk.GetCurrentIndexBuffer();
  if (vertexBuffer == nullptr || indexBuffer == nullptr) return;
  const std::uint32_t capacity = std::min(chunk.GetIndexBufferCapacity(), IndexCapacity(indexBuffer));

  const Vector3 centre = (record.box.min + record.box.max) * 0.5f;
  const float dx = centre.x - camera.x;
  const float dz = centre.z - camera.z;
  if (std::sqrt(dx * dx + dz * dz) >= 1e-9f) {
    Matrix4 viewProj;
    Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
    SetMatrixRegisters(*context, kRegViewProj, viewProj);
    SetMatrixRegisters(*context, kRegProjection, context->projectionMatrix);
    SetMatrixRegisters(*context, kRegView, context->viewMatrix);
    SetMatrixRegisters(*context, kRegWorld, Matrix4::FromTranslation(centre));
  }

  std::vector<BogSortItem> items(chunk.GetSortItemCount());
  const std::uint32_t itemCount = chunk.CollectSortedItems(camera, items);
  std::vector<std::uint16_t> pending;
  pending.reserve(static_cast<std::size_t>(itemCount) * 3);
  bool haveMaterial = false;
  std::uint16_t current = 0;
  std::uint32_t flagWord = 0;
  std::uint32_t writePosition = 0;
  platform::GpuDeviceContext* device = context->GetDeviceContext();

  for (std::uint32_t i = 0; i <= itemCount; ++i) {
    const bool exhausted = i == itemCount;
    bool changed = false;
    if (!exhausted && (!haveMaterial || items[i].material != current)) {
      changed = true;
      haveMaterial = true;
      current = items[i].material;
    }
    if ((changed || exhausted) && !pending.empty()) {
      const auto count = static_cast<std::uint32_t>(pending.size());
      // The index buffer holds the chunk's index count; a batch past it is not drawn.
      if (count > capacity - std::min(capacity, writePosition)) return;
      context->SetStreamSource(0, vertexBuffer, kChunkVertexStride, 0);
      platform::GpuMappedSubresource mapped;
      if (device->Map(indexBuffer, 0, platform::GpuMap::WriteNoOverwrite, 0, mapped) != platform::GpuResult::Ok ||
          mapped.data == nullptr) {
        return;
      }
      std::memcpy(static_cast<std::uint8_t*>(mapped.data) + std::size_t{writePosition} * 2, pending.data(),
                  std::size_t{count} * 2);
      device->Unmap(indexBuffer, 0);
      context->SelectTechnique(kTechniqueBog);
      context->SelectPixelShader(kPixelShaderBog);
      device->IASetIndexBuffer(indexBuffer, platform::GpuFormat::R16_Uint, 0);
      DrawIndexedRange(platform::GpuTopology::TriangleList, static_cast<int>(writePosition), static_cast<int>(count));
      writePosition += count;
      FinishRecordMaterial(record, flagWord);
      flagWord = 0;
      pending.clear();
    }
    if (exhausted) break;
    if (changed) ApplyRecordMaterial(record, GetMaterialOrDefault(current), flagWord);
    pending.insert(pending.end(), std::begin(items[i].indices), std::end(items[i].indices));
  }
}
