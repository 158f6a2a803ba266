#include "render/device/TorvaRenderer.h"

#include <cfloat>
#include <cstring>

#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "foundation/MetricsTimer.h"
#include "platform/Window.h"
#include "render/device/RenderLayerList.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/DisplayModes.h"
#include "render/device/DynamicBuffer.h"
#include "render/device/GPUMetricsTimer.h"
#include "render/lights/LightLists.h"
#include "render/device/MetricsOverlay.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderStateCache.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderCache.h"
#include "render/world/WorldSettings.h"

using namespace platform;

namespace {

TorvaRenderer* gRenderer = nullptr;
RenderContext* gRenderContext = nullptr;
GpuBackend gBackend = GpuBackend::OpenGL;

std::string& WindowTitle() {
  static std::string title = "Torva";
  return title;
}

// Frame metric slots.
constexpr int kMetricTotalTime = 0;
constexpr int kMetricUpdateTime = 1;
constexpr int kRendererMetricCpuTime = 2;
constexpr int kMetricGpuRenderTime = 3;
constexpr int kMetricCpuBogTime = 4;
constexpr int kMetricNumPrimitives = 5;
constexpr int kMetricNumMemAlloc = 6;
constexpr int kMetricNumMemFree = 7;
constexpr int kMetricMallocTime = 23;

// Vertex-shader registers.
constexpr int kRegMatViewProj = 0;
constexpr int kRegWorldMatrix = 12;
constexpr int kRegViewMatrix = 23;
constexpr int kRegBoxParams = 52;
constexpr int kRegOrtho3DMatrix = 54;

// "Orthographic" vertex: x, y, colour, u, v and a second, unread, coordinate pair.
constexpr std::size_t kOrthoVertexSize = 28;
// Box and bounds vertex: position and colour.
constexpr std::size_t kBoxVertexSize = 16;

void PutFloat(std::uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }
void PutHostU32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

void PutOrthoVertex(std::uint8_t* at, float x, float y, std::uint32_t colour, float u, float v) {
  PutFloat(at + 0, x);
  PutFloat(at + 4, y);
  PutHostU32(at + 8, colour);
  PutFloat(at + 12, u);
  PutFloat(at + 16, v);
  PutFloat(at + 20, 0.0f);
  PutFloat(at + 24, 0.0f);
}

void PutBoxVertex(std::uint8_t* at, const Vector3& p) {
  PutFloat(at + 0, p.x);
  PutFloat(at + 4, p.y);
  PutFloat(at + 8, p.z);
  PutHostU32(at + 12, 0xFFFFFFFFu);
}

// Two triangles over (x0, y0)-(x1, y1) with texture coordinates 0 to 1.
void BuildOrthoQuad(std::uint8_t* out, float x0, float y0, float x1, float y1, std::uint32_t colour) {
  PutOrthoVertex(out + 0 * kOrthoVertexSize, x0, y0, colour, 0.0f, 0.0f);
  PutOrthoVertex(out + 1 * kOrthoVertexSize, x1, y0, colour, 1.0f, 0.0f);
  PutOrthoVertex(out + 2 * kOrthoVertexSize, x0, y1, colour, 0.0f, 1.0f);
  PutOrthoVertex(out + 3 * kOrthoVertexSize, x1, y0, colour, 1.0f, 0.0f);
  PutOrthoVertex(out + 4 * kOrthoVertexSize, x1, y1, colour, 1.0f, 1.0f);
  PutOrthoVertex(out + 5 * kOrthoVertexSize, x0, y1, colour, 0.0f, 1.0f);
}

// Off-centre orthographic projection for pixel coordinates (left 0, right w, bottom h, top 0,
// depth 0 to 1), row by row.
void OrthoRows(float w, float h, float out[16]) {
  const float rows[16] = {2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f / h, 0.0f, 0.0f,
                          0.0f,     0.0f, 1.0f, 0.0f, -1.0f, 1.0f,     0.0f, 1.0f};
  std::memcpy(out, rows, sizeof rows);
}

void MatrixRows(const Matrix4& m, float out[16]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[r][c];
  }
}

// The unit cube's corners in strip order.
const Vector3 kStripCorners[8] = {{0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},
                                  {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},
                                  {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};

}  // namespace

const std::array<std::uint16_t, 14> TorvaRenderer::kBoxStripIndices = {3, 2, 6, 7, 4, 2, 0, 3, 1, 6, 5, 4, 1, 0};

std::array<std::uint16_t, 24> TorvaRenderer::BuildBoxEdgeIndices() {
  std::array<std::uint16_t, 24> indices{};
  std::size_t n = 0;
  for (unsigned j = 0; j < 7; ++j) {
    for (unsigned k = j + 1; k < 8; ++k) {
      const unsigned diff = j ^ k;
      if (diff != 0 && (diff & (diff - 1)) == 0 && n + 2 <= indices.size()) {
        indices[n++] = static_cast<std::uint16_t>(j);
        indices[n++] = static_cast<std::uint16_t>(k);
      }
    }
  }
  return indices;
}

TorvaRenderer* GetRenderer() { return gRenderer; }
RenderContext* GetRenderContext() { return gRenderContext; }

void TorvaRenderer::SetBackend(GpuBackend backend) { gBackend = backend; }
GpuBackend TorvaRenderer::GetBackend() { return gBackend; }
void TorvaRenderer::SetWindowTitle(const std::string& title) { WindowTitle() = title; }
const std::string& TorvaRenderer::GetWindowTitle() { return WindowTitle(); }

TorvaRenderer::TorvaRenderer() {
  width_ = defaultWidth_;
  height_ = defaultHeight_;
  scaleX_ = 1.0f;
  scaleY_ = 1.0f;
  gRenderer = this;

  Initialize();
  if (created_) GetDisplayState().rendererCreated = true;

  safeWidth_ = static_cast<int>(static_cast<float>(defaultWidth_) * 0.99f);
  safeHeight_ = static_cast<int>(static_cast<float>(defaultHeight_) * 0.99f);
  safeLeft_ = (defaultWidth_ - safeWidth_) / 2;
  safeTop_ = (defaultHeight_ - safeHeight_) / 2;

  if (created_) CreateFrameMetrics();
}

TorvaRenderer::~TorvaRenderer() { Shutdown(); }

void TorvaRenderer::CreateFrameMetrics() {
  CreateMetricsTable();
  MetricsTable* table = MetricsTable::Get();
  if (table == nullptr) return;
  const auto add = [table](int slot, DebugMetrics::BaseMetric* metric) {
    if (table->GetMetric(slot) != nullptr || !table->RegisterMetric(slot, metric)) delete metric;
  };
  add(kMetricTotalTime, new DebugMetrics::MetricsTimer("TotalTime", 0xFF0000FFu));
  add(kMetricUpdateTime, new DebugMetrics::MetricsTimer("UpdateTime", 0xFF0000FFu));
  add(kRendererMetricCpuTime, new DebugMetrics::MetricsTimer("CPURenderTime", 0xFF0000FFu));
  add(kMetricCpuBogTime, new DebugMetrics::MetricsTimer("CPUBogTime", 0xFF0000FFu));
  add(kMetricMallocTime, new DebugMetrics::MetricsTimer("MallocTime", 0xFF0000FFu));
  add(kMetricGpuRenderTime, new GPUMetricsTimer("GPURenderTime", 0xFF0000FFu));
  add(kMetricNumPrimitives, new DebugMetrics::MetricsCounter("NumPrimitives", 0xFFFFFFFFu));
  add(kMetricNumMemAlloc, new DebugMetrics::MetricsCounter("NumMemAlloc", 0xFFFFFFFFu));
  add(kMetricNumMemFree, new DebugMetrics::MetricsCounter("NumMemFree", 0xFFFFFFFFu));
}

void TorvaRenderer::Initialize() {
  // Window class and icon have no counterpart here: the platform window carries its own.
  ResolveDisplayMode();
  const DisplayState& state = GetDisplayState();
  windowX_ = state.currentX;
  windowY_ = state.currentY;

  WindowDesc desc;
  desc.title = WindowTitle();
  desc.x = windowX_;
  desc.y = windowY_;
  desc.width = width_;
  desc.height = height_;
  desc.style = WindowStyle::Windowed;
  WindowBackend windowBackend = WindowBackend::Headless;
  if (gBackend == GpuBackend::OpenGL) {
    windowBackend = WindowBackend::Sdl;
    desc.openGL = true;
  }
  window_ = OpenWindow(desc, windowBackend);
  if (window_ == nullptr) {
    creationError_ = "The game window could not be opened.";
    return;
  }

  if (!CreateDevice()) return;
  CreateDepthBuffer();

  SetSceneViewport();
  CreateSamplerStates();
  CreateRasterizerStates();
  GpuRenderTargetView* const views[1] = {backBufferView_.get()};
  deviceContext_->OMSetRenderTargets(1, views, depthView_.get());

  CreateBuiltInShaders();
  CreateSceneTarget();

  BindSceneTarget();
  if (context_ != nullptr) context_->Clear(0, true, true, true);
  if (borderless_) SetWindowStyle(true);
  FitBorderlessWindowToMonitor();
  created_ = true;
}

bool TorvaRenderer::CreateDevice() {
  GpuSwapChainDesc desc;
  desc.width = static_cast<std::uint32_t>(width_);
  desc.height = static_cast<std::uint32_t>(height_);
  desc.refreshNumerator = 60;
  desc.refreshDenominator = 1;
  desc.format = GpuFormat::R8G8B8A8_Unorm;
  desc.sampleCount = 1;
  desc.sampleQuality = 0;
  desc.bufferUsage = GpuBind::RenderTarget;
  desc.bufferCount = 1;
  desc.windowed = true;
  desc.flags = kGpuSwapChainAllowModeSwitch;

  std::string error;
  if (CreateGpuDeviceAndSwapChain(gBackend, window_.get(), desc, device_, swapChain_, &error) != GpuResult::Ok ||
      device_ == nullptr || swapChain_ == nullptr) {
    creationError_ = "No graphics device could be created";
    if (!error.empty()) creationError_ += ": " + error;
    device_.reset();
    swapChain_.reset();
    return false;
  }
  deviceContext_ = device_->GetImmediateContext();

  stateCache_ = std::make_unique<RenderStateCache>(device_.get());
  context_ = std::make_unique<RenderContext>(this, deviceContext_);
  context_->SetUberShaderHook(&ServeUberPixelShader);
  gRenderContext = context_.get();

  backBuffer_ = swapChain_->GetBuffer(0);
  if (backBuffer_ != nullptr) backBufferView_ = device_->CreateRenderTargetView(backBuffer_, nullptr);

  if (std::unique_ptr<GpuFactory> factory = CreateGpuFactory(gBackend)) {
    factory->MakeWindowAssociation(window_.get(), kGpuWindowAssociationNoAltEnter);
  }

  DisplayState& state = GetDisplayState();
  if (state.currentMode == kDisplayModeExclusive) {
    state.currentMode = kDisplayModeBorderless;
    state.displayChangePending = true;
  }
  return true;
}

bool TorvaRenderer::CreateDepthBuffer() {
  GpuTexture2DDesc desc;
  desc.width = static_cast<std::uint32_t>(width_);
  desc.height = static_cast<std::uint32_t>(height_);
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.format = GpuFormat::D24_Unorm_S8_Uint;
  desc.sampleCount = 1;
  desc.sampleQuality = 0;
  desc.usage = GpuUsage::Default;
  desc.bindFlags = GpuBind::DepthStencil;
  depthBuffer_ = device_->CreateTexture2D(desc, nullptr);
  if (depthBuffer_ == nullptr) return false;
  depthView_ = device_->CreateDepthStencilView(depthBuffer_.get(), nullptr);
  return depthView_ != nullptr;
}

void TorvaRenderer::CreateSamplerStates() {
  for (std::uint32_t u = 1; u <= 4; ++u) {
    for (std::uint32_t v = 1; v <= 4; ++v) {
      for (std::uint32_t w = 1; w <= 4; ++w) {
        GpuSamplerDesc desc;
        desc.filter = GpuFilter::MinMagMipLinear;
        desc.addressU = u;
        desc.addressV = v;
        desc.addressW = w;
        desc.mipLODBias = 0.0f;
        desc.maxAnisotropy = 16;
        desc.comparisonFunc = GpuComparison::Never;
        for (float& c : desc.borderColor) c = 0.0f;
        desc.minLOD = 0.0f;
        desc.maxLOD = FLT_MAX;
        const std::uint32_t index = (u - 1) * 16 + (v - 1) * 4 + (w - 1);
        samplerStates_[index] = device_->CreateSamplerState(desc);
        if (samplerStates_[index] == nullptr) return;
      }
    }
  }
}

void TorvaRenderer::CreateRasterizerStates() {
  for (std::uint32_t multisample = 0; multisample <= 1; ++multisample) {
    for (std::uint32_t fill = GpuFill::Wireframe; fill <= GpuFill::Solid; ++fill) {
      for (std::uint32_t cull = GpuCull::None; cull <= GpuCull::Back; ++cull) {
        GpuRasterizerDesc desc;
        desc.fillMode = fill;
        desc.cullMode = cull;
        desc.frontCounterClockwise = false;
        desc.depthBias = 0;
        desc.depthBiasClamp = 0.0f;
        desc.slopeScaledDepthBias = 1.0f;
        desc.depthClipEnable = true;
        desc.scissorEnable = false;
        desc.multisampleEnable = multisample != 0;
        desc.antialiasedLineEnable = false;
        const std::uint32_t index = (multisample * 8) | ((fill - 2) * 4) | (cull - 1);
        rasterizerStates_[index] = device_->CreateRasterizerState(desc);
        if (rasterizerStates_[index] == nullptr) return;
      }
    }
  }
}

GpuRasterizerState* TorvaRenderer::GetRasterizerState(int index) const {
  if (index < 0 || index >= kRasterizerStateCount) return nullptr;
  return rasterizerStates_[index].get();
}

GpuSamplerState* TorvaRenderer::GetSamplerState(int index) const {
  if (index < 0 || index >= kSamplerStateCount) return nullptr;
  return samplerStates_[index].get();
}

bool TorvaRenderer::CreateBuiltInShaders() {
  if (device_ == nullptr) return false;
  return CreateBuiltInShaderObjects(*device_, *this);
}

int TorvaRenderer::GetSceneWidth() const {
  return static_cast<int>(static_cast<float>(width_) * scaleX_ * renderScale_);
}

int TorvaRenderer::GetSceneHeight() const {
  return static_cast<int>(static_cast<float>(height_) * scaleY_ * renderScale_);
}

void TorvaRenderer::CreateSceneTarget() {
  sceneTarget_ = std::make_unique<RenderTarget>(device_.get(), deviceContext_, GetSceneWidth(), GetSceneHeight(),
                                                GpuFormat::B8G8R8A8_Unorm,
                                                RenderTarget::kColor | RenderTarget::kDepthStencil |
                                                    RenderTarget::kDepthReadable);
}

void TorvaRenderer::SetSceneViewport() {
  if (deviceContext_ == nullptr) return;
  GpuViewport viewport;
  viewport.width = static_cast<float>(GetSceneWidth());
  viewport.height = static_cast<float>(GetSceneHeight());
  deviceContext_->RSSetViewports(1, &viewport);
}

void TorvaRenderer::SetFullViewport() {
  if (deviceContext_ == nullptr) return;
  GpuViewport viewport;
  viewport.width = static_cast<float>(width_);
  viewport.height = static_cast<float>(height_);
  deviceContext_->RSSetViewports(1, &viewport);
}

void TorvaRenderer::SetOrthoRegisters(float width, float height) {
  float rows[16];
  OrthoRows(width, height, rows);
  context_->SetShaderConstants(kVSConst, kRegOrthoMatrix, rows, 4);
}

void TorvaRenderer::SetOrthoScaling(float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  context_->SetShaderConstants(kVSConst, kRegOrthoScaling, values, 1);
}

void TorvaRenderer::BindSceneTarget() {
  if (context_ == nullptr) return;
  if (upscaledThisFrame_) {
    SetFullViewport();
  } else {
    SetSceneViewport();
  }
  context_->ClearTextureSlots();
  context_->SetRenderTarget(sceneTarget_.get(), false, true);
}

void TorvaRenderer::ResetTextureSlot(int slot) {
  if (context_ == nullptr || slot < 0 || slot >= kTextureSlotCount) return;
  if (slot == 3) {
    context_->ClearTextureSlot(3);
  } else {
    context_->SetDefaultTexture(slot);
  }
}

void TorvaRenderer::BeginFrame(bool clear) {
  if (!created_) return;
  upscaledThisFrame_ = false;
  if (GetDisplayState().displayChangePending) ApplyDisplayChange();

  if (MetricsTable::MetricsOn()) {
    StartMetric(kMetricGpuRenderTime);
    ResetMetric(kMetricMallocTime);
  }
  DynamicBuffer::ResetThreadCursor();

  const float w = static_cast<float>(GetSceneWidth());
  const float h = static_cast<float>(GetSceneHeight());
  SetOrthoRegisters(w, h);

  context_->ResetState();
  context_->BindConstantBuffers();

  context_->SetRenderTarget(sceneTarget_.get(), false, true);
  if (clear && sceneTarget_ != nullptr) sceneTarget_->Clear(0, true, true, true);

  SetOrthoScaling(0.0f, 0.0f, w / 1920.0f, h / 1080.0f);
  SetSceneViewport();
}

bool TorvaRenderer::EndFrame() {
  if (!created_) return false;
  if (showMetricsOverlay) DrawMetricsOverlay();
  UpscaleToBackBuffer(true);
  if (MetricsTable::MetricsOn()) StopMetric(kMetricGpuRenderTime);
  if (deviceLost_) return false;
  if (minimised_) return true;
  const GpuResult result = swapChain_->Present(static_cast<std::uint32_t>(syncInterval), 0);
  if (result == GpuResult::DeviceLost || device_->GetDeviceRemovedReason() == GpuResult::DeviceLost) {
    deviceLost_ = true;
    return false;
  }
  if (result != GpuResult::Ok) return false;
  ++presentedFrames_;
  return true;
}

void TorvaRenderer::UpscaleToBackBuffer(bool atFrameEnd) {
  if (context_ == nullptr) return;
  const bool fullScale = renderScale_ == 1.0f;
  if (atFrameEnd != fullScale || upscaledThisFrame_) return;

  context_->SetRenderTarget(nullptr, true, true);
  context_->SetTextureView(0, sceneTarget_ != nullptr ? sceneTarget_->GetColorShaderView() : nullptr);
  context_->SelectTechnique(kTechniqueOrthographic);
  context_->SelectPixelShader(kPixelShaderBasicOneTexture);
  context_->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context_->SetDepthTest(false);

  const float x0 = static_cast<float>(static_cast<int>(letterboxOrigin_.x));
  const float y0 = static_cast<float>(static_cast<int>(letterboxOrigin_.y));
  const float x1 = static_cast<float>(static_cast<int>(static_cast<float>(width_) * scaleX_ + letterboxOrigin_.x));
  const float y1 = static_cast<float>(static_cast<int>(static_cast<float>(height_) * scaleY_ + letterboxOrigin_.y));
  std::uint8_t vertices[6 * kOrthoVertexSize];
  BuildOrthoQuad(vertices, x0, y0, x1, y1, 0xFFFFFFFFu);

  SetOrthoRegisters(static_cast<float>(width_), static_cast<float>(height_));
  SetOrthoScaling(0.0f, 0.0f, 1.0f, 1.0f);
  SetFullViewport();

  if (scaleX_ != 1.0f || scaleY_ != 1.0f) context_->Clear(0, true, true, true);
  letterboxChanged_ = false;

  context_->DrawPrimitiveUP(GpuTopology::TriangleList, 6, vertices, kOrthoVertexSize);
  upscaledThisFrame_ = true;
  context_->SetDepthTest(true);
  SetOrthoScaling(letterboxOrigin_.x, letterboxOrigin_.y, static_cast<float>(width_) * scaleX_ / 1920.0f,
                  static_cast<float>(height_) * scaleY_ / 1080.0f);
}

std::unique_ptr<GpuBuffer> TorvaRenderer::CreateIndexBuffer(std::uint32_t indexCount, const void* data,
                                                            bool dynamic) {
  if (device_ == nullptr) return nullptr;
  GpuBufferDesc desc;
  desc.byteWidth = indexCount * 2;
  desc.usage = dynamic ? GpuUsage::Dynamic : GpuUsage::Default;
  desc.bindFlags = GpuBind::IndexBuffer;
  desc.cpuAccessFlags = dynamic ? GpuCpuAccess::Write : 0;
  GpuSubresourceData initial;
  initial.data = data;
  return device_->CreateBuffer(desc, data != nullptr ? &initial : nullptr);
}

std::unique_ptr<GpuBuffer> TorvaRenderer::CreateVertexBuffer(std::uint32_t byteSize, const void* data, bool dynamic) {
  if (device_ == nullptr) return nullptr;
  GpuBufferDesc desc;
  desc.byteWidth = byteSize;
  desc.usage = dynamic ? GpuUsage::Dynamic : GpuUsage::Default;
  desc.bindFlags = GpuBind::VertexBuffer;
  desc.cpuAccessFlags = dynamic ? GpuCpuAccess::Write : 0;
  GpuSubresourceData initial;
  initial.data = data;
  return device_->CreateBuffer(desc, data != nullptr ? &initial : nullptr);
}

RenderTarget* TorvaRenderer::AcquireRenderTarget(int width, int height, std::uint32_t flags) {
  ScopedCriticalSection hold(lock_);
  for (const std::unique_ptr<RenderTarget>& target : renderTargetPool_) {
    if (!target->inUse && target->GetWidth() == width && target->GetHeight() == height &&
        target->GetFormat() == GpuFormat::B8G8R8A8_Unorm && target->GetFlags() == flags) {
      target->inUse = true;
      return target.get();
    }
  }
  renderTargetPool_.push_back(
      std::make_unique<RenderTarget>(device_.get(), deviceContext_, width, height, GpuFormat::B8G8R8A8_Unorm, flags));
  renderTargetPool_.back()->inUse = true;
  return renderTargetPool_.back().get();
}

std::size_t TorvaRenderer::GetRenderTargetPoolSize() const {
  ScopedCriticalSection hold(lock_);
  return renderTargetPool_.size();
}

void TorvaRenderer::DrawRectangle(const RenderRect& rect, std::uint32_t colour) {
  if (context_ == nullptr) return;
  context_->SelectTechnique(kTechniqueOrthographic);
  context_->SelectPixelShader(kPixelShaderBasicNoTexture);
  context_->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context_->SetRenderState(RenderContext::kStateSrcBlend, GpuBlend::SrcAlpha);
  context_->SetRenderState(RenderContext::kStateDestBlend, GpuBlend::InvSrcAlpha);
  context_->SetDepthTest(false);
  std::uint8_t vertices[6 * kOrthoVertexSize];
  BuildOrthoQuad(vertices, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, colour);
  context_->DrawPrimitiveUP(GpuTopology::TriangleList, 6, vertices, kOrthoVertexSize);
}

void TorvaRenderer::DrawRectangleOutline(const RenderRect& rect) {
  constexpr float kThickness = 2.0f;
  constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  DrawRectangle({rect.x, rect.y, rect.width, kThickness}, kWhite);
  DrawRectangle({rect.x, rect.y + rect.height - kThickness, rect.width, kThickness}, kWhite);
  DrawRectangle({rect.x, rect.y, kThickness, rect.height}, kWhite);
  DrawRectangle({rect.x + rect.width - kThickness, rect.y, kThickness, rect.height}, kWhite);
}

void TorvaRenderer::DrawColoredQuad(const void* vertices) {
  if (context_ == nullptr || vertices == nullptr) return;
  // Orthographic over the scaled 2D space, origin at the top-left.
  const float w = static_cast<float>(GetSceneWidth());
  const float h = static_cast<float>(GetSceneHeight());
  float rows[16];
  OrthoRows(w, h, rows);
  context_->SetShaderConstants(kVSConst, kRegOrtho3DMatrix, rows, 4);
  context_->SelectTechnique(kTechniqueOrtho3DNoTexture);
  context_->SelectPixelShader(kPixelShaderNoTexture);
  context_->SetDepthTest(false);
  context_->DrawPrimitiveUP(GpuTopology::TriangleList, 6, vertices, 24);
}

void TorvaRenderer::CreateBoxBuffers() {
  BoundingBox unit(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f});
  Vector3 corners[8];
  unit.GetCorners(corners);
  std::uint8_t cornerBytes[8 * kBoxVertexSize];
  std::uint8_t stripBytes[8 * kBoxVertexSize];
  for (int i = 0; i < 8; ++i) {
    PutBoxVertex(cornerBytes + i * kBoxVertexSize, corners[i]);
    PutBoxVertex(stripBytes + i * kBoxVertexSize, kStripCorners[i]);
  }
  const std::array<std::uint16_t, 24> edges = BuildBoxEdgeIndices();

  const auto make = [this](const void* data, std::uint32_t size, std::uint32_t bind) {
    GpuBufferDesc desc;
    desc.byteWidth = size;
    desc.usage = GpuUsage::Immutable;
    desc.bindFlags = bind;
    GpuSubresourceData initial;
    initial.data = data;
    return device_->CreateBuffer(desc, &initial);
  };
  boxCornerVertices_ = make(cornerBytes, sizeof cornerBytes, GpuBind::VertexBuffer);
  boxEdgeIndices_ = make(edges.data(), sizeof(std::uint16_t) * edges.size(), GpuBind::IndexBuffer);
  boxStripVertices_ = make(stripBytes, sizeof stripBytes, GpuBind::VertexBuffer);
  boxStripIndices_ =
      make(kBoxStripIndices.data(), sizeof(std::uint16_t) * kBoxStripIndices.size(), GpuBind::IndexBuffer);
}

void TorvaRenderer::DrawBox(const Matrix4& world, const BoundingBox& box, std::uint32_t colour, bool solid) {
  if (context_ == nullptr) return;
  if (boxCornerVertices_ == nullptr) CreateBoxBuffers();
  float rows[16];
  MatrixRows(world, rows);
  context_->SetShaderConstants(kVSConst, kRegWorldMatrix, rows, 4);
  Matrix4 viewProj;
  Matrix4::Multiply(context_->viewMatrix, context_->projectionMatrix, viewProj);
  MatrixRows(viewProj, rows);
  context_->SetShaderConstants(kVSConst, kRegMatViewProj, rows, 4);
  MatrixRows(context_->viewMatrix, rows);
  context_->SetShaderConstants(kVSConst, kRegViewMatrix, rows, 4);
  const float params[8] = {(box.min.x + box.max.x) / 2.0f,
                           (box.min.y + box.max.y) / 2.0f,
                           (box.min.z + box.max.z) / 2.0f,
                           0.0f,
                           box.max.x - box.min.x,
                           box.max.y - box.min.y,
                           box.max.z - box.min.z,
                           0.0f};
  context_->SetShaderConstants(kVSConst, kRegBoxParams, params, 2);
  context_->SetConstColor(colour);
  context_->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context_->SetRenderState(RenderContext::kStateSrcBlend, GpuBlend::SrcAlpha);
  context_->SetRenderState(RenderContext::kStateDestBlend, GpuBlend::InvSrcAlpha);
  context_->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context_->SelectTechnique(kTechniqueBox);
  context_->SelectPixelShader(kPixelShaderBox);

  GpuBuffer* indexBuffer = solid ? boxStripIndices_.get() : boxEdgeIndices_.get();
  context_->SetVertexBuffer(solid ? boxStripVertices_.get() : boxCornerVertices_.get(),
                            static_cast<int>(kBoxVertexSize));
  deviceContext_->IASetIndexBuffer(indexBuffer, GpuFormat::R16_Uint, 0);
  if (solid) {
    context_->DrawIndexed(GpuTopology::TriangleStrip, 0, static_cast<int>(kBoxStripIndices.size()));
  } else {
    context_->DrawIndexed(GpuTopology::LineList, 0, 24);
  }

  context_->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context_->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context_->SetRenderState(RenderContext::kStateColorWriteEnable, GpuColorWrite::All);
}

void TorvaRenderer::DrawOcclusionBox(const Matrix4& world, const BoundingBox& box) {
  if (context_ == nullptr) return;
  const Vector3 size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  const Vector3 centre{(box.min.x + box.max.x) / 2.0f, (box.min.y + box.max.y) / 2.0f,
                       (box.min.z + box.max.z) / 2.0f};
  std::uint8_t vertices[8 * kBoxVertexSize];
  for (int i = 0; i < 8; ++i) {
    const Vector3 local{kStripCorners[i].x * size.x + centre.x, kStripCorners[i].y * size.y + centre.y,
                        kStripCorners[i].z * size.z + centre.z};
    const Vector3 p{local.x * world.m[0][0] + local.y * world.m[1][0] + local.z * world.m[2][0] + world.m[3][0],
                    local.x * world.m[0][1] + local.y * world.m[1][1] + local.z * world.m[2][1] + world.m[3][1],
                    local.x * world.m[0][2] + local.y * world.m[1][2] + local.z * world.m[2][2] + world.m[3][2]};
    PutBoxVertex(vertices + i * kBoxVertexSize, p);
  }
  float rows[16];
  Matrix4 viewProj;
  Matrix4::Multiply(context_->viewMatrix, context_->projectionMatrix, viewProj);
  MatrixRows(viewProj, rows);
  context_->SetShaderConstants(kVSConst, kRegMatViewProj, rows, 4);
  MatrixRows(context_->viewMatrix, rows);
  context_->SetShaderConstants(kVSConst, kRegViewMatrix, rows, 4);
  context_->SetConstColor(0xFFFFFFFFu);
  context_->SelectTechnique(kTechniqueBounds);
  context_->SelectPixelShader(kPixelShaderNoTexture);
  context_->SetRenderState(RenderContext::kStateColorWriteEnable, 0);
  context_->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context_->DrawIndexedPrimitiveUP(GpuTopology::TriangleStrip, static_cast<std::uint32_t>(kBoxStripIndices.size()),
                                   kBoxStripIndices.data(), vertices);
  context_->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context_->SetRenderState(RenderContext::kStateColorWriteEnable, GpuColorWrite::All);
}

void TorvaRenderer::DrawFullScreenQuad(std::uint32_t colour) {
  if (context_ == nullptr) return;
  float rows[16];
  OrthoRows(static_cast<float>(defaultWidth_), static_cast<float>(defaultHeight_), rows);
  context_->SetShaderConstants(kVSConst, kRegMatViewProj, rows, 4);
  std::uint8_t vertices[6 * kOrthoVertexSize];
  BuildOrthoQuad(vertices, 0.0f, 0.0f, static_cast<float>(defaultWidth_), static_cast<float>(defaultHeight_), colour);
  context_->DrawPrimitiveUP(GpuTopology::TriangleList, 6, vertices, kOrthoVertexSize);
}

void TorvaRenderer::DrawFullScreenTexture(GpuShaderResourceView* texture, float alpha) {
  if (context_ == nullptr) return;
  context_->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context_->SetRenderState(RenderContext::kStateSrcBlend, GpuBlend::SrcAlpha);
  context_->SetRenderState(RenderContext::kStateDestBlend, GpuBlend::InvSrcAlpha);
  context_->SelectTechnique(kTechniqueOrthographic);
  context_->SelectPixelShader(kPixelShaderBasicOneTexture);
  context_->SetTextureView(0, texture);
  context_->SetDepthTest(false);
  const std::uint32_t alphaByte = static_cast<std::uint32_t>(static_cast<int>(alpha * 255.5f)) & 0xFFu;
  DrawFullScreenQuad((alphaByte << 24) | 0xFFFFFFu);
}

void TorvaRenderer::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Lights outside the scene hold shadow targets on this device: they go first.
  ReleaseWorldConfigLights();
  ResetLightLists();
  // The world's scene renderer holds instance buffers on this device.
  GetRenderLayerList().DestroySceneRenderer();
  // The metrics (and the GPU timer's queries) go before the device.
  if (created_) MetricsTable::Delete();
  FreeTimestampQueryPool();
  ReleaseOcclusionQueries();

  if (deviceContext_ != nullptr) {
    GpuRenderTargetView* const none[4] = {};
    deviceContext_->OMSetRenderTargets(4, none, nullptr);
    deviceContext_->ClearState();
  }
  backBufferView_.reset();
  backBuffer_ = nullptr;
  depthView_.reset();
  depthBuffer_.reset();
  sceneTarget_.reset();
  if (deviceContext_ != nullptr) deviceContext_->Flush();
  boxCornerVertices_.reset();
  boxEdgeIndices_.reset();
  boxStripVertices_.reset();
  boxStripIndices_.reset();
  if (swapChain_ != nullptr) swapChain_->SetFullscreenState(false);
  swapChain_.reset();
  if (gRenderContext == context_.get()) gRenderContext = nullptr;
  context_.reset();
  {
    ScopedCriticalSection hold(lock_);
    renderTargetPool_.clear();
  }
  if (device_ != nullptr) ReleaseBuiltInShaderObjects();
  for (auto& state : rasterizerStates_) state.reset();
  for (auto& state : samplerStates_) state.reset();
  if (stateCache_ != nullptr) stateCache_->Clear();
  stateCache_.reset();
  deviceContext_ = nullptr;
  device_.reset();
  window_.reset();
  GetDisplayState().rendererCreated = false;
  if (gRenderer == this) gRenderer = nullptr;
}
