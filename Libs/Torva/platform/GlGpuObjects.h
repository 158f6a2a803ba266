#pragma once

// The GL device's objects. Each tells its device when it goes, so nothing bound or cached
// keeps referring to it.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GlGpuFormats.h"
#include "platform/GpuDevice.h"
#include "platform/GpuShaderBlob.h"

namespace platform {

class GlGpuDevice;

// Base of the GL objects: unbinds itself from the device's context when destroyed.
class GlLinked {
public:
  explicit GlLinked(GlGpuDevice& device) : device_(device) {}
  GlLinked(const GlLinked&) = delete;
  GlLinked& operator=(const GlLinked&) = delete;

protected:
  void Unlink(const GpuObject* object);
  GlGpuDevice& device_;
};

class GlBuffer final : public GpuBuffer, private GlLinked {
public:
  GlBuffer(GlGpuDevice& device, const GpuBufferDesc& desc) : GpuBuffer(desc), GlLinked(device) {}
  ~GlBuffer() override;
  GLuint name = 0;                    // 0 for staging buffers, which live in memory
  std::vector<std::uint8_t> memory;   // staging contents
  bool mapped = false;
};

// The storage of a 2D or 3D texture. Rows are stored top row first in both GL and memory.
struct GlTextureStore {
  GLuint name = 0;  // 0 for staging textures, which live in memory
  GLenum target = 0;
  GpuFormat gpuFormat = GpuFormat::Unknown;
  const GlFormat* format = nullptr;
  std::uint32_t width = 1, height = 1, depth = 1;  // depth: 3D textures only
  std::uint32_t layers = 1;
  std::uint32_t mips = 1;
  bool is3D = false;
  std::vector<std::vector<std::uint8_t>> memory;  // staging contents, or the open map of a dynamic texture
  int views = 0;

  std::uint32_t Subresources() const { return mips * layers; }
  std::uint32_t MipWidth(std::uint32_t mip) const { return std::max(width >> mip, 1u); }
  std::uint32_t MipHeight(std::uint32_t mip) const { return std::max(height >> mip, 1u); }
  std::uint32_t MipDepth(std::uint32_t mip) const { return is3D ? std::max(depth >> mip, 1u) : 1u; }
  // Bytes of one row of texels (of 4x4 blocks when compressed) and the number of such rows.
  std::uint32_t RowBytes(std::uint32_t texels) const {
    return format->compressed ? (texels + 3) / 4 * format->blockBytes : texels * format->blockBytes;
  }
  std::uint32_t Rows(std::uint32_t texels) const { return format->compressed ? (texels + 3) / 4 : texels; }
  std::size_t SubresourceBytes(std::uint32_t mip) const {
    return std::size_t(RowBytes(MipWidth(mip))) * Rows(MipHeight(mip)) * MipDepth(mip);
  }
};

class GlTexture2D final : public GpuTexture2D, private GlLinked {
public:
  GlTexture2D(GlGpuDevice& device, const GpuTexture2DDesc& desc) : GpuTexture2D(desc), GlLinked(device) {}
  ~GlTexture2D() override;
  GlTextureStore store;
};

class GlTexture3D final : public GpuTexture3D, private GlLinked {
public:
  GlTexture3D(GlGpuDevice& device, const GpuTexture3DDesc& desc) : GpuTexture3D(desc), GlLinked(device) {}
  ~GlTexture3D() override;
  GlTextureStore store;
};

// Null for buffers.
GlTextureStore* GetTextureStore(GpuResource* resource);

// What a view reads or draws into: a texture name (its own when the view needs a GL texture
// view of another format or range), a mip level and a layer (-1: the whole texture).
struct GlViewTarget {
  GlTextureStore* store = nullptr;
  GLuint texture = 0;
  bool owned = false;
  GLint level = 0;
  GLint layer = -1;
};

class GlShaderResourceView final : public GpuShaderResourceView, private GlLinked {
public:
  GlShaderResourceView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc, const GlViewTarget& target);
  ~GlShaderResourceView() override;
  GlViewTarget view;
};

class GlRenderTargetView final : public GpuRenderTargetView, private GlLinked {
public:
  GlRenderTargetView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc, const GlViewTarget& target);
  ~GlRenderTargetView() override;
  GlViewTarget view;
};

class GlDepthStencilView final : public GpuDepthStencilView, private GlLinked {
public:
  GlDepthStencilView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc, const GlViewTarget& target);
  ~GlDepthStencilView() override;
  GlViewTarget view;
};

struct GlShaderCode {
  GLuint name = 0;
  GpuShaderBlob blob;
};

class GlVertexShader final : public GpuVertexShader, private GlLinked {
public:
  explicit GlVertexShader(GlGpuDevice& device) : GlLinked(device) {}
  ~GlVertexShader() override;
  GlShaderCode code;
};

class GlPixelShader final : public GpuPixelShader, private GlLinked {
public:
  explicit GlPixelShader(GlGpuDevice& device) : GlLinked(device) {}
  ~GlPixelShader() override;
  GlShaderCode code;
};

class GlGeometryShader final : public GpuGeometryShader, private GlLinked {
public:
  explicit GlGeometryShader(GlGpuDevice& device) : GlLinked(device) {}
  ~GlGeometryShader() override;
  GlShaderCode code;
};

// A vertex array object with the attribute formats of the layout; the buffers it was last
// given are remembered so that unchanged bindings are not sent again.
class GlInputLayout final : public GpuInputLayout, private GlLinked {
public:
  explicit GlInputLayout(GlGpuDevice& device) : GlLinked(device) {}
  ~GlInputLayout() override;
  struct Binding {
    GLuint buffer = ~0u;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
  };
  void ForgetBindings() {
    for (Binding& binding : bound) binding = Binding{};
    boundIndexBuffer = ~0u;
  }
  // An attribute of the layout: where the shader reads it and which slot feeds it.
  struct Attribute {
    GLuint location = 0;
    std::uint32_t slot = 0;
    GpuScalarType type = GpuScalarType::Float;  // the shader's type of the input
  };
  GLuint vao = 0;
  std::uint32_t slotMask = 0;  // vertex-buffer slots the attributes read
  std::vector<Attribute> attributes;
  Binding bound[kGpuVertexBufferSlots];
  GLuint boundIndexBuffer = ~0u;
};

class GlBlendState final : public GpuBlendState, private GlLinked {
public:
  GlBlendState(GlGpuDevice& device, const GpuBlendDesc& desc) : GpuBlendState(desc), GlLinked(device) {}
  ~GlBlendState() override { Unlink(this); }
};

class GlDepthStencilState final : public GpuDepthStencilState, private GlLinked {
public:
  GlDepthStencilState(GlGpuDevice& device, const GpuDepthStencilDesc& desc)
      : GpuDepthStencilState(desc), GlLinked(device) {}
  ~GlDepthStencilState() override { Unlink(this); }
};

class GlRasterizerState final : public GpuRasterizerState, private GlLinked {
public:
  GlRasterizerState(GlGpuDevice& device, const GpuRasterizerDesc& desc) : GpuRasterizerState(desc), GlLinked(device) {}
  ~GlRasterizerState() override { Unlink(this); }
};

class GlSamplerState final : public GpuSamplerState, private GlLinked {
public:
  GlSamplerState(GlGpuDevice& device, const GpuSamplerDesc& desc) : GpuSamplerState(desc), GlLinked(device) {}
  ~GlSamplerState() override;
  GLuint name = 0;
};

class GlQuery final : public GpuQuery, private GlLinked {
public:
  GlQuery(GlGpuDevice& device, const GpuQueryDesc& desc) : GpuQuery(desc), GlLinked(device) {}
  ~GlQuery() override;
  GLuint name = 0;  // occlusion and timestamp queries
  GLsync sync = nullptr;  // event queries
  bool active = false;  // between Begin and End
  bool issued = false;  // End was called
};

// Texel transfers between memory (tight rows, top row first) and a GL texture. The box is
// in texels; depth-stencil data is converted between D3D's layout (depth in the low 24 bits)
// and GL's (depth in the high 24 bits).
void GlUploadRegion(const GlTextureStore& store, std::uint32_t mip, std::uint32_t layer, const GpuBox& box,
                    const void* data, std::uint32_t rowPitch, std::uint32_t slicePitch);
std::vector<std::uint8_t> GlReadRegion(const GlTextureStore& store, std::uint32_t mip, std::uint32_t layer,
                                       const GpuBox& box);

}  // namespace platform
