#pragma once

// The headless graphics backend: no GPU. It checks every call as a real device would and
// answers null / Failed on bad arguments, keeps resources in CPU memory (so uploads can be
// read back), and records what it is asked for tests: created objects, uploads, draws with
// the state they used, the calls in order and the presents.
//
// Recorded pointers are identities: an object destroyed after the draw that used it
// leaves its pointer in the record; compare it, do not follow it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/GpuDevice.h"

namespace platform {

struct GpuShaderBlob;

// Every call the context and swap chain take, in the order the call log holds them.
enum class HeadlessCall : std::uint8_t {
  IASetInputLayout,
  IASetVertexBuffers,
  IASetIndexBuffer,
  IASetPrimitiveTopology,
  VSSetShader,
  GSSetShader,
  PSSetShader,
  SetConstantBuffers,
  SetShaderResources,
  SetSamplers,
  RSSetState,
  RSSetViewports,
  OMSetRenderTargets,
  OMSetBlendState,
  OMSetDepthStencilState,
  Draw,
  DrawIndexed,
  DrawInstanced,
  DrawIndexedInstanced,
  ClearRenderTargetView,
  ClearDepthStencilView,
  Map,
  Unmap,
  UpdateSubresource,
  CopyResource,
  CopySubresourceRegion,
  GenerateMips,
  Begin,
  End,
  GetData,
  Flush,
  ClearState,
  Present,
  SetPredication,
};

// Kinds of object a device creates; the index of HeadlessGpuStats::created.
enum class HeadlessObjectKind : std::uint8_t {
  Buffer,
  Texture2D,
  Texture3D,
  ShaderResourceView,
  RenderTargetView,
  DepthStencilView,
  InputLayout,
  VertexShader,
  PixelShader,
  GeometryShader,
  BlendState,
  DepthStencilState,
  RasterizerState,
  SamplerState,
  Query,
  Count,
};

constexpr std::uint32_t kHeadlessViewportSlots = 16;

struct HeadlessStageState {
  GpuBuffer* constantBuffers[kGpuConstantBufferSlots] = {};
  GpuShaderResourceView* shaderResources[kGpuShaderResourceSlots] = {};
  GpuSamplerState* samplers[kGpuSamplerSlots] = {};
};

// Everything bound to the context at a draw.
struct HeadlessBoundState {
  GpuInputLayout* inputLayout = nullptr;
  GpuBuffer* vertexBuffers[kGpuVertexBufferSlots] = {};
  std::uint32_t vertexStrides[kGpuVertexBufferSlots] = {};
  std::uint32_t vertexOffsets[kGpuVertexBufferSlots] = {};
  GpuBuffer* indexBuffer = nullptr;
  GpuFormat indexFormat = GpuFormat::Unknown;
  std::uint32_t indexOffset = 0;
  std::uint32_t topology = GpuTopology::Undefined;

  GpuVertexShader* vertexShader = nullptr;
  GpuGeometryShader* geometryShader = nullptr;
  GpuPixelShader* pixelShader = nullptr;
  HeadlessStageState stages[3];  // by GpuShaderStage

  GpuRasterizerState* rasterizerState = nullptr;
  GpuBlendState* blendState = nullptr;
  float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::uint32_t sampleMask = 0xFFFFFFFF;
  GpuDepthStencilState* depthStencilState = nullptr;
  std::uint32_t stencilRef = 0;

  GpuRenderTargetView* renderTargets[kGpuRenderTargetSlots] = {};
  std::uint32_t renderTargetCount = 0;
  GpuDepthStencilView* depthStencil = nullptr;
  GpuViewport viewports[kHeadlessViewportSlots] = {};
  std::uint32_t viewportCount = 0;

  const HeadlessStageState& Stage(GpuShaderStage stage) const { return stages[static_cast<int>(stage)]; }
};

struct HeadlessDrawRecord {
  HeadlessCall call = HeadlessCall::Draw;  // which of the four draw calls
  std::uint32_t count = 0;                 // vertices, or indices for the indexed draws (per instance)
  std::uint32_t instanceCount = 1;
  std::uint32_t start = 0;                 // start vertex, or start index
  std::int32_t baseVertex = 0;
  std::uint32_t startInstance = 0;
  // The bound state at the draw; shared by consecutive draws that bound nothing new.
  // Valid until ClearRecords.
  const HeadlessBoundState* state = nullptr;
};

enum class HeadlessUploadKind : std::uint8_t { Map, Unmap, UpdateSubresource };

struct HeadlessUploadRecord {
  HeadlessUploadKind kind = HeadlessUploadKind::Map;
  GpuResource* resource = nullptr;
  std::uint32_t subresource = 0;
  GpuMap mapType = GpuMap::Write;  // Map and Unmap (the type of the map it closes)
  std::uint32_t byteCount = 0;     // UpdateSubresource: bytes written
};

struct HeadlessGpuStats {
  std::uint32_t created[static_cast<int>(HeadlessObjectKind::Count)] = {};
  std::uint32_t failedCreates = 0;  // Create calls answered with null
  std::uint32_t invalidCalls = 0;   // context calls rejected (Unmap without Map, bad UpdateSubresource...)
  std::uint64_t draws = 0;
  std::uint64_t maps = 0;
  std::uint64_t unmaps = 0;
  std::uint64_t updates = 0;  // UpdateSubresource
  std::uint64_t copies = 0;   // CopyResource and CopySubresourceRegion
  std::uint64_t presents = 0;
  std::uint64_t predicatedSkips = 0;  // draws and clears the set predicate skipped

  // Descriptions of what was created, in order.
  std::vector<GpuBufferDesc> buffers;
  std::vector<GpuTexture2DDesc> textures2D;
  std::vector<GpuTexture3DDesc> textures3D;
  std::vector<GpuBlendDesc> blendStates;
  std::vector<GpuDepthStencilDesc> depthStencilStates;
  std::vector<GpuRasterizerDesc> rasterizerStates;
  std::vector<GpuSamplerDesc> samplerStates;
  std::vector<GpuQueryDesc> queries;

  std::uint32_t Created(HeadlessObjectKind kind) const { return created[static_cast<int>(kind)]; }
};

struct HeadlessPresentRecord {
  std::uint32_t syncInterval = 0;
  std::uint32_t flags = 0;
};

// Where one subresource lies in a resource's CPU bytes (tightly packed rows).
struct HeadlessSubresourceLayout {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t rowPitch = 0;    // bytes of a row (of 4x4 blocks when compressed)
  std::uint32_t depthPitch = 0;  // bytes of a slice
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
};

struct HeadlessGpuCore;

class HeadlessGpuDevice : public GpuDevice {
public:
  HeadlessGpuDevice();
  ~HeadlessGpuDevice() override;

  std::unique_ptr<GpuBuffer> CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuTexture2D> CreateTexture2D(const GpuTexture2DDesc& desc,
                                                const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuTexture3D> CreateTexture3D(const GpuTexture3DDesc& desc,
                                                const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuShaderResourceView> CreateShaderResourceView(GpuResource* resource,
                                                                 const GpuViewDesc* desc) override;
  std::unique_ptr<GpuRenderTargetView> CreateRenderTargetView(GpuResource* resource,
                                                             const GpuViewDesc* desc) override;
  std::unique_ptr<GpuDepthStencilView> CreateDepthStencilView(GpuResource* resource,
                                                             const GpuViewDesc* desc) override;
  std::unique_ptr<GpuInputLayout> CreateInputLayout(const GpuInputElementDesc* elements, std::uint32_t count,
                                                    const void* vertexShaderBytecode,
                                                    std::size_t bytecodeSize) override;
  std::unique_ptr<GpuVertexShader> CreateVertexShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuPixelShader> CreatePixelShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuGeometryShader> CreateGeometryShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuBlendState> CreateBlendState(const GpuBlendDesc& desc) override;
  std::unique_ptr<GpuDepthStencilState> CreateDepthStencilState(const GpuDepthStencilDesc& desc) override;
  std::unique_ptr<GpuRasterizerState> CreateRasterizerState(const GpuRasterizerDesc& desc) override;
  std::unique_ptr<GpuSamplerState> CreateSamplerState(const GpuSamplerDesc& desc) override;
  std::unique_ptr<GpuQuery> CreateQuery(const GpuQueryDesc& desc) override;
  GpuDeviceContext* GetImmediateContext() override;
  GpuResult GetDeviceRemovedReason() const override;

  // --- Records ---
  const HeadlessGpuStats& GetStats() const;
  const std::vector<HeadlessDrawRecord>& GetDraws() const;
  const std::vector<HeadlessUploadRecord>& GetUploads() const;
  const std::vector<HeadlessCall>& GetCalls() const;
  const std::vector<HeadlessPresentRecord>& GetPresents() const;
  // Uploads of one resource of one kind.
  std::size_t CountUploads(const GpuResource* resource, HeadlessUploadKind kind) const;
  // Why the last Create or context call was refused ("" when none was).
  const std::string& GetLastError() const;
  // Forgets every record and counter; bound state and objects stay.
  void ClearRecords();
  // Draw records (with their state) and the call log (with the upload and present records,
  // the swap chain's among them) are on by default; the counters always run. Turn them off for long runs such as
  // benchmarks, or ClearRecords each frame: a recorded draw that follows a state change
  // keeps a copy of the whole bound state (about 2 KB).
  void SetRecordDraws(bool on);
  void SetRecordCalls(bool on);
  // What is bound now.
  const HeadlessBoundState& GetBoundState() const;

  // --- Simulation switches ---
  void SetDeviceLost(bool lost);
  void SetOcclusionSamples(std::uint64_t samples);  // what occlusion queries answer (0)
  void SetTimestamp(std::uint64_t tick);            // the next timestamp End reads this
  void SetTimestampStep(std::uint64_t step);        // added after each timestamp End (1000)
  void SetTimestampDisjoint(bool disjoint);         // what disjoint queries answer (false)
  void SetPredicateVisible(bool visible);           // what occlusion predicates answer (true)
  // While false, occlusion queries and predicates answer NotReady (the GPU is behind);
  // predication still uses the scripted answer, as the GPU decides it in order (true).
  void SetOcclusionResultsReady(bool ready);
  // While false, timestamp and disjoint queries answer NotReady (true).
  void SetTimestampResultsReady(bool ready);

  const std::shared_ptr<HeadlessGpuCore>& Core() const { return core_; }

private:
  std::shared_ptr<HeadlessGpuCore> core_;
};

class HeadlessGpuSwapChain : public GpuSwapChain {
public:
  // desc must be valid with a non-zero size (CreateHeadlessGpuDeviceAndSwapChain checks it).
  HeadlessGpuSwapChain(HeadlessGpuDevice& device, Window* window, const GpuSwapChainDesc& desc);
  ~HeadlessGpuSwapChain() override;

  GpuTexture2D* GetBuffer(std::uint32_t index) override;
  const GpuSwapChainDesc& GetDesc() const override { return desc_; }
  GpuResult Present(std::uint32_t syncInterval, std::uint32_t flags) override;
  GpuResult ResizeBuffers(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height, GpuFormat format,
                          std::uint32_t flags) override;
  GpuResult SetFullscreenState(bool fullscreen) override;
  bool GetFullscreenState() const override { return fullscreen_; }
  GpuResult ResizeTarget(const DisplayMode& mode) override;

  // What Present answers while the device is not lost (Ok).
  void SetPresentResult(GpuResult result) { presentResult_ = result; }
  const std::vector<HeadlessPresentRecord>& GetPresents() const { return presents_; }
  const std::vector<bool>& GetFullscreenCalls() const { return fullscreenCalls_; }
  const std::vector<DisplayMode>& GetResizeTargets() const { return resizeTargets_; }
  int GetResizeBuffersCount() const { return resizeBuffersCount_; }  // successful ones
  void ClearRecords();

private:
  bool MakeBackBuffer();

  std::shared_ptr<HeadlessGpuCore> core_;
  Window* window_;
  GpuSwapChainDesc desc_;
  std::unique_ptr<GpuTexture2D> backBuffer_;
  GpuResult presentResult_ = GpuResult::Ok;
  bool fullscreen_ = false;
  std::vector<HeadlessPresentRecord> presents_;
  std::vector<bool> fullscreenCalls_;
  std::vector<DisplayMode> resizeTargets_;
  int resizeBuffersCount_ = 0;
};

// Null when the object is not headless.
HeadlessGpuDevice* AsHeadless(GpuDevice* device);
HeadlessGpuSwapChain* AsHeadless(GpuSwapChain* swapChain);

// The CPU bytes of one subresource of a headless resource (empty for others or a bad index).
std::span<std::uint8_t> HeadlessGpuBytes(GpuResource* resource, std::uint32_t subresource = 0);
HeadlessSubresourceLayout HeadlessGpuLayout(const GpuResource* resource, std::uint32_t subresource = 0);
// Live views of a headless resource.
int HeadlessGpuViewCount(const GpuResource* resource);
// The reflection of a headless shader (null for others).
const GpuShaderBlob* HeadlessGpuShader(const GpuObject* shader);
// The elements of a headless input layout, with resolved offsets and upper-case semantics.
struct HeadlessInputElement {
  std::string semantic;
  std::uint32_t semanticIndex = 0;
  GpuFormat format = GpuFormat::Unknown;
  std::uint32_t inputSlot = 0;
  std::uint32_t byteOffset = 0;
  GpuInputClass inputSlotClass = GpuInputClass::PerVertex;
  std::uint32_t instanceDataStepRate = 0;
};
const std::vector<HeadlessInputElement>* HeadlessGpuInputElements(const GpuInputLayout* layout);

// The factory's single adapter ("Headless Adapter") and output. The setters change what every
// headless factory answers from then on; ResetHeadlessGpuFactory restores the defaults
// (60 Hz modes up to 1920 x 1080, a 1920 x 1080 desktop, enumeration working).
void SetHeadlessDisplayModes(std::vector<DisplayMode> modes);
void SetHeadlessDesktopRect(DisplayRect rect);
void SetHeadlessEnumerationFails(bool fails);
void ResetHeadlessGpuFactory();
// The flags of the last MakeWindowAssociation on a headless factory.
std::uint32_t GetHeadlessWindowAssociationFlags();

std::unique_ptr<GpuFactory> CreateHeadlessGpuFactory();
// The window must be a headless one or null; a zero size in desc takes the window's client size.
GpuResult CreateHeadlessGpuDeviceAndSwapChain(Window* window, const GpuSwapChainDesc& desc,
                                              std::unique_ptr<GpuDevice>& device,
                                              std::unique_ptr<GpuSwapChain>& swapChain, std::string* error);

}  // namespace platform
