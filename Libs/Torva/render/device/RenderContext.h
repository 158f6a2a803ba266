#pragma once

// The drawing state of the renderer's immediate context, set in the older numbered-state
// manner: render and sampler states by number, textures in 16 slots, shader constants as
// float4 registers, shaders by index into the built-in tables. Setters only change a pending
// copy; FlushState, run by every draw, turns it into state objects and binds what changed.
// One context exists, made by the renderer and reset by it every frame. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/math/Matrix4.h"
#include "platform/GpuTypes.h"
#include "render/shaders/ShaderConstants.h"

namespace platform {
class GpuBlendState;
class GpuBuffer;
class GpuDepthStencilState;
class GpuDeviceContext;
class GpuRasterizerState;
class GpuResource;
class GpuSamplerState;
class GpuShaderResourceView;
}  // namespace platform
class RenderTarget;
class TextureAsset;
template <class T>
class AssetHandle;
struct VertexTechnique;
class TorvaRenderer;

class RenderContext {
public:
  static constexpr int kTextureSlotCount = 16;
  static constexpr int kSamplerSlotCount = 16;
  static constexpr int kRenderStateCount = 211;
  static constexpr int kMapCount = 8;
  static constexpr int kNoTechnique = 0x7FFF;
  static constexpr int kNoShader = 0x7FFFFFFF;
  // DrawIndexedPrimitiveUP draws eight-corner shapes (boxes) only.
  static constexpr std::uint32_t kBoxCornerCount = 8;

  // Render-state numbers in use. Alpha function, fog and specular enable are only stored.
  enum RenderStateNumber : std::uint32_t {
    kStateFillMode = 8,
    kStateZWriteEnable = 14,
    kStateAlphaTestEnable = 15,
    kStateSrcBlend = 19,
    kStateDestBlend = 20,
    kStateZFunc = 23,
    kStateAlphaRef = 24,
    kStateAlphaFunc = 25,
    kStateAlphaBlendEnable = 27,
    kStateFogEnable = 28,
    kStateSpecularEnable = 29,
    kStateStencilEnable = 52,
    kStateStencilFail = 53,
    kStateStencilZFail = 54,
    kStateStencilPass = 55,
    kStateStencilFunc = 56,
    kStateStencilRef = 57,
    kStateColorWriteEnable = 168,
    kStateBlendFactor = 210,
  };
  // Values of the enable states.
  static constexpr std::uint32_t kStateOff = 0;
  static constexpr std::uint32_t kStateOn = 1;
  // The other state values share the device's numbers: platform::GpuBlend for the blends,
  // GpuComparison for the compare functions, GpuFill for the fill mode, GpuTextureAddress for
  // the sampler addresses and GpuTopology for the draws' topologies.

  // Blend values of states 19 and 20 beyond the ordinary blend numbers.
  static constexpr std::uint32_t kBlendAlphaFactor = 4096;
  static constexpr std::uint32_t kBlendAlphaInvFactor = 4097;
  static constexpr std::uint32_t kBlendColorFactor = 4098;
  static constexpr std::uint32_t kBlendColorInvFactor = 4099;

  // Sampler-state types.
  enum SamplerStateType : std::uint32_t {
    kSamplerAddressU = 1,
    kSamplerAddressV = 2,
    kSamplerAddressW = 3,
    kSamplerBorderColor = 4,
    kSamplerFilter = 5,
  };

  // Cull modes of SetCullMode, named by the winding they cull.
  enum CullMode : int {
    kCullNone = 1,
    kCullClockwise = 2,
    kCullCounterClockwise = 3,
  };

  // Serves the uber pixel-shader selections from the shader cache: binds the permutation of
  // the current state and answers true, or answers false to fall back to the table shader.
  using UberShaderHook = bool (*)(RenderContext& context, int pixelShader);

  struct SamplerSlot {
    platform::GpuSamplerDesc desc;
    bool dirty = true;
    bool bindingKnown = false;  // false: bind whatever the next flush looks up
    platform::GpuSamplerState* bound = nullptr;
  };

  RenderContext(TorvaRenderer* renderer, platform::GpuDeviceContext* deviceContext);
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Defaults, as at the start of every frame.
  void ResetState();
  void ResetDepthStencil();
  void ResetBlendStates();
  void ResetSamplers();
  // Every constant buffer to its stage and slot.
  void BindConstantBuffers();

  // Constants. registerCount float4 registers from firstRegister of buffer (ShaderConstantBufferIndex);
  // a range outside the buffer changes nothing.
  void SetShaderConstants(int buffer, int firstRegister, const float* data, int registerCount);
  // A matrix's four rows into the vertex constants from firstRegister.
  void SetVertexMatrix(int firstRegister, const Matrix4& m);
  void UploadConstantBuffers();
  // gConstColor from packed ARGB; answers the previous value.
  std::array<float, 4> SetConstColor(std::uint32_t argb);
  // gConstColor from (r, g, b, a); answers the previous value.
  std::array<float, 4> SetConstColorVector(const std::array<float, 4>& colour);
  // Pixel registers 38-42.
  void SetPhongColours(const float diffuse[4], const float ambient[4], const float specular[4],
                       const float emissive[4], const float specularPower[4]);
  // byteSize is rounded up to whole registers. Null on failure.
  std::unique_ptr<platform::GpuBuffer> CreateConstantBuffer(std::uint32_t byteSize, bool dynamic);
  // Closes a map the caller made through the device context.
  void UnmapResource(platform::GpuResource* resource);
  // buffer is a ShaderConstantBufferIndex.
  const ConstantBuffer& GetConstantBuffer(int buffer) const { return constantBuffers_[buffer]; }

  // States.
  void SetRenderState(std::uint32_t state, std::uint32_t value);
  std::uint32_t GetRenderState(std::uint32_t state) const {
    return state < kRenderStateCount ? renderStates_[state] : 0;
  }
  void SetSamplerState(int slot, std::uint32_t type, std::uint32_t value);
  // slot 0..15.
  const SamplerSlot& GetSamplerSlot(int slot) const { return samplers_[slot]; }
  // Answers the previous cull mode. While mirrored, 2 and 3 are stored swapped.
  int SetCullMode(int mode);
  int GetCullMode() const { return cullMode_; }
  int GetFillMode() const { return fillMode_; }
  // Entering or leaving a mirror pass swaps cull modes 2 and 3.
  void SetMirror(bool mirror);
  bool GetMirror() const { return mirror_; }
  void SetMultisample(bool multisample) { multisample_ = multisample; }
  bool GetMultisample() const { return multisample_; }
  // Answers the previous setting.
  bool SetDepthTest(bool enable);
  void SetStencilPreset(int preset, int ref);
  const platform::GpuBlendDesc& GetBlendDesc() const { return blendDesc_; }
  const float* GetBlendFactor() const { return blendFactor_; }
  const platform::GpuDepthStencilDesc& GetDepthStencilDesc() const { return depthStencilDesc_; }
  std::uint32_t GetStencilRef() const { return stencilRef_; }

  // Shader selection (kNoTechnique / kNoShader select none).
  void SelectTechnique(int index) { technique_ = index; }
  void SelectPixelShader(int index) { pixelShader_ = index; }
  void SelectGeometryShader(int index) { geometryShader_ = index; }
  void SelectBasicPixelShader();
  int GetTechnique() const { return technique_; }
  int GetPixelShader() const { return pixelShader_; }
  int GetGeometryShader() const { return geometryShader_; }
  int GetBoundTechnique() const { return boundTechnique_; }
  int GetBoundPixelShader() const { return boundPixelShader_; }
  int GetBoundGeometryShader() const { return boundGeometryShader_; }
  void SetUberShaderHook(UberShaderHook hook) { uberShaderHook_ = hook; }

  // Textures, by view.
  void SetTextureView(int slot, platform::GpuShaderResourceView* view) {
    if (slot >= 0 && slot < kTextureSlotCount) {
      pendingViews_[slot] = view;
      texturePendingMask_ |= 1u << slot;
    }
  }
  // The view the default texture binds (null until there is a default texture).
  void SetDefaultTextureView(platform::GpuShaderResourceView* view) { defaultTextureView_ = view; }
  platform::GpuShaderResourceView* GetDefaultTextureView() const { return defaultTextureView_; }
  void SetDefaultTexture(int slot);
  // Textures, by handle: an empty or unusable texture binds the default texture's view.
  void SetTexture(int slot, const AssetHandle<TextureAsset>& texture);
  // The texture cache's default texture, taken afresh, into the slot.
  void BindDefaultTexture(int slot);
  void ClearTextureSlot(int slot);
  void ClearTextureSlots();
  platform::GpuShaderResourceView* GetPendingView(int slot) const {
    return slot >= 0 && slot < kTextureSlotCount ? pendingViews_[slot] : nullptr;
  }
  platform::GpuShaderResourceView* GetBoundView(int slot) const {
    return slot >= 0 && slot < kTextureSlotCount ? boundViews_[slot] : nullptr;
  }

  // Targets. Null binds the back buffer.
  void SetRenderTarget(RenderTarget* target, bool setViewport, bool useDepth);
  RenderTarget* GetCurrentTarget() const { return currentTarget_; }
  void Clear(std::uint32_t argb, bool colour, bool depth, bool stencil);

  // Draws; topology numbers 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle strip.
  // The stride argument is unused: the technique's stride applies.
  void DrawPrimitiveUP(std::uint32_t topology, std::uint32_t vertexCount, const void* vertices, std::uint32_t stride);
  // kBoxCornerCount vertices of the technique's stride; every index must name one of them.
  void DrawIndexedPrimitiveUP(std::uint32_t topology, std::uint32_t indexCount, const std::uint16_t* indices,
                              const void* vertices);
  void DrawIndexed(std::uint32_t topology, int startIndex, int indexCount);
  // One run of instances of an indexed draw, starting at the given instance.
  void DrawIndexedInstanced(std::uint32_t topology, int startIndex, int indexCount, std::uint32_t instanceCount,
                            std::uint32_t startInstance);
  void SetVertexBuffer(platform::GpuBuffer* buffer, int stride);
  // Null unbinds the slot.
  void SetStreamSource(int slot, platform::GpuBuffer* buffer, int stride, int offset);
  void CountDrawnPrimitives(std::uint32_t topology, std::uint32_t count);

  void FlushState(std::uint32_t topology);
  void FlushTextures();
  void FlushSampler(int slot);

  platform::GpuDeviceContext* GetDeviceContext() const { return deviceContext_; }
  TorvaRenderer* GetRenderer() const { return renderer_; }

  // Camera of the frame, written before the layers draw.
  Matrix4 viewMatrix;
  Matrix4 projectionMatrix;
  // viewMatrix * projectionMatrix, multiplied again only when either has changed since the
  // last call: every model drawn asks for it.
  const Matrix4& GetViewProjection();
  float projectionZw = 0.0f;  // element [2][3] of the camera's projection
  // Texture maps the material layer lets the shaders use, and the features the shaders see.
  bool mapEnabled[kMapCount] = {};
  int features[kMapCount] = {};
  bool featuresDirty = true;
  // Serve the "World", "World_Alpha_Test" and "Phong" selections from the shader cache.
  bool uberShaders = false;

private:
  void CreateConstantBuffers();
  void SetConstantBytes(int buffer, std::uint32_t firstRegister, const void* data, std::uint32_t registerCount);
  void ApplyShaders();
  void ApplyAlphaTest();
  void SetBlend(std::uint32_t& colourBlend, std::uint32_t& alphaBlend, std::uint32_t value);

  TorvaRenderer* renderer_ = nullptr;
  platform::GpuDeviceContext* deviceContext_ = nullptr;
  int currentTopology_ = -1;
  float constColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};

  platform::GpuBlendDesc blendDesc_;
  float blendFactor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool blendDirty_ = true;
  // What the last flush bound; known is false until a flush after a reset binds one.
  platform::GpuBlendState* boundBlendState_ = nullptr;
  float boundBlendFactor_[4] = {};
  bool blendKnown_ = false;

  platform::GpuDepthStencilDesc depthStencilDesc_;
  std::uint32_t stencilRef_ = 0;
  bool depthStencilDirty_ = true;
  platform::GpuDepthStencilState* boundDepthStencilState_ = nullptr;
  std::uint32_t boundStencilRef_ = 0;
  bool depthStencilKnown_ = false;

  bool mirror_ = false;
  int fillMode_ = 3;
  int cullMode_ = 3;
  bool multisample_ = false;
  platform::GpuRasterizerState* boundRasterizerState_ = nullptr;
  bool rasterizerKnown_ = false;

  SamplerSlot samplers_[kSamplerSlotCount];
  std::uint32_t samplerDirtyMask_ = 0;  // bit per slot whose dirty flag is set

  int technique_ = kNoTechnique;
  int boundTechnique_ = kNoTechnique;
  int pixelShader_ = kNoShader;
  int boundPixelShader_ = kNoShader;
  int geometryShader_ = kNoShader;
  int boundGeometryShader_ = kNoShader;
  UberShaderHook uberShaderHook_ = nullptr;

  platform::GpuShaderResourceView* boundViews_[kTextureSlotCount] = {};
  platform::GpuShaderResourceView* pendingViews_[kTextureSlotCount] = {};
  platform::GpuShaderResourceView* defaultTextureView_ = nullptr;
  std::uint32_t texturePendingMask_ = 0;  // bit per slot whose pending view may differ from the bound one
  const VertexTechnique* boundTechniqueEntry_ = nullptr;

  ConstantBuffer constantBuffers_[kConstantBufferCount];
  std::uint32_t constantDirtyMask_ = 0;  // bit per buffer written since its last upload
  static_assert(kConstantBufferCount <= 32);

  std::uint32_t renderStates_[kRenderStateCount] = {};
  // GetViewProjection's product and the matrices it was made from.
  Matrix4 viewProjection_;
  Matrix4 productView_;
  Matrix4 productProjection_;
  bool productKnown_ = false;
  RenderTarget* currentTarget_ = nullptr;
};

// What a texture binds: a static texture's view, an animated texture's current frame, null
// for a movie, the default texture's otherwise (also for null).
platform::GpuShaderResourceView* GetTextureView(const TextureAsset* texture);
platform::GpuResource* GetTextureResource(const TextureAsset* texture);
