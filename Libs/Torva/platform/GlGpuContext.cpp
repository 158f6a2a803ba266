#include "platform/GlGpuContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/GlGpu.h"
#include "platform/GlGpuDevice.h"

namespace platform {

namespace {

const GpuBlendDesc kDefaultBlend{};
const GpuDepthStencilDesc kDefaultDepthStencil{};
const GpuRasterizerDesc kDefaultRasterizer{};

// Direct3D's front faces turn clockwise on screen. The upper-left clip origin flips window y
// but GL then judges the winding with the flip undone (as seen in clip space, y up), so
// clockwise on screen stays GL_CW; a read-back test holds this.
constexpr GLenum kClockwiseFront = GL_CW;
constexpr GLenum kCounterClockwiseFront = GL_CCW;

std::uint32_t StageIndex(GpuShaderStage stage) {
  return static_cast<std::uint32_t>(stage);
}

bool SlotRange(std::uint32_t start, std::uint32_t count, std::uint32_t slots) {
  return start < slots && count <= slots - start;
}

GlBuffer* AsBuffer(GpuResource* resource) {
  return resource && resource->GetKind() == GpuResourceKind::Buffer ? static_cast<GlBuffer*>(resource) : nullptr;
}

GpuUsage UsageOf(GpuResource* resource) {
  switch (resource->GetKind()) {
    case GpuResourceKind::Buffer: return static_cast<GlBuffer*>(resource)->GetDesc().usage;
    case GpuResourceKind::Texture2D: return static_cast<GpuTexture2D*>(resource)->GetDesc().usage;
    default: return static_cast<GpuTexture3D*>(resource)->GetDesc().usage;
  }
}

std::uint32_t CpuAccessOf(GpuResource* resource) {
  switch (resource->GetKind()) {
    case GpuResourceKind::Buffer: return static_cast<GlBuffer*>(resource)->GetDesc().cpuAccessFlags;
    case GpuResourceKind::Texture2D: return static_cast<GpuTexture2D*>(resource)->GetDesc().cpuAccessFlags;
    default: return static_cast<GpuTexture3D*>(resource)->GetDesc().cpuAccessFlags;
  }
}

void Attach(GLuint framebuffer, GLenum attachment, const GlViewTarget& view) {
  if (view.layer < 0) {
    glNamedFramebufferTexture(framebuffer, attachment, view.texture, view.level);
  } else {
    glNamedFramebufferTextureLayer(framebuffer, attachment, view.texture, view.level, view.layer);
  }
}

// Copies a box of texels between two memory images with tight rows.
void CopyMemoryBox(const GlTextureStore& store, const std::uint8_t* source, std::uint32_t sourceWidth,
                   std::uint32_t sourceHeight, std::uint32_t sx, std::uint32_t sy, std::uint32_t sz,
                   std::uint8_t* destination, std::uint32_t destinationWidth, std::uint32_t destinationHeight,
                   std::uint32_t dx, std::uint32_t dy, std::uint32_t dz, std::uint32_t width, std::uint32_t height,
                   std::uint32_t depth) {
  const std::uint32_t block = store.format->compressed ? 4 : 1;
  const std::uint32_t sourceRow = store.RowBytes(sourceWidth);
  const std::uint32_t destinationRow = store.RowBytes(destinationWidth);
  const std::uint32_t sourceRows = store.Rows(sourceHeight);
  const std::uint32_t destinationRows = store.Rows(destinationHeight);
  const std::uint32_t bytes = store.RowBytes(width);
  for (std::uint32_t z = 0; z < depth; ++z) {
    for (std::uint32_t row = 0; row < store.Rows(height); ++row) {
      const std::size_t from = (std::size_t(sz + z) * sourceRows + sy / block + row) * sourceRow +
                               std::size_t(sx / block) * store.format->blockBytes;
      const std::size_t to = (std::size_t(dz + z) * destinationRows + dy / block + row) * destinationRow +
                             std::size_t(dx / block) * store.format->blockBytes;
      std::memcpy(destination + to, source + from, bytes);
    }
  }
}

}  // namespace

GlGpuContext::GlGpuContext(GlGpuDevice& device) : device_(device) {
  glCreateVertexArrays(1, &emptyVao_);
  glCreateSamplers(1, &defaultSampler_);
  // A null sampler samples as the description's defaults: trilinear, clamped.
  glSamplerParameteri(defaultSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(defaultSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  for (GLuint& name : uniformBuffers_) name = 0;
  ForgetTextureUnits();
}

GlGpuContext::~GlGpuContext() {
  for (auto& [key, program] : programs_) {
    if (program.name) glDeleteProgram(program.name);
  }
  for (auto& [key, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer.name);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteSamplers(1, &defaultSampler_);
}

void GlGpuContext::ForgetTextureUnits() {
  for (std::uint32_t i = 0; i < kTextureUnits; ++i) {
    unitTextures_[i] = ~0u;
    unitSamplers_[i] = ~0u;
  }
  texturesDirty_ = true;
}

void GlGpuContext::Forget(const GpuObject* object) {
  if (layout_ == object) layout_ = nullptr;
  if (predication_ == object) SetPredication(nullptr, false);
  if (const auto* layout = dynamic_cast<const GlInputLayout*>(object)) {
    layouts_.erase(const_cast<GlInputLayout*>(layout));
    boundVao_ = ~0u;
    vertexDirty_ = true;
  }
  bool buffer = false;
  for (VertexBuffer& binding : vertexBuffers_) {
    if (binding.buffer == object) binding = VertexBuffer{};
  }
  if (indexBuffer_ == object) indexBuffer_ = nullptr;
  for (std::uint32_t stage = 0; stage < 3; ++stage) {
    for (std::uint32_t slot = 0; slot < kGpuConstantBufferSlots; ++slot) {
      if (constantBuffers_[stage][slot] == object) {
        constantBuffers_[stage][slot] = nullptr;
        BindUniformBuffer(GpuConstantBufferBinding(static_cast<GpuShaderStage>(stage), slot), 0);
      }
    }
    for (auto& view : views_[stage]) {
      if (view == object) view = nullptr;
    }
    for (auto& sampler : samplers_[stage]) {
      if (sampler == object) sampler = nullptr;
    }
  }
  if (const auto* asBuffer = dynamic_cast<const GlBuffer*>(object)) {
    buffer = asBuffer->name != 0;
  }
  if (buffer) {
    // GL may hand the name out again; the layouts must not think it is still bound.
    for (GlInputLayout* layout : layouts_) layout->ForgetBindings();
    vertexDirty_ = true;
  }
  if (dynamic_cast<const GpuView*>(object) || dynamic_cast<const GlSamplerState*>(object)) ForgetTextureUnits();

  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (std::find(it->first.begin(), it->first.end(), object) != it->first.end()) {
      glDeleteFramebuffers(1, &it->second.name);
      if (boundFramebuffer_ == it->second.name) boundFramebuffer_ = ~0u;
      it = framebuffers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& target : targets_) {
    if (target == object) {
      target = nullptr;
      framebufferDirty_ = true;
    }
  }

  if (vs_ == object) vs_ = nullptr;
  if (gs_ == object) gs_ = nullptr;
  if (ps_ == object) ps_ = nullptr;
  for (auto it = programs_.begin(); it != programs_.end();) {
    const auto& [a, b, c] = it->first;
    if (a == object || b == object || c == object) {
      if (it->second.name) glDeleteProgram(it->second.name);
      if (program_ == &it->second) program_ = nullptr;
      if (boundProgram_ == it->second.name) boundProgram_ = ~0u;
      it = programs_.erase(it);
      programDirty_ = true;
    } else {
      ++it;
    }
  }

  if (rasterizer_ == object) {
    rasterizer_ = nullptr;
    rasterDirty_ = true;
  }
  if (blend_ == object) {
    blend_ = nullptr;
    blendDirty_ = true;
  }
  if (depthStencil_ == object) {
    depthStencil_ = nullptr;
    depthDirty_ = true;
  }
}

// ---- binding ----

void GlGpuContext::IASetInputLayout(GpuInputLayout* layout) {
  auto* gl = static_cast<GlInputLayout*>(layout);
  if (gl == layout_) return;
  layout_ = gl;
  vertexDirty_ = true;
}

void GlGpuContext::IASetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, GpuBuffer* const* buffers,
                                      const std::uint32_t* strides, const std::uint32_t* offsets) {
  if (!SlotRange(startSlot, count, kGpuVertexBufferSlots)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    VertexBuffer& binding = vertexBuffers_[startSlot + i];
    binding.buffer = buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr;
    binding.stride = strides ? strides[i] : 0;
    binding.offset = offsets ? offsets[i] : 0;
  }
  vertexDirty_ = true;
}

void GlGpuContext::IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, std::uint32_t offset) {
  indexBuffer_ = static_cast<GlBuffer*>(buffer);
  const bool wide = format == GpuFormat::R32_Uint;
  indexType_ = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  indexSize_ = wide ? 4 : 2;
  indexOffset_ = offset;
  vertexDirty_ = true;
}

void GlGpuContext::IASetPrimitiveTopology(std::uint32_t topology) {
  mode_ = GlTopology(topology);
}

void GlGpuContext::VSSetShader(GpuVertexShader* shader) {
  if (vs_ != shader) programDirty_ = true;
  vs_ = static_cast<GlVertexShader*>(shader);
}

void GlGpuContext::GSSetShader(GpuGeometryShader* shader) {
  if (gs_ != shader) programDirty_ = true;
  gs_ = static_cast<GlGeometryShader*>(shader);
}

void GlGpuContext::PSSetShader(GpuPixelShader* shader) {
  if (ps_ != shader) programDirty_ = true;
  ps_ = static_cast<GlPixelShader*>(shader);
}

void GlGpuContext::BindUniformBuffer(std::uint32_t binding, GLuint name) {
  if (binding >= kUniformBindings || uniformBuffers_[binding] == name) return;
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, name);
  uniformBuffers_[binding] = name;
}

void GlGpuContext::SetConstantBuffers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                      GpuBuffer* const* buffers) {
  if (!SlotRange(startSlot, count, kGpuConstantBufferSlots) || StageIndex(stage) > 2) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto* buffer = buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr;
    constantBuffers_[StageIndex(stage)][startSlot + i] = buffer;
    BindUniformBuffer(GpuConstantBufferBinding(stage, startSlot + i), buffer ? buffer->name : 0);
  }
}

void GlGpuContext::SetShaderResources(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                      GpuShaderResourceView* const* views) {
  if (!SlotRange(startSlot, count, kGpuShaderResourceSlots) || StageIndex(stage) > 2) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    views_[StageIndex(stage)][startSlot + i] = views ? static_cast<GlShaderResourceView*>(views[i]) : nullptr;
  }
  texturesDirty_ = true;
}

void GlGpuContext::SetSamplers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                               GpuSamplerState* const* samplers) {
  if (!SlotRange(startSlot, count, kGpuSamplerSlots) || StageIndex(stage) > 2) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    samplers_[StageIndex(stage)][startSlot + i] = samplers ? static_cast<GlSamplerState*>(samplers[i]) : nullptr;
  }
  texturesDirty_ = true;
}

void GlGpuContext::RSSetState(GpuRasterizerState* state) {
  if (state == rasterizer_) return;
  rasterizer_ = static_cast<GlRasterizerState*>(state);
  rasterDirty_ = true;
}

void GlGpuContext::RSSetViewports(std::uint32_t count, const GpuViewport* viewports) {
  if (count == 0 || !viewports) return;
  const GpuViewport& v = viewports[0];
  if (std::memcmp(&v, &viewport_, sizeof v) == 0) return;
  viewport_ = v;
  // Under the upper-left origin, window y counts rows from the top, as D3D's viewport does.
  glViewportIndexedf(0, v.topLeftX, v.topLeftY, v.width, v.height);
  glDepthRangeIndexed(0, v.minDepth, v.maxDepth);
}

void GlGpuContext::OMSetRenderTargets(std::uint32_t count, GpuRenderTargetView* const* targets,
                                      GpuDepthStencilView* depth) {
  FramebufferKey key = {};
  for (std::uint32_t i = 0; i < count && i < kGpuRenderTargetSlots; ++i) key[i] = targets ? targets[i] : nullptr;
  key[kGpuRenderTargetSlots] = depth;
  if (key == targets_) return;
  targets_ = key;
  framebufferDirty_ = true;
}

void GlGpuContext::OMSetBlendState(GpuBlendState* state, const float* blendFactor, std::uint32_t sampleMask) {
  const float ones[4] = {1, 1, 1, 1};
  const float* factor = blendFactor ? blendFactor : ones;
  if (state == blend_ && std::memcmp(factor, blendFactor_, sizeof blendFactor_) == 0 && sampleMask == sampleMask_) {
    return;
  }
  blend_ = static_cast<GlBlendState*>(state);
  std::memcpy(blendFactor_, factor, sizeof blendFactor_);
  sampleMask_ = sampleMask;
  blendDirty_ = true;
}

void GlGpuContext::OMSetDepthStencilState(GpuDepthStencilState* state, std::uint32_t stencilRef) {
  if (state == depthStencil_ && stencilRef == stencilRef_) return;
  depthStencil_ = static_cast<GlDepthStencilState*>(state);
  stencilRef_ = stencilRef;
  depthDirty_ = true;
}

// ---- applying state ----

void GlGpuContext::ApplyBlend() {
  const GpuBlendDesc& desc = blend_ ? blend_->GetDesc() : kDefaultBlend;
  if (desc.alphaToCoverageEnable) {
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  } else {
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  }
  for (GLuint i = 0; i < kGpuRenderTargetSlots; ++i) {
    const GpuRenderTargetBlendDesc& t = desc.renderTarget[desc.independentBlendEnable ? i : 0];
    if (t.blendEnable) {
      glEnablei(GL_BLEND, i);
      glBlendFuncSeparatei(i, GlBlendFactor(t.srcBlend), GlBlendFactor(t.destBlend), GlBlendFactor(t.srcBlendAlpha),
                           GlBlendFactor(t.destBlendAlpha));
      glBlendEquationSeparatei(i, GlBlendEquation(t.blendOp), GlBlendEquation(t.blendOpAlpha));
    } else {
      glDisablei(GL_BLEND, i);
    }
    const std::uint8_t mask = t.renderTargetWriteMask;
    glColorMaski(i, (mask & GpuColorWrite::Red) != 0, (mask & GpuColorWrite::Green) != 0,
                 (mask & GpuColorWrite::Blue) != 0, (mask & GpuColorWrite::Alpha) != 0);
  }
  glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
  if (sampleMask_ != 0xFFFFFFFF) {
    glEnable(GL_SAMPLE_MASK);
    glSampleMaski(0, sampleMask_);
  } else {
    glDisable(GL_SAMPLE_MASK);
  }
  blendDirty_ = false;
}

void GlGpuContext::ApplyDepthStencil() {
  const GpuDepthStencilDesc& desc = depthStencil_ ? depthStencil_->GetDesc() : kDefaultDepthStencil;
  if (desc.depthEnable) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthFunc(GlCompareFunc(desc.depthFunc));
  glDepthMask(desc.depthWriteMask != GpuDepthWrite::Zero ? GL_TRUE : GL_FALSE);
  if (desc.stencilEnable) {
    glEnable(GL_STENCIL_TEST);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  const auto ref = static_cast<GLint>(stencilRef_ & 0xFF);
  glStencilFuncSeparate(GL_FRONT, GlCompareFunc(desc.frontFace.stencilFunc), ref, desc.stencilReadMask);
  glStencilFuncSeparate(GL_BACK, GlCompareFunc(desc.backFace.stencilFunc), ref, desc.stencilReadMask);
  glStencilOpSeparate(GL_FRONT, GlStencilOp(desc.frontFace.stencilFailOp), GlStencilOp(desc.frontFace.stencilDepthFailOp),
                      GlStencilOp(desc.frontFace.stencilPassOp));
  glStencilOpSeparate(GL_BACK, GlStencilOp(desc.backFace.stencilFailOp), GlStencilOp(desc.backFace.stencilDepthFailOp),
                      GlStencilOp(desc.backFace.stencilPassOp));
  glStencilMaskSeparate(GL_FRONT_AND_BACK, desc.stencilWriteMask);
  depthDirty_ = false;
}

void GlGpuContext::ApplyRasterizer() {
  const GpuRasterizerDesc& desc = rasterizer_ ? rasterizer_->GetDesc() : kDefaultRasterizer;
  glPolygonMode(GL_FRONT_AND_BACK, desc.fillMode == GpuFill::Wireframe ? GL_LINE : GL_FILL);
  if (desc.cullMode == GpuCull::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(desc.cullMode == GpuCull::Front ? GL_FRONT : GL_BACK);
  }
  glFrontFace(desc.frontCounterClockwise ? kCounterClockwiseFront : kClockwiseFront);
  if (desc.depthBias != 0 || desc.slopeScaledDepthBias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    const auto units = static_cast<float>(desc.depthBias);
    if (desc.depthBiasClamp != 0.0f && epoxy_gl_version() >= 46) {
      glPolygonOffsetClamp(desc.slopeScaledDepthBias, units, desc.depthBiasClamp);
    } else {
      glPolygonOffset(desc.slopeScaledDepthBias, units);
    }
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }
  if (desc.depthClipEnable) {
    glDisable(GL_DEPTH_CLAMP);
  } else {
    glEnable(GL_DEPTH_CLAMP);
  }
  if (desc.scissorEnable) {
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  rasterDirty_ = false;
}

const GlGpuContext::Framebuffer& GlGpuContext::FramebufferFor(const FramebufferKey& key) {
  auto found = framebuffers_.find(key);
  if (found != framebuffers_.end()) return found->second;
  Framebuffer framebuffer;
  glCreateFramebuffers(1, &framebuffer.name);
  GLenum drawBuffers[kGpuRenderTargetSlots];
  GLsizei drawCount = 0;
  bool any = false;
  for (std::uint32_t i = 0; i < kGpuRenderTargetSlots; ++i) {
    drawBuffers[i] = GL_NONE;
    if (const auto* view = static_cast<const GlRenderTargetView*>(key[i])) {
      Attach(framebuffer.name, GL_COLOR_ATTACHMENT0 + i, view->view);
      drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
      drawCount = static_cast<GLsizei>(i + 1);
      any = true;
    }
  }
  glNamedFramebufferDrawBuffers(framebuffer.name, std::max<GLsizei>(drawCount, 1), drawBuffers);
  if (const auto* depth = static_cast<const GlDepthStencilView*>(key[kGpuRenderTargetSlots])) {
    Attach(framebuffer.name, depth->view.store->format->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
           depth->view);
    any = true;
  }
  if (!any) {
    // Nothing to draw into: an attachment-less framebuffer still rasterises (for queries).
    glNamedFramebufferParameteri(framebuffer.name, GL_FRAMEBUFFER_DEFAULT_WIDTH, 4096);
    glNamedFramebufferParameteri(framebuffer.name, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 4096);
  }
  const GLenum status = glCheckNamedFramebufferStatus(framebuffer.name, GL_DRAW_FRAMEBUFFER);
  framebuffer.complete = status == GL_FRAMEBUFFER_COMPLETE;
  if (!framebuffer.complete) std::fprintf(stderr, "GL device: render targets incomplete (0x%x)\n", status);
  return framebuffers_.emplace(key, framebuffer).first->second;
}

GlGpuContext::Program* GlGpuContext::CurrentProgram() {
  if (!programDirty_) return program_;
  programDirty_ = false;
  program_ = nullptr;
  if (!vs_) return nullptr;
  const ProgramKey key{vs_, gs_, ps_};
  auto found = programs_.find(key);
  if (found != programs_.end()) {
    program_ = &found->second;
    return program_;
  }
  Program program;
  program.name = glCreateProgram();
  const GlShaderCode* stages[3] = {&vs_->code, gs_ ? &gs_->code : nullptr, ps_ ? &ps_->code : nullptr};
  for (const GlShaderCode* code : stages) {
    if (code) glAttachShader(program.name, code->name);
  }
  glLinkProgram(program.name);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program.name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program.name, length, nullptr, log.data());
    std::fprintf(stderr, "GL device: shaders \"%s\" + \"%s\" do not link:\n%s\n", vs_->code.blob.entryPoint.c_str(),
                 ps_ ? ps_->code.blob.entryPoint.c_str() : "", log.c_str());
    glDeleteProgram(program.name);
    program.name = 0;
    ++linkFailures_;
  }
  for (const GlShaderCode* code : stages) {
    if (!code) continue;
    for (const GpuShaderSampler& sampler : code->blob.samplers) {
      if (sampler.unit < kTextureUnits) {
        program.samplers.push_back({code->blob.stage, sampler.unit, sampler.textureSlot, sampler.samplerSlot});
      }
    }
  }
  program_ = &programs_.emplace(key, std::move(program)).first->second;
  texturesDirty_ = true;
  return program_;
}

void GlGpuContext::ApplyTextures(const Program& program) {
  for (const SamplerBinding& binding : program.samplers) {
    const std::uint32_t stage = StageIndex(binding.stage);
    const GlShaderResourceView* view = views_[stage][binding.textureSlot];
    const GlSamplerState* sampler = samplers_[stage][binding.samplerSlot];
    const GLuint texture = view ? view->view.texture : 0;
    const GLuint samplerName = sampler ? sampler->name : defaultSampler_;
    if (unitTextures_[binding.unit] != texture) {
      glBindTextureUnit(binding.unit, texture);
      unitTextures_[binding.unit] = texture;
    }
    if (unitSamplers_[binding.unit] != samplerName) {
      glBindSampler(binding.unit, samplerName);
      unitSamplers_[binding.unit] = samplerName;
    }
  }
  texturesDirty_ = false;
}

// A slot without a buffer reads zeros, as Direct3D's input assembler gives: its attributes
// stop reading arrays and take a constant zero (GL would read buffer 0 and fault).
void GlGpuContext::SetSlotFed(GlInputLayout& layout, std::uint32_t slot, bool fed) {
  for (const GlInputLayout::Attribute& attribute : layout.attributes) {
    if (attribute.slot != slot) continue;
    if (fed) {
      glEnableVertexArrayAttrib(layout.vao, attribute.location);
      continue;
    }
    glDisableVertexArrayAttrib(layout.vao, attribute.location);
    switch (attribute.type) {
      case GpuScalarType::Float:
        glVertexAttrib4f(attribute.location, 0.0f, 0.0f, 0.0f, 0.0f);
        break;
      case GpuScalarType::Int:
        glVertexAttribI4i(attribute.location, 0, 0, 0, 0);
        break;
      default:
        glVertexAttribI4ui(attribute.location, 0, 0, 0, 0);
        break;
    }
  }
}

void GlGpuContext::ApplyVertexInput() {
  const GLuint vao = layout_ ? layout_->vao : emptyVao_;
  if (vao != boundVao_) {
    glBindVertexArray(vao);
    boundVao_ = vao;
  }
  if (layout_) {
    for (std::uint32_t slot = 0; slot < kGpuVertexBufferSlots; ++slot) {
      if ((layout_->slotMask & (1u << slot)) == 0) continue;
      const VertexBuffer& wanted = vertexBuffers_[slot];
      GlInputLayout::Binding& bound = layout_->bound[slot];
      const GLuint name = wanted.buffer ? wanted.buffer->name : 0;
      if (bound.buffer != name || bound.offset != wanted.offset || bound.stride != wanted.stride) {
        if ((bound.buffer == 0) != (name == 0) || bound.buffer == ~0u) SetSlotFed(*layout_, slot, name != 0);
        glVertexArrayVertexBuffer(vao, slot, name, wanted.offset, static_cast<GLsizei>(wanted.stride));
        bound = {name, wanted.offset, wanted.stride};
      }
    }
    const GLuint index = indexBuffer_ ? indexBuffer_->name : 0;
    if (layout_->boundIndexBuffer != index) {
      glVertexArrayElementBuffer(vao, index);
      layout_->boundIndexBuffer = index;
    }
  } else {
    // Draws without a layout read no attributes; the empty VAO still carries the indices.
    glVertexArrayElementBuffer(vao, indexBuffer_ ? indexBuffer_->name : 0);
  }
  vertexDirty_ = false;
}

bool GlGpuContext::PrepareDraw() {
  if (mode_ == kGlNoTopology || device_.GetDeviceRemovedReason() != GpuResult::Ok) return false;
  Program* program = CurrentProgram();
  if (!program || program->name == 0) return false;
  if (framebufferDirty_) {
    const Framebuffer& framebuffer = FramebufferFor(targets_);
    if (!framebuffer.complete) return false;
    if (boundFramebuffer_ != framebuffer.name) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.name);
      boundFramebuffer_ = framebuffer.name;
    }
    framebufferDirty_ = false;
  }
  if (boundProgram_ != program->name) {
    glUseProgram(program->name);
    boundProgram_ = program->name;
  }
  if (texturesDirty_) ApplyTextures(*program);
  if (vertexDirty_) ApplyVertexInput();
  if (blendDirty_) ApplyBlend();
  if (depthDirty_) ApplyDepthStencil();
  if (rasterDirty_) ApplyRasterizer();
  return true;
}

// ---- drawing ----

void GlGpuContext::Draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
  if (vertexCount == 0 || !PrepareDraw()) return;
  glDrawArrays(mode_, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

void GlGpuContext::DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) {
  if (indexCount == 0 || !indexBuffer_ || !PrepareDraw()) return;
  const std::uintptr_t offset = indexOffset_ + std::uintptr_t(startIndex) * indexSize_;
  glDrawElementsBaseVertex(mode_, static_cast<GLsizei>(indexCount), indexType_, reinterpret_cast<const void*>(offset),
                           baseVertex);
}

void GlGpuContext::DrawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                 std::uint32_t startVertex, std::uint32_t startInstance) {
  if (vertexCountPerInstance == 0 || instanceCount == 0 || !PrepareDraw()) return;
  glDrawArraysInstancedBaseInstance(mode_, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCountPerInstance),
                                    static_cast<GLsizei>(instanceCount), startInstance);
}

void GlGpuContext::DrawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                        std::uint32_t startIndex, std::int32_t baseVertex,
                                        std::uint32_t startInstance) {
  if (indexCountPerInstance == 0 || instanceCount == 0 || !indexBuffer_ || !PrepareDraw()) return;
  const std::uintptr_t offset = indexOffset_ + std::uintptr_t(startIndex) * indexSize_;
  glDrawElementsInstancedBaseVertexBaseInstance(mode_, static_cast<GLsizei>(indexCountPerInstance), indexType_,
                                                reinterpret_cast<const void*>(offset),
                                                static_cast<GLsizei>(instanceCount), baseVertex, startInstance);
}

void GlGpuContext::ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4]) {
  if (!view || !colour) return;
  FramebufferKey key = {};
  key[0] = view;
  const Framebuffer& framebuffer = FramebufferFor(key);
  if (!framebuffer.complete) return;
  // Clears obey the write mask and the scissor test; D3D's ignore both.
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  const auto* gl = static_cast<GlRenderTargetView*>(view);
  if (gl->view.store->format->integer) {
    const GLuint values[4] = {static_cast<GLuint>(colour[0]), static_cast<GLuint>(colour[1]),
                              static_cast<GLuint>(colour[2]), static_cast<GLuint>(colour[3])};
    glClearNamedFramebufferuiv(framebuffer.name, GL_COLOR, 0, values);
  } else {
    glClearNamedFramebufferfv(framebuffer.name, GL_COLOR, 0, colour);
  }
  blendDirty_ = true;
  rasterDirty_ = true;
}

void GlGpuContext::ClearDepthStencilView(GpuDepthStencilView* view, std::uint32_t clearFlags, float depth,
                                         std::uint8_t stencil) {
  if (!view || (clearFlags & (GpuClear::Depth | GpuClear::Stencil)) == 0) return;
  FramebufferKey key = {};
  key[kGpuRenderTargetSlots] = view;
  const Framebuffer& framebuffer = FramebufferFor(key);
  if (!framebuffer.complete) return;
  glDepthMask(GL_TRUE);
  glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
  glDisable(GL_SCISSOR_TEST);
  const bool hasStencil = static_cast<GlDepthStencilView*>(view)->view.store->format->stencil;
  const bool clearDepth = (clearFlags & GpuClear::Depth) != 0;
  const bool clearStencil = hasStencil && (clearFlags & GpuClear::Stencil) != 0;
  const GLint stencilValue = stencil;
  if (clearDepth && clearStencil) {
    glClearNamedFramebufferfi(framebuffer.name, GL_DEPTH_STENCIL, 0, depth, stencilValue);
  } else if (clearDepth) {
    glClearNamedFramebufferfv(framebuffer.name, GL_DEPTH, 0, &depth);
  } else if (clearStencil) {
    glClearNamedFramebufferiv(framebuffer.name, GL_STENCIL, 0, &stencilValue);
  }
  depthDirty_ = true;
  rasterDirty_ = true;
}

// ---- resources ----

GpuResult GlGpuContext::Map(GpuResource* resource, std::uint32_t subresource, GpuMap mapType, std::uint32_t,
                            GpuMappedSubresource& mapped) {
  mapped = GpuMappedSubresource{};
  if (!resource) return GpuResult::Failed;
  const GpuUsage usage = UsageOf(resource);
  const std::uint32_t access = CpuAccessOf(resource);
  const bool reads = mapType == GpuMap::Read || mapType == GpuMap::ReadWrite;
  const bool writes = mapType != GpuMap::Read;
  if ((reads && !(access & GpuCpuAccess::Read)) || (writes && !(access & GpuCpuAccess::Write))) {
    return GpuResult::Failed;
  }
  if (GlBuffer* buffer = AsBuffer(resource)) {
    if (subresource != 0 || buffer->mapped) return GpuResult::Failed;
    if (usage == GpuUsage::Staging) {
      mapped.data = buffer->memory.data();
    } else if (usage == GpuUsage::Dynamic &&
               (mapType == GpuMap::WriteDiscard || mapType == GpuMap::WriteNoOverwrite)) {
      // Discard hands out fresh storage while the GPU may still read the old; no-overwrite
      // promises not to touch what earlier draws use, so no wait either way.
      const GLbitfield bits = GL_MAP_WRITE_BIT | (mapType == GpuMap::WriteDiscard ? GL_MAP_INVALIDATE_BUFFER_BIT
                                                                                  : GL_MAP_UNSYNCHRONIZED_BIT);
      mapped.data = glMapNamedBufferRange(buffer->name, 0, buffer->GetDesc().byteWidth, bits);
      if (!mapped.data) return GpuResult::Failed;
    } else {
      return GpuResult::Failed;
    }
    buffer->mapped = true;
    mapped.rowPitch = buffer->GetDesc().byteWidth;
    mapped.depthPitch = mapped.rowPitch;
    return GpuResult::Ok;
  }
  GlTextureStore& store = *GetTextureStore(resource);
  if (subresource >= store.Subresources()) return GpuResult::Failed;
  const std::uint32_t mip = subresource % store.mips;
  if (usage == GpuUsage::Dynamic) {
    if (mapType != GpuMap::WriteDiscard) return GpuResult::Failed;
    store.memory.resize(store.Subresources());
    store.memory[subresource].assign(store.SubresourceBytes(mip), 0);
  } else if (usage != GpuUsage::Staging) {
    return GpuResult::Failed;
  }
  mapped.data = store.memory[subresource].data();
  mapped.rowPitch = store.RowBytes(store.MipWidth(mip));
  mapped.depthPitch = mapped.rowPitch * store.Rows(store.MipHeight(mip));
  return GpuResult::Ok;
}

void GlGpuContext::Unmap(GpuResource* resource, std::uint32_t subresource) {
  if (!resource) return;
  if (GlBuffer* buffer = AsBuffer(resource)) {
    if (!buffer->mapped) return;
    buffer->mapped = false;
    if (buffer->name) glUnmapNamedBuffer(buffer->name);
    return;
  }
  GlTextureStore& store = *GetTextureStore(resource);
  if (store.name == 0 || subresource >= store.memory.size() || store.memory[subresource].empty()) return;
  // A dynamic texture's map: send it and let the memory go.
  const std::uint32_t mip = subresource % store.mips;
  const GpuBox box{0, 0, 0, store.MipWidth(mip), store.MipHeight(mip), store.MipDepth(mip)};
  GlUploadRegion(store, mip, subresource / store.mips, box, store.memory[subresource].data(), 0, 0);
  std::vector<std::uint8_t>().swap(store.memory[subresource]);
}

void GlGpuContext::UpdateSubresource(GpuResource* resource, std::uint32_t subresource, const GpuBox* box,
                                     const void* data, std::uint32_t rowPitch, std::uint32_t depthPitch) {
  if (!resource || !data || UsageOf(resource) != GpuUsage::Default) return;
  if (GlBuffer* buffer = AsBuffer(resource)) {
    const std::uint32_t size = buffer->GetDesc().byteWidth;
    const std::uint32_t left = box ? box->left : 0;
    const std::uint32_t right = box ? box->right : size;
    if (subresource != 0 || left >= right || right > size) return;
    glNamedBufferSubData(buffer->name, left, right - left, data);
    return;
  }
  GlTextureStore& store = *GetTextureStore(resource);
  if (subresource >= store.Subresources()) return;
  const std::uint32_t mip = subresource % store.mips;
  GpuBox region{0, 0, 0, store.MipWidth(mip), store.MipHeight(mip), store.MipDepth(mip)};
  if (box) {
    if (box->left >= box->right || box->top >= box->bottom || box->front >= box->back ||
        box->right > region.right || box->bottom > region.bottom || box->back > region.back) {
      return;
    }
    region = *box;
  }
  GlUploadRegion(store, mip, subresource / store.mips, region, data, rowPitch, depthPitch);
}

void GlGpuContext::CopyResource(GpuResource* destination, GpuResource* source) {
  if (!destination || !source || destination == source || destination->GetKind() != source->GetKind()) return;
  if (GlBuffer* to = AsBuffer(destination)) {
    GlBuffer* from = AsBuffer(source);
    const std::uint32_t size = to->GetDesc().byteWidth;
    if (from->GetDesc().byteWidth != size) return;
    CopySubresourceRegion(destination, 0, 0, 0, 0, source, 0, nullptr);
    return;
  }
  GlTextureStore& to = *GetTextureStore(destination);
  GlTextureStore& from = *GetTextureStore(source);
  if (to.width != from.width || to.height != from.height || to.depth != from.depth || to.layers != from.layers ||
      to.mips != from.mips || to.format->blockBytes != from.format->blockBytes) {
    return;
  }
  for (std::uint32_t i = 0; i < to.Subresources(); ++i) CopyTextureRegion(to, i, 0, 0, 0, from, i, nullptr);
}

void GlGpuContext::CopySubresourceRegion(GpuResource* destination, std::uint32_t destinationSubresource,
                                         std::uint32_t x, std::uint32_t y, std::uint32_t z, GpuResource* source,
                                         std::uint32_t sourceSubresource, const GpuBox* sourceBox) {
  if (!destination || !source || destination->GetKind() != source->GetKind()) return;
  if (GlBuffer* to = AsBuffer(destination)) {
    GlBuffer* from = AsBuffer(source);
    const std::uint32_t left = sourceBox ? sourceBox->left : 0;
    const std::uint32_t right = sourceBox ? sourceBox->right : from->GetDesc().byteWidth;
    if (destinationSubresource != 0 || sourceSubresource != 0 || left >= right ||
        right > from->GetDesc().byteWidth || x > to->GetDesc().byteWidth ||
        right - left > to->GetDesc().byteWidth - x || to->mapped || from->mapped) {
      return;
    }
    const std::uint32_t size = right - left;
    if (to->name && from->name) {
      glCopyNamedBufferSubData(from->name, to->name, left, x, size);
    } else if (to->name) {
      glNamedBufferSubData(to->name, x, size, from->memory.data() + left);
    } else if (from->name) {
      glGetNamedBufferSubData(from->name, left, size, to->memory.data() + x);
    } else {
      std::memmove(to->memory.data() + x, from->memory.data() + left, size);
    }
    return;
  }
  CopyTextureRegion(*GetTextureStore(destination), destinationSubresource, x, y, z, *GetTextureStore(source),
                    sourceSubresource, sourceBox);
}

void GlGpuContext::CopyTextureRegion(GlTextureStore& to, std::uint32_t toSubresource, std::uint32_t x,
                                     std::uint32_t y, std::uint32_t z, GlTextureStore& from,
                                     std::uint32_t fromSubresource, const GpuBox* sourceBox) {
  if (toSubresource >= to.Subresources() || fromSubresource >= from.Subresources() ||
      to.format->blockBytes != from.format->blockBytes || to.format->compressed != from.format->compressed) {
    return;
  }
  const std::uint32_t fromMip = fromSubresource % from.mips;
  const std::uint32_t toMip = toSubresource % to.mips;
  const std::uint32_t fromLayer = fromSubresource / from.mips;
  const std::uint32_t toLayer = toSubresource / to.mips;
  GpuBox box{0, 0, 0, from.MipWidth(fromMip), from.MipHeight(fromMip), from.MipDepth(fromMip)};
  if (sourceBox) {
    if (sourceBox->left >= sourceBox->right || sourceBox->top >= sourceBox->bottom ||
        sourceBox->front >= sourceBox->back || sourceBox->right > box.right || sourceBox->bottom > box.bottom ||
        sourceBox->back > box.back) {
      return;
    }
    box = *sourceBox;
  }
  const std::uint32_t width = box.right - box.left;
  const std::uint32_t height = box.bottom - box.top;
  const std::uint32_t depth = box.back - box.front;
  if (x > to.MipWidth(toMip) || width > to.MipWidth(toMip) - x || y > to.MipHeight(toMip) ||
      height > to.MipHeight(toMip) - y || z > to.MipDepth(toMip) || depth > to.MipDepth(toMip) - z) {
    return;
  }
  if (from.format->compressed && (box.left % 4 || box.top % 4 || x % 4 || y % 4)) return;
  const GpuBox destinationBox{x, y, z, x + width, y + height, z + depth};

  if (to.name && from.name) {
    glCopyImageSubData(from.name, from.target, fromMip, box.left, box.top,
                       static_cast<GLint>(from.is3D ? box.front : fromLayer), to.name, to.target, toMip, x, y,
                       static_cast<GLint>(to.is3D ? z : toLayer), width, height, depth);
  } else if (to.name) {
    std::vector<std::uint8_t> bytes(std::size_t(from.RowBytes(width)) * from.Rows(height) * depth);
    CopyMemoryBox(from, from.memory[fromSubresource].data(), from.MipWidth(fromMip), from.MipHeight(fromMip),
                  box.left, box.top, box.front, bytes.data(), width, height, 0, 0, 0, width, height, depth);
    GlUploadRegion(to, toMip, toLayer, destinationBox, bytes.data(), 0, 0);
  } else {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* source = nullptr;
    std::uint32_t sourceWidth = width, sourceHeight = height;
    GpuBox region = box;
    if (from.name) {
      bytes = GlReadRegion(from, fromMip, fromLayer, box);
      source = bytes.data();
      region = GpuBox{0, 0, 0, width, height, depth};
    } else {
      source = from.memory[fromSubresource].data();
      sourceWidth = from.MipWidth(fromMip);
      sourceHeight = from.MipHeight(fromMip);
    }
    CopyMemoryBox(from, source, sourceWidth, sourceHeight, region.left, region.top, region.front,
                  to.memory[toSubresource].data(), to.MipWidth(toMip), to.MipHeight(toMip), x, y, z, width, height,
                  depth);
  }
}

void GlGpuContext::GenerateMips(GpuShaderResourceView* view) {
  if (!view) return;
  const auto* gl = static_cast<GlShaderResourceView*>(view);
  if (gl->view.store->format->compressed || gl->view.store->format->integer) return;
  glGenerateTextureMipmap(gl->view.texture);
}

// ---- queries ----

void GlGpuContext::Begin(GpuQuery* query) {
  auto* gl = static_cast<GlQuery*>(query);
  if (!gl || gl->active) return;
  const GpuQueryType type = gl->GetDesc().query;
  if (type == GpuQueryType::Occlusion) {
    glBeginQuery(GL_SAMPLES_PASSED, gl->name);
  } else if (type == GpuQueryType::OcclusionPredicate) {
    if (gl == predication_) return;
    glBeginQuery(GL_ANY_SAMPLES_PASSED, gl->name);
  } else if (type != GpuQueryType::TimestampDisjoint) {
    return;
  }
  gl->active = true;
  gl->issued = false;
}

void GlGpuContext::End(GpuQuery* query) {
  auto* gl = static_cast<GlQuery*>(query);
  if (!gl) return;
  switch (gl->GetDesc().query) {
    case GpuQueryType::Occlusion:
      if (!gl->active) return;
      glEndQuery(GL_SAMPLES_PASSED);
      break;
    case GpuQueryType::OcclusionPredicate:
      if (!gl->active) return;
      glEndQuery(GL_ANY_SAMPLES_PASSED);
      break;
    case GpuQueryType::TimestampDisjoint:
      if (!gl->active) return;
      break;
    case GpuQueryType::Timestamp:
      glQueryCounter(gl->name, GL_TIMESTAMP);
      break;
    case GpuQueryType::Event:
      if (gl->sync) glDeleteSync(gl->sync);
      gl->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      break;
  }
  gl->active = false;
  gl->issued = true;
}

GpuResult GlGpuContext::GetData(GpuQuery* query, void* data, std::uint32_t size, std::uint32_t flags) {
  auto* gl = static_cast<GlQuery*>(query);
  if (!gl || !gl->issued) return GpuResult::Failed;
  const bool flush = (flags & kGpuGetDataDoNotFlush) == 0;
  switch (gl->GetDesc().query) {
    case GpuQueryType::Occlusion:
    case GpuQueryType::OcclusionPredicate:
    case GpuQueryType::Timestamp: {
      const bool predicate = gl->GetDesc().query == GpuQueryType::OcclusionPredicate;
      if (data && size != (predicate ? sizeof(std::uint32_t) : sizeof(std::uint64_t))) return GpuResult::Failed;
      GLint available = GL_FALSE;
      glGetQueryObjectiv(gl->name, GL_QUERY_RESULT_AVAILABLE, &available);
      if (available != GL_TRUE) {
        if (flush) glFlush();
        return GpuResult::NotReady;
      }
      GLuint64 value = 0;
      glGetQueryObjectui64v(gl->name, GL_QUERY_RESULT, &value);
      if (data && predicate) {
        const std::uint32_t passed = value != 0 ? 1 : 0;
        std::memcpy(data, &passed, sizeof passed);
      } else if (data) {
        std::memcpy(data, &value, sizeof value);
      }
      return GpuResult::Ok;
    }
    case GpuQueryType::TimestampDisjoint: {
      if (data && size != sizeof(GpuTimestampDisjointData)) return GpuResult::Failed;
      // GL timestamps count nanoseconds and do not jump.
      GpuTimestampDisjointData answer;
      answer.frequency = 1000000000;
      answer.disjoint = 0;
      if (data) std::memcpy(data, &answer, sizeof answer);
      return GpuResult::Ok;
    }
    case GpuQueryType::Event: {
      if (data && size != sizeof(std::uint32_t)) return GpuResult::Failed;
      const GLenum status = glClientWaitSync(gl->sync, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
      if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) return GpuResult::NotReady;
      const std::uint32_t done = 1;
      if (data) std::memcpy(data, &done, sizeof done);
      return GpuResult::Ok;
    }
  }
  return GpuResult::Failed;
}

void GlGpuContext::SetPredication(GpuQuery* predicate, bool predicateValue) {
  if (predication_ != nullptr) glEndConditionalRender();
  predication_ = nullptr;
  auto* gl = static_cast<GlQuery*>(predicate);
  if (gl == nullptr || gl->GetDesc().query != GpuQueryType::OcclusionPredicate || !gl->issued || gl->active) return;
  // The wait happens on the GPU, in order, as predication does; the no-wait modes would
  // let a deferred rasterizer (llvmpipe answers only at its flush) ignore every predicate.
  glBeginConditionalRender(gl->name, predicateValue ? GL_QUERY_WAIT_INVERTED : GL_QUERY_WAIT);
  predication_ = gl;
}

void GlGpuContext::Flush() {
  glFlush();
}

void GlGpuContext::ClearState() {
  SetPredication(nullptr, false);
  IASetInputLayout(nullptr);
  for (VertexBuffer& binding : vertexBuffers_) binding = VertexBuffer{};
  indexBuffer_ = nullptr;
  mode_ = kGlNoTopology;
  VSSetShader(nullptr);
  GSSetShader(nullptr);
  PSSetShader(nullptr);
  for (std::uint32_t stage = 0; stage < 3; ++stage) {
    SetConstantBuffers(static_cast<GpuShaderStage>(stage), 0, kGpuConstantBufferSlots, nullptr);
    SetShaderResources(static_cast<GpuShaderStage>(stage), 0, kGpuShaderResourceSlots, nullptr);
    SetSamplers(static_cast<GpuShaderStage>(stage), 0, kGpuSamplerSlots, nullptr);
  }
  RSSetState(nullptr);
  OMSetRenderTargets(0, nullptr, nullptr);
  OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  OMSetDepthStencilState(nullptr, 0);
  const GpuViewport none{0, 0, 0, 0, 0, 0};
  RSSetViewports(1, &none);
  vertexDirty_ = true;
}

std::int64_t GetGlLinkFailureCount(GpuDeviceContext& context) {
  auto* gl = dynamic_cast<GlGpuContext*>(&context);
  return gl ? static_cast<std::int64_t>(gl->LinkFailures()) : -1;
}

}  // namespace platform
