/*
 * Makes, loads and holds the textures that are asked for by name, and installs itself as the
 * process-wide cache while it is being built. A named request reaches LocateFile and LoadAsset,
 * which choose between descriptor, movie and plain picture by looking for a marker in the name.
 * Textures built from memory skip loading and go in through InsertCustom, already marked as
 * loaded. The default textures are made in the constructor and handed out as counted handles.
 * ReleaseDefaultTextures undoes it all in a fixed order, and the destructor runs it too.
 */
#include "render/assets/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/File.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

namespace {

TextureCache* gTextureCache = nullptr;

// Descriptors nested deeper than this (a descriptor whose frames are descriptors...) do
// not load: it bounds the work a crafted bundle can cause.
constexpr std::size_t kMaxDescriptorNesting = 4;

}  // namespace

TextureCache* GetTextureCache() { return gTextureCache; }

TextureCache::TextureCache() : TextureCache(GetRenderer() != nullptr ? GetRenderer()->GetDevice() : nullptr) {}

// The global pointer is set before any texture is made, so code reached while the defaults are
// being built already finds this cache. The default view is given to the context last, once the
// white texel exists.
TextureCache::TextureCache(platform::GpuDevice* device) : device_(device) {
  SetExtension(".dds");
  gTextureCache = this;
  CreateDefaultTextures();
  CreateNoiseVolume();
  // Lets RenderContext::SetDefaultTexture bind our white texel.
  if (RenderContext* context = GetRenderContext()) {
    if (defaultTexture_ && defaultTexture_->staticPart) {
      context->SetDefaultTextureView(defaultTexture_->staticPart->view.get());
    }
  }
}

TextureCache::~TextureCache() {
  ReleaseDefaultTextures();
  // A newer cache may have taken the global pointer since, and then it must stay.
  if (gTextureCache == this) gTextureCache = nullptr;
}

// A cache set by SetAnimationCache wins. Otherwise the engine is asked on every call and nothing
// is remembered, so the answer follows the engine's current cache. The result is null without an
// engine, or when its object is not an AnimationCache.
AnimationCache* TextureCache::GetAnimationCache() const {
  if (animationCache_ != nullptr) return animationCache_;
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

// Takes ownership of the asset and passes it to the cache; the handle returned refers to that same
// object. Marking it loaded stands in for the LoadAsset step, which custom textures never go
// through.
TextureHandle TextureCache::InsertCustom(std::unique_ptr<TextureAsset> asset) {
  asset->loaded = true;
  return TextureHandle(static_cast<TextureAsset*>(Insert(std::move(asset))));
}

TextureHandle TextureCache::CreateCustomTexture(const void* pixels, std::uint32_t width, std::uint32_t height,
                                                platform::GpuFormat format, TextureData::EmptyFill empty) {
  auto asset = std::make_unique<TextureAsset>(kCustomTextureKey);
  asset->staticPart = std::make_unique<TextureData>();
  if (!asset->staticPart->Create2D(device_, pixels, width, height, format, empty)) return TextureHandle();
  return InsertCustom(std::move(asset));
}

TextureHandle TextureCache::GetOrCreateCustomTexture(std::string_view cacheName, const void* pixels,
                                                     std::uint32_t width, std::uint32_t height,
                                                     platform::GpuFormat format) {
  const std::string key = NormaliseName(cacheName);
  // A hit returns the first texture as it is: pixels, size and format are ignored, so a caller
  // with different contents needs a different name.
  if (TextureAsset* kept = Find(key)) return TextureHandle(kept);
  auto asset = std::make_unique<TextureAsset>(key);
  asset->staticPart = std::make_unique<TextureData>();
  if (!asset->staticPart->Create2D(device_, pixels, width, height, format)) return TextureHandle();
  return InsertCustom(std::move(asset));
}

TextureHandle TextureCache::CreateCustomCubemap(std::uint32_t size) {
  auto asset = std::make_unique<TextureAsset>(kCustomCubemapKey);
  asset->staticPart = std::make_unique<TextureData>();
  if (!asset->staticPart->CreateCube(device_, size)) return TextureHandle();
  return InsertCustom(std::move(asset));
}

void TextureCache::CreateDefaultTextures() {
  // Each keeps its "Custom Texture" entry; only the asset's name changes.
  const std::uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  defaultTexture_ = CreateCustomTexture(white, 1, 1, platform::GpuFormat::B8G8R8X8_Unorm);
  if (defaultTexture_) defaultTexture_->name = "Default Texture";

  constexpr std::uint32_t kCircleSize = 32;
  std::vector<std::uint8_t> circle(kCircleSize * kCircleSize * 4);
  for (std::uint32_t y = 0; y < kCircleSize; ++y) {
    for (std::uint32_t x = 0; x < kCircleSize; ++x) {
      // Dividing by 31 maps texels 0 to 31 onto -0.5 to 0.5, so the disc is symmetric and its
      // middle falls between texels 15 and 16.
      const float dx = static_cast<float>(x) / 31.0f - 0.5f;
      const float dy = static_cast<float>(y) / 31.0f - 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Opacity falls as a cosine from the middle and reaches zero at r = 0.5. A corner has r of
      // about 0.71, where the cosine is negative, so it is held at 0. Texel (15, 15) has r of
      // about 0.023, which gives 255.
      const double shade = std::max(0.0, std::cos(3.14159265358979323846 * static_cast<double>(r)));
      // 256 at the very centre would wrap to 0 in a byte.
      const int alpha = std::min(255, static_cast<int>(256.0 * shade));
      std::uint8_t* texel = &circle[(y * kCircleSize + x) * 4];
      texel[0] = texel[1] = texel[2] = 0xFF;
      texel[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  circleTexture_ = CreateCustomTexture(circle.data(), kCircleSize, kCircleSize, platform::GpuFormat::R8G8B8A8_Unorm);
  if (circleTexture_) circleTexture_->name = "Circle Texture";

  const std::uint8_t black[4] = {0, 0, 0, 0};
  defaultBlackTexture_ = CreateCustomTexture(black, 1, 1, platform::GpuFormat::B8G8R8X8_Unorm);
  if (defaultBlackTexture_) defaultBlackTexture_->name = "Default Black Texture";
}

void TextureCache::CreateNoiseVolume() {
  if (device_ == nullptr) return;
  constexpr std::uint32_t n = kNoiseVolumeSize;
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(n) * n * n);
  // A fixed seed: the same noise every run.
  std::uint32_t state = 0x9E3779B9u;
  for (std::uint8_t& value : noise) {
    // A xorshift step: a state that is not zero never becomes zero, so the seed must not be zero
    // or the whole volume would be. The top byte of each state becomes one texel.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    value = static_cast<std::uint8_t>(state >> 24);
  }
  platform::GpuTexture3DDesc desc;
  desc.width = n;
  desc.height = n;
  desc.depth = n;
  desc.mipLevels = 1;
  desc.format = platform::GpuFormat::R8_Unorm;
  desc.bindFlags = platform::GpuBind::ShaderResource;
  platform::GpuSubresourceData initial;
  initial.data = noise.data();
  // One byte per texel, so a row is 64 bytes and a slice 64 * 64 = 4096.
  initial.rowPitch = n;
  initial.slicePitch = n * n;
  std::unique_ptr<platform::GpuTexture3D> volume = device_->CreateTexture3D(desc, &initial);
  if (volume == nullptr) return;
  auto asset = std::make_unique<TextureAsset>(kCustomTextureKey);
  asset->staticPart = std::make_unique<TextureData>();
  // The view is made while the local pointer still owns the volume; ownership moves into the asset
  // only once that has worked. Any failure before InsertCustom leaves noiseVolume_ empty.
  asset->staticPart->view = device_->CreateShaderResourceView(volume.get(), nullptr);
  if (asset->staticPart->view == nullptr) return;
  asset->staticPart->texture = std::move(volume);
  asset->staticPart->width = n;
  asset->staticPart->height = n;
  noiseVolume_ = InsertCustom(std::move(asset));
  noiseVolume_->name = "Noise Volume Texture";
}

std::unique_ptr<CachedAsset> TextureCache::LoadAsset(const std::string& normalisedName) {
  auto asset = std::make_unique<TextureAsset>(normalisedName);
  if (normalisedName.find(".atf") != std::string::npos) {
    // A descriptor that names itself, directly or through others, must not recurse.
    if (std::find(loading_.begin(), loading_.end(), normalisedName) != loading_.end() ||
        loading_.size() >= kMaxDescriptorNesting) {
      return nullptr;
    }
    // Descriptors come from the lent bundles only.
    const std::string file = GetFileName(normalisedName);
    std::unique_ptr<File> stream = OpenInBundles(file);
    if (stream == nullptr) return nullptr;
    std::unique_ptr<TextData> descriptor = TextData::CreateFromStream(*stream, file);
    if (descriptor == nullptr || !descriptor->IsLoaded()) return nullptr;
    asset->animatedPart = std::make_unique<AnimatedTexture>();
    loading_.push_back(normalisedName);
    asset->loaded = asset->animatedPart->Read(*this, *descriptor);
    loading_.pop_back();
  } else if (normalisedName.find(".xmv") != std::string::npos) {
    asset->moviePart = std::make_unique<MovieTexture>(*this, asset.get());
    asset->loaded = asset->moviePart->movie.ready;
  } else {
    asset->staticPart = std::make_unique<TextureData>();
    // The place found by LocateFile is used only if it was found for this very name; otherwise
    // Load gets an empty place. Clearing the name below makes the result good for one load.
    const std::string_view from = normalisedName == locatedName_ ? std::string_view(locatedPlace_) : std::string_view();
    asset->loaded = asset->staticPart->Load(*this, normalisedName, from);
  }
  locatedName_.clear();
  if (!asset->loaded) return nullptr;
  return asset;
}

// Gives the resolved disk name of a plain texture, by which different requests can share one
// entry. Empty means there is no such name to share. A file in the bundles comes before one on
// disk, so the disk is not searched then.
std::string TextureCache::LocateFile(const std::string& normalisedName) {
  // Descriptors and movies are made per name.
  if (normalisedName.find(".atf") != std::string::npos || normalisedName.find(".xmv") != std::string::npos) {
    return {};
  }
  locatedName_.clear();
  if (FindInBundles(GetFileName(normalisedName)).primary != nullptr) return {};
  std::string resolved = TextureData::LocateOnDisk(normalisedName, &locatedPlace_);
  if (!resolved.empty()) locatedName_ = normalisedName;
  return resolved;
}

// The order matters. Movies are detached while their textures still exist, and the context drops
// its raw pointer to the white view before the handle that keeps it is reset. The counted handles
// go before Clear empties the cache.
void TextureCache::ReleaseDefaultTextures() {
  for (MovieTexture* movie : movies_) movie->Detach();
  movies_.clear();
  ClearAnimationOverride();
  if (RenderContext* context = GetRenderContext()) {
    // Only our own view is taken back; one that other code has set since stays.
    if (defaultTexture_ && defaultTexture_->staticPart &&
        context->GetDefaultTextureView() == defaultTexture_->staticPart->view.get()) {
      context->SetDefaultTextureView(nullptr);
    }
  }
  kept_.clear();
  defaultTexture_.Reset();
  circleTexture_.Reset();
  defaultBlackTexture_.Reset();
  noiseVolume_.Reset();
  Clear();
}

// The list is searched in order by the exact spelling asked for, without normalising. The stored
// handle is a counted reference, and that is what keeps the texture. A failed load is not stored.
TextureHandle TextureCache::GetKept(std::string_view name) {
  for (const auto& [keptName, texture] : kept_) {
    if (keptName == name) return texture;
  }
  TextureHandle texture = Get(name);
  if (texture) kept_.emplace_back(std::string(name), texture);
  return texture;
}

void TextureCache::LinkMovie(MovieTexture* movie) {
  if (movie != nullptr) movies_.push_back(movie);
}

// Removes every entry for this movie and does nothing if there is none. The list holds plain
// pointers and owns no movie.
void TextureCache::UnlinkMovie(MovieTexture* movie) {
  movies_.erase(std::remove(movies_.begin(), movies_.end(), movie), movies_.end());
}
