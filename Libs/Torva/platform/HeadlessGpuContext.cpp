// The headless immediate context: binds, records and moves bytes; it draws no pixels.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/HeadlessGpuCore.h"

namespace platform {

namespace {

// Stands in for a GPU device context by tracking state in memory. Setters check their arguments
// and store raw pointers in `bound`; draws pair their arguments with a snapshot of it. Clears,
// maps, updates and copies work on the CPU bytes that `Data` finds behind a resource. A call is
// logged before it is checked, so a refused one still appears in `calls`, counts as invalid and
// leaves its reason in `lastError`. Order matters for pairs: Map before Unmap, Begin before End
// for occlusion and disjoint queries, End before GetData or SetPredication. Dying objects call
// `Unbind` so that `bound` drops their pointers.
template <class T, std::size_t N>
void Forget(T* (&slots)[N], const T* object, bool& changed) {
  // The whole array is scanned because one object may sit in several slots at once. `changed` is
  // only ever set, never cleared, so a caller can run several `Forget` calls and test one flag.
  for (T*& slot : slots) {
    if (slot == object) {
      slot = nullptr;
      changed = true;
    }
  }
}

// Overload for a single slot. An array cannot bind to `T*&`, so the array fields pick the version
// above and plain pointers pick this one.
template <class T>
void Forget(T*& slot, const T* object, bool& changed) {
  if (slot == object) {
    slot = nullptr;
    changed = true;
  }
}

// Rounds to nearest by adding 0.5 before the cast truncates. Clamping first keeps the result
// within 0 to 255. For example, 0.5 gives 128 in linear form, while with `srgb` it is encoded to
// about 0.735 and gives 188.
std::uint8_t ToUnorm8(float value, bool srgb) {
  float v = std::clamp(value, 0.0f, 1.0f);
  if (srgb) v = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// The equality test comes first so that two buffers, whose format is Unknown, match whatever size
// Unknown reports. The non-zero test stops two different formats without a size from matching each
// other.
bool SameFamilyForCopy(GpuFormat a, GpuFormat b) {
  // Copies need equal element sizes; formats of a family share one.
  return a == b || (GpuFormatByteSize(a) == GpuFormatByteSize(b) && GpuFormatByteSize(a) != 0 &&
                    GpuFormatIsCompressed(a) == GpuFormatIsCompressed(b));
}

// These sizes must agree with what `GetData` writes for the same type; a disjoint answer is 8
// bytes of frequency, 4 of flag and 4 of padding, hence 16.
std::uint32_t QueryDataSize(GpuQueryType type) {
  switch (type) {
    case GpuQueryType::Event:
    case GpuQueryType::OcclusionPredicate:
      return 4;
    case GpuQueryType::Occlusion:
    case GpuQueryType::Timestamp:
      return 8;
    case GpuQueryType::TimestampDisjoint:
      return 16;
  }
  return 0;
}

}  // namespace

// Drops what was recorded but leaves `bound`, the predicate and the simulation switches alone, so
// recording carries on from the current state. Draw records point into `snapshots`, so the two
// must be emptied together; pointers a caller took from earlier records die here.
void HeadlessGpuCore::ClearRecords() {
  // Swapping with an empty vector also gives the memory back, which `clear()` would not.
  std::vector<HeadlessDrawRecord>().swap(draws);
  snapshots.clear();
  std::vector<HeadlessUploadRecord>().swap(uploads);
  std::vector<HeadlessCall>().swap(calls);
  presents.clear();
  stats = HeadlessGpuStats{};
  lastError.clear();
  // The next recorded draw must take a fresh snapshot, since the one it might have shared is gone.
  snapshotDirty = true;
}

// A buffer may be bound as vertex, index and constant buffer at once, so all three places are
// searched, the last for each shader stage. Only `bound` is cleaned: snapshots already taken keep
// the old address, which may be compared but not followed once the object is dead.
void HeadlessGpuCore::Unbind(const GpuBuffer* buffer) {
  bool changed = false;
  Forget(bound.vertexBuffers, buffer, changed);
  Forget(bound.indexBuffer, buffer, changed);
  for (HeadlessStageState& stage : bound.stages) Forget(stage.constantBuffers, buffer, changed);
  // Dirty only when a slot really changed, so destroying an unbound object does not split a run of
  // draws that share a snapshot.
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuShaderResourceView* view) {
  bool changed = false;
  for (HeadlessStageState& stage : bound.stages) Forget(stage.shaderResources, view, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuRenderTargetView* view) {
  bool changed = false;
  Forget(bound.renderTargets, view, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuDepthStencilView* view) {
  bool changed = false;
  Forget(bound.depthStencil, view, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuSamplerState* sampler) {
  bool changed = false;
  for (HeadlessStageState& stage : bound.stages) Forget(stage.samplers, sampler, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuInputLayout* layout) {
  bool changed = false;
  Forget(bound.inputLayout, layout, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuVertexShader* shader) {
  bool changed = false;
  Forget(bound.vertexShader, shader, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuGeometryShader* shader) {
  bool changed = false;
  Forget(bound.geometryShader, shader, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuPixelShader* shader) {
  bool changed = false;
  Forget(bound.pixelShader, shader, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuRasterizerState* state) {
  bool changed = false;
  Forget(bound.rasterizerState, state, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuBlendState* state) {
  bool changed = false;
  Forget(bound.blendState, state, changed);
  snapshotDirty |= changed;
}

void HeadlessGpuCore::Unbind(const GpuDepthStencilState* state) {
  bool changed = false;
  Forget(bound.depthStencilState, state, changed);
  snapshotDirty |= changed;
}

// Resource objects inherit from both the Gpu class and `HeadlessResourceData`, which are
// unrelated, so only a `dynamic_cast` can cross from one to the other. A resource made by another
// core also yields null, and callers treat that just like a missing resource.
HeadlessResourceData* HeadlessGpuCore::Data(GpuResource* resource) {
  if (resource == nullptr) return nullptr;
  auto* data = dynamic_cast<HeadlessResourceData*>(resource);
  return data != nullptr && data->core.get() == this ? data : nullptr;
}

void HeadlessGpuCore::IASetInputLayout(GpuInputLayout* layout) {
  Log(HeadlessCall::IASetInputLayout);
  bound.inputLayout = layout;
  snapshotDirty = true;
}

// Binds a run of slots; a null `buffers` array unbinds the run, and null strides or offsets count
// as zero. Slots outside the run keep their bindings.
void HeadlessGpuCore::IASetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, GpuBuffer* const* buffers,
                                         const std::uint32_t* strides, const std::uint32_t* offsets) {
  Log(HeadlessCall::IASetVertexBuffers);
  // Written as a subtraction so a huge `count` cannot wrap round. With 8 slots, start 6 and count
  // 3 fail because 3 is more than 2. A start equal to the slot count passes only with a count of
  // zero.
  if (startSlot > kGpuVertexBufferSlots || count > kGpuVertexBufferSlots - startSlot) {
    Invalid("vertex-buffer slots out of range");
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    GpuBuffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
    if (buffer != nullptr && !(buffer->GetDesc().bindFlags & GpuBind::VertexBuffer)) {
      Invalid("buffer without vertex-buffer binding");
      // One unsuitable buffer empties its own slot and the loop goes on, so the rest of the call
      // still takes effect.
      buffer = nullptr;
    }
    bound.vertexBuffers[startSlot + i] = buffer;
    bound.vertexStrides[startSlot + i] = strides != nullptr ? strides[i] : 0;
    bound.vertexOffsets[startSlot + i] = offsets != nullptr ? offsets[i] : 0;
  }
  snapshotDirty = true;
}

// The two refusals differ: a bad format returns early and keeps the previous index buffer, while a
// buffer lacking the bind flag leaves the slot empty. The format is not looked at when unbinding.
void HeadlessGpuCore::IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, std::uint32_t offset) {
  Log(HeadlessCall::IASetIndexBuffer);
  if (buffer != nullptr) {
    if (format != GpuFormat::R16_Uint && format != GpuFormat::R32_Uint) {
      Invalid("index format must be R16_Uint or R32_Uint");
      return;
    }
    if (!(buffer->GetDesc().bindFlags & GpuBind::IndexBuffer)) {
      Invalid("buffer without index-buffer binding");
      buffer = nullptr;
    }
  }
  bound.indexBuffer = buffer;
  // With no buffer the format and offset go back to defaults, so snapshots of an unbound slot look
  // the same whatever the caller passed.
  bound.indexFormat = buffer != nullptr ? format : GpuFormat::Unknown;
  bound.indexOffset = buffer != nullptr ? offset : 0;
  snapshotDirty = true;
}

void HeadlessGpuCore::IASetPrimitiveTopology(std::uint32_t topology) {
  Log(HeadlessCall::IASetPrimitiveTopology);
  // Just an upper bound, which relies on `TriangleStrip` being the highest accepted value. A
  // topology added above it must move this limit.
  if (topology > GpuTopology::TriangleStrip) {
    Invalid("unknown topology");
    return;
  }
  bound.topology = topology;
  snapshotDirty = true;
}

void HeadlessGpuCore::VSSetShader(GpuVertexShader* shader) {
  Log(HeadlessCall::VSSetShader);
  bound.vertexShader = shader;
  snapshotDirty = true;
}

void HeadlessGpuCore::GSSetShader(GpuGeometryShader* shader) {
  Log(HeadlessCall::GSSetShader);
  bound.geometryShader = shader;
  snapshotDirty = true;
}

void HeadlessGpuCore::PSSetShader(GpuPixelShader* shader) {
  Log(HeadlessCall::PSSetShader);
  bound.pixelShader = shader;
  snapshotDirty = true;
}

void HeadlessGpuCore::SetConstantBuffers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                         GpuBuffer* const* buffers) {
  Log(HeadlessCall::SetConstantBuffers);
  // The cast to unsigned makes a negative stage fail as well, so the value can index
  // `bound.stages` as 0, 1 or 2.
  if (static_cast<std::uint32_t>(stage) > 2 || startSlot > kGpuConstantBufferSlots ||
      count > kGpuConstantBufferSlots - startSlot) {
    Invalid("constant-buffer slots out of range");
    return;
  }
  HeadlessStageState& state = bound.stages[static_cast<int>(stage)];
  for (std::uint32_t i = 0; i < count; ++i) {
    GpuBuffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
    if (buffer != nullptr && !(buffer->GetDesc().bindFlags & GpuBind::ConstantBuffer)) {
      Invalid("buffer without constant-buffer binding");
      // As with vertex buffers, a buffer without the right bind flag becomes null in its slot
      // while its neighbours are still bound.
      buffer = nullptr;
    }
    state.constantBuffers[startSlot + i] = buffer;
  }
  snapshotDirty = true;
}

void HeadlessGpuCore::SetShaderResources(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                         GpuShaderResourceView* const* views) {
  Log(HeadlessCall::SetShaderResources);
  if (static_cast<std::uint32_t>(stage) > 2 || startSlot > kGpuShaderResourceSlots ||
      count > kGpuShaderResourceSlots - startSlot) {
    Invalid("shader-resource slots out of range");
    return;
  }
  HeadlessStageState& state = bound.stages[static_cast<int>(stage)];
  // Views are stored as given, with no check per item; a null array unbinds the run.
  for (std::uint32_t i = 0; i < count; ++i) state.shaderResources[startSlot + i] = views != nullptr ? views[i] : nullptr;
  snapshotDirty = true;
}

void HeadlessGpuCore::SetSamplers(GpuShaderStage stage, std::uint32_t startSlot, std::uint32_t count,
                                  GpuSamplerState* const* samplers) {
  Log(HeadlessCall::SetSamplers);
  if (static_cast<std::uint32_t>(stage) > 2 || startSlot > kGpuSamplerSlots || count > kGpuSamplerSlots - startSlot) {
    Invalid("sampler slots out of range");
    return;
  }
  HeadlessStageState& state = bound.stages[static_cast<int>(stage)];
  for (std::uint32_t i = 0; i < count; ++i) state.samplers[startSlot + i] = samplers != nullptr ? samplers[i] : nullptr;
  snapshotDirty = true;
}

void HeadlessGpuCore::RSSetState(GpuRasterizerState* state) {
  Log(HeadlessCall::RSSetState);
  bound.rasterizerState = state;
  snapshotDirty = true;
}

// Replaces the whole viewport set. A null pointer is accepted only with a count of zero, which
// leaves no viewport set.
void HeadlessGpuCore::RSSetViewports(std::uint32_t count, const GpuViewport* viewports) {
  Log(HeadlessCall::RSSetViewports);
  if (count > kHeadlessViewportSlots || (count > 0 && viewports == nullptr)) {
    Invalid("viewport count out of range");
    return;
  }
  std::copy(viewports, viewports + count, bound.viewports);
  // Slots past `count` are reset so that snapshots carry no leftovers from an earlier, longer
  // list.
  std::fill(bound.viewports + count, bound.viewports + kHeadlessViewportSlots, GpuViewport{});
  bound.viewportCount = count;
  snapshotDirty = true;
}

void HeadlessGpuCore::OMSetRenderTargets(std::uint32_t count, GpuRenderTargetView* const* targets,
                                         GpuDepthStencilView* depth) {
  Log(HeadlessCall::OMSetRenderTargets);
  if (count > kGpuRenderTargetSlots) {
    Invalid("render-target count out of range");
    return;
  }
  // Runs over all slots, not just `count`, so targets left from a longer earlier call are unbound.
  // Setting one target after three empties slots 1 and 2.
  for (std::uint32_t i = 0; i < kGpuRenderTargetSlots; ++i) {
    bound.renderTargets[i] = i < count && targets != nullptr ? targets[i] : nullptr;
  }
  bound.renderTargetCount = count;
  bound.depthStencil = depth;
  snapshotDirty = true;
}

void HeadlessGpuCore::OMSetBlendState(GpuBlendState* state, const float* blendFactor, std::uint32_t sampleMask) {
  Log(HeadlessCall::OMSetBlendState);
  bound.blendState = state;
  // A null factor means 1 in all four channels.
  for (int i = 0; i < 4; ++i) bound.blendFactor[i] = blendFactor != nullptr ? blendFactor[i] : 1.0f;
  bound.sampleMask = sampleMask;
  snapshotDirty = true;
}

void HeadlessGpuCore::OMSetDepthStencilState(GpuDepthStencilState* state, std::uint32_t stencilRef) {
  Log(HeadlessCall::OMSetDepthStencilState);
  bound.depthStencilState = state;
  bound.stencilRef = stencilRef;
  snapshotDirty = true;
}

// Defined here because the core is still an incomplete type where the header declares this class.
// The query's shared pointer keeps the core alive until this call is done.
HeadlessQuery::~HeadlessQuery() { core_->Unbind(this); }

void HeadlessGpuCore::Unbind(const HeadlessQuery* query) {
  // The predicate is not part of `bound`, so no new snapshot is needed.
  if (predication == query) predication = nullptr;
}

// Skips when the query's answer equals the value given to `SetPredication`. A predicate holding 1
// skips draws if that value is true and lets them through if it is false. It also counts the skip,
// so call it once per command.
bool HeadlessGpuCore::Predicated() {
  if (predication == nullptr || (predication->value != 0) != predicationValue) return false;
  ++stats.predicatedSkips;
  return true;
}

// The order of the steps decides what each record shows: a predicated draw is in `calls` but not
// in `stats.draws`, and with `recordDraws` off a draw is still counted but gets no record.
void HeadlessGpuCore::RecordDraw(HeadlessCall call, std::uint32_t count, std::uint32_t instances, std::uint32_t start,
                                 std::int32_t baseVertex, std::uint32_t startInstance) {
  Log(call);
  if (Predicated()) return;
  ++stats.draws;
  if (!recordDraws) return;
  // Draws with no state change between them share one snapshot: two draws in a row add two records
  // and one state. Setters mark the state dirty even when they set the same value again. While
  // recording is off the flag stays set, so the first draw recorded later sees the current state.
  if (snapshotDirty || snapshots.empty()) {
    snapshots.push_back(bound);
    snapshotDirty = false;
  }
  // Keeping a pointer to the snapshot works because a deque does not move its elements when more
  // are added at the end. A vector would leave earlier records dangling.
  draws.push_back({call, count, instances, start, baseVertex, startInstance, &snapshots.back()});
}

void HeadlessGpuCore::Draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
  // Draws without instancing are recorded as one instance, with zero for the parameters they do
  // not have.
  RecordDraw(HeadlessCall::Draw, vertexCount, 1, startVertex, 0, 0);
}

void HeadlessGpuCore::DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) {
  RecordDraw(HeadlessCall::DrawIndexed, indexCount, 1, startIndex, baseVertex, 0);
}

void HeadlessGpuCore::DrawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                    std::uint32_t startVertex, std::uint32_t startInstance) {
  RecordDraw(HeadlessCall::DrawInstanced, vertexCountPerInstance, instanceCount, startVertex, 0, startInstance);
}

void HeadlessGpuCore::DrawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                           std::uint32_t startIndex, std::int32_t baseVertex,
                                           std::uint32_t startInstance) {
  RecordDraw(HeadlessCall::DrawIndexedInstanced, indexCountPerInstance, instanceCount, startIndex, baseVertex,
             startInstance);
}

void HeadlessGpuCore::ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4]) {
  Log(HeadlessCall::ClearRenderTargetView);
  if (view == nullptr || colour == nullptr) {
    Invalid("clear of no view");
    return;
  }
  // The test follows the argument check, so a bad clear is reported even when the predicate would
  // have skipped it.
  if (Predicated()) return;
  HeadlessResourceData* data = Data(view->GetResource());
  // Other kinds of resource, like other formats below, are left untouched without counting as
  // invalid calls.
  if (data == nullptr || view->GetResource()->GetKind() != GpuResourceKind::Texture2D) return;
  // Only 8-bit RGBA targets hold the colour: enough for a test to see the clear.
  const GpuFormat format = view->GetDesc().format;
  const bool bgra = format == GpuFormat::B8G8R8A8_Unorm || format == GpuFormat::B8G8R8A8_Unorm_Srgb ||
                    format == GpuFormat::B8G8R8X8_Unorm;
  const bool rgba = format == GpuFormat::R8G8B8A8_Unorm || format == GpuFormat::R8G8B8A8_Unorm_Srgb;
  if (!bgra && !rgba) return;
  const bool srgb = format == GpuFormat::B8G8R8A8_Unorm_Srgb || format == GpuFormat::R8G8B8A8_Unorm_Srgb;
  const std::uint8_t r = ToUnorm8(colour[0], srgb);
  const std::uint8_t g = ToUnorm8(colour[1], srgb);
  const std::uint8_t b = ToUnorm8(colour[2], srgb);
  // Alpha is stored linearly even in sRGB formats; only the colour channels are encoded.
  const std::uint8_t a = ToUnorm8(colour[3], false);
  // Texel bytes are in memory order, so BGRA formats swap red and blue. Opaque red becomes 0, 0,
  // 255, 255 there and 255, 0, 0, 255 in RGBA.
  const std::uint8_t texel[4] = {bgra ? b : r, g, bgra ? r : b, a};
  // Every texel holds the colour already (a target cleared each frame and not drawn
  // into, as draws write no pixels here).
  if (data->bytes.IsUniform(texel)) return;
  const GpuViewDesc& desc = view->GetDesc();
  std::size_t filled = 0;
  for (std::uint32_t slice = desc.firstArraySlice; slice < desc.firstArraySlice + desc.arraySize; ++slice) {
    // Subresources are ordered by slice and then by mip. With 4 mips, mip 1 of slice 2 is 2 * 4 +
    // 1 = 9.
    const std::size_t index = std::size_t(slice) * data->mipLevels + desc.mostDetailedMip;
    if (index >= data->subresources.size()) break;
    const HeadlessSubresourceLayout& layout = data->subresources[index];
    data->bytes.FillTexels(layout.offset, layout.size, texel);
    ++filled;
  }
  // The uniform mark speaks for the entire resource, so it is set only when the view covered every
  // subresource. Clearing one mip of several must not set it, or a later clear to that colour
  // would be skipped wrongly.
  if (filled == data->subresources.size()) data->bytes.MarkUniform(texel);
}

void HeadlessGpuCore::ClearDepthStencilView(GpuDepthStencilView* view, std::uint32_t clearFlags, float, std::uint8_t) {
  Log(HeadlessCall::ClearDepthStencilView);
  if (view == nullptr || (clearFlags & ~(GpuClear::Depth | GpuClear::Stencil)) != 0) {
    Invalid("bad depth clear");
    return;
  }
  // Called only for its count of skipped commands; depth and stencil values are not stored.
  Predicated();
}

// Checks access against usage and CPU flags, then hands out a pointer straight into the resource's
// bytes, so writes land at once and Unmap has nothing to copy. The map flags are ignored.
GpuResult HeadlessGpuCore::Map(GpuResource* resource, std::uint32_t subresource, GpuMap mapType, std::uint32_t,
                               GpuMappedSubresource& mapped) {
  Log(HeadlessCall::Map);
  // Cleared before any check, so a failed map does not leave the caller with an old pointer.
  mapped = GpuMappedSubresource{};
  HeadlessResourceData* data = Data(resource);
  // Stays null while the request is acceptable; otherwise it holds the reason and the common exit
  // below reports it.
  const char* why = nullptr;
  if (data == nullptr) {
    why = "map of no resource of this device";
  } else if (subresource >= data->subresources.size()) {
    why = "subresource out of range";
  } else if (data->mapped[subresource] != 0) {
    why = "subresource already mapped";
  } else {
    const bool isBuffer = resource->GetKind() == GpuResourceKind::Buffer;
    const bool canRead = data->cpuAccessFlags & GpuCpuAccess::Read;
    const bool canWrite = data->cpuAccessFlags & GpuCpuAccess::Write;
    switch (mapType) {
      // Discard does not clear or replace the memory here: the caller gets the same bytes with
      // their old contents.
      case GpuMap::WriteDiscard:
        if (data->usage != GpuUsage::Dynamic) why = "discard maps need a dynamic resource";
        break;
      case GpuMap::WriteNoOverwrite:
        if (data->usage != GpuUsage::Dynamic || !isBuffer) why = "no-overwrite maps need a dynamic buffer";
        break;
      case GpuMap::Read:
        if (data->usage != GpuUsage::Staging || !canRead) why = "read maps need a staging resource with CPU read";
        break;
      case GpuMap::Write:
        if (data->usage != GpuUsage::Staging || !canWrite) why = "write maps need a staging resource with CPU write";
        break;
      case GpuMap::ReadWrite:
        if (data->usage != GpuUsage::Staging || !canRead || !canWrite) {
          why = "read-write maps need a staging resource with CPU read and write";
        }
        break;
      default:
        why = "unknown map type";
        break;
    }
  }
  if (why != nullptr) {
    Invalid(why);
    return GpuResult::Failed;
  }
  const HeadlessSubresourceLayout& layout = data->subresources[subresource];
  // The map type doubles as the "mapped" mark, so no `GpuMap` value may be 0. Unmap reads it back
  // for its own record.
  data->mapped[subresource] = static_cast<std::uint8_t>(mapType);
  // Calling `data()` drops the uniform mark even for a read map, because the caller receives a
  // writable pointer.
  mapped.data = data->bytes.data() + layout.offset;
  mapped.rowPitch = layout.rowPitch;
  mapped.depthPitch = layout.depthPitch;
  ++stats.maps;
  if (recordCalls) uploads.push_back({HeadlessUploadKind::Map, resource, subresource, mapType, 0});
  return GpuResult::Ok;
}

void HeadlessGpuCore::Unmap(GpuResource* resource, std::uint32_t subresource) {
  Log(HeadlessCall::Unmap);
  HeadlessResourceData* data = Data(resource);
  // `mapped` runs parallel to `subresources`, so its size is also the range check for the index.
  if (data == nullptr || subresource >= data->mapped.size() || data->mapped[subresource] == 0) {
    Invalid("unmap without a map");
    return;
  }
  const auto mapType = static_cast<GpuMap>(data->mapped[subresource]);
  data->mapped[subresource] = 0;
  ++stats.unmaps;
  if (recordCalls) uploads.push_back({HeadlessUploadKind::Unmap, resource, subresource, mapType, 0});
}

// Copies caller memory into all or part of one subresource. `source` points at the first texel of
// the region, not of the subresource, and is read with the caller's pitches while the destination
// uses the layout's own. All checks come before the first byte is written, so a refused update
// changes nothing.
void HeadlessGpuCore::UpdateSubresource(GpuResource* resource, std::uint32_t subresource, const GpuBox* box,
                                        const void* source, std::uint32_t rowPitch, std::uint32_t depthPitch) {
  Log(HeadlessCall::UpdateSubresource);
  HeadlessResourceData* data = Data(resource);
  if (data == nullptr || subresource >= data->subresources.size() || source == nullptr) {
    Invalid("update of no resource, subresource or data");
    return;
  }
  if (data->usage != GpuUsage::Default) {
    Invalid("updates need a default-usage resource");
    return;
  }
  if ((data->bindFlags & GpuBind::DepthStencil) || data->sampleCount > 1) {
    Invalid("depth-stencil and multisampled resources cannot be updated");
    return;
  }
  if (data->mapped[subresource] != 0) {
    Invalid("update of a mapped subresource");
    return;
  }
  const HeadlessSubresourceLayout& layout = data->subresources[subresource];
  const bool isBuffer = resource->GetKind() == GpuResourceKind::Buffer;
  // Without a box the region is the whole subresource; right, bottom and back are exclusive.
  GpuBox region{0, 0, 0, layout.width, layout.height, layout.depth};
  if (box != nullptr) {
    if (isBuffer && (data->bindFlags & GpuBind::ConstantBuffer)) {
      Invalid("constant buffers are updated whole");
      return;
    }
    region = *box;
    // For buffers only left and right count, as byte offsets. The other edges are overwritten, so
    // whatever the caller left in them does no harm.
    if (isBuffer) {
      region.top = 0;
      region.bottom = 1;
      region.front = 0;
      region.back = 1;
    }
    if (region.right > layout.width || region.bottom > layout.height || region.back > layout.depth) {
      Invalid("update box outside the subresource");
      return;
    }
    // Tested after the bounds, so an empty box that lies outside the subresource is still
    // reported. An empty box inside it is a silent no-op and does not count as an update.
    if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back) return;  // empty
  }
  const GpuFormat format = data->format;
  const bool compressed = GpuFormatIsCompressed(format);
  // Blocks cover 4 by 4 texels, so edges must fall on multiples of 4, except right and bottom
  // edges that meet the end of the mip. In a mip 10 wide, a box from 8 to 10 is fine and one from
  // 4 to 6 is not.
  if (compressed && box != nullptr &&
      (region.left % 4 != 0 || region.top % 4 != 0 || (region.right % 4 != 0 && region.right != layout.width) ||
       (region.bottom % 4 != 0 && region.bottom != layout.height))) {
    Invalid("compressed updates need block-aligned boxes");
    return;
  }
  // Bytes of one row of the region and where it starts within a row, in the resource's units.
  const std::size_t element = isBuffer ? 1 : compressed ? GpuFormatBlockBytes(format) : GpuFormatByteSize(format);
  const std::uint32_t unitsLeft = compressed ? region.left / 4 : region.left;
  // Partial blocks round up: 10 texels take (10 + 3) / 4 = 3 blocks, which at 8 bytes a block
  // makes rows of 24 bytes.
  const std::uint32_t units = compressed ? (region.right - region.left + 3) / 4 : region.right - region.left;
  const std::uint32_t rowsTop = compressed ? region.top / 4 : region.top;
  const std::uint32_t rows = compressed ? (region.bottom - region.top + 3) / 4 : region.bottom - region.top;
  const std::size_t rowBytes = units * element;
  // A single row never uses the caller's pitch, so callers may pass 0 for buffers and one-row
  // updates.
  const std::size_t sourceRowPitch = rows > 1 ? rowPitch : rowBytes;
  if (rows > 1 && rowPitch < rowBytes) {
    Invalid("row pitch smaller than a row");
    return;
  }
  // The last row of a slice needs only its own bytes, not a full pitch. With 4 rows of 200 bytes
  // at pitch 256 the least depth pitch is 3 * 256 + 200 = 968. A single slice skips the test.
  if (region.back - region.front > 1 && depthPitch < (rows - 1) * sourceRowPitch + rowBytes) {
    Invalid("depth pitch smaller than a slice");
    return;
  }
  const auto* from = static_cast<const std::uint8_t*>(source);
  std::uint8_t* to = data->bytes.data() + layout.offset;
  for (std::uint32_t z = 0; z < region.back - region.front; ++z) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      std::memcpy(to + std::size_t(region.front + z) * layout.depthPitch + std::size_t(rowsTop + row) * layout.rowPitch +
                      unitsLeft * element,
                  from + std::size_t(z) * depthPitch + row * sourceRowPitch, rowBytes);
    }
  }
  ++stats.updates;
  // Counts the bytes copied, leaving out any padding that the caller's pitches imply.
  const std::size_t written = rowBytes * rows * (region.back - region.front);
  if (recordCalls) {
    uploads.push_back({HeadlessUploadKind::UpdateSubresource, resource, subresource, GpuMap::Write,
                       static_cast<std::uint32_t>(written)});
  }
}

// Copies all subresources with one block copy. That needs both sides to have the same layout,
// which is why sizes, formats and each subresource's dimensions are compared first.
void HeadlessGpuCore::CopyResource(GpuResource* destination, GpuResource* source) {
  Log(HeadlessCall::CopyResource);
  HeadlessResourceData* to = Data(destination);
  HeadlessResourceData* from = Data(source);
  if (to == nullptr || from == nullptr || to == from || destination->GetKind() != source->GetKind()) {
    Invalid("copy between resources of different kinds");
    return;
  }
  if (to->usage == GpuUsage::Immutable || to->AnyMapped() || from->AnyMapped()) {
    Invalid("copy into an immutable or mapped resource");
    return;
  }
  if (to->subresources.size() != from->subresources.size() || to->bytes.size() != from->bytes.size() ||
      !SameFamilyForCopy(to->format, from->format) || to->sampleCount != from->sampleCount) {
    Invalid("copy between resources of different size or format");
    return;
  }
  for (std::size_t i = 0; i < to->subresources.size(); ++i) {
    const HeadlessSubresourceLayout& a = to->subresources[i];
    const HeadlessSubresourceLayout& b = from->subresources[i];
    // Equal byte totals do not prove equal shapes: 8 by 2 and 4 by 4 texels take the same space.
    if (a.width != b.width || a.height != b.height || a.depth != b.depth) {
      Invalid("copy between resources of different size or format");
      return;
    }
  }
  // A source of one value copied onto the same value changes nothing.
  if (const std::uint8_t* texel = from->bytes.UniformTexel()) {
    if (!to->bytes.IsUniform(texel)) {
      std::memcpy(to->bytes.data(), from->bytes.cdata(), to->bytes.size());
      // The mark must follow the copy, since taking `data()` for writing clears it. In the other
      // branch that clearing is what is wanted, as the new contents are not known to be uniform.
      to->bytes.MarkUniform(texel);
    }
  } else {
    std::memcpy(to->bytes.data(), from->bytes.cdata(), to->bytes.size());
  }
  ++stats.copies;
}

// Copies a box between two subresources, which may belong to the same resource. The bounds are
// checked on both sides before any byte moves, and an empty box inside the source does nothing and
// is not counted.
void HeadlessGpuCore::CopySubresourceRegion(GpuResource* destination, std::uint32_t destinationSubresource,
                                            std::uint32_t x, std::uint32_t y, std::uint32_t z, GpuResource* source,
                                            std::uint32_t sourceSubresource, const GpuBox* sourceBox) {
  Log(HeadlessCall::CopySubresourceRegion);
  HeadlessResourceData* to = Data(destination);
  HeadlessResourceData* from = Data(source);
  if (to == nullptr || from == nullptr || destination->GetKind() != source->GetKind() ||
      destinationSubresource >= to->subresources.size() || sourceSubresource >= from->subresources.size()) {
    Invalid("copy of no resource or subresource");
    return;
  }
  // Only the two subresources involved must be unmapped, whereas `CopyResource` refuses if any on
  // either side is mapped.
  if (to->usage == GpuUsage::Immutable || to->mapped[destinationSubresource] || from->mapped[sourceSubresource] ||
      !SameFamilyForCopy(to->format, from->format) || to->sampleCount != from->sampleCount) {
    Invalid("copy into an immutable or mapped resource, or between formats");
    return;
  }
  const HeadlessSubresourceLayout& dst = to->subresources[destinationSubresource];
  const HeadlessSubresourceLayout& src = from->subresources[sourceSubresource];
  GpuBox box = sourceBox != nullptr ? *sourceBox : GpuBox{0, 0, 0, src.width, src.height, src.depth};
  if (box.right > src.width || box.bottom > src.height || box.back > src.depth) {
    Invalid("copy box outside the source");
    return;
  }
  if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) return;
  const std::uint32_t width = box.right - box.left;
  const std::uint32_t height = box.bottom - box.top;
  const std::uint32_t depth = box.back - box.front;
  // Compares against the space left after the offset, so large values cannot wrap: at x = 12 in a
  // row of 16, a width of 5 fails because only 4 remain.
  if (x > dst.width || width > dst.width - x || y > dst.height || height > dst.height - y || z > dst.depth ||
      depth > dst.depth - z) {
    Invalid("copy region outside the destination");
    return;
  }
  const bool isBuffer = destination->GetKind() == GpuResourceKind::Buffer;
  const GpuFormat format = from->format;
  const bool compressed = GpuFormatIsCompressed(format);
  if (compressed && (box.left % 4 || box.top % 4 || x % 4 || y % 4)) {
    Invalid("compressed copies need block-aligned regions");
    return;
  }
  // One element size serves both sides, because the format check above made sure they are equal.
  // Buffers count in bytes.
  const std::size_t element = isBuffer ? 1 : compressed ? GpuFormatBlockBytes(format) : GpuFormatByteSize(format);
  // Turns a texel coordinate into a block index for compressed formats; texel 8 is block 2.
  const auto unit = [&](std::uint32_t v) { return compressed ? v / 4 : v; };
  const std::uint32_t rows = compressed ? (height + 3) / 4 : height;
  const std::size_t rowBytes = (compressed ? (width + 3) / 4 : width) * element;
  for (std::uint32_t slice = 0; slice < depth; ++slice) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      // `memmove` allows the two ranges of a row to overlap, which can happen when source and
      // destination are the same subresource.
      std::memmove(to->bytes.data() + dst.offset + std::size_t(z + slice) * dst.depthPitch +
                       std::size_t(unit(y) + row) * dst.rowPitch + unit(x) * element,
                   from->bytes.cdata() + src.offset + std::size_t(box.front + slice) * src.depthPitch +
                       std::size_t(unit(box.top) + row) * src.rowPitch + unit(box.left) * element,
                   rowBytes);
    }
  }
  ++stats.copies;
}

// Only checks that the view's resource was made with the mip-generation flag; the bytes of the
// lower mips stay as they were.
void HeadlessGpuCore::GenerateMips(GpuShaderResourceView* view) {
  Log(HeadlessCall::GenerateMips);
  HeadlessResourceData* data = view != nullptr ? Data(view->GetResource()) : nullptr;
  if (data == nullptr || !(data->miscFlags & GpuResourceMisc::GenerateMips)) {
    Invalid("mip generation needs a resource made for it");
  }
}

void HeadlessGpuCore::Begin(GpuQuery* query) {
  Log(HeadlessCall::Begin);
  auto* headless = dynamic_cast<HeadlessQuery*>(query);
  // A null or foreign query is treated as an Event, a type the next test refuses, so `headless` is
  // not null beyond it.
  const GpuQueryType type = headless != nullptr ? query->GetDesc().query : GpuQueryType::Event;
  if (type != GpuQueryType::Occlusion && type != GpuQueryType::OcclusionPredicate &&
      type != GpuQueryType::TimestampDisjoint) {
    Invalid("begin applies to occlusion and disjoint queries");
    return;
  }
  // Together with End's demand for a Begin, this keeps the answer fixed while draws are being
  // tested against it.
  if (headless == predication) {
    Invalid("begin of the predicate in use");
    return;
  }
  headless->begun = true;
  // Makes `GetData` answer NotReady until the next End, even if an earlier result was there.
  headless->ended = false;
}

// Fixes the result at this moment from the simulation switches, so changing `occlusionSamples` or
// `predicateVisible` later affects only later queries. Event and timestamp queries need no Begin.
void HeadlessGpuCore::End(GpuQuery* query) {
  Log(HeadlessCall::End);
  auto* headless = dynamic_cast<HeadlessQuery*>(query);
  if (headless == nullptr) {
    Invalid("end of no query");
    return;
  }
  const GpuQueryType type = query->GetDesc().query;
  if ((type == GpuQueryType::Occlusion || type == GpuQueryType::OcclusionPredicate ||
       type == GpuQueryType::TimestampDisjoint) &&
      !headless->begun) {
    Invalid("end without begin");
    return;
  }
  headless->begun = false;
  headless->ended = true;
  switch (type) {
    case GpuQueryType::Occlusion:
      headless->value = occlusionSamples;
      break;
    case GpuQueryType::OcclusionPredicate:
      headless->value = predicateVisible ? 1 : 0;
      break;
    case GpuQueryType::Timestamp:
      headless->value = timestamp;
      // Advances after the value is taken: from 0 with the default step of 1000, successive
      // timestamps read 0, 1000 and 2000, so neighbouring ones always differ by one step.
      timestamp += timestampStep;
      break;
    case GpuQueryType::TimestampDisjoint:
      // For a disjoint query `value` carries the clock frequency, which `GetData` returns in that
      // field. At this rate the default step of 1000 ticks amounts to one microsecond.
      headless->value = 1000000000ull;
      headless->disjoint = timestampDisjoint;
      break;
    case GpuQueryType::Event:
      headless->value = 1;
      break;
  }
}

// Can be polled repeatedly, since reading does not use up the result. Size errors are reported
// before readiness, so a wrong call fails even while the query is pending. The flags are ignored.
GpuResult HeadlessGpuCore::GetData(GpuQuery* query, void* data, std::uint32_t size, std::uint32_t) {
  Log(HeadlessCall::GetData);
  auto* headless = dynamic_cast<HeadlessQuery*>(query);
  if (headless == nullptr) {
    Invalid("data of no query");
    return GpuResult::Failed;
  }
  const GpuQueryType type = query->GetDesc().query;
  // A null buffer of size 0 only asks whether the answer is there.
  if (!(data == nullptr && size == 0) && (data == nullptr || size != QueryDataSize(type))) {
    Invalid("query data of the wrong size");
    return GpuResult::Failed;
  }
  if (!headless->ended) return GpuResult::NotReady;
  // The ready switches are read at each poll, so a test can hold back results after End and
  // release them later. Event queries are not affected by either switch.
  if (!occlusionResultsReady && (type == GpuQueryType::Occlusion || type == GpuQueryType::OcclusionPredicate)) {
    return GpuResult::NotReady;
  }
  if (!timestampResultsReady && (type == GpuQueryType::Timestamp || type == GpuQueryType::TimestampDisjoint)) {
    return GpuResult::NotReady;
  }
  if (data == nullptr) return GpuResult::Ok;
  auto* out = static_cast<std::uint8_t*>(data);
  switch (type) {
    case GpuQueryType::Event: {
      const std::uint32_t done = 1;
      std::memcpy(out, &done, 4);
      break;
    }
    case GpuQueryType::Occlusion:
    case GpuQueryType::Timestamp:
      std::memcpy(out, &headless->value, 8);
      break;
    case GpuQueryType::OcclusionPredicate: {
      // Reduced to exactly 0 or 1 in 4 bytes, unlike the plain occlusion query, which returns the
      // full 8-byte sample count.
      const std::uint32_t passed = headless->value != 0 ? 1 : 0;
      std::memcpy(out, &passed, 4);
      break;
    }
    case GpuQueryType::TimestampDisjoint: {
      GpuTimestampDisjointData answer;
      answer.frequency = headless->value;
      answer.disjoint = headless->disjoint ? 1 : 0;
      // Written field by field at fixed offsets, so the caller's 16 bytes do not depend on how the
      // compiler lays out the struct.
      std::memcpy(out, &answer.frequency, 8);
      std::memcpy(out + 8, &answer.disjoint, 4);
      std::memcpy(out + 12, &answer.padding, 4);
      break;
    }
  }
  return GpuResult::Ok;
}

// Null switches predication off and is valid. An unsuitable query is counted as invalid and also
// switches it off, so later draws run instead of following the previous predicate.
void HeadlessGpuCore::SetPredication(GpuQuery* predicate, bool predicateValue) {
  Log(HeadlessCall::SetPredication);
  auto* headless = dynamic_cast<HeadlessQuery*>(predicate);
  const bool usable = headless != nullptr && predicate->GetDesc().query == GpuQueryType::OcclusionPredicate &&
                      headless->ended && !headless->begun;
  if (predicate != nullptr && !usable) Invalid("predication needs an ended occlusion predicate");
  predication = usable ? headless : nullptr;
  predicationValue = predicateValue;
}

// Work is done inside each call, so nothing is waiting to be sent and only the log entry remains.
void HeadlessGpuCore::Flush() { Log(HeadlessCall::Flush); }

// Returns the bindings to their defaults and drops the predicate. Records, counters, open maps and
// the simulation switches are kept; `predicationValue` may stay because it is not consulted
// without a predicate.
void HeadlessGpuCore::ClearState() {
  Log(HeadlessCall::ClearState);
  bound = HeadlessBoundState{};
  predication = nullptr;
  snapshotDirty = true;
}

}  // namespace platform
