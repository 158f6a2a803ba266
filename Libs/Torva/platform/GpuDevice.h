#pragma once

// The graphics device: a device that makes resources, views, shaders and state objects, an
// immediate context that binds and draws, and a swap chain that shows the frames; plus the
// factory that lists adapters, outputs and display modes. Two backends: a headless recorder
// (no GPU; validates the calls and records them for tests) and OpenGL 4.5 core on an SDL
// window.
//
// Ownership: every Create call hands over its object; views, input layouts and bound state
// refer to other objects by plain pointer, so the owner destroys views before their
// resources and every object before the device. The swap chain's back buffer belongs to
// the swap chain and stays valid until ResizeBuffers or the swap chain's destruction;
// destroy the swap chain before the device. Destroying an object that is bound unbinds it.
// Everything runs on the main thread.
//
// Conventions: row-vector matrices as the engine stores them, depth 0..1, clockwise front
// faces, textures and targets addressed from the top-left texel, BGRA vertex colours.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/GpuTypes.h"

namespace platform {

class Window;

class GpuObject {
public:
  virtual ~GpuObject() = default;
  GpuObject(const GpuObject&) = delete;
  GpuObject& operator=(const GpuObject&) = delete;

protected:
  GpuObject() = default;
};

enum class GpuResourceKind { Buffer, Texture2D, Texture3D };

class GpuResource : public GpuObject {
public:
  GpuResourceKind GetKind() const { return kind_; }

protected:
  explicit GpuResource(GpuResourceKind kind) : kind_(kind) {}

private:
  GpuResourceKind kind_;
};

class GpuBuffer : public GpuResource {
public:
  const GpuBufferDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuBuffer(const GpuBufferDesc& desc) : GpuResource(GpuResourceKind::Buffer), desc_(desc) {}

private:
  GpuBufferDesc desc_;
};

class GpuTexture2D : public GpuResource {
public:
  // mipLevels holds the real count (a 0 in the request becomes the full chain).
  const GpuTexture2DDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuTexture2D(const GpuTexture2DDesc& desc) : GpuResource(GpuResourceKind::Texture2D), desc_(desc) {}

private:
  GpuTexture2DDesc desc_;
};

class GpuTexture3D : public GpuResource {
public:
  const GpuTexture3DDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuTexture3D(const GpuTexture3DDesc& desc) : GpuResource(GpuResourceKind::Texture3D), desc_(desc) {}

private:
  GpuTexture3DDesc desc_;
};

// Views name the resource and the format, dimension and mip range they expose.
class GpuView : public GpuObject {
public:
  GpuResource* GetResource() const { return resource_; }
  const GpuViewDesc& GetDesc() const { return desc_; }

protected:
  GpuView(GpuResource* resource, const GpuViewDesc& desc) : resource_(resource), desc_(desc) {}

private:
  GpuResource* resource_;
  GpuViewDesc desc_;
};

class GpuShaderResourceView : public GpuView {
protected:
  using GpuView::GpuView;
};

class GpuRenderTargetView : public GpuView {
protected:
  using GpuView::GpuView;
};

class GpuDepthStencilView : public GpuView {
protected:
  using GpuView::GpuView;
};

class GpuInputLayout : public GpuObject {};

class GpuVertexShader : public GpuObject {};
class GpuPixelShader : public GpuObject {};
class GpuGeometryShader : public GpuObject {};

class GpuBlendState : public GpuObject {
public:
  const GpuBlendDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuBlendState(const GpuBlendDesc& desc) : desc_(desc) {}

private:
  GpuBlendDesc desc_;
};

class GpuDepthStencilState : public GpuObject {
public:
  const GpuDepthStencilDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuDepthStencilState(const GpuDepthStencilDesc& desc) : desc_(desc) {}

private:
  GpuDepthStencilDesc desc_;
};

class GpuRasterizerState : public GpuObject {
public:
  const GpuRasterizerDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuRasterizerState(const GpuRasterizerDesc& desc) : desc_(desc) {}

private:
  GpuRasterizerDesc desc_;
};

class GpuSamplerState : public GpuObject {
public:
  const GpuSamplerDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuSamplerState(const GpuSamplerDesc& desc) : desc_(desc) {}

private:
  GpuSamplerDesc desc_;
};

class GpuQuery : public GpuObject {
public:
  const GpuQueryDesc& GetDesc() const { return desc_; }

protected:
  explicit GpuQuery(const GpuQueryDesc& desc) : desc_(desc) {}

private:
  GpuQueryDesc desc_;
};

// GetData flag: answer NotReady at once instead of waiting for the GPU.
constexpr std::uint32_t kGpuGetDataDoNotFlush = 0x1;

// Binds state and draws. Null pointers unbind. Slot ranges past the stage's slot count
// are ignored as a whole.
class GpuDeviceContext {
public:
  virtual ~GpuDeviceContext() = default;

  // Input assembler.
  virtual void IASetInputLayout(GpuInputLayout* layout) = 0;
  virtual void IASetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, GpuBuffer* const* buffers,
                                  const std::uint32_t* strides, const std::uint32_t* offsets) = 0;
  // format R16_Uint or R32_Uint.
  virtual void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, std::uint32_t offset) = 0;
  virtual void IASetPrimitiveTopology(std::uint32_t topology) = 0;

  // Shader stages.
  virtual void VSSetShader(GpuVertexShader* shader) = 0;
  virtual void GSSetShader(GpuGeometryShader* shader) = 0;
  virtual void PSSetShader(GpuPixelShader* shader) = 0;
  virtual void SetConstantBuffers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                  GpuBuffer* const* buffers) = 0;
  virtual void SetShaderResources(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                  GpuShaderResourceView* const* views) = 0;
  virtual void SetSamplers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                           GpuSamplerState* const* samplers) = 0;

  // Rasterizer and output merger. A null state means the description's defaults.
  virtual void RSSetState(GpuRasterizerState* state) = 0;
  virtual void RSSetViewports(std::uint32_t count, const GpuViewport* viewports) = 0;
  virtual void OMSetRenderTargets(std::uint32_t count, GpuRenderTargetView* const* targets,
                                  GpuDepthStencilView* depth) = 0;
  // blendFactor null means (1, 1, 1, 1).
  virtual void OMSetBlendState(GpuBlendState* state, const float* blendFactor, std::uint32_t sampleMask) = 0;
  virtual void OMSetDepthStencilState(GpuDepthStencilState* state, std::uint32_t stencilRef) = 0;

  // Draws.
  virtual void Draw(std::uint32_t vertexCount, std::uint32_t startVertex) = 0;
  virtual void DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) = 0;
  virtual void DrawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                             std::uint32_t startVertex, std::uint32_t startInstance) = 0;
  virtual void DrawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                    std::uint32_t startIndex, std::int32_t baseVertex,
                                    std::uint32_t startInstance) = 0;

  // Clears ignore the viewport and the bound state.
  virtual void ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4]) = 0;
  virtual void ClearDepthStencilView(GpuDepthStencilView* view, std::uint32_t clearFlags, float depth,
                                     std::uint8_t stencil) = 0;

  // Resources. Map needs CPU access matching the map type (write for dynamic buffers and
  // textures, read for staging ones); WriteNoOverwrite applies to dynamic buffers only.
  virtual GpuResult Map(GpuResource* resource, std::uint32_t subresource, GpuMap mapType, std::uint32_t mapFlags,
                        GpuMappedSubresource& mapped) = 0;
  virtual void Unmap(GpuResource* resource, std::uint32_t subresource) = 0;
  // Default-usage resources only; box null means the whole subresource.
  virtual void UpdateSubresource(GpuResource* resource, std::uint32_t subresource, const GpuBox* box, const void* data,
                                 std::uint32_t rowPitch, std::uint32_t depthPitch) = 0;
  // Same kind, size and format (or formats of one family).
  virtual void CopyResource(GpuResource* destination, GpuResource* source) = 0;
  virtual void CopySubresourceRegion(GpuResource* destination, std::uint32_t destinationSubresource,
                                     std::uint32_t x, std::uint32_t y, std::uint32_t z, GpuResource* source,
                                     std::uint32_t sourceSubresource, const GpuBox* sourceBox) = 0;
  virtual void GenerateMips(GpuShaderResourceView* view) = 0;

  // Queries: Occlusion answers a uint64 sample count, Timestamp a uint64 tick,
  // TimestampDisjoint a GpuTimestampDisjointData, Event and OcclusionPredicate a 32-bit
  // bool. Begin applies to Occlusion, OcclusionPredicate and TimestampDisjoint only.
  virtual void Begin(GpuQuery* query) = 0;
  virtual void End(GpuQuery* query) = 0;
  virtual GpuResult GetData(GpuQuery* query, void* data, std::uint32_t size, std::uint32_t flags) = 0;
  // Until the next call, draws and clears are skipped when the predicate's answer (any
  // sample passed) equals predicateValue. The GPU decides in order; the CPU never waits.
  // Null, or a query that is no OcclusionPredicate or was never ended, clears it.
  virtual void SetPredication(GpuQuery* predicate, bool predicateValue) = 0;

  virtual void Flush() = 0;
  // Unbinds everything and returns every stage to its defaults.
  virtual void ClearState() = 0;
};

class GpuDevice {
public:
  virtual ~GpuDevice() = default;

  // Initial data: one entry per subresource (mip-major within each array slice), or null.
  // Immutable resources need it. Every Create call answers null on bad arguments.
  virtual std::unique_ptr<GpuBuffer> CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial) = 0;
  virtual std::unique_ptr<GpuTexture2D> CreateTexture2D(const GpuTexture2DDesc& desc,
                                                        const GpuSubresourceData* initial) = 0;
  virtual std::unique_ptr<GpuTexture3D> CreateTexture3D(const GpuTexture3DDesc& desc,
                                                        const GpuSubresourceData* initial) = 0;

  // A null description views the whole resource in its own format.
  virtual std::unique_ptr<GpuShaderResourceView> CreateShaderResourceView(GpuResource* resource,
                                                                         const GpuViewDesc* desc) = 0;
  virtual std::unique_ptr<GpuRenderTargetView> CreateRenderTargetView(GpuResource* resource,
                                                                     const GpuViewDesc* desc) = 0;
  virtual std::unique_ptr<GpuDepthStencilView> CreateDepthStencilView(GpuResource* resource,
                                                                     const GpuViewDesc* desc) = 0;

  // Bytecode is a compiled shader blob (GpuShaderBlob.h). The input layout is checked against
  // the vertex shader's inputs: each input the shader reads needs an element of its semantic.
  virtual std::unique_ptr<GpuInputLayout> CreateInputLayout(const GpuInputElementDesc* elements,
                                                            std::uint32_t count, const void* vertexShaderBytecode,
                                                            std::size_t bytecodeSize) = 0;
  virtual std::unique_ptr<GpuVertexShader> CreateVertexShader(const void* bytecode, std::size_t size) = 0;
  virtual std::unique_ptr<GpuPixelShader> CreatePixelShader(const void* bytecode, std::size_t size) = 0;
  virtual std::unique_ptr<GpuGeometryShader> CreateGeometryShader(const void* bytecode, std::size_t size) = 0;

  virtual std::unique_ptr<GpuBlendState> CreateBlendState(const GpuBlendDesc& desc) = 0;
  virtual std::unique_ptr<GpuDepthStencilState> CreateDepthStencilState(const GpuDepthStencilDesc& desc) = 0;
  virtual std::unique_ptr<GpuRasterizerState> CreateRasterizerState(const GpuRasterizerDesc& desc) = 0;
  virtual std::unique_ptr<GpuSamplerState> CreateSamplerState(const GpuSamplerDesc& desc) = 0;
  virtual std::unique_ptr<GpuQuery> CreateQuery(const GpuQueryDesc& desc) = 0;

  virtual GpuDeviceContext* GetImmediateContext() = 0;

  // Ok while the device draws; DeviceLost once its context is gone.
  virtual GpuResult GetDeviceRemovedReason() const = 0;
};

class GpuSwapChain {
public:
  virtual ~GpuSwapChain() = default;

  // Buffer 0 is the back buffer (a render-target texture of the chain's size and format).
  virtual GpuTexture2D* GetBuffer(std::uint32_t index) = 0;
  virtual const GpuSwapChainDesc& GetDesc() const = 0;
  // Shows the back buffer; waits for syncInterval vertical blanks (0: at once).
  virtual GpuResult Present(std::uint32_t syncInterval, std::uint32_t flags) = 0;
  // Count 0 and format Unknown keep the current ones. Fails while a view of the back
  // buffer exists. The previous back-buffer pointer is gone afterwards.
  virtual GpuResult ResizeBuffers(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height,
                                  GpuFormat format, std::uint32_t flags) = 0;
  virtual GpuResult SetFullscreenState(bool fullscreen) = 0;
  virtual bool GetFullscreenState() const = 0;
  // Picks the mode (size and refresh) the window or the exclusive full screen uses.
  virtual GpuResult ResizeTarget(const DisplayMode& mode) = 0;
};

struct GpuAdapterDesc {
  std::u16string description;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::uint32_t subSysId = 0;
  std::uint32_t revision = 0;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t dedicatedSystemMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
};

// Display-mode list flag: include interlaced modes.
constexpr std::uint32_t kGpuEnumModesInterlaced = 1;

class GpuOutput {
public:
  virtual ~GpuOutput() = default;
  // The output's modes of the format, in the order the system lists them.
  virtual GpuResult GetDisplayModeList(GpuFormat format, std::uint32_t flags, std::vector<DisplayMode>& modes) = 0;
  virtual DisplayRect GetDesktopCoordinates() const = 0;
};

class GpuAdapter {
public:
  virtual ~GpuAdapter() = default;
  virtual GpuAdapterDesc GetDesc() const = 0;
  // Null past the last output.
  virtual std::unique_ptr<GpuOutput> EnumOutputs(std::uint32_t index) = 0;
};

class GpuFactory {
public:
  virtual ~GpuFactory() = default;
  // Null past the last adapter.
  virtual std::unique_ptr<GpuAdapter> EnumAdapters(std::uint32_t index) = 0;
  virtual GpuResult MakeWindowAssociation(Window* window, std::uint32_t flags) = 0;
};

enum class GpuBackend {
  Headless,  // no GPU: validates and records; every test draws on it
  OpenGL,    // OpenGL 4.5 core on an SDL window opened with WindowDesc::openGL
};

// The factory of a backend; null when the backend cannot start (no video system).
std::unique_ptr<GpuFactory> CreateGpuFactory(GpuBackend backend);

// Makes a device with its immediate context and a swap chain on the window. The window
// must come from the same backend (a headless window for Headless, an SDL window opened
// with openGL for OpenGL). On failure both stay null and error says why.
GpuResult CreateGpuDeviceAndSwapChain(GpuBackend backend, Window* window, const GpuSwapChainDesc& desc,
                                      std::unique_ptr<GpuDevice>& device, std::unique_ptr<GpuSwapChain>& swapChain,
                                      std::string* error);

}  // namespace platform
