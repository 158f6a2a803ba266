#pragma once

// A texture the renderer draws with: a static image (a DDS file or pixels the program
// makes), an animated texture that shows one of a series of frame textures chosen by an
// animation clip, or a movie placeholder that never becomes ready. Texture assets live in
// the texture cache; renderers draw the default texture wherever one is missing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"
#include "platform/GpuTypes.h"

namespace platform {
class GpuDevice;
class GpuResource;
class GpuShaderResourceView;
class GpuRenderTargetView;
class GpuDepthStencilView;
}  // namespace platform
class AnimationClip;
class TextData;
class TextureAsset;
class TextureCache;

using TextureHandle = AssetHandle<TextureAsset>;

// Whether a custom texture of the format is drawn translucent, and its texel size
// (0 for formats it does not know and for block-compressed ones).
bool TextureFormatHasAlpha(platform::GpuFormat format);
std::uint32_t TextureFormatTexelBytes(platform::GpuFormat format);

// The render-target side of a render cube, used by the environment-map capture.
struct CubeRenderTargets {
  static constexpr int kFaceCount = 6;
  std::unique_ptr<platform::GpuResource> depthTexture;
  std::unique_ptr<platform::GpuDepthStencilView> depthView;      // all six slices
  std::unique_ptr<platform::GpuDepthStencilView> depthFaceView;  // the first slice
  std::unique_ptr<platform::GpuRenderTargetView> colourView;     // all six slices
  std::unique_ptr<platform::GpuRenderTargetView> faceViews[kFaceCount];

  CubeRenderTargets();
  ~CubeRenderTargets();
};

// The GPU side of a static texture.
class TextureData {
 public:
  static constexpr std::uint32_t kFlagRenderLast = 0x1;
  // Byte offset of the DDS header's fourth capability word, which marks translucent images.
  static constexpr std::size_t kAlphaWordOffset = 120;
  static constexpr std::uint32_t kAlphaWordValue = 8;

  TextureData();
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  // The DDS image of a texture name, from the cache's lent bundles or from disk; false
  // when no image was found or it made no texture.
  // `from`, when given, is the place on disk LocateOnDisk found: the places before it
  // are not tried again.
  bool Load(const TextureCache& cache, std::string_view name, std::string_view from = {});
  // The file on disk, as resolved, that Load reads for a name no lent bundle holds;
  // empty when it would read an archive entry or nothing. `place` receives the path
  // it was found under.
  static std::string LocateOnDisk(std::string_view name, std::string* place = nullptr);
  // From a DDS image in memory (Load's steps 3 to 6).
  bool CreateFromImage(platform::GpuDevice* device, const std::uint8_t* image, std::size_t size, std::string_view name);
  // What a texture made without pixels holds.
  enum class EmptyFill {
    Magenta,  // opaque magenta, so a texture nothing was put in shows
    None,     // left to the device: for a texture the caller copies a whole image into at once
  };
  // One mip level of pixels (rows of width texels). With null pixels only formats 28 and
  // 87 make a texture, filled as `empty` says.
  bool Create2D(platform::GpuDevice* device, const void* pixels, std::uint32_t width, std::uint32_t height,
                platform::GpuFormat format, EmptyFill empty = EmptyFill::Magenta);
  // A render cube of size x size faces with its render targets.
  bool CreateCube(platform::GpuDevice* device, std::uint32_t size);
  // Releases the GPU objects and the render-target record.
  void Release();

  std::unique_ptr<platform::GpuResource> texture;
  std::unique_ptr<platform::GpuShaderResourceView> view;
  std::unique_ptr<CubeRenderTargets> renderTargets;
  bool hasAlpha = false;
  bool isCube = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t flags = 0;
};

// A series of frame textures and the clip whose track 0 translation x picks the frame.
class AnimatedTexture {
 public:
  // Frame ranges above this many frames are refused.
  static constexpr std::int32_t kMaxFrameCount = 1024;

  AnimatedTexture();
  ~AnimatedTexture();

  // Reads an ".atf" descriptor; false when a frame is missing or the descriptor is bad.
  bool Read(TextureCache& cache, const TextData& descriptor);
  // The frame to show now, as an index into frames; -1 without frames.
  int GetCurrentFrameIndex(const TextureCache& cache) const;
  // The frame shown for a sample value (its translation x).
  int FrameIndexForValue(float value) const;
  TextureAsset* GetCurrentFrame(const TextureCache& cache) const;

  AssetHandle<AnimationClip> clip;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;
  std::vector<TextureHandle> frames;
  bool anyFrameHasAlpha = false;
};

// True when the format string takes exactly one integer (%d or %i with flags and a
// width) and otherwise only "%%".
bool IsFrameFormatString(std::string_view format);

// A video placeholder: never ready, so it never loads.
class MovieTexture {
 public:
  struct MovieRecord {
    bool ready = false;
    std::string name;
  };

  // Links itself into the cache's movie list.
  MovieTexture(TextureCache& cache, TextureAsset* owner);
  ~MovieTexture();
  MovieTexture(const MovieTexture&) = delete;
  MovieTexture& operator=(const MovieTexture&) = delete;

  // The cache empties its movie list at shutdown; an unlinked movie skips the unlink.
  void Detach() { cache_ = nullptr; }

  MovieRecord movie;
  TextureAsset* owner = nullptr;

 private:
  TextureCache* cache_ = nullptr;
};

class TextureAsset : public CachedAsset {
 public:
  explicit TextureAsset(std::string name);
  ~TextureAsset() override;

  // Drawn translucent: the static part's alpha, else the animated part's any-frame alpha.
  bool IsTranslucent() const;

  bool loaded = false;
  std::unique_ptr<TextureData> staticPart;
  std::unique_ptr<AnimatedTexture> animatedPart;
  std::unique_ptr<MovieTexture> moviePart;
};

// The default texture's resource unless the movie is ready (then none).
platform::GpuResource* GetMovieTextureResource(const MovieTexture& movie);
// The current frame's view and resource (resolved as the render context resolves textures).
platform::GpuShaderResourceView* GetAnimatedTextureFrameView(const AnimatedTexture& animated);
platform::GpuResource* GetAnimatedTextureFrameResource(const AnimatedTexture& animated);
