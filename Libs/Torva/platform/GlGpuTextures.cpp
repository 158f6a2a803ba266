// Texel transfers between memory and GL textures.

#include <cstring>

#include "platform/GlGpuObjects.h"

namespace platform {

namespace {

// D3D keeps depth in the low 24 bits and stencil in the high 8; GL the other way round.
std::uint32_t D3dToGlDepthStencil(std::uint32_t value) {
  return (value << 8) | (value >> 24);
}
std::uint32_t GlToD3dDepthStencil(std::uint32_t value) {
  return (value >> 8) | (value << 24);
}

void ConvertDepthStencil(std::vector<std::uint8_t>& bytes, std::uint32_t (*convert)(std::uint32_t)) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
                          std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
    value = convert(value);
    for (int b = 0; b < 4; ++b) bytes[i + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
}

// The z offset GL takes: the layer of an array or cube, the slice of a 3D texture.
GLint ZOffset(const GlTextureStore& store, std::uint32_t layer, const GpuBox& box) {
  return static_cast<GLint>(store.is3D ? box.front : layer);
}

bool IsPlain2D(GLenum target) {
  return target == GL_TEXTURE_2D;
}

}  // namespace

void GlUploadRegion(const GlTextureStore& store, std::uint32_t mip, std::uint32_t layer, const GpuBox& box,
                    const void* data, std::uint32_t rowPitch, std::uint32_t slicePitch) {
  const std::uint32_t width = box.right - box.left;
  const std::uint32_t height = box.bottom - box.top;
  const std::uint32_t depth = box.back - box.front;
  const std::uint32_t rowBytes = store.RowBytes(width);
  const std::uint32_t rows = store.Rows(height);
  if (rowPitch == 0) rowPitch = rowBytes;
  if (slicePitch == 0) slicePitch = rowPitch * rows;
  std::vector<std::uint8_t> tight(std::size_t(rowBytes) * rows * depth);
  const auto* source = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t z = 0; z < depth; ++z) {
    for (std::uint32_t y = 0; y < rows; ++y) {
      std::memcpy(tight.data() + (std::size_t(z) * rows + y) * rowBytes,
                  source + std::size_t(z) * slicePitch + std::size_t(y) * rowPitch, rowBytes);
    }
  }
  if (store.format->depth && store.format->stencil) ConvertDepthStencil(tight, D3dToGlDepthStencil);

  const GlFormat& f = *store.format;
  const GLint zOffset = ZOffset(store, layer, box);
  if (f.compressed) {
    const auto size = static_cast<GLsizei>(tight.size());
    if (IsPlain2D(store.target)) {
      glCompressedTextureSubImage2D(store.name, mip, box.left, box.top, width, height, f.internalFormat, size,
                                    tight.data());
    } else {
      glCompressedTextureSubImage3D(store.name, mip, box.left, box.top, zOffset, width, height, depth,
                                    f.internalFormat, size, tight.data());
    }
  } else if (IsPlain2D(store.target)) {
    glTextureSubImage2D(store.name, mip, box.left, box.top, width, height, f.uploadFormat, f.uploadType,
                        tight.data());
  } else {
    glTextureSubImage3D(store.name, mip, box.left, box.top, zOffset, width, height, depth, f.uploadFormat,
                        f.uploadType, tight.data());
  }
}

std::vector<std::uint8_t> GlReadRegion(const GlTextureStore& store, std::uint32_t mip, std::uint32_t layer,
                                       const GpuBox& box) {
  const std::uint32_t width = box.right - box.left;
  const std::uint32_t height = box.bottom - box.top;
  const std::uint32_t depth = box.back - box.front;
  std::vector<std::uint8_t> bytes(std::size_t(store.RowBytes(width)) * store.Rows(height) * depth);
  const GlFormat& f = *store.format;
  const auto size = static_cast<GLsizei>(bytes.size());
  const GLint zOffset = ZOffset(store, layer, box);
  if (f.compressed) {
    glGetCompressedTextureSubImage(store.name, mip, box.left, box.top, zOffset, width, height, depth, size,
                                   bytes.data());
  } else {
    glGetTextureSubImage(store.name, mip, box.left, box.top, zOffset, width, height, depth, f.uploadFormat,
                         f.uploadType, size, bytes.data());
  }
  if (f.depth && f.stencil) ConvertDepthStencil(bytes, GlToD3dDepthStencil);
  return bytes;
}

}  // namespace platform
