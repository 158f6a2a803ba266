/*
 * Finds, creates and resolves the textures the renderer binds. A static texture takes its DDS
 * image from a lent bundle first and from disk second, or is made from pixels or as a render cube,
 * and TextureData owns the resulting GPU objects. An animated texture holds handles to frame
 * textures from the cache and turns a sampled animation value into one of them each time it is
 * asked. The functions at the end give the render context a raw view or resource for animated and
 * movie textures, going through the process-wide texture cache and yielding null without one.
 */
#include "render/assets/TextureAsset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/File.h"
#include "foundation/FileSystem.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "platform/GpuDevice.h"
#include "render/assets/DDSTextureLoader.h"
#include "render/device/RenderContext.h"
#include "render/assets/TextureCache.h"
#include "scene/SceneServices.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/ArtSettings.h"

using platform::GpuFormat;

namespace {

// The largest 2D texture the device takes; bigger requests are refused before anything
// is allocated for them.
constexpr std::uint32_t kMaxTextureSize = 16384;

// A file's bytes, in memory that is not filled first: the read writes every byte kept.
struct ImageBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  // The count really read, which may be less than was allocated; Load takes 0 to mean that it has
  // no image yet.
  std::size_t size = 0;

  bool Read(File& file, std::int32_t wanted) {
    if (wanted <= 0) return false;
    bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(wanted));
    const std::int32_t read = file.Read(bytes.get(), wanted);
    size = read > 0 ? static_cast<std::size_t>(read) : 0;
    return size != 0;
  }
};

// Reads a whole file; false when it does not open or reads nothing.
bool ReadWholeFile(std::string_view path, ImageBytes& out) {
  File file;
  if (!file.OpenRead(path)) return false;
  const std::int32_t size = file.GetSize();
  if (size <= 0) {
    // Lets the read report the empty file.
    std::uint8_t probe = 0;
    file.Read(&probe, 1);
    return false;
  }
  return out.Read(file, size);
}

}  // namespace

// Formats with an unused fourth channel, such as B8G8R8X8, fall to the default and count as
// opaque.
bool TextureFormatHasAlpha(GpuFormat format) {
  switch (format) {
    case GpuFormat::R8G8B8A8_Unorm:
    case GpuFormat::A8_Unorm:
    case GpuFormat::BC3_Unorm:
    case GpuFormat::B8G8R8A8_Unorm:
    case GpuFormat::B4G4R4A4_Unorm:
      return true;
    default:
      return false;
  }
}

std::uint32_t TextureFormatTexelBytes(GpuFormat format) {
  switch (format) {
    case GpuFormat::R8G8B8A8_Unorm:
    case GpuFormat::R8G8B8A8_Snorm:
    case GpuFormat::B8G8R8A8_Unorm:
    case GpuFormat::B8G8R8X8_Unorm:
      return 4;
    case GpuFormat::B4G4R4A4_Unorm:
      return 2;
    case GpuFormat::R8_Unorm:
    case GpuFormat::A8_Unorm:
      return 1;
    default:
      return 0;
  }
}

CubeRenderTargets::CubeRenderTargets() = default;
CubeRenderTargets::~CubeRenderTargets() = default;

// --- TextureData ---

TextureData::TextureData() = default;
TextureData::~TextureData() { Release(); }

// Only the GPU objects go; the size, alpha, cube mark and flags keep their values. A second call
// finds null pointers and does nothing.
void TextureData::Release() {
  // Views first: they name the texture.
  renderTargets.reset();
  view.reset();
  texture.reset();
}

namespace {

// Where a texture no bundle holds is looked for, in order: the name's own folder, the
// load screens', the common media.
std::array<std::string, 3> DiskCandidates(std::string_view name, const std::string& file) {
  return {std::string(name), "game:\\loadscreens\\" + file, "game:\\media\\" + file};
}

}  // namespace

// Walks the same places in the same order as Load, so that both settle on the same file. For each
// place the search folders come before the archives, and an archive hit ends the search with an
// empty result, because a loose file in a later place would not be the one read. The place is
// written only on success.
std::string TextureData::LocateOnDisk(std::string_view name, std::string* place) {
  const FileSystem& files = GetFileSystem();
  if (!files.IsSearchEnabled()) return {};
  for (std::string& candidate : DiskCandidates(name, GetFileName(name))) {
    std::string resolved;
    if (!files.FindInSearchFolders(candidate, &resolved).empty()) {
      if (place != nullptr) *place = std::move(candidate);
      return resolved;
    }
    if (files.FindInArchives(candidate) != nullptr) return {};
  }
  return {};
}

bool TextureData::Load(const TextureCache& cache, std::string_view name, std::string_view from) {
  const std::string file = GetFileName(name);
  // Holds its reference until the function returns, which covers the uncompressed case below,
  // where the image is read straight from the lookup's memory.
  SmartRef<BundleWrapper> holder;
  const BundleLookup lookup = cache.FindInBundles(file, holder);
  if (lookup.primary != nullptr && !lookup.compressed) {
    return CreateFromImage(cache.GetDevice(), lookup.primary, lookup.size, name);
  }
  ImageBytes image;
  if (lookup.primary != nullptr) {
    // A zlib entry cannot be used in place: inflate it.
    if (std::unique_ptr<File> opened = cache.OpenInBundles(file)) image.Read(*opened, opened->GetSize());
  }
  // Reached with size 0 when no bundle has the name and also when a compressed entry could not be
  // opened or read, so disk is the fallback for both.
  if (image.size == 0) {
    const std::array<std::string, 3> candidates = DiskCandidates(name, file);
    // A known starting place skips those before it: if it equals the load-screen path, the search
    // begins at index 1 and the name's own path is not tried. An empty or unknown one starts at
    // index 0.
    auto first = std::find(candidates.begin(), candidates.end(), from);
    if (first == candidates.end()) first = candidates.begin();
    for (auto it = first; it != candidates.end(); ++it) {
      // The first file that yields bytes wins, even if they turn out not to be a usable DDS image;
      // later places are not tried after that.
      if (ReadWholeFile(*it, image)) break;
    }
    if (image.size == 0) return false;
  }
  return CreateFromImage(cache.GetDevice(), image.bytes.get(), image.size, name);
}

// The old GPU objects are released before anything is checked, so a failed call leaves no texture.
// The alpha test needs the four bytes at offset 120, so an image under 124 bytes counts as opaque.
bool TextureData::CreateFromImage(platform::GpuDevice* device, const std::uint8_t* image, std::size_t size,
                                  std::string_view name) {
  Release();
  if (device == nullptr || image == nullptr) return false;
  std::unique_ptr<platform::GpuResource> created;
  std::unique_ptr<platform::GpuShaderResourceView> createdView;
  CreateDDSTextureFromMemory(device, image, size, &created, &createdView, nullptr);
  if (created == nullptr) return false;
  texture = std::move(created);
  view = std::move(createdView);
  // The size comes from the created resource, not from the file's header. A resource of another
  // kind leaves the width and height as they were.
  if (texture->GetKind() == platform::GpuResourceKind::Texture2D) {
    const auto& desc = static_cast<platform::GpuTexture2D&>(*texture).GetDesc();
    width = desc.width;
    height = desc.height;
  } else if (texture->GetKind() == platform::GpuResourceKind::Texture3D) {
    const auto& desc = static_cast<platform::GpuTexture3D&>(*texture).GetDesc();
    width = desc.width;
    height = desc.height;
  }
  // Images too short to hold the word are opaque.
  hasAlpha = size >= kAlphaWordOffset + 4 && ReadU32(image + kAlphaWordOffset) == kAlphaWordValue;
  // The flag is only added here; loading another name into the same object does not clear it.
  if (IsRenderLast(ArtSettingsKey(name))) flags |= kFlagRenderLast;
  return true;
}

// The old texture is gone and the alpha mark follows the new format even when the call then fails.
// The new objects and size are stored only once both texture and view exist, so a failure leaves
// both pointers null.
bool TextureData::Create2D(platform::GpuDevice* device, const void* pixels, std::uint32_t texWidth,
                           std::uint32_t texHeight, GpuFormat format, EmptyFill empty) {
  Release();
  hasAlpha = TextureFormatHasAlpha(format);
  if (device == nullptr || texWidth == 0 || texHeight == 0 || texWidth > kMaxTextureSize ||
      texHeight > kMaxTextureSize) {
    return false;
  }
  // Declared at function level because pixels may point into it until the device has taken the
  // initial data.
  std::vector<std::uint32_t> magenta;
  if (pixels == nullptr) {
    // The fill below writes four-byte texels, so other formats need real pixels. The check holds
    // for both kinds of empty fill.
    if (format != GpuFormat::R8G8B8A8_Unorm && format != GpuFormat::B8G8R8A8_Unorm) return false;
  }
  if (pixels == nullptr && empty == EmptyFill::Magenta) {
    // Bytes FF 00 FF FF: magenta, opaque, in either byte order of red and blue.
    static constexpr std::uint8_t kTexel[4] = {0xFF, 0x00, 0xFF, 0xFF};
    std::uint32_t texel = 0;
    std::memcpy(&texel, kTexel, 4);
    magenta.assign(static_cast<std::size_t>(texWidth) * texHeight, texel);
    pixels = magenta.data();
  }
  platform::GpuTexture2DDesc desc;
  desc.width = texWidth;
  desc.height = texHeight;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.format = format;
  desc.usage = platform::GpuUsage::Default;
  desc.bindFlags = platform::GpuBind::ShaderResource;
  platform::GpuSubresourceData initial;
  initial.data = pixels;
  // Bytes from one row to the next: 256 texels of a four-byte format give 1024. A format that is
  // neither in the texel table nor block-compressed would give 0.
  std::uint32_t pitch = texWidth * TextureFormatTexelBytes(format);
  // A block-compressed row is a row of 4x4 blocks.
  if (platform::GpuFormatIsCompressed(format)) {
    // Rounds up to whole blocks: a width of 10 gives (10 + 3) / 4 = 3 blocks, or 48 bytes with
    // 16-byte blocks.
    pitch = ((texWidth + 3) / 4) * platform::GpuFormatBlockBytes(format);
  }
  initial.rowPitch = pitch;
  // Pixels are still null here only for EmptyFill::None, and then the device gets no initial data.
  std::unique_ptr<platform::GpuTexture2D> created = device->CreateTexture2D(desc, pixels != nullptr ? &initial : nullptr);
  if (created == nullptr) return false;
  std::unique_ptr<platform::GpuShaderResourceView> createdView = device->CreateShaderResourceView(created.get(), nullptr);
  if (createdView == nullptr) return false;
  texture = std::move(created);
  view = std::move(createdView);
  width = texWidth;
  height = texHeight;
  return true;
}

// Success depends on the colour texture alone. The depth texture and each of the views may still
// be null after a true result, so users of the render targets must check those they need. The cube
// mark is set before the checks and stays set on failure.
bool TextureData::CreateCube(platform::GpuDevice* device, std::uint32_t size) {
  Release();
  isCube = true;
  if (device == nullptr || size == 0 || size > kMaxTextureSize) return false;
  auto targets = std::make_unique<CubeRenderTargets>();

  platform::GpuTexture2DDesc depthDesc;
  depthDesc.width = size;
  depthDesc.height = size;
  depthDesc.mipLevels = 1;
  depthDesc.arraySize = CubeRenderTargets::kFaceCount;
  depthDesc.format = GpuFormat::D32_Float;
  depthDesc.bindFlags = platform::GpuBind::DepthStencil;
  depthDesc.miscFlags = platform::GpuResourceMisc::TextureCube;
  targets->depthTexture = device->CreateTexture2D(depthDesc, nullptr);
  if (targets->depthTexture != nullptr) {
    platform::GpuViewDesc all;
    all.format = GpuFormat::D32_Float;
    all.dimension = platform::GpuViewDimension::Texture2DArray;
    all.firstArraySlice = 0;
    all.arraySize = CubeRenderTargets::kFaceCount;
    targets->depthView = device->CreateDepthStencilView(targets->depthTexture.get(), &all);
    // A copy of the view above cut down to slice 0, giving a one-slice depth view beside the
    // one-slice colour views made for the faces.
    platform::GpuViewDesc first = all;
    first.arraySize = 1;
    targets->depthFaceView = device->CreateDepthStencilView(targets->depthTexture.get(), &first);
  }

  platform::GpuTexture2DDesc colourDesc;
  colourDesc.width = size;
  colourDesc.height = size;
  colourDesc.mipLevels = 1;
  colourDesc.arraySize = CubeRenderTargets::kFaceCount;
  colourDesc.format = GpuFormat::R8G8B8A8_Unorm;
  colourDesc.bindFlags = platform::GpuBind::ShaderResource | platform::GpuBind::RenderTarget;
  colourDesc.miscFlags = platform::GpuResourceMisc::TextureCube | platform::GpuResourceMisc::GenerateMips;
  std::unique_ptr<platform::GpuTexture2D> colour = device->CreateTexture2D(colourDesc, nullptr);
  if (colour != nullptr) {
    platform::GpuViewDesc all;
    all.format = GpuFormat::R8G8B8A8_Unorm;
    all.dimension = platform::GpuViewDimension::Texture2DArray;
    all.arraySize = CubeRenderTargets::kFaceCount;
    targets->colourView = device->CreateRenderTargetView(colour.get(), &all);
    // Face number and array slice are the same: faceViews[4] draws into slice 4 only.
    for (int face = 0; face < CubeRenderTargets::kFaceCount; ++face) {
      platform::GpuViewDesc one = all;
      one.firstArraySlice = static_cast<std::uint32_t>(face);
      one.arraySize = 1;
      targets->faceViews[face] = device->CreateRenderTargetView(colour.get(), &one);
    }
    // Shows the same six slices to shaders as one cube, where the render-target views treat them
    // as an array.
    platform::GpuViewDesc cube;
    cube.format = GpuFormat::R8G8B8A8_Unorm;
    cube.dimension = platform::GpuViewDimension::TextureCube;
    view = device->CreateShaderResourceView(colour.get(), &cube);
  }
  // Moved last, since the views above are made from the local pointer.
  texture = std::move(colour);
  renderTargets = std::move(targets);
  width = size;
  height = size;
  return texture != nullptr;
}

// --- AnimatedTexture ---

AnimatedTexture::AnimatedTexture() = default;
AnimatedTexture::~AnimatedTexture() = default;

// Scans each percent sign by hand. In "water%03d" the flag loop takes the 0, the digit loop the 3,
// and the d makes one conversion, so it passes. "%s", "%ld" and "%.2d" fail at the letter test,
// "%100d" at its third digit, and a name without a conversion at the final count.
bool IsFrameFormatString(std::string_view format) {
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    // The index already stands on the second percent sign, and the loop's own increment passes it;
    // otherwise "%%d" would be taken for a conversion.
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
    // At most two width digits: a wide field would only make a name nothing holds.
    int digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      ++i;
      if (++digits > 2) return false;
    }
    if (i >= format.size() || (format[i] != 'd' && format[i] != 'i')) return false;
    if (++conversions > 1) return false;
  }
  return conversions == 1;
}

// The frame range and the frame list are overwritten before the checks, and a missing frame stops
// the loop with the earlier ones still listed. After a false result the object may therefore be
// partly filled.
bool AnimatedTexture::Read(TextureCache& cache, const TextData& descriptor) {
  const std::string format = descriptor.GetString("formatString", "");
  const std::string animationFile = descriptor.GetString("animationFile", "");
  startFrame = descriptor.GetInt("startFrame", 0);
  endFrame = descriptor.GetInt("endFrame", 0);
  frames.clear();
  anyFrameHasAlpha = false;
  // The names are printf'd from data: only one integer conversion may reach snprintf.
  if (!IsFrameFormatString(format)) return false;
  if (endFrame < startFrame) return false;
  // The range includes both ends, so 0 to 1023 is 1024 frames and just passes. The subtraction is
  // done in 64 bits because extreme ends would overflow 32; once past this check, the 32-bit count
  // below is small.
  if (static_cast<std::int64_t>(endFrame) - startFrame + 1 > kMaxFrameCount) return false;

  if (AnimationCache* clips = cache.GetAnimationCache()) clip = clips->Get(animationFile);

  frames.reserve(static_cast<std::size_t>(endFrame - startFrame + 1));
  // Leaves through the break at the last frame, before the increment. A plain n <= endFrame test
  // would overflow when endFrame is the largest 32-bit value.
  for (std::int32_t n = startFrame;; ++n) {
    char name[512];
    const int written = std::snprintf(name, sizeof(name), format.c_str(), n);  // checked above
    // A result as long as the buffer or longer means the name was cut short, and a cut name could
    // fetch the wrong texture.
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof(name)) return false;
    TextureHandle frame = cache.Get(name);
    if (!frame) return false;
    // One translucent frame makes the whole animation translucent, whichever frame is showing.
    anyFrameHasAlpha = anyFrameHasAlpha || frame->IsTranslucent();
    frames.push_back(std::move(frame));
    if (n == endFrame) break;
  }
  return !frames.empty();
}

int AnimatedTexture::FrameIndexForValue(float value) const {
  // Truncation toward zero, done in a range that cannot overflow.
  std::int64_t frame;
  // Only NaN differs from itself, and converting it to an integer is undefined, so it shows the
  // first frame.
  if (!(value == value)) {
    frame = startFrame;
  } else if (value >= 2147483647.0f) {
    frame = std::numeric_limits<std::int32_t>::max();
  } else if (value <= -2147483648.0f) {
    frame = std::numeric_limits<std::int32_t>::min();
  } else {
    frame = static_cast<std::int64_t>(value);
  }
  frame = std::clamp<std::int64_t>(frame, startFrame, endFrame);
  return static_cast<int>(frame - startFrame);
}

// The cache's override is asked first and the clip only when there is no override or it gives no
// sample. The override receives its step on every call, so asking twice in one drawn frame hands
// it the step twice. The clip is sampled at game time instead, so it does not depend on the number
// of calls.
int AnimatedTexture::GetCurrentFrameIndex(const TextureCache& cache) const {
  if (frames.empty()) return -1;
  TrackSample sample;
  bool sampled = false;
  if (TextureAnimationSource* source = cache.GetAnimationOverride()) {
    sampled = source->AdvanceAndSample(cache.GetAnimationOverrideStep(), sample);
  }
  if (!sampled && clip) {
    clip->SampleTrack(SceneServices::GetGameClock().GetGameTime(), true, false, sample, 0);
  }
  const int index = FrameIndexForValue(sample.translation.x);
  // The list can be shorter than the range after a Read that stopped early, so the index is held
  // to what is there.
  return std::min(index, static_cast<int>(frames.size()) - 1);
}

// The pointer is borrowed: the handle in frames keeps the texture, so it must not outlive that
// list.
TextureAsset* AnimatedTexture::GetCurrentFrame(const TextureCache& cache) const {
  const int index = GetCurrentFrameIndex(cache);
  return index < 0 ? nullptr : frames[static_cast<std::size_t>(index)].Get();
}

// --- MovieTexture ---

MovieTexture::MovieTexture(TextureCache& cache, TextureAsset* movieOwner) : owner(movieOwner), cache_(&cache) {
  // The cache gets this object's address, which is why a movie cannot be copied and the destructor
  // has to unlink it.
  cache.LinkMovie(this);
}

MovieTexture::~MovieTexture() {
  // Null after Detach, when the cache has already emptied its list and there is nothing left to
  // unlink.
  if (cache_ != nullptr) cache_->UnlinkMovie(this);
}

// --- TextureAsset ---

TextureAsset::TextureAsset(std::string assetName) : CachedAsset(std::move(assetName)) {}

TextureAsset::~TextureAsset() {
  if (staticPart) staticPart->Release();
  staticPart.reset();
  animatedPart.reset();
  moviePart.reset();
}

// A static part settles the answer even when it is opaque; the frames count only without one, and
// a texture with just a movie part is opaque.
bool TextureAsset::IsTranslucent() const {
  if (staticPart) return staticPart->hasAlpha;
  return animatedPart && animatedPart->anyFrameHasAlpha;
}

// --- Resolution for the render context ---

platform::GpuResource* GetMovieTextureResource(const MovieTexture& movie) {
  if (movie.movie.ready) return nullptr;
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return nullptr;
  // The returned pointer owns nothing and lasts only as long as the default texture keeps its
  // static part.
  const TextureHandle fallback = cache->GetDefaultTexture();
  return fallback && fallback->staticPart ? fallback->staticPart->texture.get() : nullptr;
}

platform::GpuShaderResourceView* GetAnimatedTextureFrameView(const AnimatedTexture& animated) {
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return nullptr;
  // With no frames the current frame is null, and that null is passed on. This function and the
  // one below each pick the frame anew, so calling both samples the animation twice.
  return GetTextureView(animated.GetCurrentFrame(*cache));
}

platform::GpuResource* GetAnimatedTextureFrameResource(const AnimatedTexture& animated) {
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return nullptr;
  return GetTextureResource(animated.GetCurrentFrame(*cache));
}
