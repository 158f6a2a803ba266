/*
 * Declares the drawing context of the GL device, which takes Direct3D-style calls and turns them
 * into GL state and draws. Its private state falls into three groups: plain pointers to what the
 * caller bound, a shadow of what GL holds with dirty flags, and caches of programs and
 * framebuffers keyed by object address. Because those groups hold addresses without owning the
 * objects, the objects' destructors call Forget, through GlLinked::Unlink, before their memory
 * goes. The device builds the context once its GL context is current and checked, and destroys it
 * before deleting that GL context.
 */
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/GlGpuObjects.h"
#include "platform/GpuDevice.h"

namespace platform {

// The immediate context on GL. Set calls only record; a draw sends what changed since the
// last one (program, framebuffer, state objects, textures and vertex buffers).
class GlGpuContext final : public GpuDeviceContext {
public:
  // Needs the device's GL context to be current: GlGpuDevice::Create builds this after its version
  // and limit checks and after setting the global GL state.
  explicit GlGpuContext(GlGpuDevice& device);
  ~GlGpuContext() override;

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

  // Drops every binding and cache entry that refers to the object (it is being destroyed).
  void Forget(const GpuObject* object);
  // Keeps a plain pointer and takes no ownership. CreateInputLayout calls this as its last step,
  // so half-built layouts never get here, and the layout's destructor has Forget called for it.
  void RegisterLayout(GlInputLayout* layout) { layouts_.insert(layout); }
  // The swap chain's blit changes the scissor test behind the state objects' back.
  void RasterizerChanged() { rasterDirty_ = true; }
  // Shader combinations that failed to link so far (each is tried once).
  std::uint32_t LinkFailures() const { return linkFailures_; }

private:
  // GL reads a texture and its sampler through one shared unit, while callers bind them in
  // separate slots. Each entry ties a unit to one slot of either kind: a shader that reads texture
  // slot 0 through samplers 0 and 1 needs two units.
  struct SamplerBinding {
    GpuShaderStage stage;
    std::uint32_t unit;
    std::uint32_t textureSlot;
    std::uint32_t samplerSlot;
  };
  struct Program {
    GLuint name = 0;  // 0: did not link; draws with it are skipped
    std::vector<SamplerBinding> samplers;
  };
  using ProgramKey = std::tuple<const GpuObject*, const GpuObject*, const GpuObject*>;
  using FramebufferKey = std::array<const GpuObject*, kGpuRenderTargetSlots + 1>;
  // The result of the completeness check is stored beside the name, so a cached set of targets
  // need not be checked again.
  struct Framebuffer {
    GLuint name = 0;
    bool complete = false;
  };
  // Stride and offset belong to the binding and not to the buffer, so one buffer can feed two
  // slots with different layouts.
  struct VertexBuffer {
    GlBuffer* buffer = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t offset = 0;
  };

  bool PrepareDraw();
  Program* CurrentProgram();
  const Framebuffer& FramebufferFor(const FramebufferKey& key);
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyRasterizer();
  void ApplyTextures(const Program& program);
  void ApplyVertexInput();
  void SetSlotFed(GlInputLayout& layout, std::uint32_t slot, bool fed);
  void BindUniformBuffer(std::uint32_t binding, GLuint name);
  void CopyTextureRegion(GlTextureStore& destination, std::uint32_t destinationSubresource, std::uint32_t x,
                         std::uint32_t y, std::uint32_t z, GlTextureStore& source, std::uint32_t sourceSubresource,
                         const GpuBox* sourceBox);
  void ForgetTextureUnits();

  // The device owns this context and resets it in its own destructor, so the reference holds for
  // the context's whole life.
  GlGpuDevice& device_;
  std::uint32_t linkFailures_ = 0;
  GlQuery* predication_ = nullptr;  // the query conditional rendering waits on
  // Core GL refuses to draw with no vertex array bound, so a draw without an input layout still
  // needs one to bind.
  GLuint emptyVao_ = 0;
  GLuint defaultSampler_ = 0;

  // What the caller bound.
  GlInputLayout* layout_ = nullptr;
  VertexBuffer vertexBuffers_[kGpuVertexBufferSlots];
  GlBuffer* indexBuffer_ = nullptr;
  // Type and size must change together. GL wants the first index as a byte position: start index 6
  // with 2-byte indices and a buffer offset of 32 begins at byte 32 + 6 * 2 = 44.
  GLenum indexType_ = GL_UNSIGNED_SHORT;
  std::uint32_t indexSize_ = 2;
  std::uint32_t indexOffset_ = 0;
  GLenum mode_ = kGlNoTopology;
  GlVertexShader* vs_ = nullptr;
  GlGeometryShader* gs_ = nullptr;
  GlPixelShader* ps_ = nullptr;
  // The first index of these three tables is the shader stage, the second the slot. A null entry
  // means nothing is bound there.
  GlBuffer* constantBuffers_[3][kGpuConstantBufferSlots] = {};
  GlShaderResourceView* views_[3][kGpuShaderResourceSlots] = {};
  GlSamplerState* samplers_[3][kGpuSamplerSlots] = {};
  GlRasterizerState* rasterizer_ = nullptr;
  GlBlendState* blend_ = nullptr;
  // Direct3D's defaults: a blend factor of ones and, below, a mask that lets all 32 sample bits
  // through.
  float blendFactor_[4] = {1, 1, 1, 1};
  std::uint32_t sampleMask_ = 0xFFFFFFFF;
  GlDepthStencilState* depthStencil_ = nullptr;
  std::uint32_t stencilRef_ = 0;
  // One entry for each colour slot plus one for depth, null where nothing is bound. It has the
  // type of the framebuffer cache's key, so it can be looked up as it stands.
  FramebufferKey targets_ = {};
  GpuViewport viewport_ = {};

  // What GL holds.
  bool programDirty_ = true, texturesDirty_ = true, vertexDirty_ = true, framebufferDirty_ = true;
  // These flags and those above start set, because nothing has been sent to GL yet and the first
  // draw must send each group in full.
  bool blendDirty_ = true, depthDirty_ = true, rasterDirty_ = true;
  Program* program_ = nullptr;
  // Starts at ~0u and not 0, since 0 is a real binding in GL (nothing bound). A first comparison
  // with a real name therefore differs and the bind is made.
  GLuint boundProgram_ = ~0u;
  GLuint boundVao_ = ~0u;
  GLuint boundFramebuffer_ = ~0u;
  static constexpr std::uint32_t kUniformBindings = 3 * kGpuConstantBufferSlots;
  // GL has one row of uniform binding points for the whole program, so the slots of the three
  // stages share one flat array. It has no initialiser here, nor do the two unit arrays below, so
  // they must be filled before they are compared.
  GLuint uniformBuffers_[kUniformBindings];
  static constexpr std::uint32_t kTextureUnits = 80;
  GLuint unitTextures_[kTextureUnits];
  GLuint unitSamplers_[kTextureUnits];

  // A std::map does not move its nodes, so pointers and references to cached entries stay valid
  // while others are added, but not once their own entry is erased.
  std::map<ProgramKey, Program> programs_;
  std::map<FramebufferKey, Framebuffer> framebuffers_;
  std::unordered_set<GlInputLayout*> layouts_;
};

}  // namespace platform
