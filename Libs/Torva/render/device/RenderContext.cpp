#include "render/device/RenderContext.h"

#include <bit>
#include <cfloat>
#include <cstring>
#include <string_view>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsTable.h"
#include "platform/GpuDevice.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/device/DynamicBuffer.h"
#include "render/device/RenderStateCache.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"

namespace {

using platform::GpuShaderStage;

// Registers the context writes itself.
constexpr std::uint32_t kRegConstColor = 36;      // vertex
constexpr std::uint32_t kRegAlphaTest = 34;       // pixel
constexpr std::uint32_t kRegPhongDiffuse = 38;    // pixel, five registers to the specular power
constexpr std::uint32_t kRegFeatures = 49;        // pixel, two registers

constexpr int kNumPrimitivesSlot = 5;
constexpr std::string_view kNumPrimitivesName = "NumPrimitives";

void ArgbToFloats(std::uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

bool ValidSlot(int slot, int count) { return slot >= 0 && slot < count; }

// Equality of whole registers, inline: every model draw compares a few registers, most of
// them unchanged, and a library compare costs more in its call than in its work.
bool SameBytes(const std::uint8_t* a, const void* b, std::size_t bytes) {
  static_assert(kShaderRegisterBytes % sizeof(std::uint64_t) == 0);
  const auto* other = static_cast<const std::uint8_t*>(b);
  std::uint64_t difference = 0;
  for (std::size_t i = 0; i < bytes; i += sizeof(std::uint64_t)) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, sizeof(x));
    std::memcpy(&y, other + i, sizeof(y));
    difference |= x ^ y;
  }
  return difference == 0;
}

void SetFaces(platform::GpuDepthStencilDesc& desc, std::uint32_t fail, std::uint32_t depthFail, std::uint32_t pass,
              std::uint32_t func) {
  desc.frontFace = {fail, depthFail, pass, func};
  desc.backFace = desc.frontFace;
}

}  // namespace

RenderContext::RenderContext(TorvaRenderer* renderer, platform::GpuDeviceContext* deviceContext)
    : renderer_(renderer), deviceContext_(deviceContext) {
  CreateConstantBuffers();
  ResetState();
}

RenderContext::~RenderContext() = default;

void RenderContext::CreateConstantBuffers() {
  const auto tables = GetShaderConstantBuffers();
  for (int i = 0; i < kConstantBufferCount; ++i) {
    constantBuffers_[i].Describe(tables[i]);
    constantBuffers_[i].buffer = CreateConstantBuffer(tables[i].byteSize, tables[i].dynamic);
  }
}

std::unique_ptr<platform::GpuBuffer> RenderContext::CreateConstantBuffer(std::uint32_t byteSize, bool dynamic) {
  platform::GpuDevice* device = renderer_ ? renderer_->GetDevice() : nullptr;
  if (!device || byteSize == 0 || byteSize > 0xFFFFFFF0u) return nullptr;
  platform::GpuBufferDesc desc;
  desc.byteWidth = (byteSize + 15u) & ~15u;
  desc.usage = dynamic ? platform::GpuUsage::Dynamic : platform::GpuUsage::Default;
  desc.bindFlags = platform::GpuBind::ConstantBuffer;
  desc.cpuAccessFlags = dynamic ? platform::GpuCpuAccess::Write : 0;
  return device->CreateBuffer(desc, nullptr);
}

void RenderContext::ResetState() {
  SetConstColor(0xFFFFFFFFu);
  currentTopology_ = -1;
  const float textureScaling[4] = {0.0f, 0.0f, 0.0f, 16.0f};
  SetConstantBytes(kVSConst, kRegT0Scaling, textureScaling, 1);
  SetConstantBytes(kVSConst, kRegT1Scaling, textureScaling, 1);
  for (int i = 0; i < kMapCount; ++i) {
    mapEnabled[i] = true;
    features[i] = 0;
  }
  featuresDirty = true;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float power[4] = {20.0f, 20.0f, 20.0f, 20.0f};
  SetPhongColours(one, one, one, zero, power);
  mirror_ = false;
  cullMode_ = 3;
  fillMode_ = 3;
  multisample_ = false;
  boundRasterizerState_ = nullptr;
  rasterizerKnown_ = false;
  technique_ = boundTechnique_ = kNoTechnique;
  boundTechniqueEntry_ = nullptr;
  pixelShader_ = boundPixelShader_ = kNoShader;
  geometryShader_ = boundGeometryShader_ = kNoShader;
  ClearTextureSlots();
  ResetDepthStencil();
  ResetBlendStates();
  ResetSamplers();
}

void RenderContext::ResetDepthStencil() {
  depthStencilDesc_.depthEnable = true;
  depthStencilDesc_.depthWriteMask = platform::GpuDepthWrite::All;
  depthStencilDesc_.depthFunc = platform::GpuComparison::LessEqual;
  depthStencilDesc_.stencilEnable = false;
  depthStencilDesc_.stencilReadMask = 0xFF;
  depthStencilDesc_.stencilWriteMask = 0xFF;
  SetFaces(depthStencilDesc_, platform::GpuStencilOp::Keep, platform::GpuStencilOp::Keep, platform::GpuStencilOp::Keep,
           platform::GpuComparison::Always);
  stencilRef_ = 0;
  boundDepthStencilState_ = nullptr;
  depthStencilKnown_ = false;
  depthStencilDirty_ = true;
}

void RenderContext::ResetBlendStates() {
  for (platform::GpuRenderTargetBlendDesc& target : blendDesc_.renderTarget) {
    target.blendEnable = true;
    target.srcBlend = platform::GpuBlend::SrcAlpha;
    target.destBlend = platform::GpuBlend::InvSrcAlpha;
    target.blendOp = platform::GpuBlendOp::Add;
    target.srcBlendAlpha = platform::GpuBlend::SrcAlpha;
    target.destBlendAlpha = platform::GpuBlend::InvSrcAlpha;
    target.blendOpAlpha = platform::GpuBlendOp::Add;
    target.renderTargetWriteMask = platform::GpuColorWrite::All;
  }
  blendDesc_.alphaToCoverageEnable = false;
  blendDesc_.independentBlendEnable = false;
  for (float& f : blendFactor_) f = 1.0f;
  renderStates_[kStateSrcBlend] = platform::GpuBlend::SrcAlpha;
  renderStates_[kStateDestBlend] = platform::GpuBlend::InvSrcAlpha;
  renderStates_[kStateAlphaBlendEnable] = 1;
  renderStates_[kStateColorWriteEnable] = platform::GpuColorWrite::All;
  boundBlendState_ = nullptr;
  blendKnown_ = false;
  blendDirty_ = true;
}

void RenderContext::ResetSamplers() {
  for (SamplerSlot& sampler : samplers_) {
    platform::GpuSamplerDesc& desc = sampler.desc;
    desc.filter = platform::GpuFilter::MinMagMipLinear;
    desc.addressU = desc.addressV = desc.addressW = platform::GpuTextureAddress::Wrap;
    desc.mipLODBias = 0.0f;
    desc.maxAnisotropy = 1;
    desc.comparisonFunc = platform::GpuComparison::Never;
    for (float& f : desc.borderColor) f = 0.0f;
    desc.minLOD = 0.0f;
    desc.maxLOD = FLT_MAX;
    sampler.dirty = true;
  }
  samplerDirtyMask_ = (1u << kSamplerSlotCount) - 1;
}

void RenderContext::BindConstantBuffers() {
  if (!deviceContext_) return;
  for (ConstantBuffer& cb : constantBuffers_) {
    platform::GpuBuffer* buffer = cb.buffer.get();
    deviceContext_->SetConstantBuffers(cb.stage, cb.slot, 1, &buffer);
  }
}

// --- Constants ---

void RenderContext::SetVertexMatrix(int firstRegister, const Matrix4& m) {
  SetShaderConstants(kVSConst, firstRegister, &m.m[0][0], 4);
}

void RenderContext::SetShaderConstants(int buffer, int firstRegister, const float* data, int registerCount) {
  if (buffer < 0 || buffer >= kConstantBufferCount || firstRegister < 0 || registerCount <= 0 || !data) return;
  SetConstantBytes(buffer, static_cast<std::uint32_t>(firstRegister), data,
                   static_cast<std::uint32_t>(registerCount));
}

void RenderContext::SetConstantBytes(int buffer, std::uint32_t firstRegister, const void* data,
                                     std::uint32_t registerCount) {
  ConstantBuffer& cb = constantBuffers_[buffer];
  // A range past the end of the buffer is refused whole rather than written in part.
  const std::uint64_t end = (std::uint64_t{firstRegister} + registerCount) * kShaderRegisterBytes;
  if (end > cb.data.size()) return;
  std::uint8_t* target = cb.data.data() + std::size_t{firstRegister} * kShaderRegisterBytes;
  const std::size_t bytes = std::size_t{registerCount} * kShaderRegisterBytes;
  if (!SameBytes(target, data, bytes)) {
    std::memcpy(target, data, bytes);
    cb.dirty = true;
    constantDirtyMask_ |= 1u << buffer;
  }
}

void RenderContext::UploadConstantBuffers() {
  // Only the buffers written since the last upload: most draws write none.
  for (std::uint32_t mask = constantDirtyMask_; mask != 0; mask &= mask - 1) {
    ConstantBuffer& cb = constantBuffers_[std::countr_zero(mask)];
    if (!cb.dirty) continue;
    cb.dirty = false;
    if (!cb.buffer || !deviceContext_) continue;
    if (cb.dynamic) {
      platform::GpuMappedSubresource mapped;
      if (deviceContext_->Map(cb.buffer.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) ==
              platform::GpuResult::Ok &&
          mapped.data) {
        std::memcpy(mapped.data, cb.data.data(), cb.data.size());
        deviceContext_->Unmap(cb.buffer.get(), 0);
      }
    } else {
      deviceContext_->UpdateSubresource(cb.buffer.get(), 0, nullptr, cb.data.data(), 0, 0);
    }
  }
  constantDirtyMask_ = 0;
}

std::array<float, 4> RenderContext::SetConstColor(std::uint32_t argb) {
  float colour[4];
  ArgbToFloats(argb, colour);
  return SetConstColorVector({colour[0], colour[1], colour[2], colour[3]});
}

std::array<float, 4> RenderContext::SetConstColorVector(const std::array<float, 4>& colour) {
  const std::array<float, 4> previous = {constColor_[0], constColor_[1], constColor_[2], constColor_[3]};
  for (int i = 0; i < 4; ++i) constColor_[i] = colour[static_cast<std::size_t>(i)];
  SetConstantBytes(kVSConst, kRegConstColor, constColor_, 1);
  return previous;
}

void RenderContext::SetPhongColours(const float diffuse[4], const float ambient[4], const float specular[4],
                                    const float emissive[4], const float specularPower[4]) {
  float registers[5][4];
  std::memcpy(registers[0], diffuse, sizeof(registers[0]));
  std::memcpy(registers[1], ambient, sizeof(registers[1]));
  std::memcpy(registers[2], specular, sizeof(registers[2]));
  std::memcpy(registers[3], emissive, sizeof(registers[3]));
  std::memcpy(registers[4], specularPower, sizeof(registers[4]));
  SetConstantBytes(kPSConst, kRegPhongDiffuse, registers, 5);
}

const Matrix4& RenderContext::GetViewProjection() {
  const auto* view = reinterpret_cast<const std::uint8_t*>(&viewMatrix.m[0][0]);
  const auto* projection = reinterpret_cast<const std::uint8_t*>(&projectionMatrix.m[0][0]);
  if (!productKnown_ || !SameBytes(view, &productView_.m[0][0], sizeof(viewMatrix.m)) ||
      !SameBytes(projection, &productProjection_.m[0][0], sizeof(projectionMatrix.m))) {
    Matrix4::Multiply(viewMatrix, projectionMatrix, viewProjection_);
    productView_ = viewMatrix;
    productProjection_ = projectionMatrix;
    productKnown_ = true;
  }
  return viewProjection_;
}

void RenderContext::UnmapResource(platform::GpuResource* resource) {
  if (deviceContext_ && resource) deviceContext_->Unmap(resource, 0);
}

// --- States ---

// Each setter marks its state object for the next flush only when the description really
// changes: the scene's passes set the same blend and depth states for every model they draw.
namespace {

template <class T>
bool Assign(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Both faces take the value; whether either changed.
template <class T>
bool AssignBothFaces(T& front, T& back, T value) {
  const bool frontChanged = Assign(front, value);
  const bool backChanged = Assign(back, value);
  return frontChanged || backChanged;
}

}  // namespace

void RenderContext::SetBlend(std::uint32_t& colourBlend, std::uint32_t& alphaBlend, std::uint32_t value) {
  bool changed = false;
  if (value < 4095) {
    changed = Assign(colourBlend, value);
  } else if (value == kBlendAlphaFactor) {
    changed = Assign(alphaBlend, platform::GpuBlend::BlendFactor);
  } else if (value == kBlendAlphaInvFactor) {
    changed = Assign(alphaBlend, platform::GpuBlend::InvBlendFactor);
  } else if (value == kBlendColorFactor) {
    changed = Assign(colourBlend, platform::GpuBlend::BlendFactor);
  } else if (value == kBlendColorInvFactor) {
    changed = Assign(colourBlend, platform::GpuBlend::InvBlendFactor);
  }
  if (changed) blendDirty_ = true;
}

void RenderContext::ApplyAlphaTest() {
  const std::int32_t enabled = static_cast<std::int32_t>(renderStates_[kStateAlphaTestEnable]);
  float registers[4] = {0.0f, static_cast<float>(renderStates_[kStateAlphaRef]), 0.0f, 0.0f};
  std::memcpy(&registers[0], &enabled, sizeof(enabled));  // the shader reads it as an int
  SetConstantBytes(kPSConst, kRegAlphaTest, registers, 1);
}

void RenderContext::SetRenderState(std::uint32_t state, std::uint32_t value) {
  if (state >= kRenderStateCount) return;
  renderStates_[state] = value;
  platform::GpuRenderTargetBlendDesc& target0 = blendDesc_.renderTarget[0];
  platform::GpuDepthStencilDesc& depth = depthStencilDesc_;
  bool depthChanged = false;
  bool blendChanged = false;
  switch (state) {
    case kStateFillMode:
      fillMode_ = static_cast<int>(value);
      break;
    case kStateZWriteEnable:
      depthChanged =
          Assign(depth.depthWriteMask, value != 0 ? platform::GpuDepthWrite::All : platform::GpuDepthWrite::Zero);
      break;
    case kStateAlphaTestEnable:
    case kStateAlphaRef:
      ApplyAlphaTest();
      break;
    case kStateSrcBlend:
      SetBlend(target0.srcBlend, target0.srcBlendAlpha, value);
      break;
    case kStateDestBlend:
      SetBlend(target0.destBlend, target0.destBlendAlpha, value);
      break;
    case kStateZFunc:
      depthChanged = Assign(depth.depthFunc, value);
      break;
    case kStateAlphaBlendEnable:
      blendChanged = Assign(target0.blendEnable, value != 0);
      break;
    case kStateStencilEnable:
      depthChanged = Assign(depth.stencilEnable, value != 0);
      break;
    case kStateStencilFail:
      depthChanged = AssignBothFaces(depth.frontFace.stencilFailOp, depth.backFace.stencilFailOp, value);
      break;
    case kStateStencilZFail:
      depthChanged = AssignBothFaces(depth.frontFace.stencilDepthFailOp, depth.backFace.stencilDepthFailOp, value);
      break;
    case kStateStencilPass:
      depthChanged = AssignBothFaces(depth.frontFace.stencilPassOp, depth.backFace.stencilPassOp, value);
      break;
    case kStateStencilFunc:
      depthChanged = AssignBothFaces(depth.frontFace.stencilFunc, depth.backFace.stencilFunc, value);
      break;
    case kStateStencilRef:
      depthChanged = Assign(stencilRef_, value);
      break;
    case kStateColorWriteEnable:
      blendChanged = Assign(target0.renderTargetWriteMask, static_cast<std::uint8_t>(value & 0xFF));
      break;
    case kStateBlendFactor: {
      float factor[4];
      ArgbToFloats(value, factor);
      if (std::memcmp(factor, blendFactor_, sizeof(factor)) != 0) {
        std::memcpy(blendFactor_, factor, sizeof(factor));
        blendChanged = true;
      }
      break;
    }
    default:
      break;  // recorded only
  }
  if (depthChanged) depthStencilDirty_ = true;
  if (blendChanged) blendDirty_ = true;
}

void RenderContext::SetSamplerState(int slot, std::uint32_t type, std::uint32_t value) {
  if (!ValidSlot(slot, kSamplerSlotCount)) return;
  SamplerSlot& sampler = samplers_[slot];
  std::uint32_t* field = nullptr;
  switch (type) {
    case kSamplerAddressU:
      field = &sampler.desc.addressU;
      break;
    case kSamplerAddressV:
      field = &sampler.desc.addressV;
      break;
    case kSamplerAddressW:
      field = &sampler.desc.addressW;
      break;
    case kSamplerFilter:
      field = &sampler.desc.filter;
      break;
    case kSamplerBorderColor: {
      float colour[4];
      ArgbToFloats(value, colour);
      if (std::memcmp(colour, sampler.desc.borderColor, sizeof(colour)) != 0) {
        std::memcpy(sampler.desc.borderColor, colour, sizeof(colour));
        sampler.dirty = true;
        samplerDirtyMask_ |= 1u << slot;
      }
      return;
    }
    default:
      return;
  }
  if (*field != value) {
    *field = value;
    sampler.dirty = true;
    samplerDirtyMask_ |= 1u << slot;
  }
}

int RenderContext::SetCullMode(int mode) {
  const int previous = cullMode_;
  if (mirror_ && (mode == 2 || mode == 3)) mode = 5 - mode;
  cullMode_ = mode;
  return previous;
}

void RenderContext::SetMirror(bool mirror) {
  if (mirror == mirror_) return;
  mirror_ = mirror;
  if (cullMode_ == 2 || cullMode_ == 3) cullMode_ = 5 - cullMode_;
}

bool RenderContext::SetDepthTest(bool enable) {
  const bool previous = depthStencilDesc_.depthEnable;
  if (previous != enable) {
    depthStencilDesc_.depthEnable = enable;
    depthStencilDirty_ = true;
  }
  return previous;
}

void RenderContext::SetStencilPreset(int preset, int ref) {
  if (preset < 0 || preset > 4) return;
  namespace GpuComparison = platform::GpuComparison;
  namespace GpuStencilOp = platform::GpuStencilOp;
  stencilRef_ = static_cast<std::uint32_t>(ref);
  depthStencilDirty_ = true;
  platform::GpuDepthStencilDesc& desc = depthStencilDesc_;
  if (preset == 4) {
    desc.stencilEnable = false;
    return;
  }
  desc.stencilEnable = true;
  desc.stencilReadMask = 0xFF;
  desc.stencilWriteMask = 0xFF;
  switch (preset) {
    case 0:
      SetFaces(desc, GpuStencilOp::Keep, GpuStencilOp::Keep, GpuStencilOp::Replace, GpuComparison::Always);
      break;
    case 1:
      SetFaces(desc, GpuStencilOp::Zero, GpuStencilOp::Zero, GpuStencilOp::Zero, GpuComparison::Equal);
      break;
    case 2:
      desc.frontFace = {GpuStencilOp::Zero, GpuStencilOp::Zero, GpuStencilOp::Keep, GpuComparison::NotEqual};
      desc.backFace = {GpuStencilOp::Keep, GpuStencilOp::Keep, GpuStencilOp::Keep, GpuComparison::NotEqual};
      break;
    default:
      SetFaces(desc, GpuStencilOp::Zero, GpuStencilOp::Zero, GpuStencilOp::Zero, GpuComparison::Always);
      break;
  }
}

void RenderContext::SelectBasicPixelShader() { pixelShader_ = kPixelShaderBasicOneTexture; }

// --- Textures ---

void RenderContext::SetDefaultTexture(int slot) { SetTextureView(slot, defaultTextureView_); }

void RenderContext::ClearTextureSlot(int slot) {
  if (!ValidSlot(slot, kTextureSlotCount)) return;
  pendingViews_[slot] = nullptr;
  boundViews_[slot] = nullptr;
  if (deviceContext_) {
    platform::GpuShaderResourceView* none = nullptr;
    deviceContext_->SetShaderResources(GpuShaderStage::Pixel, static_cast<std::uint32_t>(slot), 1, &none);
  }
}

void RenderContext::ClearTextureSlots() {
  platform::GpuShaderResourceView* none[kTextureSlotCount] = {};
  for (int slot = 0; slot < kTextureSlotCount; ++slot) {
    pendingViews_[slot] = nullptr;
    boundViews_[slot] = nullptr;
  }
  if (deviceContext_) deviceContext_->SetShaderResources(GpuShaderStage::Pixel, 0, kTextureSlotCount, none);
}

// --- Targets ---

void RenderContext::SetRenderTarget(RenderTarget* target, bool setViewport, bool useDepth) {
  platform::GpuRenderTargetView* colour = nullptr;
  platform::GpuDepthStencilView* depth = nullptr;
  platform::GpuViewport viewport;
  if (target) {
    colour = target->GetColorTargetView();
    if (useDepth) {
      depth = target->GetDepthView();
      // A colour-only target borrows the depth of the target it replaces.
      if (!depth) depth = currentTarget_ ? currentTarget_->GetDepthView() : (renderer_ ? renderer_->GetDepthView() : nullptr);
    }
    multisample_ = target->IsMultisampled();
    viewport.width = static_cast<float>(target->GetWidth());
    viewport.height = static_cast<float>(target->GetHeight());
  } else {
    if (renderer_) {
      colour = renderer_->GetBackBufferView();
      depth = renderer_->GetDepthView();
      viewport.width = static_cast<float>(renderer_->GetWidth());
      viewport.height = static_cast<float>(renderer_->GetHeight());
    }
    multisample_ = false;
  }
  if (deviceContext_) {
    deviceContext_->OMSetRenderTargets(1, &colour, depth);
    if (setViewport) deviceContext_->RSSetViewports(1, &viewport);
  }
  currentTarget_ = target;
}

void RenderContext::Clear(std::uint32_t argb, bool colour, bool depth, bool stencil) {
  if (!deviceContext_) return;
  if (colour) {
    platform::GpuRenderTargetView* view =
        currentTarget_ ? currentTarget_->GetColorTargetView() : (renderer_ ? renderer_->GetBackBufferView() : nullptr);
    if (view) {
      float rgba[4];
      ArgbToFloats(argb, rgba);
      deviceContext_->ClearRenderTargetView(view, rgba);
    }
  }
  if (depth || stencil) {
    platform::GpuDepthStencilView* view = currentTarget_ ? currentTarget_->GetDepthView() : nullptr;
    if (!view && renderer_) view = renderer_->GetDepthView();
    if (view) {
      const std::uint32_t flags = (depth ? platform::GpuClear::Depth : 0u) | (stencil ? platform::GpuClear::Stencil : 0u);
      deviceContext_->ClearDepthStencilView(view, flags, 1.0f, 0);
    }
  }
}

// --- Draws ---

void RenderContext::DrawPrimitiveUP(std::uint32_t topology, std::uint32_t vertexCount, const void* vertices,
                                    std::uint32_t) {
  FlushState(topology);
  const VertexTechnique* technique = boundTechniqueEntry_;
  if (!technique || !technique->dynamicBuffer || vertexCount == 0 || !deviceContext_) return;
  DynamicBuffer& dynamic = *technique->dynamicBuffer;
  std::uint32_t start = 0;
  if (!dynamic.AppendVertices(vertices, vertexCount, start)) return;
  platform::GpuBuffer* buffer = dynamic.GetVertexBuffer();
  const std::uint32_t stride = technique->stride;
  const std::uint32_t offset = 0;
  deviceContext_->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
  deviceContext_->Draw(vertexCount, start);
  CountDrawnPrimitives(topology, vertexCount);
}

void RenderContext::DrawIndexedPrimitiveUP(std::uint32_t topology, std::uint32_t indexCount,
                                           const std::uint16_t* indices, const void* vertices) {
  FlushState(topology);
  const VertexTechnique* technique = boundTechniqueEntry_;
  if (!technique || !technique->dynamicBuffer || indexCount == 0 || !indices || !vertices || !deviceContext_) return;
  // Only kBoxCornerCount vertices are copied: an index past them would read beyond the shape.
  for (std::uint32_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= kBoxCornerCount) return;
  }
  DynamicBuffer& dynamic = *technique->dynamicBuffer;
  std::uint32_t startVertex = 0;
  std::uint32_t startIndex = 0;
  if (!dynamic.AppendVertices(vertices, kBoxCornerCount, startVertex)) return;
  if (!dynamic.AppendIndices(indices, indexCount, startIndex)) return;
  platform::GpuBuffer* buffer = dynamic.GetVertexBuffer();
  const std::uint32_t stride = technique->stride;
  const std::uint32_t offset = 0;
  deviceContext_->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
  deviceContext_->IASetIndexBuffer(dynamic.GetIndexBuffer(), platform::GpuFormat::R16_Uint, 0);
  deviceContext_->DrawIndexed(indexCount, startIndex, static_cast<std::int32_t>(startVertex));
  CountDrawnPrimitives(topology, indexCount);
}

void RenderContext::DrawIndexed(std::uint32_t topology, int startIndex, int indexCount) {
  FlushState(topology);
  if (startIndex < 0 || indexCount <= 0 || !deviceContext_) return;
  deviceContext_->DrawIndexed(static_cast<std::uint32_t>(indexCount), static_cast<std::uint32_t>(startIndex), 0);
  CountDrawnPrimitives(topology, static_cast<std::uint32_t>(indexCount));
}

void RenderContext::DrawIndexedInstanced(std::uint32_t topology, int startIndex, int indexCount,
                                         std::uint32_t instanceCount, std::uint32_t startInstance) {
  FlushState(topology);
  if (startIndex < 0 || indexCount <= 0 || instanceCount == 0 || !deviceContext_) return;
  deviceContext_->DrawIndexedInstanced(static_cast<std::uint32_t>(indexCount), instanceCount,
                                       static_cast<std::uint32_t>(startIndex), 0, startInstance);
  for (std::uint32_t i = 0; i < instanceCount; ++i) CountDrawnPrimitives(topology, static_cast<std::uint32_t>(indexCount));
}

void RenderContext::SetVertexBuffer(platform::GpuBuffer* buffer, int stride) { SetStreamSource(0, buffer, stride, 0); }

void RenderContext::SetStreamSource(int slot, platform::GpuBuffer* buffer, int stride, int offset) {
  if (!deviceContext_ || !ValidSlot(slot, static_cast<int>(platform::kGpuVertexBufferSlots)) || stride < 0 ||
      offset < 0) {
    return;
  }
  const std::uint32_t strides = buffer ? static_cast<std::uint32_t>(stride) : 0u;
  const std::uint32_t offsets = buffer ? static_cast<std::uint32_t>(offset) : 0u;
  deviceContext_->IASetVertexBuffers(static_cast<std::uint32_t>(slot), 1, &buffer, &strides, &offsets);
}

void RenderContext::CountDrawnPrimitives(std::uint32_t topology, std::uint32_t count) {
  if (!MetricsTable::MetricsOn()) return;
  std::uint32_t primitives = 0;
  switch (topology) {
    case platform::GpuTopology::PointList:
      primitives = count;
      break;
    case platform::GpuTopology::LineList:
      primitives = count / 2;
      break;
    case platform::GpuTopology::LineStrip:
      primitives = count > 0 ? count - 1 : 0;
      break;
    case platform::GpuTopology::TriangleList:
      primitives = count / 3;
      break;
    case platform::GpuTopology::TriangleStrip:
      primitives = count > 1 ? count - 2 : 0;
      break;
    default:
      return;
  }
  MetricsTable* table = MetricsTable::Get();
  DebugMetrics::BaseMetric* metric = table ? table->GetMetric(kNumPrimitivesSlot) : nullptr;
  // Compared as a view: the length first, and no library call for every draw.
  if (metric && std::string_view(metric->name) == kNumPrimitivesName) {
    metric->Add(static_cast<std::int32_t>(primitives & 0x7FFFFFFF));
  }
}

// --- Flush ---

void RenderContext::ApplyShaders() {
  if (technique_ != boundTechnique_) {
    VertexTechnique* technique = GetVertexTechnique(technique_);
    boundTechniqueEntry_ = technique;
    if (!technique) {
      deviceContext_->VSSetShader(nullptr);
    } else {
      deviceContext_->IASetInputLayout(technique->inputLayout.get());
      deviceContext_->VSSetShader(technique->vertexShader.get());
    }
    boundTechnique_ = technique_;
  }

  platform::GpuBuffer* psConst = constantBuffers_[kPSConst].buffer.get();
  bool served = false;
  if (uberShaders && uberShaderHook_ &&
      (pixelShader_ == kPixelShaderWorld || pixelShader_ == kPixelShaderWorldAlphaTest ||
       pixelShader_ == kPixelShaderPhong)) {
    if (uberShaderHook_(*this, pixelShader_)) {
      boundPixelShader_ = pixelShader_;
      deviceContext_->SetConstantBuffers(GpuShaderStage::Pixel, 0, 1, &psConst);
      served = true;
    }
  }
  if (!served && pixelShader_ != boundPixelShader_) {
    PixelShaderEntry* entry = ::GetPixelShader(pixelShader_);
    if (!entry) {
      deviceContext_->PSSetShader(nullptr);
    } else {
      deviceContext_->PSSetShader(entry->shader.get());
      deviceContext_->SetConstantBuffers(GpuShaderStage::Pixel, 0, 1, &psConst);
    }
    boundPixelShader_ = pixelShader_;
  }

  if (geometryShader_ != boundGeometryShader_) {
    GeometryShaderEntry* entry = ::GetGeometryShader(geometryShader_);
    if (!entry) {
      deviceContext_->GSSetShader(nullptr);
    } else {
      deviceContext_->GSSetShader(entry->shader.get());
      platform::GpuBuffer* gsConst = constantBuffers_[kGSConst].buffer.get();
      deviceContext_->SetConstantBuffers(GpuShaderStage::Geometry, 0, 1, &gsConst);
    }
    boundGeometryShader_ = geometryShader_;
  }
}

void RenderContext::FlushState(std::uint32_t topology) {
  if (!deviceContext_) return;

  int rasterizerIndex = -1;
  if ((fillMode_ == 2 || fillMode_ == 3) && cullMode_ >= 1 && cullMode_ <= 3) {
    rasterizerIndex = (multisample_ ? 8 : 0) | ((fillMode_ - 2) * 4) | (cullMode_ - 1);
  }
  // An empty table slot binds null: the device's default rasterizer state.
  platform::GpuRasterizerState* rasterizer = renderer_ ? renderer_->GetRasterizerState(rasterizerIndex) : nullptr;
  if (!rasterizerKnown_ || rasterizer != boundRasterizerState_) {
    deviceContext_->RSSetState(rasterizer);
    boundRasterizerState_ = rasterizer;
    rasterizerKnown_ = true;
  }

  ApplyShaders();

  if (featuresDirty) {
    featuresDirty = false;
    std::int32_t values[kMapCount];
    for (int i = 0; i < kMapCount; ++i) values[i] = features[i];
    SetConstantBytes(kPSConst, kRegFeatures, values, 2);
  }

  UploadConstantBuffers();

  if (depthStencilDirty_) {
    depthStencilDirty_ = false;
    platform::GpuDepthStencilState* state =
        renderer_ ? renderer_->GetStateCache().GetDepthStencilState(depthStencilDesc_) : nullptr;
    // A state changed and changed back since the last draw binds what is bound already.
    if (!depthStencilKnown_ || state != boundDepthStencilState_ || stencilRef_ != boundStencilRef_) {
      deviceContext_->OMSetDepthStencilState(state, stencilRef_);
      boundDepthStencilState_ = state;
      boundStencilRef_ = stencilRef_;
      depthStencilKnown_ = true;
    }
  }

  if (blendDirty_) {
    blendDirty_ = false;
    platform::GpuBlendState* state = renderer_ ? renderer_->GetStateCache().GetBlendState(blendDesc_) : nullptr;
    if (!blendKnown_ || state != boundBlendState_ ||
        std::memcmp(blendFactor_, boundBlendFactor_, sizeof(blendFactor_)) != 0) {
      deviceContext_->OMSetBlendState(state, blendFactor_, 0xFFFFFFFFu);
      boundBlendState_ = state;
      std::memcpy(boundBlendFactor_, blendFactor_, sizeof(blendFactor_));
      blendKnown_ = true;
    }
  }

  FlushTextures();
  for (std::uint32_t mask = samplerDirtyMask_; mask != 0; mask &= mask - 1) {
    FlushSampler(std::countr_zero(mask));
  }

  if (static_cast<int>(topology) != currentTopology_) {
    deviceContext_->IASetPrimitiveTopology(topology);
    currentTopology_ = static_cast<int>(topology);
  }
}

void RenderContext::FlushTextures() {
  if (!deviceContext_) return;
  for (std::uint32_t mask = texturePendingMask_; mask != 0; mask &= mask - 1) {
    const int slot = std::countr_zero(mask);
    if (pendingViews_[slot] == boundViews_[slot]) continue;
    deviceContext_->SetShaderResources(GpuShaderStage::Pixel, static_cast<std::uint32_t>(slot), 1,
                                       &pendingViews_[slot]);
    boundViews_[slot] = pendingViews_[slot];
    samplers_[slot].dirty = true;
    samplers_[slot].bound = nullptr;
    samplers_[slot].bindingKnown = false;
    samplerDirtyMask_ |= 1u << slot;
  }
  texturePendingMask_ = 0;
}

void RenderContext::FlushSampler(int slot) {
  if (!ValidSlot(slot, kSamplerSlotCount) || !deviceContext_) return;
  SamplerSlot& sampler = samplers_[slot];
  samplerDirtyMask_ &= ~(1u << slot);
  if (!sampler.dirty) return;
  sampler.dirty = false;
  const platform::GpuSamplerDesc& desc = sampler.desc;
  int index = -1;
  if (desc.addressU >= 1 && desc.addressU <= 4 && desc.addressV >= 1 && desc.addressV <= 4 && desc.addressW >= 1 &&
      desc.addressW <= 4) {
    index = static_cast<int>((desc.addressU - 1) * 16 + (desc.addressV - 1) * 4 + (desc.addressW - 1));
  }
  platform::GpuSamplerState* state = renderer_ ? renderer_->GetSamplerState(index) : nullptr;
  if (!sampler.bindingKnown || state != sampler.bound) {
    deviceContext_->SetSamplers(GpuShaderStage::Pixel, static_cast<std::uint32_t>(slot), 1, &state);
    sampler.bound = state;
    sampler.bindingKnown = true;
  }
}
