/*
 * Checks the creation of GPU objects and keeps their contents in ordinary memory, with no graphics
 * card behind them. A Create call tests its description; a failed test goes through Refuse, which
 * records the reason and returns null, while a passed one sets up the object and counts it in the
 * core shared by the device and its objects. Views take missing fields from their resource, and
 * input layouts are matched against vertex shader bytecode. HeadlessBytes puts off real memory
 * until the contents are needed. The remaining methods read or set the state of the core, which
 * also serves as the immediate context.
 */
#include "platform/HeadlessGpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/HeadlessGpuCore.h"

namespace platform {

namespace {

constexpr std::uint32_t kMaxTexture2DSize = 16384;
constexpr std::uint32_t kMaxTexture3DSize = 2048;
constexpr std::uint32_t kMaxArraySize = 2048;
constexpr std::uint32_t kMaxConstantBufferSize = 65536;

// Each level halves the largest side, rounding down, until it is 1. For 256 by 64 the 256 is
// halved eight times, which gives nine levels; for 5 by 3 the steps are 5, 2, 1, which gives
// three.
std::uint32_t HeadlessFullMipCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1) {
  std::uint32_t size = std::max({width, height, depth});
  std::uint32_t count = 1;
  while (size > 1) {
    size >>= 1;
    ++count;
  }
  return count;
}

bool IsDepthFormat(GpuFormat format) {
  return format == GpuFormat::D24_Unorm_S8_Uint || format == GpuFormat::D32_Float;
}

bool IsTypeless(GpuFormat format) {
  switch (format) {
    case GpuFormat::R32G32B32A32_Typeless:
    case GpuFormat::R8G8B8A8_Typeless:
    case GpuFormat::R32_Typeless:
    case GpuFormat::R24G8_Typeless:
    case GpuFormat::R24_Unorm_X8_Typeless:  // readable in shaders, but not a target format
      return true;
    default:
      return false;
  }
}

bool IsKnownFormat(GpuFormat format) {
  return format != GpuFormat::Unknown && (GpuFormatByteSize(format) != 0 || GpuFormatIsCompressed(format));
}

// Formats whose bits a view may reinterpret: each family shares one typeless format.
int FormatFamily(GpuFormat format) {
  // The families decide which view formats ResolveView accepts: an R8G8B8A8_Typeless texture can
  // be viewed as Unorm, Srgb or Uint, but not as B8G8R8A8_Unorm, which has the same size and
  // another channel order.
  switch (format) {
    case GpuFormat::R32G32B32A32_Typeless:
    case GpuFormat::R32G32B32A32_Float:
    case GpuFormat::R32G32B32A32_Uint:
      return 1;
    case GpuFormat::R8G8B8A8_Typeless:
    case GpuFormat::R8G8B8A8_Unorm:
    case GpuFormat::R8G8B8A8_Unorm_Srgb:
    case GpuFormat::R8G8B8A8_Uint:
      return 2;
    case GpuFormat::R32_Typeless:
    case GpuFormat::D32_Float:
    case GpuFormat::R32_Float:
    case GpuFormat::R32_Uint:
      return 3;
    case GpuFormat::R24G8_Typeless:
    case GpuFormat::D24_Unorm_S8_Uint:
    case GpuFormat::R24_Unorm_X8_Typeless:
      return 4;
    case GpuFormat::B8G8R8A8_Unorm:
    case GpuFormat::B8G8R8A8_Unorm_Srgb:
      return 5;
    default:
      // A format outside the groups forms a family of its own. The offset of 100 keeps these
      // numbers clear of groups 1 to 5.
      return 100 + static_cast<int>(format);
  }
}

bool SameFamily(GpuFormat a, GpuFormat b) { return a == b || FormatFamily(a) == FormatFamily(b); }

// Formats that deliver integers to a shader, matched by CreateInputLayout against the type of the
// shader input. Unorm formats are absent because shaders read them as floats.
bool IsUintFormat(GpuFormat format) {
  return format == GpuFormat::R32G32B32A32_Uint || format == GpuFormat::R8G8B8A8_Uint ||
         format == GpuFormat::R32_Uint || format == GpuFormat::R16_Uint;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Semantics are stored in upper case, so the duplicate check in CreateInputLayout can compare them
// directly. Characters outside a to z pass unchanged.
std::string Upper(const char* text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

bool ValidBlend(std::uint32_t blend, bool alpha) {
  // The valid values have a gap: 11 and 14 pass, 12 and 13 do not. Zero fails as well, so a
  // zero-filled target with blending switched on is refused.
  if (!(InRange(blend, 1, 11) || InRange(blend, 14, 19))) return false;
  // The alpha factors cannot read colour channels.
  return !alpha || (blend != GpuBlend::SrcColor && blend != GpuBlend::InvSrcColor && blend != GpuBlend::DestColor &&
                    blend != GpuBlend::InvDestColor && blend != 16 && blend != 17);
}

// Operations and comparison functions both run from 1 to 8, so a zero-filled face is refused.
bool ValidStencilFace(const GpuDepthStencilOpDesc& face) {
  return InRange(face.stencilFailOp, 1, 8) && InRange(face.stencilDepthFailOp, 1, 8) &&
         InRange(face.stencilPassOp, 1, 8) && InRange(face.stencilFunc, 1, 8);
}

bool ValidFilter(std::uint32_t filter) {
  // Bit 0x80 is masked off before the lookup, so each listed value passes with or without it: 0x95
  // is looked up as 0x15 and accepted, while 0x40 falls to the default.
  switch (filter & ~0x80u) {
    case 0x0:
    case 0x1:
    case 0x4:
    case 0x5:
    case 0x10:
    case 0x11:
    case 0x14:
    case 0x15:
    case 0x55:
      return (filter & ~0xD5u) == 0;
    default:
      return false;
  }
}

// Usage, CPU access and bind flags that a resource of any kind must agree on.
const char* CheckUsage(GpuUsage usage, std::uint32_t bindFlags, std::uint32_t cpuAccess, bool hasInitial) {
  if ((cpuAccess & ~(GpuCpuAccess::Read | GpuCpuAccess::Write)) != 0) return "unknown CPU access flags";
  switch (usage) {
    case GpuUsage::Default:
      if (cpuAccess != 0) return "default usage takes no CPU access";
      break;
    case GpuUsage::Immutable:
      if (!hasInitial) return "immutable resources need initial data";
      if (cpuAccess != 0) return "immutable usage takes no CPU access";
      if (bindFlags & (GpuBind::RenderTarget | GpuBind::DepthStencil)) return "immutable resources cannot be targets";
      break;
    case GpuUsage::Dynamic:
      // An exact comparison, so read access together with write access is refused too.
      if (cpuAccess != GpuCpuAccess::Write) return "dynamic usage needs CPU write access (only)";
      if (bindFlags & (GpuBind::RenderTarget | GpuBind::DepthStencil)) return "dynamic resources cannot be targets";
      break;
    case GpuUsage::Staging:
      if (bindFlags != 0) return "staging resources take no bind flags";
      if (cpuAccess == 0) return "staging resources need CPU access";
      break;
    default:
      return "unknown usage";
  }
  // Staging memory cannot be bound, so it is the one usage that may come without bind flags.
  if (usage != GpuUsage::Staging && bindFlags == 0) return "bind flags missing";
  return nullptr;
}

// Copies tightly packed rows from caller rows of the given pitch.
void CopyRows(std::uint8_t* destination, const HeadlessSubresourceLayout& layout, const GpuFormat format,
              const std::uint8_t* source, std::size_t rowPitch, std::size_t slicePitch) {
  const std::uint32_t rows = HeadlessRowCount(format, layout.height);
  for (std::uint32_t z = 0; z < layout.depth; ++z) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      // Copies the packed width and skips the caller's padding: for 3 RGBA8 texels, 12 bytes move
      // per row even if the source rows lie 16 apart. slicePitch is multiplied by z, so it has no
      // effect at depth 1.
      std::memcpy(destination + std::size_t(z) * layout.depthPitch + std::size_t(row) * layout.rowPitch,
                  source + z * slicePitch + row * rowPitch, layout.rowPitch);
    }
  }
}

// The common way out for a failed creation. A later success leaves lastError alone, so it
// describes the latest refusal and not necessarily the latest call. The reason must not be null,
// since it is assigned to a string.
template <class T>
std::unique_ptr<T> Refuse(HeadlessGpuCore& core, const char* why) {
  ++core.stats.failedCreates;
  core.lastError = why;
  return nullptr;
}

void Count(HeadlessGpuCore& core, HeadlessObjectKind kind) { ++core.stats.created[static_cast<int>(kind)]; }

// What every resource keeps of its description for the later checks.
template <class Desc>
void KeepDesc(HeadlessResourceData& data, const std::shared_ptr<HeadlessGpuCore>& core, const Desc& desc) {
  // The shared pointer keeps the core alive for as long as the resource exists, even after the
  // device is gone. Format and mip, slice and sample counts differ by kind and are left to the
  // callers.
  data.core = core;
  data.usage = desc.usage;
  data.bindFlags = desc.bindFlags;
  data.cpuAccessFlags = desc.cpuAccessFlags;
  data.miscFlags = desc.miscFlags;
}

// Lays out and fills a texture's subresources: slices of mips.
bool FillTexture(HeadlessResourceData& data, GpuFormat format, std::uint32_t width, std::uint32_t height,
                 std::uint32_t depth, std::uint32_t mips, std::uint32_t slices, const GpuSubresourceData* initial,
                 const char*& why) {
  // The running offset of the next subresource. An 8 by 4 RGBA8 texture with four mips takes 128,
  // 32, 8 and 4 bytes at offsets 0, 128, 160 and 168, which makes 172 in total.
  std::size_t total = 0;
  data.subresources.reserve(std::size_t(mips) * slices);
  for (std::uint32_t slice = 0; slice < slices; ++slice) {
    for (std::uint32_t mip = 0; mip < mips; ++mip) {
      HeadlessSubresourceLayout layout;
      // A side that runs out stays at 1 while the others go on shrinking: 8 by 2 is followed by 4
      // by 1 and then 2 by 1.
      layout.width = std::max(1u, width >> mip);
      layout.height = std::max(1u, height >> mip);
      layout.depth = std::max(1u, depth >> mip);
      layout.rowPitch = HeadlessRowPitch(format, layout.width);
      layout.depthPitch = layout.rowPitch * HeadlessRowCount(format, layout.height);
      layout.size = std::size_t(layout.depthPitch) * layout.depth;
      layout.offset = total;
      total += layout.size;
      data.subresources.push_back(layout);
    }
  }
  // The entries are checked before memory is allocated or copied, so a refusal leaves no
  // half-filled texture. The slice pitch matters only when there is a second depth slice to find.
  if (initial != nullptr) {
    for (const HeadlessSubresourceLayout& layout : data.subresources) {
      // The loop must run by reference, because the element's own address gives its index. The
      // caller's array has the same order, the mips of slice 0 first: with three mips, entry 3 is
      // the top level of slice 1.
      const GpuSubresourceData& entry = initial[&layout - data.subresources.data()];
      if (entry.data == nullptr || entry.rowPitch < layout.rowPitch ||
          (layout.depth > 1 && entry.slicePitch < layout.depthPitch)) {
        why = "initial data missing or its pitch too small";
        return false;
      }
    }
  }
  // Initial data fills every row of every subresource.
  if (initial != nullptr) {
    data.bytes.AllocateForWriting(total);
  } else {
    data.bytes.AllocateZeroed(total);
  }
  data.mapped.assign(data.subresources.size(), 0);
  if (initial != nullptr) {
    for (const HeadlessSubresourceLayout& layout : data.subresources) {
      const GpuSubresourceData& entry = initial[&layout - data.subresources.data()];
      CopyRows(data.bytes.data() + layout.offset, layout, format, static_cast<const std::uint8_t*>(entry.data),
               entry.rowPitch, entry.slicePitch);
    }
  }
  return true;
}

template <class Base>
const GpuShaderBlob* ShaderBlobOf(const GpuObject* object) {
  const auto* shader = dynamic_cast<const HeadlessShader<Base>*>(object);
  return shader != nullptr ? &shader->blob : nullptr;
}

template <class Base>
std::unique_ptr<Base> MakeShader(const std::shared_ptr<HeadlessGpuCore>& core, const void* bytecode,
                                 std::size_t size, GpuShaderStage stage, HeadlessObjectKind kind) {
  GpuShaderBlob blob;
  if (!ReadGpuShaderBlob(bytecode, size, blob)) return Refuse<Base>(*core, "malformed shader bytecode");
  // Without this, a pixel shader blob, well-formed in itself, would become a vertex shader object.
  if (blob.stage != stage) return Refuse<Base>(*core, "shader bytecode of another stage");
  Count(*core, kind);
  return std::make_unique<HeadlessShader<Base>>(core, std::move(blob));
}

}  // namespace

std::uint32_t HeadlessRowPitch(GpuFormat format, std::uint32_t width) {
  // Partial blocks count as whole ones: a width of 5 takes two blocks, and a mip one texel wide
  // still takes one.
  if (GpuFormatIsCompressed(format)) return ((width + 3) / 4) * GpuFormatBlockBytes(format);
  // Two neighbouring texels share 4 bytes, so an odd width is rounded up: 3 texels take 8 bytes.
  if (GpuFormatIsPackedPairs(format)) return ((width + 1) / 2) * 4;
  return width * GpuFormatByteSize(format);
}

std::uint32_t HeadlessRowCount(GpuFormat format, std::uint32_t height) {
  // Rows here are rows of blocks for compressed formats: heights 1 to 4 give one row and 5 gives
  // two. Multiplied by the row pitch, this yields the size of a depth slice.
  return GpuFormatIsCompressed(format) ? (height + 3) / 4 : height;
}

// Repeats one 4-byte texel count times in bulk rather than texel by texel: one texel, then
// copies of what is written, doubling up to a block small enough to stay in cache, then
// that block over the rest.
void HeadlessFillTexels(std::uint8_t* bytes, std::size_t count, const std::uint8_t texel[4]) {
  constexpr std::size_t kBlock = 32 * 1024;
  const std::size_t total = count * 4;
  if (total == 0) return;
  // Four equal bytes need no pattern; this covers clears to zero and to opaque white.
  if (texel[0] == texel[1] && texel[0] == texel[2] && texel[0] == texel[3]) {
    std::memset(bytes, texel[0], total);
    return;
  }
  std::memcpy(bytes, texel, 4);
  for (std::size_t done = 4; done < total;) {
    // The step never exceeds what is already written, so source and destination do not overlap, as
    // memcpy demands. Five texels are 20 bytes: after the first texel the copies are 4, 8 and 4
    // bytes long.
    const std::size_t step = std::min({done, kBlock, total - done});
    std::memcpy(bytes + done, bytes, step);
    done += step;
  }
}

HeadlessBytes::~HeadlessBytes() { std::free(bytes_); }

// Allocates nothing: it drops the old contents and notes the size, and Materialise fetches zeroed
// memory when the bytes are first needed. A resource whose contents are not asked for so costs no
// storage.
void HeadlessBytes::AllocateZeroed(std::size_t size) {
  std::free(bytes_);
  bytes_ = nullptr;
  pending_.clear();
  size_ = size;
  exposed_ = false;
  const std::uint8_t zero[4] = {};
  MarkUniform(zero);
}

// The memory comes uninitialised, so the caller must write the whole size before anything reads
// it. The creation paths use this where initial data covers everything.
void HeadlessBytes::AllocateForWriting(std::size_t size) {
  // Frees the old block and leaves a valid empty one, so if malloc fails below, the exception
  // leaves size_ at 0 and no dangling pointer.
  AllocateZeroed(0);
  uniform_ = false;
  if (size == 0) return;
  bytes_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (bytes_ == nullptr) throw std::bad_alloc();
  size_ = size;
}

void HeadlessBytes::FillTexels(std::size_t offset, std::size_t size, const std::uint8_t texel[4]) {
  // Written as a subtraction because offset + size could wrap around. A range that does not fit is
  // ignored.
  if (offset > size_ || size > size_ - offset) return;
  uniform_ = false;
  // With real memory present the fill is written at once; otherwise it is recorded and replayed by
  // Materialise. Sizes are in bytes and divided by 4, so a range has to hold whole texels.
  if (bytes_ != nullptr) {
    HeadlessFillTexels(bytes_ + offset, size / 4, texel);
    return;
  }
  // A fill of the whole block hides whatever was recorded before it, so the list can start over.
  if (offset == 0 && size == size_) pending_.clear();
  for (PendingFill& fill : pending_) {
    if (fill.offset == offset && fill.size == size) {
      std::memcpy(fill.texel, texel, 4);
      return;
    }
  }
  PendingFill& fill = pending_.emplace_back();
  fill.offset = offset;
  fill.size = size;
  std::memcpy(fill.texel, texel, 4);
}

// Const, because a mere read can be the first to need the memory; bytes_ and pending_ have to be
// mutable for it. Later calls return the same pointer without further work, and a block of size
// zero gives null.
std::uint8_t* HeadlessBytes::Materialise() const {
  if (bytes_ == nullptr && size_ > 0) {
    bytes_ = static_cast<std::uint8_t*>(std::calloc(size_, 1));
    if (bytes_ == nullptr) throw std::bad_alloc();
    for (const PendingFill& fill : pending_) HeadlessFillTexels(bytes_ + fill.offset, fill.size / 4, fill.texel);
    pending_.clear();
  }
  return bytes_;
}

bool HeadlessResourceData::AnyMapped() const {
  return std::any_of(mapped.begin(), mapped.end(), [](std::uint8_t m) { return m != 0; });
}

// The core is told before the buffer goes, so that it can let go of the pointer. The resource's
// shared pointer guarantees that the core still exists here, even if the device was destroyed
// first.
HeadlessBuffer::~HeadlessBuffer() { core->Unbind(static_cast<const GpuBuffer*>(this)); }

HeadlessInputLayout::~HeadlessInputLayout() { core_->Unbind(static_cast<const GpuInputLayout*>(this)); }

std::unique_ptr<GpuTexture2D> HeadlessMakeBackBuffer(const std::shared_ptr<HeadlessGpuCore>& core,
                                                     std::uint32_t width, std::uint32_t height, GpuFormat format,
                                                     std::uint32_t bindFlags) {
  // Builds the texture without CreateTexture2D, so its checks do not run and the texture is
  // neither counted nor listed in the statistics. The caller has to pass a valid size and format.
  GpuTexture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = bindFlags;
  auto texture = std::make_unique<HeadlessTexture2D>(desc);
  texture->core = core;
  texture->bindFlags = desc.bindFlags;
  texture->format = format;
  const char* why = nullptr;
  // The result can be ignored: FillTexture fails over bad initial data alone, and none is given
  // here.
  FillTexture(*texture, format, width, height, 1, 1, 1, nullptr, why);
  return texture;
}

// The core is shared: objects created below receive it too and may outlive the device.
HeadlessGpuDevice::HeadlessGpuDevice() : core_(std::make_shared<HeadlessGpuCore>()) {}

HeadlessGpuDevice::~HeadlessGpuDevice() = default;

std::unique_ptr<GpuBuffer> HeadlessGpuDevice::CreateBuffer(const GpuBufferDesc& desc,
                                                           const GpuSubresourceData* initial) {
  HeadlessGpuCore& core = *core_;
  if (desc.byteWidth == 0) return Refuse<GpuBuffer>(core, "buffer of zero bytes");
  const std::uint32_t allowed = GpuBind::VertexBuffer | GpuBind::IndexBuffer | GpuBind::ConstantBuffer |
                                GpuBind::ShaderResource;
  if ((desc.bindFlags & ~allowed) != 0) return Refuse<GpuBuffer>(core, "bind flags a buffer cannot take");
  if (const char* why = CheckUsage(desc.usage, desc.bindFlags, desc.cpuAccessFlags, initial != nullptr)) {
    return Refuse<GpuBuffer>(core, why);
  }
  if (desc.bindFlags & GpuBind::ConstantBuffer) {
    if (desc.bindFlags != GpuBind::ConstantBuffer) return Refuse<GpuBuffer>(core, "constant buffers bind alone");
    // A size of 100 bytes fails and 112 passes; callers have to round up their structures
    // themselves.
    if (desc.byteWidth % 16 != 0 || desc.byteWidth > kMaxConstantBufferSize) {
      return Refuse<GpuBuffer>(core, "constant buffer size not a multiple of 16 or over 65536");
    }
  }
  if (initial != nullptr && initial->data == nullptr) return Refuse<GpuBuffer>(core, "initial data missing");

  auto buffer = std::make_unique<HeadlessBuffer>(desc);
  KeepDesc(*buffer, core_, desc);
  // A buffer is described as a single subresource of one row, so code that works on subresources
  // can handle buffers and textures alike.
  HeadlessSubresourceLayout layout;
  layout.size = desc.byteWidth;
  layout.rowPitch = desc.byteWidth;
  layout.depthPitch = desc.byteWidth;
  layout.width = desc.byteWidth;
  layout.height = 1;
  buffer->subresources.push_back(layout);
  buffer->mapped.assign(1, 0);
  if (initial != nullptr) {
    buffer->bytes.AllocateForWriting(desc.byteWidth);
    std::memcpy(buffer->bytes.data(), initial->data, desc.byteWidth);
  } else {
    buffer->bytes.AllocateZeroed(desc.byteWidth);
  }
  Count(core, HeadlessObjectKind::Buffer);
  core.stats.buffers.push_back(desc);
  return buffer;
}

std::unique_ptr<GpuTexture2D> HeadlessGpuDevice::CreateTexture2D(const GpuTexture2DDesc& requested,
                                                                 const GpuSubresourceData* initial) {
  HeadlessGpuCore& core = *core_;
  // A copy, because mipLevels may be filled in below; the texture and the statistics then carry
  // the resolved description and not the request.
  GpuTexture2DDesc desc = requested;
  if (desc.width == 0 || desc.height == 0 || desc.arraySize == 0) return Refuse<GpuTexture2D>(core, "zero size");
  if (desc.width > kMaxTexture2DSize || desc.height > kMaxTexture2DSize || desc.arraySize > kMaxArraySize) {
    return Refuse<GpuTexture2D>(core, "texture too large");
  }
  if (!IsKnownFormat(desc.format)) return Refuse<GpuTexture2D>(core, "unknown texture format");
  const std::uint32_t full = HeadlessFullMipCount(desc.width, desc.height);
  // Zero asks for the full chain, so 256 by 256 gets nine levels; a request for ten is refused by
  // the next check.
  if (desc.mipLevels == 0) desc.mipLevels = full;
  if (desc.mipLevels > full) return Refuse<GpuTexture2D>(core, "more mip levels than the size has");
  const std::uint32_t allowed =
      GpuBind::ShaderResource | GpuBind::RenderTarget | GpuBind::DepthStencil;
  if ((desc.bindFlags & ~allowed) != 0) return Refuse<GpuTexture2D>(core, "bind flags a texture cannot take");
  if (const char* why = CheckUsage(desc.usage, desc.bindFlags, desc.cpuAccessFlags, initial != nullptr)) {
    return Refuse<GpuTexture2D>(core, why);
  }
  if (desc.usage == GpuUsage::Dynamic && (desc.mipLevels != 1 || desc.arraySize != 1)) {
    return Refuse<GpuTexture2D>(core, "dynamic textures have one mip and one slice");
  }
  if (desc.sampleCount != 1 && desc.sampleCount != 2 && desc.sampleCount != 4 && desc.sampleCount != 8) {
    return Refuse<GpuTexture2D>(core, "unsupported sample count");
  }
  // The sample count does not reach FillTexture, so storage holds one value per texel whatever the
  // count.
  if (desc.sampleCount > 1 && (desc.mipLevels != 1 || initial != nullptr || desc.usage != GpuUsage::Default ||
                               !(desc.bindFlags & (GpuBind::RenderTarget | GpuBind::DepthStencil)))) {
    return Refuse<GpuTexture2D>(core, "multisampled textures are single-mip targets without initial data");
  }
  // The typeless formats with a depth member in their family count as well; they are the way to a
  // depth buffer that shaders can also read.
  const bool depthCapable = IsDepthFormat(desc.format) || desc.format == GpuFormat::R24G8_Typeless ||
                            desc.format == GpuFormat::R32_Typeless;
  if ((desc.bindFlags & GpuBind::DepthStencil) &&
      (!depthCapable || (desc.bindFlags & GpuBind::RenderTarget))) {
    return Refuse<GpuTexture2D>(core, "depth-stencil binding needs a depth format and no render-target binding");
  }
  if (IsDepthFormat(desc.format) && (desc.bindFlags & (GpuBind::ShaderResource | GpuBind::RenderTarget))) {
    return Refuse<GpuTexture2D>(core, "a depth format cannot be read or rendered to; use its typeless format");
  }
  if ((GpuFormatIsCompressed(desc.format) || GpuFormatIsPackedPairs(desc.format)) &&
      (desc.bindFlags & (GpuBind::RenderTarget | GpuBind::DepthStencil))) {
    return Refuse<GpuTexture2D>(core, "compressed and packed-pair textures cannot be targets");
  }
  // Any multiple of six passes, so 12 slices are accepted, though the cube views resolved by
  // ResolveView cover the first six.
  if ((desc.miscFlags & GpuResourceMisc::TextureCube) && (desc.arraySize % 6 != 0 || desc.width != desc.height)) {
    return Refuse<GpuTexture2D>(core, "a cube needs six square faces");
  }
  if ((desc.miscFlags & GpuResourceMisc::GenerateMips) &&
      (desc.bindFlags & (GpuBind::RenderTarget | GpuBind::ShaderResource)) !=
          (GpuBind::RenderTarget | GpuBind::ShaderResource)) {
    return Refuse<GpuTexture2D>(core, "mip generation needs render-target and shader-resource binding");
  }

  auto texture = std::make_unique<HeadlessTexture2D>(desc);
  KeepDesc(*texture, core_, desc);
  texture->format = desc.format;
  texture->mipLevels = desc.mipLevels;
  texture->arraySize = desc.arraySize;
  texture->sampleCount = desc.sampleCount;
  const char* why = nullptr;
  // This can still fail over bad initial data. The unfinished texture is then released on return,
  // and because counting comes afterwards, the statistics do not list it as created.
  if (!FillTexture(*texture, desc.format, desc.width, desc.height, 1, desc.mipLevels, desc.arraySize, initial, why)) {
    return Refuse<GpuTexture2D>(core, why);
  }
  Count(core, HeadlessObjectKind::Texture2D);
  core.stats.textures2D.push_back(desc);
  return texture;
}

std::unique_ptr<GpuTexture3D> HeadlessGpuDevice::CreateTexture3D(const GpuTexture3DDesc& requested,
                                                                 const GpuSubresourceData* initial) {
  HeadlessGpuCore& core = *core_;
  GpuTexture3DDesc desc = requested;
  if (desc.width == 0 || desc.height == 0 || desc.depth == 0) return Refuse<GpuTexture3D>(core, "zero size");
  if (desc.width > kMaxTexture3DSize || desc.height > kMaxTexture3DSize || desc.depth > kMaxTexture3DSize) {
    return Refuse<GpuTexture3D>(core, "texture too large");
  }
  if (!IsKnownFormat(desc.format) || IsDepthFormat(desc.format) || GpuFormatIsPackedPairs(desc.format)) {
    return Refuse<GpuTexture3D>(core, "format a volume texture cannot take");
  }
  // Depth takes part too, so 4 by 4 by 16 has five levels, with depths of 16, 8, 4, 2 and 1.
  const std::uint32_t full = HeadlessFullMipCount(desc.width, desc.height, desc.depth);
  if (desc.mipLevels == 0) desc.mipLevels = full;
  if (desc.mipLevels > full) return Refuse<GpuTexture3D>(core, "more mip levels than the size has");
  if ((desc.bindFlags & ~(GpuBind::ShaderResource | GpuBind::RenderTarget)) != 0) {
    return Refuse<GpuTexture3D>(core, "bind flags a volume texture cannot take");
  }
  if (const char* why = CheckUsage(desc.usage, desc.bindFlags, desc.cpuAccessFlags, initial != nullptr)) {
    return Refuse<GpuTexture3D>(core, why);
  }
  if (desc.usage == GpuUsage::Dynamic && desc.mipLevels != 1) {
    return Refuse<GpuTexture3D>(core, "dynamic textures have one mip");
  }
  if (GpuFormatIsCompressed(desc.format) && (desc.bindFlags & GpuBind::RenderTarget)) {
    return Refuse<GpuTexture3D>(core, "compressed textures cannot be targets");
  }

  auto texture = std::make_unique<HeadlessTexture3D>(desc);
  KeepDesc(*texture, core_, desc);
  texture->format = desc.format;
  texture->mipLevels = desc.mipLevels;
  const char* why = nullptr;
  // A volume has one slice and a real depth, which shrinks with the mips, unlike the slice count
  // of an array.
  if (!FillTexture(*texture, desc.format, desc.width, desc.height, desc.depth, desc.mipLevels, 1, initial, why)) {
    return Refuse<GpuTexture3D>(core, why);
  }
  Count(core, HeadlessObjectKind::Texture3D);
  core.stats.textures3D.push_back(desc);
  return texture;
}

namespace {

enum class ViewKind { ShaderResource, RenderTarget, DepthStencil };

// Fills in a view description from the resource and checks it; null on success.
const char* ResolveView(GpuResource* resource, HeadlessResourceData* data, const GpuViewDesc* requested,
                        ViewKind kind, GpuViewDesc& out) {
  if (data == nullptr) return "no resource of this device";
  const std::uint32_t bind = kind == ViewKind::ShaderResource ? GpuBind::ShaderResource
                             : kind == ViewKind::RenderTarget ? GpuBind::RenderTarget
                                                              : GpuBind::DepthStencil;
  if (!(data->bindFlags & bind)) return "the resource lacks the binding of this view";

  if (resource->GetKind() == GpuResourceKind::Buffer) {
    if (kind != ViewKind::ShaderResource) return "buffers take shader-resource views only";
    // A buffer keeps no format to fall back on, unlike a texture, so the caller must name one. The
    // checks on mips and slices further down are for textures, hence the early return.
    if (requested == nullptr || requested->format == GpuFormat::Unknown) return "buffer views need a format";
    out = *requested;
    out.dimension = GpuViewDimension::Buffer;
    return nullptr;
  }

  out = requested != nullptr ? *requested : GpuViewDesc{};
  // Falls back to the resource's format. For a resource such as R32_Typeless that default fails
  // the format checks below, so it needs an explicit D32_Float for depth or R32_Float for reading.
  if (requested == nullptr || out.format == GpuFormat::Unknown) out.format = data->format;
  // Picks the dimension by the first property that applies, so the order counts: a cube has at
  // least six slices and would otherwise come out as an array. Targets skip the cube case and see
  // the faces as array slices.
  if (requested == nullptr || out.dimension == GpuViewDimension::Unknown) {
    if (resource->GetKind() == GpuResourceKind::Texture3D) {
      out.dimension = GpuViewDimension::Texture3D;
    } else if (data->sampleCount > 1) {
      out.dimension = GpuViewDimension::Texture2DMS;
    } else if (kind == ViewKind::ShaderResource && (data->miscFlags & GpuResourceMisc::TextureCube)) {
      out.dimension = GpuViewDimension::TextureCube;
    } else if (data->arraySize > 1) {
      out.dimension = GpuViewDimension::Texture2DArray;
      // With a description given, its own slice count stays and is checked further down.
      if (requested == nullptr) out.arraySize = data->arraySize;
    } else {
      out.dimension = GpuViewDimension::Texture2D;
    }
  }

  // Format.
  if (!SameFamily(out.format, data->format)) return "view format of another family than the resource";
  if (kind == ViewKind::DepthStencil) {
    if (!IsDepthFormat(out.format)) return "depth-stencil views need a depth format";
  } else {
    if (IsDepthFormat(out.format)) return "a depth format cannot be read or rendered to";
    if (kind == ViewKind::RenderTarget && out.format == GpuFormat::R24_Unorm_X8_Typeless) {
      return "not a render-target format";
    }
    // R24_Unorm_X8_Typeless is exempt for shader views; render targets with it were stopped by the
    // check above.
    if (out.format != GpuFormat::R24_Unorm_X8_Typeless && IsTypeless(out.format)) return "views need a typed format";
    if (kind == ViewKind::RenderTarget && GpuFormatIsCompressed(out.format)) return "not a render-target format";
  }

  // Dimension against the resource.
  const bool is3D = resource->GetKind() == GpuResourceKind::Texture3D;
  switch (out.dimension) {
    case GpuViewDimension::Texture3D:
      if (!is3D || kind == ViewKind::DepthStencil) return "view dimension does not fit the resource";
      break;
    // An array texture may be viewed as a plain Texture2D; the view then stands for the first
    // slice, as set at the end.
    case GpuViewDimension::Texture2D:
    case GpuViewDimension::Texture2DArray:
      if (is3D || data->sampleCount > 1) return "view dimension does not fit the resource";
      break;
    case GpuViewDimension::Texture2DMS:
      if (is3D || data->sampleCount == 1) return "view dimension does not fit the resource";
      break;
    case GpuViewDimension::TextureCube:
      if (is3D || kind != ViewKind::ShaderResource || !(data->miscFlags & GpuResourceMisc::TextureCube)) {
        return "view dimension does not fit the resource";
      }
      break;
    default:
      return "view dimension does not fit the resource";
  }

  // Mips and slices.
  if (out.mostDetailedMip >= data->mipLevels) return "mip out of range";
  if (kind == ViewKind::ShaderResource) {
    // This value asks for the remaining levels: with ten mips and mostDetailedMip 3 it becomes 7.
    // The subtraction cannot wrap, as mostDetailedMip was checked just above.
    if (out.mipLevels == 0xFFFFFFFF) {
      out.mipLevels = data->mipLevels - out.mostDetailedMip;
    } else if (out.mipLevels == 0 || out.mipLevels > data->mipLevels - out.mostDetailedMip) {
      return "mip range out of range";
    }
  } else {
    out.mipLevels = 1;
  }
  if (out.dimension == GpuViewDimension::Texture2DArray) {
    // The count is compared with what is left after the first slice, so a huge arraySize cannot
    // wrap around. Of eight slices, starting at 6 leaves room for two.
    if (out.arraySize == 0 || out.firstArraySlice >= data->arraySize ||
        out.arraySize > data->arraySize - out.firstArraySlice) {
      return "array range out of range";
    }
  } else if (out.dimension == GpuViewDimension::Texture2D || out.dimension == GpuViewDimension::Texture2DMS) {
    // The slice fields are overwritten here, not checked, so readers of the resolved view can rely
    // on them.
    out.firstArraySlice = 0;
    out.arraySize = 1;
  } else if (out.dimension == GpuViewDimension::TextureCube) {
    out.firstArraySlice = 0;
    out.arraySize = 6;
  }
  return nullptr;
}

template <class Base>
std::unique_ptr<Base> MakeView(const std::shared_ptr<HeadlessGpuCore>& core, GpuResource* resource,
                               const GpuViewDesc* desc, ViewKind kind, HeadlessObjectKind objectKind) {
  HeadlessResourceData* data = core->Data(resource);
  GpuViewDesc resolved;
  if (const char* why = ResolveView(resource, data, desc, kind, resolved)) return Refuse<Base>(*core, why);
  Count(*core, objectKind);
  // The view takes the resource's own counter, the one HeadlessGpuViewCount reads.
  return std::make_unique<HeadlessView<Base>>(core, resource, resolved, data->viewCount);
}

}  // namespace

std::unique_ptr<GpuShaderResourceView> HeadlessGpuDevice::CreateShaderResourceView(GpuResource* resource,
                                                                                 const GpuViewDesc* desc) {
  return MakeView<GpuShaderResourceView>(core_, resource, desc, ViewKind::ShaderResource,
                                         HeadlessObjectKind::ShaderResourceView);
}

std::unique_ptr<GpuRenderTargetView> HeadlessGpuDevice::CreateRenderTargetView(GpuResource* resource,
                                                                             const GpuViewDesc* desc) {
  return MakeView<GpuRenderTargetView>(core_, resource, desc, ViewKind::RenderTarget,
                                       HeadlessObjectKind::RenderTargetView);
}

std::unique_ptr<GpuDepthStencilView> HeadlessGpuDevice::CreateDepthStencilView(GpuResource* resource,
                                                                             const GpuViewDesc* desc) {
  return MakeView<GpuDepthStencilView>(core_, resource, desc, ViewKind::DepthStencil,
                                       HeadlessObjectKind::DepthStencilView);
}

std::unique_ptr<GpuInputLayout> HeadlessGpuDevice::CreateInputLayout(const GpuInputElementDesc* elements,
                                                                     std::uint32_t count,
                                                                     const void* vertexShaderBytecode,
                                                                     std::size_t bytecodeSize) {
  HeadlessGpuCore& core = *core_;
  GpuShaderBlob blob;
  // The bytecode is read for its stage and its input list, which is matched against the elements
  // at the end; the shader itself is not kept.
  if (!ReadGpuShaderBlob(vertexShaderBytecode, bytecodeSize, blob)) {
    return Refuse<GpuInputLayout>(core, "malformed vertex shader bytecode");
  }
  if (blob.stage != GpuShaderStage::Vertex) return Refuse<GpuInputLayout>(core, "input layouts need a vertex shader");
  if (count > 32 || (count > 0 && elements == nullptr)) return Refuse<GpuInputLayout>(core, "bad element count");

  std::vector<HeadlessInputElement> resolved;
  // Where the next appended element starts in each input slot, in bytes. Appending follows the
  // element listed last for that slot, so the order of the elements matters.
  std::uint32_t slotEnd[kGpuVertexBufferSlots] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    const GpuInputElementDesc& element = elements[i];
    if (element.semanticName == nullptr || element.semanticName[0] == '\0') {
      return Refuse<GpuInputLayout>(core, "element without a semantic");
    }
    if (GpuFormatByteSize(element.format) == 0 || IsTypeless(element.format) || IsDepthFormat(element.format) ||
        GpuFormatIsPackedPairs(element.format)) {
      return Refuse<GpuInputLayout>(core, "format a vertex element cannot take");
    }
    if (element.inputSlot >= kGpuVertexBufferSlots) return Refuse<GpuInputLayout>(core, "input slot out of range");
    // One expression for two rules: a per-vertex element must have step rate 0, and any other
    // class must be PerInstance, for which a step rate of 0 is allowed.
    if (element.inputSlotClass == GpuInputClass::PerVertex ? element.instanceDataStepRate != 0
                                                           : element.inputSlotClass != GpuInputClass::PerInstance) {
      return Refuse<GpuInputLayout>(core, "per-vertex elements take no step rate");
    }
    HeadlessInputElement out;
    out.semantic = Upper(element.semanticName);
    out.semanticIndex = element.semanticIndex;
    out.format = element.format;
    out.inputSlot = element.inputSlot;
    // With R32G32B32A32_Float followed by two R8G8B8A8_Unorm elements in one slot, appending gives
    // offsets 0, 16 and 20. An explicit offset of 32 for the second would move the third to 36.
    out.byteOffset =
        element.alignedByteOffset == kGpuAppendAlignedElement ? slotEnd[element.inputSlot] : element.alignedByteOffset;
    out.inputSlotClass = element.inputSlotClass;
    out.instanceDataStepRate = element.instanceDataStepRate;
    // Names are in upper case by now, so Normal and NORMAL with the same index collide.
    for (const HeadlessInputElement& other : resolved) {
      if (other.semantic == out.semantic && other.semanticIndex == out.semanticIndex) {
        return Refuse<GpuInputLayout>(core, "semantic given twice");
      }
    }
    slotEnd[element.inputSlot] = out.byteOffset + GpuFormatByteSize(element.format);
    resolved.push_back(std::move(out));
  }
  // Works in one direction: each shader input needs an element, but the layout may offer elements
  // that the shader does not read.
  for (const GpuShaderInput& input : blob.inputs) {
    const auto match = std::find_if(resolved.begin(), resolved.end(), [&](const HeadlessInputElement& element) {
      return element.semanticIndex == input.semanticIndex && EqualsIgnoreCase(element.semantic, input.semantic.c_str());
    });
    if (match == resolved.end()) return Refuse<GpuInputLayout>(core, "the vertex shader reads a semantic the layout lacks");
    // Both sides are reduced to integer or not. A Float input therefore takes R8G8B8A8_Unorm,
    // while any other type needs one of the formats in IsUintFormat.
    if ((input.type != GpuScalarType::Float) != IsUintFormat(match->format)) {
      return Refuse<GpuInputLayout>(core, "element format of another component type than the shader input");
    }
  }
  Count(core, HeadlessObjectKind::InputLayout);
  return std::make_unique<HeadlessInputLayout>(core_, std::move(resolved));
}

std::unique_ptr<GpuVertexShader> HeadlessGpuDevice::CreateVertexShader(const void* bytecode, std::size_t size) {
  return MakeShader<GpuVertexShader>(core_, bytecode, size, GpuShaderStage::Vertex, HeadlessObjectKind::VertexShader);
}

std::unique_ptr<GpuPixelShader> HeadlessGpuDevice::CreatePixelShader(const void* bytecode, std::size_t size) {
  return MakeShader<GpuPixelShader>(core_, bytecode, size, GpuShaderStage::Pixel, HeadlessObjectKind::PixelShader);
}

std::unique_ptr<GpuGeometryShader> HeadlessGpuDevice::CreateGeometryShader(const void* bytecode, std::size_t size) {
  return MakeShader<GpuGeometryShader>(core_, bytecode, size, GpuShaderStage::Geometry,
                                       HeadlessObjectKind::GeometryShader);
}

std::unique_ptr<GpuBlendState> HeadlessGpuDevice::CreateBlendState(const GpuBlendDesc& desc) {
  HeadlessGpuCore& core = *core_;
  // Without independent blending the first entry stands for the others, which are not looked at
  // and may hold anything.
  const int targets = desc.independentBlendEnable ? 8 : 1;
  for (int i = 0; i < targets; ++i) {
    const GpuRenderTargetBlendDesc& target = desc.renderTarget[i];
    if (!target.blendEnable) continue;
    if (!ValidBlend(target.srcBlend, false) || !ValidBlend(target.destBlend, false) ||
        !ValidBlend(target.srcBlendAlpha, true) || !ValidBlend(target.destBlendAlpha, true) ||
        !InRange(target.blendOp, 1, 5) || !InRange(target.blendOpAlpha, 1, 5)) {
      return Refuse<GpuBlendState>(core, "bad blend factor or operation");
    }
  }
  // A loop of its own, because the write mask applies even where blending is off, and the loop
  // above skips those targets.
  for (int i = 0; i < targets; ++i) {
    if (desc.renderTarget[i].renderTargetWriteMask > GpuColorWrite::All) {
      return Refuse<GpuBlendState>(core, "bad write mask");
    }
  }
  Count(core, HeadlessObjectKind::BlendState);
  core.stats.blendStates.push_back(desc);
  return std::make_unique<HeadlessState<GpuBlendState, GpuBlendDesc>>(core_, desc);
}

std::unique_ptr<GpuDepthStencilState> HeadlessGpuDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc) {
  HeadlessGpuCore& core = *core_;
  // No enable flag is consulted: the stencil faces and the depth function must be valid even when
  // their test is off, so a zero-filled description is refused.
  if (desc.depthWriteMask > GpuDepthWrite::All || !InRange(desc.depthFunc, 1, 8) || !ValidStencilFace(desc.frontFace) ||
      !ValidStencilFace(desc.backFace)) {
    return Refuse<GpuDepthStencilState>(core, "bad depth or stencil value");
  }
  Count(core, HeadlessObjectKind::DepthStencilState);
  core.stats.depthStencilStates.push_back(desc);
  return std::make_unique<HeadlessState<GpuDepthStencilState, GpuDepthStencilDesc>>(core_, desc);
}

std::unique_ptr<GpuRasterizerState> HeadlessGpuDevice::CreateRasterizerState(const GpuRasterizerDesc& desc) {
  HeadlessGpuCore& core = *core_;
  if (!InRange(desc.fillMode, GpuFill::Wireframe, GpuFill::Solid) || !InRange(desc.cullMode, 1, 3)) {
    return Refuse<GpuRasterizerState>(core, "bad fill or cull mode");
  }
  Count(core, HeadlessObjectKind::RasterizerState);
  core.stats.rasterizerStates.push_back(desc);
  return std::make_unique<HeadlessState<GpuRasterizerState, GpuRasterizerDesc>>(core_, desc);
}

std::unique_ptr<GpuSamplerState> HeadlessGpuDevice::CreateSamplerState(const GpuSamplerDesc& desc) {
  HeadlessGpuCore& core = *core_;
  // The negated LOD comparison also refuses NaN. maxAnisotropy has an upper limit alone, so 0
  // passes, and comparisonFunc must be valid whatever the filter.
  if (!ValidFilter(desc.filter) || !InRange(desc.addressU, 1, 5) || !InRange(desc.addressV, 1, 5) ||
      !InRange(desc.addressW, 1, 5) || desc.maxAnisotropy > 16 || !InRange(desc.comparisonFunc, 1, 8) ||
      !(desc.minLOD <= desc.maxLOD)) {
    return Refuse<GpuSamplerState>(core, "bad sampler value");
  }
  Count(core, HeadlessObjectKind::SamplerState);
  core.stats.samplerStates.push_back(desc);
  return std::make_unique<HeadlessState<GpuSamplerState, GpuSamplerDesc>>(core_, desc);
}

std::unique_ptr<GpuQuery> HeadlessGpuDevice::CreateQuery(const GpuQueryDesc& desc) {
  HeadlessGpuCore& core = *core_;
  // Relies on the order of GpuQueryType: types up to TimestampDisjoint are taken as one range, and
  // OcclusionPredicate is let in by name. A type inserted within that range would pass without a
  // change here.
  if (static_cast<std::uint32_t>(desc.query) > static_cast<std::uint32_t>(GpuQueryType::TimestampDisjoint) &&
      desc.query != GpuQueryType::OcclusionPredicate) {
    return Refuse<GpuQuery>(core, "unknown query type");
  }
  if ((desc.miscFlags & ~GpuQueryMisc::PredicateHint) != 0 ||
      (desc.miscFlags != 0 && desc.query != GpuQueryType::OcclusionPredicate)) {
    return Refuse<GpuQuery>(core, "bad query flags");
  }
  Count(core, HeadlessObjectKind::Query);
  core.stats.queries.push_back(desc);
  return std::make_unique<HeadlessQuery>(core_, desc);
}

// The core doubles as the context. The pointer is borrowed: it stays the same for the life of the
// device and must not be deleted by the caller.
GpuDeviceContext* HeadlessGpuDevice::GetImmediateContext() { return core_.get(); }

GpuResult HeadlessGpuDevice::GetDeviceRemovedReason() const {
  return core_->deviceLost ? GpuResult::DeviceLost : GpuResult::Ok;
}

// These accessors return references into the core, not copies, so a caller who wants to compare
// before and after has to copy.
const HeadlessGpuStats& HeadlessGpuDevice::GetStats() const { return core_->stats; }
const std::vector<HeadlessDrawRecord>& HeadlessGpuDevice::GetDraws() const { return core_->draws; }
const std::vector<HeadlessUploadRecord>& HeadlessGpuDevice::GetUploads() const { return core_->uploads; }
const std::vector<HeadlessCall>& HeadlessGpuDevice::GetCalls() const { return core_->calls; }
const std::vector<HeadlessPresentRecord>& HeadlessGpuDevice::GetPresents() const { return core_->presents; }
const std::string& HeadlessGpuDevice::GetLastError() const { return core_->lastError; }
const HeadlessBoundState& HeadlessGpuDevice::GetBoundState() const { return core_->bound; }

std::size_t HeadlessGpuDevice::CountUploads(const GpuResource* resource, HeadlessUploadKind kind) const {
  return std::count_if(core_->uploads.begin(), core_->uploads.end(), [&](const HeadlessUploadRecord& record) {
    return record.resource == resource && record.kind == kind;
  });
}

void HeadlessGpuDevice::ClearRecords() { core_->ClearRecords(); }
void HeadlessGpuDevice::SetRecordDraws(bool on) {
  core_->recordDraws = on;
  core_->snapshotDirty = true;
}
void HeadlessGpuDevice::SetRecordCalls(bool on) { core_->recordCalls = on; }
// GetDeviceRemovedReason reports this from the next call on; passing false makes it answer Ok
// again.
void HeadlessGpuDevice::SetDeviceLost(bool lost) { core_->deviceLost = lost; }
void HeadlessGpuDevice::SetOcclusionSamples(std::uint64_t samples) { core_->occlusionSamples = samples; }
void HeadlessGpuDevice::SetTimestamp(std::uint64_t tick) { core_->timestamp = tick; }
void HeadlessGpuDevice::SetTimestampStep(std::uint64_t step) { core_->timestampStep = step; }
void HeadlessGpuDevice::SetTimestampDisjoint(bool disjoint) { core_->timestampDisjoint = disjoint; }
void HeadlessGpuDevice::SetPredicateVisible(bool visible) { core_->predicateVisible = visible; }
void HeadlessGpuDevice::SetOcclusionResultsReady(bool ready) { core_->occlusionResultsReady = ready; }
void HeadlessGpuDevice::SetTimestampResultsReady(bool ready) { core_->timestampResultsReady = ready; }

// Null for a device of another kind, and for null itself, so callers can test the result instead
// of knowing the backend.
HeadlessGpuDevice* AsHeadless(GpuDevice* device) { return dynamic_cast<HeadlessGpuDevice*>(device); }
HeadlessGpuSwapChain* AsHeadless(GpuSwapChain* swapChain) { return dynamic_cast<HeadlessGpuSwapChain*>(swapChain); }

std::span<std::uint8_t> HeadlessGpuBytes(GpuResource* resource, std::uint32_t subresource) {
  // A cast across to the storage base, which works for buffers and both texture kinds. Null or a
  // foreign resource gives an empty span, as does a subresource past the end.
  auto* data = dynamic_cast<HeadlessResourceData*>(resource);
  if (data == nullptr || subresource >= data->subresources.size()) return {};
  const HeadlessSubresourceLayout& layout = data->subresources[subresource];
  // Points into the resource's own storage, so writes change the resource and the span must not
  // outlive it.
  return {data->bytes.Expose() + layout.offset, layout.size};
}

HeadlessSubresourceLayout HeadlessGpuLayout(const GpuResource* resource, std::uint32_t subresource) {
  const auto* data = dynamic_cast<const HeadlessResourceData*>(resource);
  if (data == nullptr || subresource >= data->subresources.size()) return {};
  return data->subresources[subresource];
}

int HeadlessGpuViewCount(const GpuResource* resource) {
  const auto* data = dynamic_cast<const HeadlessResourceData*>(resource);
  return data != nullptr ? *data->viewCount : 0;
}

const GpuShaderBlob* HeadlessGpuShader(const GpuObject* shader) {
  // The stages are separate template types, so they are tried in turn; the last lookup yields null
  // for a foreign object.
  if (const GpuShaderBlob* blob = ShaderBlobOf<GpuVertexShader>(shader)) return blob;
  if (const GpuShaderBlob* blob = ShaderBlobOf<GpuPixelShader>(shader)) return blob;
  return ShaderBlobOf<GpuGeometryShader>(shader);
}

// The pointer refers to the layout's own list and is valid as long as the layout lives. Its
// entries hold the resolved byte offsets, with appended ones already worked out.
const std::vector<HeadlessInputElement>* HeadlessGpuInputElements(const GpuInputLayout* layout) {
  const auto* headless = dynamic_cast<const HeadlessInputLayout*>(layout);
  return headless != nullptr ? &headless->elements : nullptr;
}

}  // namespace platform
