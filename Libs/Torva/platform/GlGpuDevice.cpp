/*
 * Creates the GL device and the objects made from it, and defines the destructors that release
 * them. Create checks the window, the GL version and two driver limits, sets the global GL state
 * and then builds the immediate context. The creation methods check a description first, then make
 * the GL object, and return null on failure, where the half-built wrapper's destructor frees what
 * it already holds. They do not make the GL context current themselves, so the caller must have
 * done that. Destructors call Unlink before deleting GL names, which reaches the context through
 * the device, so objects must be destroyed before their device.
 */
#include "platform/GlGpuDevice.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/GlGpuContext.h"
#include "platform/GlGpuObjects.h"

namespace platform {

namespace {

// The engine's largest constant buffers are 65,520 bytes.
constexpr GLint kNeededUniformBlockSize = 65536;

// Callers may pass a null error string when they do not want the reason.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Drains GL's error queue; true when it held any.
bool TakeGlErrors() {
  // The creation methods call this twice: once before their GL calls to throw away older errors,
  // and once after, so that a true result belongs to those calls alone. The limit of 16 keeps the
  // loop finite when GL reports an error each time it is asked, as it can after the context is
  // lost.
  bool any = false;
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) any = true;
  return any;
}

// Counts the levels down to 1x1x1 by halving the largest side, rounding down. A 1024x512 image
// gives 11 levels; a 5x3 image goes 5, 2, 1 and gives 3. Sizes of 0 also give 1, so callers refuse
// those first.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  std::uint32_t largest = std::max(width, std::max(height, depth));
  std::uint32_t count = 1;
  while (largest > 1) {
    largest >>= 1;
    ++count;
  }
  return count;
}

// Besides parsing, this makes sure the blob was built for the stage it is being used for, so a
// pixel shader blob cannot be handed to the vertex compiler.
bool ReadBlob(const void* bytecode, std::size_t size, GpuShaderStage stage, GpuShaderBlob& blob) {
  if (!ReadGpuShaderBlob(bytecode, size, blob)) {
    std::fprintf(stderr, "GL device: malformed shader blob\n");
    return false;
  }
  if (blob.stage != stage) {
    std::fprintf(stderr, "GL device: shader blob of the wrong stage\n");
    return false;
  }
  return true;
}

// Expects code.blob to be filled by ReadBlob already. The name is stored before compiling, so
// after a failure the shader object's destructor still deletes it.
bool CompileShader(GLenum type, GlShaderCode& code) {
  code.name = glCreateShader(type);
  const char* source = code.blob.glsl.c_str();
  // The length is passed explicitly, so GL does not look for a terminating zero in the source.
  const auto length = static_cast<GLint>(code.blob.glsl.size());
  glShaderSource(code.name, 1, &source, &length);
  glCompileShader(code.name);
  GLint ok = GL_FALSE;
  glGetShaderiv(code.name, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  GLint logLength = 0;
  glGetShaderiv(code.name, GL_INFO_LOG_LENGTH, &logLength);
  // A driver may report a log length of 0; the buffer then still has one byte, so it is a valid
  // empty string to print.
  std::string log(static_cast<std::size_t>(std::max(logLength, 1)), '\0');
  glGetShaderInfoLog(code.name, logLength, nullptr, log.data());
  std::fprintf(stderr, "GL device: shader \"%s\" does not compile:\n%s\n", code.blob.entryPoint.c_str(), log.c_str());
  return false;
}

// Returns 0 for a dimension with no GL target here, which CreateShaderResourceView treats as
// failure. The cubeArray flag matters for cubes alone.
GLenum ViewTarget(GpuViewDimension dimension, bool cubeArray) {
  switch (dimension) {
    case GpuViewDimension::Texture2D: return GL_TEXTURE_2D;
    case GpuViewDimension::Texture2DArray: return GL_TEXTURE_2D_ARRAY;
    case GpuViewDimension::Texture2DMS: return GL_TEXTURE_2D_MULTISAMPLE;
    case GpuViewDimension::Texture3D: return GL_TEXTURE_3D;
    case GpuViewDimension::TextureCube: return cubeArray ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
    default: return 0;
  }
}

// Gives the dimension used when a view description leaves it open. Cubes and cube arrays share one
// answer; ViewTarget separates them again by the store's layer count.
GpuViewDimension NaturalDimension(const GlTextureStore& store) {
  switch (store.target) {
    case GL_TEXTURE_2D_ARRAY: return GpuViewDimension::Texture2DArray;
    case GL_TEXTURE_2D_MULTISAMPLE: return GpuViewDimension::Texture2DMS;
    case GL_TEXTURE_3D: return GpuViewDimension::Texture3D;
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_CUBE_MAP_ARRAY: return GpuViewDimension::TextureCube;
    default: return GpuViewDimension::Texture2D;
  }
}

// The single channel of an A8 texture sits in GL's red channel. This makes shaders read (0, 0, 0,
// red), which is what sampling an alpha-only texture should give.
void SetAlphaSwizzle(GLuint texture) {
  const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
  glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

// A GL texture view of one format and range of the store's texture, or the texture itself
// when the view covers it unchanged. Null name on failure.
bool MakeView(GlTextureStore& store, GpuFormat viewFormat, GLenum target, std::uint32_t firstMip,
              std::uint32_t mipCount, std::uint32_t firstLayer, std::uint32_t layerCount, GlViewTarget& out) {
  // The lookup is told whether the store is a depth texture, so a view of a depth texture resolves
  // to a depth format.
  const GlFormat* format = FindGlFormat(viewFormat, store.format->depth);
  if (!format) return false;
  out.store = &store;
  // A8 is kept out of this shortcut because its swizzle is state of the texture object: setting it
  // on the store's own texture would change what other views of the store read. Here owned is left
  // alone, so the view does not delete the store's texture.
  if (target == store.target && format->internalFormat == store.format->internalFormat && firstMip == 0 &&
      mipCount == store.mips && firstLayer == 0 && layerCount == store.layers &&
      viewFormat != GpuFormat::A8_Unorm) {
    out.texture = store.name;
    return true;
  }
  TakeGlErrors();
  GLuint view = 0;
  // glTextureView needs a name that has never had a target, so the name comes from glGenTextures
  // and not from glCreateTextures, which would give it one at once.
  glGenTextures(1, &view);
  glTextureView(view, target, store.name, format->internalFormat, firstMip, mipCount, firstLayer, layerCount);
  if (TakeGlErrors()) {
    glDeleteTextures(1, &view);
    return false;
  }
  if (viewFormat == GpuFormat::A8_Unorm) SetAlphaSwizzle(view);
  out.texture = view;
  // Marks the texture as the view's own, so that ReleaseView deletes it. The pixels remain shared
  // with the store's texture.
  out.owned = true;
  return true;
}

}  // namespace

// ---- objects ----

void GlLinked::Unlink(const GpuObject* object) {
  // Destructors call this first because the context's caches are keyed by address: a new object
  // placed at the same address could otherwise match an entry of the old one. The GL name is also
  // still valid while the context lets go of it.
  device_.Context().Forget(object);
}

GlBuffer::~GlBuffer() {
  Unlink(this);
  // The name is 0 for staging buffers, which live in CPU memory, and for buffers whose creation
  // failed before GL gave one.
  if (name) glDeleteBuffers(1, &name);
}

GlTexture2D::~GlTexture2D() {
  Unlink(this);
  if (store.name) glDeleteTextures(1, &store.name);
}

GlTexture3D::~GlTexture3D() {
  Unlink(this);
  if (store.name) glDeleteTextures(1, &store.name);
}

// Gives the part that 2D and 3D textures share. Null for a null resource and for other kinds such
// as buffers, so callers that have not checked the kind must test the result.
GlTextureStore* GetTextureStore(GpuResource* resource) {
  if (!resource) return nullptr;
  switch (resource->GetKind()) {
    case GpuResourceKind::Texture2D: return &static_cast<GlTexture2D*>(resource)->store;
    case GpuResourceKind::Texture3D: return &static_cast<GlTexture3D*>(resource)->store;
    default: return nullptr;
  }
}

namespace {
// Undoes what a view's constructor and MakeView did: deletes the GL texture if the view made its
// own, and lowers the store's count of views. It writes to the store, so the texture must still
// exist at this point.
void ReleaseView(GlViewTarget& view) {
  if (view.owned) glDeleteTextures(1, &view.texture);
  if (view.store) --view.store->views;
}
}  // namespace

GlShaderResourceView::GlShaderResourceView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc,
                                           const GlViewTarget& target)
    : GpuShaderResourceView(resource, desc), GlLinked(device), view(target) {
  // The count goes up once per view object and down once in ReleaseView; the render target and
  // depth views below keep the same balance.
  ++view.store->views;
}
GlShaderResourceView::~GlShaderResourceView() {
  Unlink(this);
  ReleaseView(view);
}
GlRenderTargetView::GlRenderTargetView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc,
                                       const GlViewTarget& target)
    : GpuRenderTargetView(resource, desc), GlLinked(device), view(target) {
  ++view.store->views;
}
GlRenderTargetView::~GlRenderTargetView() {
  Unlink(this);
  ReleaseView(view);
}
GlDepthStencilView::GlDepthStencilView(GlGpuDevice& device, GpuResource* resource, const GpuViewDesc& desc,
                                       const GlViewTarget& target)
    : GpuDepthStencilView(resource, desc), GlLinked(device), view(target) {
  ++view.store->views;
}
GlDepthStencilView::~GlDepthStencilView() {
  Unlink(this);
  ReleaseView(view);
}

GlVertexShader::~GlVertexShader() {
  Unlink(this);
  if (code.name) glDeleteShader(code.name);
}
GlPixelShader::~GlPixelShader() {
  Unlink(this);
  if (code.name) glDeleteShader(code.name);
}
GlGeometryShader::~GlGeometryShader() {
  Unlink(this);
  if (code.name) glDeleteShader(code.name);
}
GlInputLayout::~GlInputLayout() {
  Unlink(this);
  if (vao) glDeleteVertexArrays(1, &vao);
}
GlSamplerState::~GlSamplerState() {
  Unlink(this);
  if (name) glDeleteSamplers(1, &name);
}
GlQuery::~GlQuery() {
  Unlink(this);
  // Event and disjoint queries have no GL query object, so name is 0 for them. The fence is a
  // separate GL object and is freed separately.
  if (name) glDeleteQueries(1, &name);
  if (sync) glDeleteSync(sync);
}

// ---- device ----

namespace {

// SDL unloads the GL driver when its last window closes, and loads it again for the next.
// Once a context exists, every module mapped by then (the driver and what it pulled in)
// stays mapped for the life of the process: a window made again (a display change, or the
// next test) does not reload them, and no unloaded module leaves the blocks or the
// thread-local slots it kept behind.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) -> int {
        const char* name = info->dlpi_name;
        // RTLD_NOLOAD loads nothing new: it finds the module that is already mapped, and
        // RTLD_NODELETE then pins it, so the returned handle is not needed. The main program is
        // listed with an empty name and is skipped. Returning 0 lets the walk go on to the next
        // module.
        if (name != nullptr && name[0] != '\0') dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

// The window must have been opened with SDL_WINDOW_OPENGL. On failure the reason goes into error,
// if given, and the result is null.
std::unique_ptr<GlGpuDevice> GlGpuDevice::Create(SDL_Window* window, std::string* error) {
  if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    SetError(error, "the window was not opened for OpenGL");
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SetError(error, std::string("no OpenGL 4.5 core context: ") + SDL_GetError());
    return nullptr;
  }
  KeepGlDriverLoaded();
  std::unique_ptr<GlGpuDevice> device(new GlGpuDevice());
  device->window_ = window;
  // From here the device owns the GL context, so each later early return deletes it through the
  // device's destructor. At that point context_ is still null, and resetting it there does
  // nothing.
  device->glContext_ = context;
  // epoxy gives the version as ten times the major number plus the minor: a 3.3 driver gives 33,
  // which fails against 45 and is printed as "3.3".
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 45) {
    SetError(error, "OpenGL 4.5 is needed; the driver gives " + std::to_string(epoxy_gl_version() / 10) + "." +
                        std::to_string(epoxy_gl_version() % 10));
    return nullptr;
  }
  GLint blockSize = 0;
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
  if (blockSize < kNeededUniformBlockSize) {
    SetError(error, "the OpenGL driver allows uniform blocks of " + std::to_string(blockSize) +
                        " bytes; the engine's constant buffers need " + std::to_string(kNeededUniformBlockSize));
    return nullptr;
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  if (units < 64) {
    SetError(error, "the OpenGL driver has " + std::to_string(units) + " texture units; 64 are needed");
    return nullptr;
  }
  // Anisotropic filtering is optional. CreateSamplerState reads this flag and leaves the GL
  // parameter unset without it.
  device->anisotropy_ = epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");

  // Direct3D's conventions: depth 0..1 and row 0 of every framebuffer texture at the top
  // of the image; the swap chain flips once when it shows the frame.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // GL pads rows to 4 bytes by default. With an alignment of 1, a row of three one-byte texels
  // takes 3 bytes and not 4, which matches tightly packed data.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Writes are converted from linear to sRGB when the attached texture has an sRGB format; other
  // targets are not affected.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // The largest value of the index type restarts a strip: 0xFFFF for 16-bit indices and 0xFFFFFFFF
  // for 32-bit ones, as on Direct3D.
  glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
  // Flat-shaded values come from a primitive's first vertex, as on Direct3D; GL's default is the
  // last.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // No call sets scissor rectangles, so an enabled scissor test passes nothing, as on D3D.
  glScissor(0, 0, 0, 0);
  device->context_ = std::make_unique<GlGpuContext>(*device);
  TakeGlErrors();
  return device;
}

// The order matters: the GL context is made current so that GL calls made while context_ is torn
// down reach it, and it is deleted last.
GlGpuDevice::~GlGpuDevice() {
  if (glContext_) MakeCurrent();
  context_.reset();
  if (glContext_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
}

// Costs one query when the context is already current. A failed switch sets lost_, and a later
// success does not clear it here.
bool GlGpuDevice::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() == glContext_) return true;
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_)) != 0) {
    lost_ = true;
    return false;
  }
  return true;
}

// The device keeps ownership; the pointer is good for as long as the device lives.
GpuDeviceContext* GlGpuDevice::GetImmediateContext() {
  return context_.get();
}

std::unique_ptr<GpuBuffer> GlGpuDevice::CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial) {
  if (desc.byteWidth == 0) return nullptr;
  // An immutable buffer cannot be filled later, so it has to come with its data.
  if (desc.usage == GpuUsage::Immutable && (!initial || !initial->data)) return nullptr;
  if (desc.usage == GpuUsage::Dynamic && (desc.cpuAccessFlags & GpuCpuAccess::Write) == 0) return nullptr;
  // Constant buffers are made of 16-byte registers: 32 bytes pass, 20 do not.
  if ((desc.bindFlags & GpuBind::ConstantBuffer) && desc.byteWidth % 16 != 0) return nullptr;
  const void* data = initial ? initial->data : nullptr;
  auto buffer = std::make_unique<GlBuffer>(*this, desc);
  // Staging buffers are plain CPU memory and get no GL object, so they cannot be bound to the
  // pipeline. They start zeroed, then take the initial data.
  if (desc.usage == GpuUsage::Staging) {
    if (desc.bindFlags != 0) return nullptr;
    buffer->memory.assign(desc.byteWidth, 0);
    if (data) std::memcpy(buffer->memory.data(), data, desc.byteWidth);
    return buffer;
  }
  glCreateBuffers(1, &buffer->name);
  TakeGlErrors();
  const GLenum hint = desc.usage == GpuUsage::Dynamic ? GL_DYNAMIC_DRAW
                      : desc.usage == GpuUsage::Immutable ? GL_STATIC_DRAW
                                                          : GL_DYNAMIC_DRAW;
  // With a null data pointer GL only reserves the bytes, and their contents are undefined until
  // something is written. The hint does not limit how the buffer may be used.
  glNamedBufferData(buffer->name, desc.byteWidth, data, hint);
  if (TakeGlErrors()) return nullptr;
  return buffer;
}

std::unique_ptr<GpuTexture2D> GlGpuDevice::CreateTexture2D(const GpuTexture2DDesc& requested,
                                                           const GpuSubresourceData* initial) {
  // Works on a copy because a mip count of 0 is replaced by the full chain below, and the texture
  // object should carry the real count.
  GpuTexture2DDesc desc = requested;
  const bool cube = (desc.miscFlags & GpuResourceMisc::TextureCube) != 0;
  const bool depthBuffer = (desc.bindFlags & GpuBind::DepthStencil) != 0;
  const GlFormat* format = FindGlFormat(desc.format, depthBuffer);
  if (!format || desc.width == 0 || desc.height == 0 || desc.arraySize == 0 || desc.sampleCount == 0) return nullptr;
  if (desc.width > 16384 || desc.height > 16384 || desc.arraySize > 2048) return nullptr;
  // For cubes arraySize counts faces, so it must be a multiple of six: 12 means two cubes.
  if (cube && (desc.arraySize % 6 != 0 || desc.width != desc.height)) return nullptr;
  const std::uint32_t fullMips = FullMipCount(desc.width, desc.height, 1);
  if (desc.mipLevels == 0) desc.mipLevels = fullMips;
  if (desc.mipLevels > fullMips) return nullptr;
  // Multisampled textures have exactly one mip level in GL, and neither cubes nor compressed
  // formats can be multisampled.
  if (desc.sampleCount > 1 && (desc.mipLevels != 1 || cube || format->compressed)) return nullptr;
  if (desc.usage == GpuUsage::Immutable && !initial) return nullptr;
  if (desc.usage == GpuUsage::Staging && desc.bindFlags != 0) return nullptr;
  // Converted pairs live in GL as RGBA8: their own bytes can be neither mapped nor drawn into.
  if (format->conversion != GlConversion::None &&
      (desc.usage == GpuUsage::Staging || desc.usage == GpuUsage::Dynamic ||
       (desc.bindFlags & (GpuBind::RenderTarget | GpuBind::DepthStencil)))) {
    return nullptr;
  }

  auto texture = std::make_unique<GlTexture2D>(*this, desc);
  GlTextureStore& store = texture->store;
  store.gpuFormat = desc.format;
  store.format = format;
  store.width = desc.width;
  store.height = desc.height;
  store.layers = desc.arraySize;
  store.mips = desc.mipLevels;
  if (desc.usage == GpuUsage::Staging) {
    store.memory.resize(store.Subresources());
    for (std::uint32_t layer = 0; layer < store.layers; ++layer) {
      for (std::uint32_t mip = 0; mip < store.mips; ++mip) {
        // Subresources run through the mips of one layer before the next layer starts. With 3
        // mips, layer 1 mip 2 is entry 1 * 3 + 2 = 5. The caller's initial array uses the same
        // order and must have layers * mips entries.
        auto& bytes = store.memory[layer * store.mips + mip];
        bytes.assign(store.SubresourceBytes(mip), 0);
        const GpuSubresourceData* source = initial ? &initial[layer * store.mips + mip] : nullptr;
        // An entry without data leaves its subresource zeroed.
        if (!source || !source->data) continue;
        const std::uint32_t rowBytes = store.RowBytes(store.MipWidth(mip));
        const std::uint32_t pitch = source->rowPitch ? source->rowPitch : rowBytes;
        if (pitch < rowBytes) return nullptr;
        for (std::uint32_t row = 0; row < store.Rows(store.MipHeight(mip)); ++row) {
          // The copy removes the caller's row padding. With rows of 100 bytes and a pitch of 128,
          // row 2 is read from byte 256 and written at byte 200. A pitch of 0 stands for tight
          // rows, and one shorter than a row was refused above because rows would overlap.
          std::memcpy(bytes.data() + std::size_t(row) * rowBytes,
                      static_cast<const std::uint8_t*>(source->data) + std::size_t(row) * pitch, rowBytes);
        }
      }
    }
    return texture;
  }

  if (desc.sampleCount > 1) {
    store.target = desc.arraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
  } else if (cube) {
    // Six faces make a single cube; more, such as 12, make a cube array.
    store.target = desc.arraySize == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
  } else {
    store.target = desc.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  }
  TakeGlErrors();
  glCreateTextures(store.target, 1, &store.name);
  // The glTextureStorage calls fix format and size for good. MakeView depends on that, because
  // glTextureView accepts only textures with such immutable storage.
  switch (store.target) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
      glTextureStorage2D(store.name, store.mips, format->internalFormat, desc.width, desc.height);
      break;
    case GL_TEXTURE_2D_MULTISAMPLE:
      glTextureStorage2DMultisample(store.name, desc.sampleCount, format->internalFormat, desc.width, desc.height,
                                    GL_TRUE);
      break;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
      glTextureStorage3DMultisample(store.name, desc.sampleCount, format->internalFormat, desc.width, desc.height,
                                    desc.arraySize, GL_TRUE);
      break;
    // Left here are 2D arrays and cube arrays, whose layers GL takes as the third dimension. For a
    // cube array that counts faces, so two cubes pass 12.
    default:
      glTextureStorage3D(store.name, store.mips, format->internalFormat, desc.width, desc.height, desc.arraySize);
      break;
  }
  // The texture's destructor deletes the name when storage could not be allocated, for example for
  // lack of memory.
  if (TakeGlErrors()) return nullptr;
  if (desc.format == GpuFormat::A8_Unorm) SetAlphaSwizzle(store.name);
  if (initial) {
    for (std::uint32_t layer = 0; layer < store.layers; ++layer) {
      for (std::uint32_t mip = 0; mip < store.mips; ++mip) {
        const GpuSubresourceData& source = initial[layer * store.mips + mip];
        if (!source.data) continue;
        // Checked against the row size of the source format, since converted formats have a
        // different row size in GL. A pitch of 0 is passed on to the upload unchanged.
        if (source.rowPitch != 0 && source.rowPitch < GlMemoryRowBytes(*format, store.MipWidth(mip))) return nullptr;
        const GpuBox box{0, 0, 0, store.MipWidth(mip), store.MipHeight(mip), 1};
        GlUploadRegion(store, mip, layer, box, source.data, source.rowPitch, source.slicePitch);
      }
    }
  }
  return texture;
}

std::unique_ptr<GpuTexture3D> GlGpuDevice::CreateTexture3D(const GpuTexture3DDesc& requested,
                                                           const GpuSubresourceData* initial) {
  // Follows the same steps as CreateTexture2D, with depth slices in place of array layers. Each
  // mip is one subresource that holds all of its slices.
  GpuTexture3DDesc desc = requested;
  const GlFormat* format = FindGlFormat(desc.format);
  if (!format || format->depth || format->conversion != GlConversion::None || desc.width == 0 || desc.height == 0 ||
      desc.depth == 0) {
    return nullptr;
  }
  if (desc.width > 2048 || desc.height > 2048 || desc.depth > 2048) return nullptr;
  // Depth counts towards the mip chain too: 32x32x64 has 7 levels, where its width alone would
  // give 6.
  const std::uint32_t fullMips = FullMipCount(desc.width, desc.height, desc.depth);
  if (desc.mipLevels == 0) desc.mipLevels = fullMips;
  if (desc.mipLevels > fullMips) return nullptr;
  if (desc.usage == GpuUsage::Immutable && !initial) return nullptr;

  auto texture = std::make_unique<GlTexture3D>(*this, desc);
  GlTextureStore& store = texture->store;
  store.gpuFormat = desc.format;
  store.format = format;
  store.width = desc.width;
  store.height = desc.height;
  store.depth = desc.depth;
  store.is3D = true;
  store.mips = desc.mipLevels;
  if (desc.usage == GpuUsage::Staging) {
    store.memory.resize(store.Subresources());
    for (std::uint32_t mip = 0; mip < store.mips; ++mip) {
      store.memory[mip].assign(store.SubresourceBytes(mip), 0);
      if (initial && initial[mip].data) {
        // Tight copies only: the pitches of staging memory are its own.
        const GpuSubresourceData& source = initial[mip];
        const std::uint32_t rowBytes = store.RowBytes(store.MipWidth(mip));
        const std::uint32_t rows = store.Rows(store.MipHeight(mip));
        const std::uint32_t pitch = source.rowPitch ? source.rowPitch : rowBytes;
        const std::uint32_t slice = source.slicePitch ? source.slicePitch : pitch * rows;
        if (pitch < rowBytes || slice < pitch * rows) return nullptr;
        for (std::uint32_t z = 0; z < store.MipDepth(mip); ++z) {
          for (std::uint32_t row = 0; row < rows; ++row) {
            // Slices are packed one after another. With 48-byte rows, a pitch of 64 and 16 rows,
            // an unset slice pitch becomes 1024; slice 2 row 3 is then read from 2 * 1024 + 3 * 64
            // = 2240 and written at (2 * 16 + 3) * 48 = 1680.
            std::memcpy(store.memory[mip].data() + (std::size_t(z) * rows + row) * rowBytes,
                        static_cast<const std::uint8_t*>(source.data) + std::size_t(z) * slice +
                            std::size_t(row) * pitch,
                        rowBytes);
          }
        }
      }
    }
    return texture;
  }
  store.target = GL_TEXTURE_3D;
  TakeGlErrors();
  glCreateTextures(GL_TEXTURE_3D, 1, &store.name);
  glTextureStorage3D(store.name, store.mips, format->internalFormat, desc.width, desc.height, desc.depth);
  if (TakeGlErrors()) return nullptr;
  if (desc.format == GpuFormat::A8_Unorm) SetAlphaSwizzle(store.name);
  if (initial) {
    for (std::uint32_t mip = 0; mip < store.mips; ++mip) {
      if (!initial[mip].data) continue;
      const GpuBox box{0, 0, 0, store.MipWidth(mip), store.MipHeight(mip), store.MipDepth(mip)};
      GlUploadRegion(store, mip, 0, box, initial[mip].data, initial[mip].rowPitch, initial[mip].slicePitch);
    }
  }
  return texture;
}

// Tells whether the resource is a texture created with the given bind flag. Null and other kinds
// fail, so after a true result GetTextureStore cannot return null and callers dereference it
// directly.
bool GlGpuDevice::ValidView(GpuResource* resource, std::uint32_t bindFlag) const {
  if (!resource) return false;
  switch (resource->GetKind()) {
    case GpuResourceKind::Texture2D:
      return (static_cast<GlTexture2D*>(resource)->GetDesc().bindFlags & bindFlag) != 0;
    case GpuResourceKind::Texture3D:
      return (static_cast<GlTexture3D*>(resource)->GetDesc().bindFlags & bindFlag) != 0;
    default:
      return false;
  }
}

// Without a description the view takes the texture's own format, its natural dimension and all its
// layers. Unknown format or dimension in a given description is filled in the same way.
std::unique_ptr<GpuShaderResourceView> GlGpuDevice::CreateShaderResourceView(GpuResource* resource,
                                                                            const GpuViewDesc* requested) {
  if (!ValidView(resource, GpuBind::ShaderResource)) return nullptr;
  GlTextureStore& store = *GetTextureStore(resource);
  GpuViewDesc desc;
  if (requested) {
    desc = *requested;
  } else {
    desc.format = store.gpuFormat;
    desc.dimension = NaturalDimension(store);
    desc.arraySize = store.layers;
  }
  if (desc.format == GpuFormat::Unknown) desc.format = store.gpuFormat;
  if (desc.dimension == GpuViewDimension::Unknown) desc.dimension = NaturalDimension(store);
  if (desc.mostDetailedMip >= store.mips) return nullptr;
  const std::uint32_t mips =
      std::min(desc.mipLevels == 0xFFFFFFFF ? store.mips : desc.mipLevels, store.mips - desc.mostDetailedMip);
  std::uint32_t layers = desc.arraySize;
  // The dimension fixes the layer count where it implies one: a plain 2D view shows one slice and
  // a cube its six faces. Array views keep the count that was asked for.
  switch (desc.dimension) {
    case GpuViewDimension::Texture2D:
    case GpuViewDimension::Texture2DMS:
    case GpuViewDimension::Texture3D: layers = 1; break;
    case GpuViewDimension::TextureCube: layers = 6; break;
    default: break;
  }
  // Written as a subtraction so that a huge count cannot wrap around. With 8 layers and a first
  // slice of 6, a count of 2 passes and 3 fails. The first test must come first to keep the
  // subtraction from going below zero.
  if (desc.firstArraySlice >= store.layers || layers == 0 || layers > store.layers - desc.firstArraySlice) {
    return nullptr;
  }
  // GL cannot view a 3D texture as a 2D one or the other way round.
  if (store.is3D != (desc.dimension == GpuViewDimension::Texture3D)) return nullptr;
  const GLenum target = ViewTarget(desc.dimension, store.layers > 6);
  GlViewTarget view;
  // MakeView comes last in the condition because it may create a GL texture, and until the view
  // object takes it over nothing would delete it.
  if (target == 0 || mips == 0 ||
      !MakeView(store, desc.format, target, desc.mostDetailedMip, mips, desc.firstArraySlice, layers, view)) {
    return nullptr;
  }
  return std::make_unique<GlShaderResourceView>(*this, resource, desc, view);
}

namespace {
// A render-target or depth view: one mip level and one layer of the texture. Another format
// than the texture's takes a GL texture view of that single image.
bool TargetView(GlTextureStore& store, const GpuViewDesc& desc, GlViewTarget& view) {
  if (desc.mostDetailedMip >= store.mips) return false;
  // A 3D texture has fewer slices at smaller mips: 16 slices at mip 0 leave 4 at mip 2, so slice 5
  // is refused there.
  const std::uint32_t depthOrLayers = store.is3D ? store.MipDepth(desc.mostDetailedMip) : store.layers;
  if (desc.firstArraySlice >= depthOrLayers) return false;
  const GlFormat* format = FindGlFormat(desc.format, store.format->depth);
  if (!format) return false;
  const bool layered = store.is3D || store.layers > 1;
  // With the same GL format the texture itself is attached, and level and layer pick the image. A
  // layer of -1 means the texture has no layers to choose from.
  if (format->internalFormat == store.format->internalFormat) {
    view.store = &store;
    view.texture = store.name;
    view.level = static_cast<GLint>(desc.mostDetailedMip);
    view.layer = layered ? static_cast<GLint>(desc.firstArraySlice) : -1;
    return true;
  }
  // The texture view below is a plain GL_TEXTURE_2D, and GL allows neither 3D nor multisampled
  // textures to be viewed as that.
  if (store.is3D || store.target == GL_TEXTURE_2D_MULTISAMPLE || store.target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
    return false;
  }
  if (!MakeView(store, desc.format, GL_TEXTURE_2D, desc.mostDetailedMip, 1, desc.firstArraySlice, 1, view)) {
    return false;
  }
  // The new texture holds just the chosen image, so its numbering starts again: mip 2 of slice 3
  // in the store is level 0 here, without a layer.
  view.level = 0;
  view.layer = -1;
  return true;
}
}  // namespace

std::unique_ptr<GpuRenderTargetView> GlGpuDevice::CreateRenderTargetView(GpuResource* resource,
                                                                        const GpuViewDesc* requested) {
  if (!ValidView(resource, GpuBind::RenderTarget)) return nullptr;
  GlTextureStore& store = *GetTextureStore(resource);
  GpuViewDesc desc = requested ? *requested : GpuViewDesc{};
  if (desc.format == GpuFormat::Unknown) desc.format = store.gpuFormat;
  if (desc.dimension == GpuViewDimension::Unknown) desc.dimension = NaturalDimension(store);
  GlViewTarget view;
  // The depth test runs before TargetView, which may create a GL texture that nobody would free if
  // a later test failed.
  if (store.format->depth || !TargetView(store, desc, view)) return nullptr;
  return std::make_unique<GlRenderTargetView>(*this, resource, desc, view);
}

std::unique_ptr<GpuDepthStencilView> GlGpuDevice::CreateDepthStencilView(GpuResource* resource,
                                                                        const GpuViewDesc* requested) {
  if (!ValidView(resource, GpuBind::DepthStencil)) return nullptr;
  GlTextureStore& store = *GetTextureStore(resource);
  GpuViewDesc desc = requested ? *requested : GpuViewDesc{};
  if (desc.format == GpuFormat::Unknown) desc.format = store.gpuFormat;
  if (desc.dimension == GpuViewDimension::Unknown) desc.dimension = NaturalDimension(store);
  // Looked up as a depth format, so a colour format in the description is refused before a view is
  // made.
  const GlFormat* format = FindGlFormat(desc.format, true);
  GlViewTarget view;
  if (!format || !format->depth || !TargetView(store, desc, view)) return nullptr;
  return std::make_unique<GlDepthStencilView>(*this, resource, desc, view);
}

// Matches the caller's elements to the vertex shader's inputs by semantic and records the result
// in a vertex array object. Buffers are not attached here, just formats, offsets and slots.
std::unique_ptr<GpuInputLayout> GlGpuDevice::CreateInputLayout(const GpuInputElementDesc* elements,
                                                               std::uint32_t count, const void* vertexShaderBytecode,
                                                               std::size_t bytecodeSize) {
  GpuShaderBlob blob;
  if ((count > 0 && !elements) || count > 32 ||
      !ReadBlob(vertexShaderBytecode, bytecodeSize, GpuShaderStage::Vertex, blob)) {
    return nullptr;
  }
  // Offsets of the elements that follow the previous one in their slot.
  std::vector<std::uint32_t> offsets(count);
  std::uint32_t slotEnd[kGpuVertexBufferSlots] = {};
  std::vector<GlVertexFormat> formats(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const GpuInputElementDesc& element = elements[i];
    if (!element.semanticName || element.inputSlot >= kGpuVertexBufferSlots ||
        !FindGlVertexFormat(element.format, formats[i])) {
      return nullptr;
    }
    // An appended element starts where the previous element in the same slot ended, with no
    // padding added. In slot 0, a 12-byte position followed by an appended 8-byte element gives
    // offsets 0 and 12, and leaves the slot's end at 20.
    offsets[i] = element.alignedByteOffset == kGpuAppendAlignedElement ? slotEnd[element.inputSlot]
                                                                       : element.alignedByteOffset;
    // GL guarantees offsets within a vertex only up to 2047.
    if (offsets[i] > 2047) return nullptr;
    slotEnd[element.inputSlot] = offsets[i] + formats[i].bytes;
  }

  auto layout = std::make_unique<GlInputLayout>(*this);
  glCreateVertexArrays(1, &layout->vao);
  // The loop runs over the shader's inputs, so an element the shader does not read is simply left
  // out. An input with no element is an error. Semantic names are compared without regard to case,
  // and found keeps the value of count until something matches; the first match wins.
  for (const GpuShaderInput& input : blob.inputs) {
    std::uint32_t found = count;
    for (std::uint32_t i = 0; i < count && found == count; ++i) {
      if (strcasecmp(elements[i].semanticName, input.semantic.c_str()) == 0 &&
          elements[i].semanticIndex == input.semanticIndex) {
        found = i;
      }
    }
    if (found == count) {
      std::fprintf(stderr, "GL device: the input layout has no %s%u for the vertex shader\n", input.semantic.c_str(),
                   input.semanticIndex);
      return nullptr;
    }
    const GpuInputElementDesc& element = elements[found];
    const GlVertexFormat& format = formats[found];
    if (format.integer != (input.type != GpuScalarType::Float)) {
      std::fprintf(stderr, "GL device: input %s%u: integer and float formats mixed\n", input.semantic.c_str(),
                   input.semanticIndex);
      return nullptr;
    }
    const GLuint location = input.location;
    glEnableVertexArrayAttrib(layout->vao, location);
    if (format.integer) {
      glVertexArrayAttribIFormat(layout->vao, location, format.size, format.type, offsets[found]);
    } else {
      glVertexArrayAttribFormat(layout->vao, location, format.size, format.type, format.normalised ? GL_TRUE : GL_FALSE,
                                offsets[found]);
    }
    // The binding index is the input slot itself, so a vertex buffer can be attached by slot
    // number, whichever attributes read from it.
    glVertexArrayAttribBinding(layout->vao, location, element.inputSlot);
    // In GL the divisor belongs to the slot, so elements that share a slot share its step rate and
    // the last one set counts. A divisor of 0 would mean per-vertex data, which is why a step rate
    // of 0 becomes a very large number instead.
    if (element.inputSlotClass == GpuInputClass::PerInstance) {
      // A step rate of 0 keeps the first element for every instance.
      glVertexArrayBindingDivisor(layout->vao, element.inputSlot,
                                  element.instanceDataStepRate ? element.instanceDataStepRate : 0x7FFFFFFF);
    }
    // One bit per slot the shader reads: slots 0 and 2 give 0b101.
    layout->slotMask |= 1u << element.inputSlot;
    layout->attributes.push_back({location, element.inputSlot, input.type});
  }
  // Done last, so that the context hears of complete layouts alone. The destructor takes the entry
  // out again through Unlink.
  context_->RegisterLayout(layout.get());
  return layout;
}

std::unique_ptr<GpuVertexShader> GlGpuDevice::CreateVertexShader(const void* bytecode, std::size_t size) {
  auto shader = std::make_unique<GlVertexShader>(*this);
  // ReadBlob has to succeed first, as it fills the source that CompileShader uses. After a bad
  // blob code.name is still 0 and there is nothing in GL to delete. The pixel and geometry
  // versions below work the same way.
  if (!ReadBlob(bytecode, size, GpuShaderStage::Vertex, shader->code.blob) ||
      !CompileShader(GL_VERTEX_SHADER, shader->code)) {
    return nullptr;
  }
  return shader;
}

std::unique_ptr<GpuPixelShader> GlGpuDevice::CreatePixelShader(const void* bytecode, std::size_t size) {
  auto shader = std::make_unique<GlPixelShader>(*this);
  if (!ReadBlob(bytecode, size, GpuShaderStage::Pixel, shader->code.blob) ||
      !CompileShader(GL_FRAGMENT_SHADER, shader->code)) {
    return nullptr;
  }
  return shader;
}

std::unique_ptr<GpuGeometryShader> GlGpuDevice::CreateGeometryShader(const void* bytecode, std::size_t size) {
  auto shader = std::make_unique<GlGeometryShader>(*this);
  if (!ReadBlob(bytecode, size, GpuShaderStage::Geometry, shader->code.blob) ||
      !CompileShader(GL_GEOMETRY_SHADER, shader->code)) {
    return nullptr;
  }
  return shader;
}

// Makes no GL calls: the description is checked and stored, and the context turns it into GL state
// when drawing. Each target's entry is checked even if blending is off for it.
std::unique_ptr<GpuBlendState> GlGpuDevice::CreateBlendState(const GpuBlendDesc& desc) {
  for (const GpuRenderTargetBlendDesc& target : desc.renderTarget) {
    if (!ValidBlendFactor(target.srcBlend) || !ValidBlendFactor(target.destBlend) ||
        !ValidBlendFactor(target.srcBlendAlpha) || !ValidBlendFactor(target.destBlendAlpha) ||
        !GlBlendEquation(target.blendOp) ||
        !GlBlendEquation(target.blendOpAlpha)) {
      return nullptr;
    }
  }
  return std::make_unique<GlBlendState>(*this, desc);
}

std::unique_ptr<GpuDepthStencilState> GlGpuDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc) {
  if (!GlCompareFunc(desc.depthFunc) || desc.depthWriteMask > GpuDepthWrite::All) return nullptr;
  // Both faces must hold valid values, whether or not the description turns the stencil test on. A
  // function GlCompareFunc does not know gives 0.
  for (const GpuDepthStencilOpDesc* face : {&desc.frontFace, &desc.backFace}) {
    if (!GlCompareFunc(face->stencilFunc) || !ValidStencilOp(face->stencilFailOp) ||
        !ValidStencilOp(face->stencilDepthFailOp) || !ValidStencilOp(face->stencilPassOp)) {
      return nullptr;
    }
  }
  return std::make_unique<GlDepthStencilState>(*this, desc);
}

std::unique_ptr<GpuRasterizerState> GlGpuDevice::CreateRasterizerState(const GpuRasterizerDesc& desc) {
  // The cull test is a range check, so it relies on None and Back being the ends of the valid
  // values.
  if ((desc.fillMode != GpuFill::Solid && desc.fillMode != GpuFill::Wireframe) || desc.cullMode < GpuCull::None ||
      desc.cullMode > GpuCull::Back) {
    return nullptr;
  }
  return std::make_unique<GlRasterizerState>(*this, desc);
}

std::unique_ptr<GpuSamplerState> GlGpuDevice::CreateSamplerState(const GpuSamplerDesc& desc) {
  const GLenum wrapS = GlAddressMode(desc.addressU);
  const GLenum wrapT = GlAddressMode(desc.addressV);
  const GLenum wrapR = GlAddressMode(desc.addressW);
  const GLenum compare = GlCompareFunc(desc.comparisonFunc);
  // The translation helpers give 0 for unknown values. The comparison function must be valid even
  // for a filter that does not compare.
  if (!wrapS || !wrapT || !wrapR || !compare || desc.maxAnisotropy > 16) return nullptr;
  auto sampler = std::make_unique<GlSamplerState>(*this, desc);
  glCreateSamplers(1, &sampler->name);
  // The filter's bits: mip linear 0x1, magnification linear 0x4, minification linear 0x10,
  // anisotropic 0x40, comparison 0x80.
  const bool anisotropic = (desc.filter & 0x40) != 0;
  // Anisotropic filtering implies linear for all three. Otherwise 0x15 sets all three linear bits
  // and gives GL_LINEAR_MIPMAP_LINEAR with GL_LINEAR, while 0x14 lacks the mip bit and gives
  // GL_LINEAR_MIPMAP_NEAREST.
  const bool mipLinear = anisotropic || (desc.filter & 0x1) != 0;
  const bool magLinear = anisotropic || (desc.filter & 0x4) != 0;
  const bool minLinear = anisotropic || (desc.filter & 0x10) != 0;
  const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(sampler->name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glSamplerParameteri(sampler->name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler->name, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
  glSamplerParameteri(sampler->name, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
  glSamplerParameteri(sampler->name, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrapR));
  glSamplerParameterfv(sampler->name, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
  glSamplerParameterf(sampler->name, GL_TEXTURE_LOD_BIAS, desc.mipLODBias);
  glSamplerParameterf(sampler->name, GL_TEXTURE_MIN_LOD, desc.minLOD);
  glSamplerParameterf(sampler->name, GL_TEXTURE_MAX_LOD, desc.maxLOD);
  // Without the comparison bit GL's compare mode stays off, and the shader reads plain values.
  if (desc.filter & 0x80) {
    glSamplerParameteri(sampler->name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampler->name, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(compare));
  }
  // GL rejects an anisotropy below 1, so a description with 0 is raised to 1.
  if (anisotropic && anisotropy_) {
    glSamplerParameterf(sampler->name, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::max<std::uint32_t>(desc.maxAnisotropy, 1)));
  }
  return sampler;
}

// Occlusion counts samples, while the predicate only tells whether at least one passed. Event and
// disjoint queries have no GL query type here, so name stays 0 and the destructor skips it. An
// unknown type gives null.
std::unique_ptr<GpuQuery> GlGpuDevice::CreateQuery(const GpuQueryDesc& desc) {
  auto query = std::make_unique<GlQuery>(*this, desc);
  switch (desc.query) {
    case GpuQueryType::Occlusion: glCreateQueries(GL_SAMPLES_PASSED, 1, &query->name); break;
    case GpuQueryType::OcclusionPredicate: glCreateQueries(GL_ANY_SAMPLES_PASSED, 1, &query->name); break;
    case GpuQueryType::Timestamp: glCreateQueries(GL_TIMESTAMP, 1, &query->name); break;
    case GpuQueryType::Event:
    case GpuQueryType::TimestampDisjoint: break;
    default: return nullptr;
  }
  return query;
}

}  // namespace platform
