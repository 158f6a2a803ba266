#pragma once

// The engine's graphics device object: the window, the device and swap chain with the back
// buffer and depth buffer, the scene target the frame is drawn into, the pool of reusable
// render targets, the prebuilt rasterizer and sampler tables and the frame metrics. Every
// frame runs BeginFrame, the layers' drawing, EndFrame; display changes are applied at the
// start of a frame.
//
// The frame is composed in a 16:9 area of the window (the letterbox), may be drawn at a
// reduced resolution (the render scale) and copied up to the back buffer. 2D drawing uses
// a virtual 1920 x 1080 space.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "platform/CriticalSection.h"
#include "platform/GpuDevice.h"
#include "scene/EngineServices.h"

namespace platform {
class Window;
}
class RenderContext;
class RenderStateCache;
class RenderTarget;

// A rectangle in 2D units: position and size.
struct RenderRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

class TorvaRenderer : public RendererService {
public:
  static constexpr int kRasterizerStateCount = 16;
  static constexpr int kSamplerStateCount = 64;
  static constexpr int kTextureSlotCount = 16;

  // The backend every renderer made from now on uses; OpenGL unless set.
  static void SetBackend(platform::GpuBackend backend);
  static platform::GpuBackend GetBackend();

  // The title of the window the next renderer opens; "Torva" until the game sets one.
  static void SetWindowTitle(const std::string& title);
  static const std::string& GetWindowTitle();

  // Builds and initialises everything. When no device can be made the renderer exists
  // but IsCreated() is false and GetCreationError() says why.
  TorvaRenderer();
  ~TorvaRenderer() override;
  TorvaRenderer(const TorvaRenderer&) = delete;
  TorvaRenderer& operator=(const TorvaRenderer&) = delete;

  bool IsCreated() const { return created_; }
  const std::string& GetCreationError() const { return creationError_; }
  // Set once Present reports that the device is gone.
  bool IsDeviceLost() const { return deviceLost_; }

  // Releases everything; safe to call twice (the destructor calls it).
  void Shutdown();

  // Frame.
  void BeginFrame(bool clear);
  // False when Present failed or the device is lost.
  bool EndFrame();
  // Frames this renderer has presented: the level's frames and the load screens' alike,
  // none while the window is minimised.
  long GetPresentedFrames() const { return presentedFrames_; }
  void UpscaleToBackBuffer(bool atFrameEnd);
  void BindSceneTarget();
  void SetSceneViewport();
  void SetFullViewport();
  void ResetTextureSlot(int slot);

  // Buffers: 16-bit indices; dynamic ones are CPU-writable. Null on failure.
  std::unique_ptr<platform::GpuBuffer> CreateIndexBuffer(std::uint32_t indexCount, const void* data, bool dynamic);
  std::unique_ptr<platform::GpuBuffer> CreateVertexBuffer(std::uint32_t byteSize, const void* data, bool dynamic);

  // A pooled target of the size and flags (format B8G8R8A8), marked in use. The pool owns
  // it; the caller clears its inUse flag when done.
  RenderTarget* AcquireRenderTarget(int width, int height, std::uint32_t flags);
  std::size_t GetRenderTargetPoolSize() const;

  // Drawing helpers.
  void DrawRectangle(const RenderRect& rect, std::uint32_t colour);
  void DrawRectangleOutline(const RenderRect& rect);
  // Six 24-byte records: position (three floats), colour, texture coordinates.
  void DrawColoredQuad(const void* vertices);
  void DrawBox(const Matrix4& world, const BoundingBox& box, std::uint32_t colour, bool solid);
  void DrawOcclusionBox(const Matrix4& world, const BoundingBox& box);
  void DrawFullScreenQuad(std::uint32_t colour);
  void DrawFullScreenTexture(platform::GpuShaderResourceView* texture, float alpha);

  bool CreateBuiltInShaders();

  // Display modes.
  void ResolveDisplayMode();
  int FindDisplayModeIndex();
  void UpdateLetterbox();
  void ApplyDisplayChange();
  bool SetWindowStyle(bool borderless);
  bool FitBorderlessWindowToMonitor();
  bool ResizeBuffers();
  void OnWindowResized(platform::Window* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  void OnWindowMessage(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    OnWindowResized(window, message, wParam, lParam);
  }

  // Objects.
  // The renderer owns the window; the engine pumps its events.
  platform::Window* GetWindow() const override { return window_.get(); }
  platform::GpuDevice* GetDevice() const { return device_.get(); }
  platform::GpuDeviceContext* GetDeviceContext() const { return deviceContext_; }
  platform::GpuSwapChain* GetSwapChain() const { return swapChain_.get(); }
  RenderContext* GetContext() const { return context_.get(); }
  RenderStateCache& GetStateCache() { return *stateCache_; }
  // Null for an index out of range or a slot whose creation failed.
  platform::GpuRasterizerState* GetRasterizerState(int index) const;
  platform::GpuSamplerState* GetSamplerState(int index) const;
  platform::GpuTexture2D* GetBackBuffer() const { return backBuffer_; }
  platform::GpuRenderTargetView* GetBackBufferView() const { return backBufferView_.get(); }
  platform::GpuTexture2D* GetDepthBuffer() const { return depthBuffer_.get(); }
  platform::GpuDepthStencilView* GetDepthView() const { return depthView_.get(); }
  RenderTarget* GetSceneTarget() const { return sceneTarget_.get(); }

  // Sizes and display state.
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetWindowX() const { return windowX_; }
  int GetWindowY() const { return windowY_; }
  int GetModeIndex() const { return modeIndex_; }
  float GetRenderScale() const { return renderScale_; }
  bool IsMinimised() const { return minimised_; }
  bool IsNonExclusive() const { return nonExclusive_; }
  bool IsBorderless() const { return borderless_; }
  bool IsApplyingDisplayChange() const { return applyingDisplayChange_; }
  bool HasUpscaledThisFrame() const { return upscaledThisFrame_; }
  // The scene target's size: int(width * scaleX * renderScale) by int(height * scaleY * renderScale).
  int GetSceneWidth() const;
  int GetSceneHeight() const;

  // Title-safe area of the 1920 x 1080 space.
  int GetDefaultWidth() const { return defaultWidth_; }
  int GetDefaultHeight() const { return defaultHeight_; }
  int GetSafeWidth() const { return safeWidth_; }
  int GetSafeHeight() const { return safeHeight_; }
  int GetSafeLeft() const { return safeLeft_; }
  int GetSafeTop() const { return safeTop_; }

  // Letterbox in back-buffer pixels.
  bool IsLetterboxChanged() const { return letterboxChanged_; }
  const Vector3& GetLetterboxOrigin() const { return letterboxOrigin_; }
  const Vector3& GetLetterboxSize() const { return letterboxSize_; }
  float GetScaleX() const { return scaleX_; }
  float GetScaleY() const { return scaleY_; }
  const Matrix4& GetLetterboxMatrix() const { return letterboxMatrix_; }

  // The debug-box index lists.
  static std::array<std::uint16_t, 24> BuildBoxEdgeIndices();
  static const std::array<std::uint16_t, 14> kBoxStripIndices;

  bool showMetricsOverlay = false;
  int syncInterval = 1;

private:
  void Initialize();
  bool CreateDevice();
  bool CreateDepthBuffer();
  void CreateSamplerStates();
  void CreateRasterizerStates();
  void CreateSceneTarget();
  void CreateBoxBuffers();
  void ReleaseSizeDependent();
  void CreateFrameMetrics();
  void SetOrthoRegisters(float width, float height);
  void SetOrthoScaling(float x, float y, float z, float w);
  platform::DisplayRect GetDesktopRect() const;

  int defaultWidth_ = 1920;
  int defaultHeight_ = 1080;
  int safeWidth_ = 0;
  int safeHeight_ = 0;
  int safeLeft_ = 0;
  int safeTop_ = 0;

  bool letterboxChanged_ = false;
  Vector3 letterboxOrigin_{0.0f, 0.0f, 0.0f};
  Vector3 letterboxSize_{0.0f, 0.0f, 1.0f};
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  float scaleZ_ = 1.0f;
  Matrix4 letterboxMatrix_;

  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::GpuDevice> device_;
  platform::GpuDeviceContext* deviceContext_ = nullptr;
  std::unique_ptr<platform::GpuSwapChain> swapChain_;
  std::unique_ptr<RenderContext> context_;
  std::unique_ptr<RenderStateCache> stateCache_;
  platform::GpuTexture2D* backBuffer_ = nullptr;  // owned by the swap chain
  std::unique_ptr<platform::GpuRenderTargetView> backBufferView_;
  std::unique_ptr<platform::GpuTexture2D> depthBuffer_;
  std::unique_ptr<platform::GpuDepthStencilView> depthView_;
  std::unique_ptr<RenderTarget> sceneTarget_;

  std::unique_ptr<platform::GpuBuffer> boxCornerVertices_;
  std::unique_ptr<platform::GpuBuffer> boxEdgeIndices_;
  std::unique_ptr<platform::GpuBuffer> boxStripVertices_;
  std::unique_ptr<platform::GpuBuffer> boxStripIndices_;

  std::unique_ptr<platform::GpuRasterizerState> rasterizerStates_[kRasterizerStateCount];
  std::unique_ptr<platform::GpuSamplerState> samplerStates_[kSamplerStateCount];
  std::vector<std::unique_ptr<RenderTarget>> renderTargetPool_;
  bool upscaledThisFrame_ = false;

  int modeIndex_ = -1;
  int windowX_ = 0;
  int windowY_ = 0;
  int width_ = 0;
  int height_ = 0;
  float renderScale_ = 1.0f;
  bool minimised_ = false;
  bool nonExclusive_ = false;
  bool borderless_ = false;
  bool applyingDisplayChange_ = false;

  mutable platform::CriticalSection lock_;
  // The window's bounds before it went borderless.
  platform::DisplayRect savedPlacement_;
  bool hasSavedPlacement_ = false;

  bool created_ = false;
  bool shutDown_ = false;
  bool deviceLost_ = false;
  long presentedFrames_ = 0;
  std::string creationError_;
};

// The renderer and its render context; null when there is none.
TorvaRenderer* GetRenderer();
RenderContext* GetRenderContext();
