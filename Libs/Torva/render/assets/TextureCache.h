#pragma once

// The engine's cache of textures (".dds" names). It makes the default textures the
// renderers fall back on, the custom textures and cubes the program creates from
// pixels, and a 64^3 noise volume for the light cones; it also carries the animation
// override a model sets while it draws. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/AssetCache.h"
#include "platform/GpuTypes.h"
#include "render/assets/TextureAsset.h"
#include "scene/EngineServices.h"

namespace platform {
class GpuDevice;
}
class AnimationCache;
struct TrackSample;

// The texture-animation instance of the model being drawn, as animated textures see it.
class TextureAnimationSource {
 public:
  virtual ~TextureAnimationSource() = default;
  // Advances the instance by step seconds and samples track 0 of its clip at its time
  // with its looping flag, without the extra channel. False when there is nothing to
  // sample; the animated texture then follows the game clock.
  virtual bool AdvanceAndSample(float step, TrackSample& out) = 0;
};

class TextureCache : public TypedAssetCache<TextureAsset>, public EngineService {
 public:
  static constexpr const char* kCustomTextureKey = "Custom Texture";
  static constexpr const char* kCustomCubemapKey = "Custom Cubemap";
  static constexpr std::uint32_t kNoiseVolumeSize = 64;

  // On the renderer's device (none when there is no renderer).
  TextureCache();
  // Makes the default textures on the device and becomes the process-wide cache.
  explicit TextureCache(platform::GpuDevice* device);
  ~TextureCache() override;

  platform::GpuDevice* GetDevice() const { return device_; }

  // Counted handles of the default textures; empty after ReleaseDefaultTextures.
  TextureHandle GetDefaultTexture() const { return defaultTexture_; }
  TextureHandle GetCircleTexture() const { return circleTexture_; }
  TextureHandle GetDefaultBlackTexture() const { return defaultBlackTexture_; }
  // A 64^3 R8 volume of random values.
  TextureHandle GetNoiseVolumeTexture() const { return noiseVolume_; }

  // A new texture under its own "Custom Texture" entry; empty when nothing was made.
  TextureHandle CreateCustomTexture(const void* pixels, std::uint32_t width, std::uint32_t height,
                                    platform::GpuFormat format,
                                    TextureData::EmptyFill empty = TextureData::EmptyFill::Magenta);
  // The custom texture kept under the fixed name: made the first time, the same one
  // after, so callers that ask on every load do not grow the cache. Empty when
  // nothing could be made.
  TextureHandle GetOrCreateCustomTexture(std::string_view cacheName, const void* pixels, std::uint32_t width,
                                         std::uint32_t height, platform::GpuFormat format);
  // The texture of that name, held by the cache until its shutdown so that no purge
  // between levels drops it: for large pictures a screen reads once and shows again.
  // Kept under the name as asked, so a later level's folder does not make it another.
  // Empty when it does not load (and then asked for again next time).
  TextureHandle GetKept(std::string_view name);

  // A new render cube under its own "Custom Cubemap" entry.
  TextureHandle CreateCustomCubemap(std::uint32_t size);

  // Set by a model around its draw; animated textures then follow its instance.
  void SetAnimationOverride(TextureAnimationSource* instance, float timeStep) {
    overrideInstance_ = instance;
    overrideTimeStep_ = timeStep;
  }
  void ClearAnimationOverride() { SetAnimationOverride(nullptr, 0.0f); }
  TextureAnimationSource* GetAnimationOverride() const { return overrideInstance_; }
  float GetAnimationOverrideStep() const { return overrideTimeStep_; }

  // The clips animated textures use; the engine's animation cache unless one is set.
  void SetAnimationCache(AnimationCache* cache) { animationCache_ = cache; }
  AnimationCache* GetAnimationCache() const;

  // Engine shutdown: movies, override and default textures, then the cache.
  void ReleaseDefaultTextures();

  void LinkMovie(MovieTexture* movie);
  void UnlinkMovie(MovieTexture* movie);
  const std::vector<MovieTexture*>& GetMovies() const { return movies_; }

 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;
  // A plain texture's file on disk: each level asks for the common ones under its own
  // folder, and they are one texture.
  std::string LocateFile(const std::string& normalisedName) override;

 private:
  void CreateDefaultTextures();
  void CreateNoiseVolume();
  TextureHandle InsertCustom(std::unique_ptr<TextureAsset> asset);

  platform::GpuDevice* device_ = nullptr;
  AnimationCache* animationCache_ = nullptr;
  TextureHandle defaultTexture_;
  TextureHandle circleTexture_;
  TextureHandle defaultBlackTexture_;
  TextureHandle noiseVolume_;
  TextureAnimationSource* overrideInstance_ = nullptr;
  float overrideTimeStep_ = 0.0f;
  std::vector<MovieTexture*> movies_;
  std::vector<std::pair<std::string, TextureHandle>> kept_;
  // Where LocateFile last found a name's file, for the load that follows it.
  std::string locatedName_;
  std::string locatedPlace_;
  // Names whose descriptors are being read, so a descriptor naming itself ends.
  std::vector<std::string> loading_;
};

// The process-wide texture cache: the last one made that still lives, or null.
TextureCache* GetTextureCache();
