#pragma once

// Internals of the headless graphics backend shared by its sources: the immediate context
// (which also keeps the records) and the object classes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/GpuShaderBlob.h"
#include "platform/HeadlessGpu.h"

namespace platform {

struct HeadlessGpuCore;

// Repeats one 4-byte texel `count` times.
void HeadlessFillTexels(std::uint8_t* bytes, std::size_t count, const std::uint8_t texel[4]);

// The CPU bytes of a resource. Zeroed bytes are only made when first asked for, so a
// target that nothing reads or writes costs no memory traffic; and they remember when
// every texel holds one 4-byte value, so clearing or copying that value again writes
// nothing. Taking data() for writing forgets the value; bytes handed out to callers
// (Expose) never get one again.
class HeadlessBytes {
public:
  HeadlessBytes() = default;
  ~HeadlessBytes();
  HeadlessBytes(const HeadlessBytes&) = delete;
  HeadlessBytes& operator=(const HeadlessBytes&) = delete;

  // Every byte zero, made on first access. Throws std::bad_alloc as a vector would.
  void AllocateZeroed(std::size_t size);
  // For a caller that writes every byte at once.
  void AllocateForWriting(std::size_t size);
  std::uint8_t* data() {
    uniform_ = false;
    return Materialise();
  }
  const std::uint8_t* cdata() const { return Materialise(); }
  std::size_t size() const { return size_; }

  // Every 4-byte texel of [offset, offset + size) becomes `texel`: written now when the
  // bytes exist, else when they are first made, so that clearing a target nothing reads
  // costs no memory traffic either.
  void FillTexels(std::size_t offset, std::size_t size, const std::uint8_t texel[4]);

  bool IsUniform(const std::uint8_t texel[4]) const {
    return uniform_ && std::memcmp(texel, texel_, 4) == 0;
  }
  // The value every texel holds, or null.
  const std::uint8_t* UniformTexel() const { return uniform_ ? texel_ : nullptr; }
  // Every texel now holds `texel`.
  void MarkUniform(const std::uint8_t texel[4]) {
    uniform_ = !exposed_;
    std::memcpy(texel_, texel, 4);
  }
  std::uint8_t* Expose() {
    exposed_ = true;
    return data();
  }

private:
  std::uint8_t* Materialise() const;

  struct PendingFill {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::uint8_t texel[4] = {};
  };

  mutable std::uint8_t* bytes_ = nullptr;
  // Fills waiting for the bytes to be made, in order; one per range (a later fill of a
  // range replaces the earlier), so a target cleared every frame keeps a few.
  mutable std::vector<PendingFill> pending_;
  std::size_t size_ = 0;
  bool uniform_ = false;
  bool exposed_ = false;
  std::uint8_t texel_[4] = {};
};

// CPU side of a headless resource: every subresource tightly packed, one after another.
struct HeadlessResourceData {
  std::shared_ptr<HeadlessGpuCore> core;
  HeadlessBytes bytes;
  std::vector<HeadlessSubresourceLayout> subresources;
  std::vector<std::uint8_t> mapped;  // per subresource: 0, or the GpuMap value it is mapped with
  std::shared_ptr<int> viewCount = std::make_shared<int>(0);
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
  GpuFormat format = GpuFormat::Unknown;  // Unknown for buffers
  std::uint32_t mipLevels = 1;
  std::uint32_t arraySize = 1;
  std::uint32_t sampleCount = 1;

  virtual ~HeadlessResourceData() = default;
  bool AnyMapped() const;
};

class HeadlessBuffer final : public GpuBuffer, public HeadlessResourceData {
public:
  explicit HeadlessBuffer(const GpuBufferDesc& desc) : GpuBuffer(desc) {}
  ~HeadlessBuffer() override;
};

class HeadlessTexture2D final : public GpuTexture2D, public HeadlessResourceData {
public:
  explicit HeadlessTexture2D(const GpuTexture2DDesc& desc) : GpuTexture2D(desc) {}
};

class HeadlessTexture3D final : public GpuTexture3D, public HeadlessResourceData {
public:
  explicit HeadlessTexture3D(const GpuTexture3DDesc& desc) : GpuTexture3D(desc) {}
};

// Views keep the resource's view counter alive on their own, so destroying them after the
// resource (against the rules) still touches no freed memory.
template <class Base>
class HeadlessView final : public Base {
public:
  HeadlessView(std::shared_ptr<HeadlessGpuCore> core, GpuResource* resource, const GpuViewDesc& desc,
               std::shared_ptr<int> viewCount);
  ~HeadlessView() override;

private:
  std::shared_ptr<HeadlessGpuCore> core_;
  std::shared_ptr<int> viewCount_;
};

class HeadlessInputLayout final : public GpuInputLayout {
public:
  HeadlessInputLayout(std::shared_ptr<HeadlessGpuCore> core, std::vector<HeadlessInputElement> elements)
      : core_(std::move(core)), elements(std::move(elements)) {}
  ~HeadlessInputLayout() override;

  std::shared_ptr<HeadlessGpuCore> core_;
  std::vector<HeadlessInputElement> elements;
};

template <class Base>
class HeadlessShader final : public Base {
public:
  HeadlessShader(std::shared_ptr<HeadlessGpuCore> core, GpuShaderBlob blob) : core_(std::move(core)), blob(std::move(blob)) {}
  ~HeadlessShader() override;

  std::shared_ptr<HeadlessGpuCore> core_;
  GpuShaderBlob blob;
};

template <class Base, class Desc>
class HeadlessState final : public Base {
public:
  HeadlessState(std::shared_ptr<HeadlessGpuCore> core, const Desc& desc) : Base(desc), core_(std::move(core)) {}
  ~HeadlessState() override;

private:
  std::shared_ptr<HeadlessGpuCore> core_;
};

class HeadlessQuery final : public GpuQuery {
public:
  HeadlessQuery(std::shared_ptr<HeadlessGpuCore> core, const GpuQueryDesc& desc)
      : GpuQuery(desc), core_(std::move(core)) {}
  ~HeadlessQuery() override;

  bool begun = false;
  bool ended = false;
  std::uint64_t value = 0;
  bool disjoint = false;

private:
  std::shared_ptr<HeadlessGpuCore> core_;
};

// The immediate context; it also holds the records and the simulation switches.
struct HeadlessGpuCore final : public GpuDeviceContext {
  HeadlessGpuStats stats;
  std::vector<HeadlessDrawRecord> draws;
  std::deque<HeadlessBoundState> snapshots;
  std::vector<HeadlessUploadRecord> uploads;
  std::vector<HeadlessCall> calls;
  std::vector<HeadlessPresentRecord> presents;
  std::string lastError;
  bool recordDraws = true;
  bool recordCalls = true;
  bool snapshotDirty = true;
  HeadlessBoundState bound;

  bool deviceLost = false;
  std::uint64_t occlusionSamples = 0;
  std::uint64_t timestamp = 0;
  std::uint64_t timestampStep = 1000;
  bool timestampDisjoint = false;
  bool predicateVisible = true;
  bool occlusionResultsReady = true;
  bool timestampResultsReady = true;
  // The predicate draws are tested against, and the answer that skips them.
  HeadlessQuery* predication = nullptr;
  bool predicationValue = false;

  void Log(HeadlessCall call) {
    if (recordCalls) calls.push_back(call);
  }
  void Invalid(const char* why) {
    ++stats.invalidCalls;
    lastError = why;
  }
  void ClearRecords();

  // Objects call these as they die so nothing bound dangles.
  void Unbind(const GpuBuffer* buffer);
  void Unbind(const GpuShaderResourceView* view);
  void Unbind(const GpuRenderTargetView* view);
  void Unbind(const GpuDepthStencilView* view);
  void Unbind(const GpuSamplerState* sampler);
  void Unbind(const GpuInputLayout* layout);
  void Unbind(const GpuVertexShader* shader);
  void Unbind(const GpuGeometryShader* shader);
  void Unbind(const GpuPixelShader* shader);
  void Unbind(const GpuRasterizerState* state);
  void Unbind(const GpuBlendState* state);
  void Unbind(const GpuDepthStencilState* state);
  void Unbind(const HeadlessQuery* query);
  // True (and counted) when the set predicate skips the next draw or clear.
  bool Predicated();

  // The headless data of a resource of this device, or null.
  HeadlessResourceData* Data(GpuResource* resource);

  void IASetInputLayout(GpuInputLayout* layout) override;
  void IASetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, GpuBuffer* const* buffers,
                          const std::uint32_t* strides, const std::uint32_t* offsets) override;
  void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, std::uint32_t offset) override;
  void IASetPrimitiveTopology(std::uint32_t topology) override;
  void VSSetShader(GpuVertexShader* shader) override;
  void GSSetShader(GpuGeometryShader* shader) override;
  void PSSetShader(GpuPixelShader* shader) override;
  void SetConstantBuffers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                          GpuBuffer* const* buffers) override;
  void SetShaderResources(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                          GpuShaderResourceView* const* views) override;
  void SetSamplers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                   GpuSamplerState* const* samplers) override;
  void RSSetState(GpuRasterizerState* state) override;
  void RSSetViewports(std::uint32_t count, const GpuViewport* viewports) override;
  void OMSetRenderTargets(std::uint32_t count, GpuRenderTargetView* const* targets,
                          GpuDepthStencilView* depth) override;
  void OMSetBlendState(GpuBlendState* state, const float* blendFactor, std::uint32_t sampleMask) override;
  void OMSetDepthStencilState(GpuDepthStencilState* state, std::uint32_t stencilRef) override;
  void Draw(std::uint32_t vertexCount, std::uint32_t startVertex) override;
  void DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) override;
  void DrawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount, std::uint32_t startVertex,
                     std::uint32_t startInstance) override;
  void DrawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                            std::uint32_t startIndex, std::int32_t baseVertex, std::uint32_t startInstance) override;
  void ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4]) override;
  void ClearDepthStencilView(GpuDepthStencilView* view, std::uint32_t clearFlags, float depth,
                             std::uint8_t stencil) override;
  GpuResult Map(GpuResource* resource, std::uint32_t subresource, GpuMap mapType, std::uint32_t mapFlags,
                GpuMappedSubresource& mapped) override;
  void Unmap(GpuResource* resource, std::uint32_t subresource) override;
  void UpdateSubresource(GpuResource* resource, std::uint32_t subresource, const GpuBox* box, const void* data,
                         std::uint32_t rowPitch, std::uint32_t depthPitch) override;
  void CopyResource(GpuResource* destination, GpuResource* source) override;
  void CopySubresourceRegion(GpuResource* destination, std::uint32_t destinationSubresource, std::uint32_t x,
                             std::uint32_t y, std::uint32_t z, GpuResource* source, std::uint32_t sourceSubresource,
                             const GpuBox* sourceBox) override;
  void GenerateMips(GpuShaderResourceView* view) override;
  void Begin(GpuQuery* query) override;
  void End(GpuQuery* query) override;
  GpuResult GetData(GpuQuery* query, void* data, std::uint32_t size, std::uint32_t flags) override;
  void SetPredication(GpuQuery* predicate, bool predicateValue) override;
  void Flush() override;
  void ClearState() override;

private:
  void RecordDraw(HeadlessCall call, std::uint32_t count, std::uint32_t instances, std::uint32_t start,
                  std::int32_t baseVertex, std::uint32_t startInstance);
};

template <class Base>
HeadlessView<Base>::HeadlessView(std::shared_ptr<HeadlessGpuCore> core, GpuResource* resource,
                                 const GpuViewDesc& desc, std::shared_ptr<int> viewCount)
    : Base(resource, desc), core_(std::move(core)), viewCount_(std::move(viewCount)) {
  ++*viewCount_;
}

template <class Base>
HeadlessView<Base>::~HeadlessView() {
  --*viewCount_;
  core_->Unbind(static_cast<const Base*>(this));
}

template <class Base>
HeadlessShader<Base>::~HeadlessShader() {
  core_->Unbind(static_cast<const Base*>(this));
}

template <class Base, class Desc>
HeadlessState<Base, Desc>::~HeadlessState() {
  core_->Unbind(static_cast<const Base*>(this));
}

// A swap chain's back buffer: a render-target texture that no Create call counts.
std::unique_ptr<GpuTexture2D> HeadlessMakeBackBuffer(const std::shared_ptr<HeadlessGpuCore>& core,
                                                     std::uint32_t width, std::uint32_t height, GpuFormat format,
                                                     std::uint32_t bindFlags);

// Bytes one element row of the format takes for a width in texels (blocks when compressed).
std::uint32_t HeadlessRowPitch(GpuFormat format, std::uint32_t width);
// Rows of the format for a height in texels.
std::uint32_t HeadlessRowCount(GpuFormat format, std::uint32_t height);

}  // namespace platform
