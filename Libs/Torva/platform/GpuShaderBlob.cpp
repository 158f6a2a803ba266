#include "platform/GpuShaderBlob.h"

#include <cstring>

namespace platform {

namespace {

constexpr char kMagic[4] = {'T', 'S', 'H', 'B'};
constexpr std::uint32_t kVersion = 1;
// Generous bounds that no real shader reaches; they keep a corrupt count from asking for
// gigabytes before the read runs out of bytes.
constexpr std::uint32_t kMaxEntries = 4096;
constexpr std::uint32_t kMaxUnits = 80;

class Writer {
public:
  void U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void String(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  std::vector<std::uint8_t> bytes;
};

class Reader {
public:
  Reader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  bool U32(std::uint32_t& value) {
    if (size_ - offset_ < 4) return false;
    value = std::uint32_t(data_[offset_]) | std::uint32_t(data_[offset_ + 1]) << 8 |
            std::uint32_t(data_[offset_ + 2]) << 16 | std::uint32_t(data_[offset_ + 3]) << 24;
    offset_ += 4;
    return true;
  }
  bool String(std::string& text) {
    std::uint32_t length = 0;
    if (!U32(length) || size_ - offset_ < length) return false;
    text.assign(reinterpret_cast<const char*>(data_ + offset_), length);
    offset_ += length;
    return true;
  }
  bool Count(std::uint32_t& count) { return U32(count) && count <= kMaxEntries; }
  bool Bytes(const char* expected, std::size_t length) {
    if (size_ - offset_ < length || std::memcmp(data_ + offset_, expected, length) != 0) return false;
    offset_ += length;
    return true;
  }
  bool AtEnd() const { return offset_ == size_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace

std::vector<std::uint8_t> WriteGpuShaderBlob(const GpuShaderBlob& blob) {
  Writer w;
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + 4);
  w.U32(kVersion);
  w.U32(static_cast<std::uint32_t>(blob.stage));
  w.String(blob.entryPoint);
  w.String(blob.glsl);
  w.U32(static_cast<std::uint32_t>(blob.inputs.size()));
  for (const GpuShaderInput& input : blob.inputs) {
    w.String(input.semantic);
    w.U32(input.semanticIndex);
    w.U32(input.location);
    w.U32(static_cast<std::uint32_t>(input.type));
    w.U32(input.components);
  }
  w.U32(static_cast<std::uint32_t>(blob.constantBuffers.size()));
  for (const GpuShaderConstantBuffer& buffer : blob.constantBuffers) {
    w.String(buffer.name);
    w.U32(buffer.slot);
    w.U32(buffer.size);
    w.U32(static_cast<std::uint32_t>(buffer.members.size()));
    for (const GpuShaderConstantMember& member : buffer.members) {
      w.String(member.name);
      w.U32(member.offset);
      w.U32(member.size);
    }
  }
  w.U32(static_cast<std::uint32_t>(blob.samplers.size()));
  for (const GpuShaderSampler& sampler : blob.samplers) {
    w.String(sampler.name);
    w.U32(sampler.unit);
    w.U32(sampler.textureSlot);
    w.U32(sampler.samplerSlot);
    w.U32(static_cast<std::uint32_t>(sampler.dimension));
  }
  return std::move(w.bytes);
}

bool ReadGpuShaderBlob(const void* data, std::size_t size, GpuShaderBlob& out) {
  if (data == nullptr) return false;
  Reader r(data, size);
  GpuShaderBlob blob;
  std::uint32_t version = 0;
  std::uint32_t stage = 0;
  if (!r.Bytes(kMagic, 4) || !r.U32(version) || version != kVersion || !r.U32(stage) || stage > 2) return false;
  blob.stage = static_cast<GpuShaderStage>(stage);
  if (!r.String(blob.entryPoint) || !r.String(blob.glsl) || blob.glsl.empty()) return false;

  std::uint32_t count = 0;
  if (!r.Count(count)) return false;
  if (count > 0 && blob.stage != GpuShaderStage::Vertex) return false;
  blob.inputs.resize(count);
  for (GpuShaderInput& input : blob.inputs) {
    std::uint32_t type = 0;
    if (!r.String(input.semantic) || !r.U32(input.semanticIndex) || !r.U32(input.location) || !r.U32(type) ||
        !r.U32(input.components)) {
      return false;
    }
    if (type > 2 || input.components < 1 || input.components > 4 || input.location >= kGpuVertexBufferSlots * 2) {
      return false;
    }
    input.type = static_cast<GpuScalarType>(type);
  }

  if (!r.Count(count)) return false;
  blob.constantBuffers.resize(count);
  for (GpuShaderConstantBuffer& buffer : blob.constantBuffers) {
    std::uint32_t members = 0;
    if (!r.String(buffer.name) || !r.U32(buffer.slot) || !r.U32(buffer.size) || !r.Count(members)) return false;
    if (buffer.slot >= kGpuConstantBufferSlots || buffer.size > 65536) return false;
    buffer.members.resize(members);
    for (GpuShaderConstantMember& member : buffer.members) {
      if (!r.String(member.name) || !r.U32(member.offset) || !r.U32(member.size)) return false;
      if (member.offset > buffer.size || member.size > buffer.size - member.offset) return false;
    }
  }

  if (!r.Count(count)) return false;
  blob.samplers.resize(count);
  for (GpuShaderSampler& sampler : blob.samplers) {
    std::uint32_t dimension = 0;
    if (!r.String(sampler.name) || !r.U32(sampler.unit) || !r.U32(sampler.textureSlot) ||
        !r.U32(sampler.samplerSlot) || !r.U32(dimension)) {
      return false;
    }
    if (sampler.unit >= kMaxUnits || sampler.textureSlot >= kGpuShaderResourceSlots ||
        sampler.samplerSlot >= kGpuSamplerSlots) {
      return false;
    }
    switch (static_cast<GpuViewDimension>(dimension)) {
      case GpuViewDimension::Texture2D:
      case GpuViewDimension::Texture2DArray:
      case GpuViewDimension::Texture2DMS:
      case GpuViewDimension::Texture3D:
      case GpuViewDimension::TextureCube:
        break;
      default:
        return false;
    }
    sampler.dimension = static_cast<GpuViewDimension>(dimension);
  }
  if (!r.AtEnd()) return false;
  out = std::move(blob);
  return true;
}

}  // namespace platform
