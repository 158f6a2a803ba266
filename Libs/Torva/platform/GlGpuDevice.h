#pragma once

#include <memory>
#include <string>

#include "platform/GpuDevice.h"

struct SDL_Window;

namespace platform {

class GlGpuContext;

// The GL device: owns the GL context made on the window and the immediate context.
class GlGpuDevice final : public GpuDevice {
public:
  // Null, with the reason in error, when no usable GL 4.5 core context can be made.
  static std::unique_ptr<GlGpuDevice> Create(SDL_Window* window, std::string* error);
  ~GlGpuDevice() override;

  std::unique_ptr<GpuBuffer> CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuTexture2D> CreateTexture2D(const GpuTexture2DDesc& desc,
                                                const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuTexture3D> CreateTexture3D(const GpuTexture3DDesc& desc,
                                                const GpuSubresourceData* initial) override;
  std::unique_ptr<GpuShaderResourceView> CreateShaderResourceView(GpuResource* resource,
                                                                 const GpuViewDesc* desc) override;
  std::unique_ptr<GpuRenderTargetView> CreateRenderTargetView(GpuResource* resource, const GpuViewDesc* desc) override;
  std::unique_ptr<GpuDepthStencilView> CreateDepthStencilView(GpuResource* resource, const GpuViewDesc* desc) override;
  std::unique_ptr<GpuInputLayout> CreateInputLayout(const GpuInputElementDesc* elements, std::uint32_t count,
                                                    const void* vertexShaderBytecode, std::size_t bytecodeSize) override;
  std::unique_ptr<GpuVertexShader> CreateVertexShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuPixelShader> CreatePixelShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuGeometryShader> CreateGeometryShader(const void* bytecode, std::size_t size) override;
  std::unique_ptr<GpuBlendState> CreateBlendState(const GpuBlendDesc& desc) override;
  std::unique_ptr<GpuDepthStencilState> CreateDepthStencilState(const GpuDepthStencilDesc& desc) override;
  std::unique_ptr<GpuRasterizerState> CreateRasterizerState(const GpuRasterizerDesc& desc) override;
  std::unique_ptr<GpuSamplerState> CreateSamplerState(const GpuSamplerDesc& desc) override;
  std::unique_ptr<GpuQuery> CreateQuery(const GpuQueryDesc& desc) override;

  GpuDeviceContext* GetImmediateContext() override;
  GpuResult GetDeviceRemovedReason() const override { return lost_ ? GpuResult::DeviceLost : GpuResult::Ok; }

  GlGpuContext& Context() { return *context_; }
  SDL_Window* Window() const { return window_; }
  // Makes the GL context current when it is not; false (and the device lost) when it fails.
  bool MakeCurrent();
  void MarkLost() { lost_ = true; }

private:
  GlGpuDevice() = default;
  bool ValidView(GpuResource* resource, std::uint32_t bindFlag) const;

  SDL_Window* window_ = nullptr;
  void* glContext_ = nullptr;
  std::unique_ptr<GlGpuContext> context_;
  bool anisotropy_ = false;
  bool lost_ = false;
};

}  // namespace platform
