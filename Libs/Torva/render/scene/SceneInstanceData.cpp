/*
 * Collects bone entries, model records and chunk records in CPU memory and copies them into GPU
 * buffers for instanced drawing. A preparation reserves bone runs and appends model records;
 * Append can then join another preparation's data on behind, and Rebase corrects the draw records
 * that came with it. Next the record streams are uploaded and bound, and each bone page is
 * uploaded when a draw needs it. Model and chunk records use separate buffers but the same stream
 * slot, so binding one replaces the other. Each upload maps its buffer with discard and therefore
 * writes its whole content again.
 */
#include "render/scene/SceneInstanceData.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"

namespace {

// The reverse of WriteU32, used by Rebase to read a first-bone field back out of the record bytes.
// Going byte by byte makes it independent of alignment, and widening before the shift keeps the
// top byte out of signed arithmetic.
std::uint32_t GetU32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
}

void PutFloat(std::uint8_t* out, float value) { WriteU32(out, std::bit_cast<std::uint32_t>(value)); }

// The smallest record capacity the instance buffer starts with.
constexpr std::uint32_t kMinInstanceCapacity = 256;

}  // namespace

// Each UV offset is filled up to a group of four floats: (u, v, 0, 6) from offset 24 and (u, v, 1,
// 6) from offset 40. Rebase reads and rewrites the first-bone field at offset 8 directly, so
// moving that field means changing Rebase too.
void WriteModelInstanceRecord(std::uint8_t* out, const ModelInstanceFields& f) {
  std::memcpy(out + 0, f.lightSlots, 4);
  std::memcpy(out + 4, f.lightTypes, 4);
  WriteU32(out + 8, f.firstBone);
  WriteU32(out + 12, f.flags);
  WriteU32(out + 16, f.blendMode);
  PutFloat(out + 24, f.uvOffset0[0]);
  PutFloat(out + 28, f.uvOffset0[1]);
  PutFloat(out + 32, 0.0f);
  PutFloat(out + 36, 6.0f);
  PutFloat(out + 40, f.uvOffset1[0]);
  PutFloat(out + 44, f.uvOffset1[1]);
  PutFloat(out + 48, 1.0f);
  PutFloat(out + 52, 6.0f);
  PutFloat(out + 56, f.materialValue);
  PutFloat(out + 60, f.alphaReference);
  PutFloat(out + 64, f.glowThickness);
  PutFloat(out + 68, f.specularValue);
  WriteU32(out + 72, f.colour);
  WriteU32(out + 76, f.specularColour);
  WriteU32(out + 80, f.opacityColour);
  WriteU32(out + 84, f.glowColour);
}

SceneInstanceData::SceneInstanceData() { Reset(); }

SceneInstanceData::~SceneInstanceData() = default;

// Keeps the storage of all pages and empties only page 0; ReserveRun empties a later page when it
// opens it again. At least one page is open afterwards, which ReserveRun relies on when it looks
// at pageCount_ - 1. Clearing the borrowed runs also drops the pointers into other preparations.
void SceneInstanceData::Reset() {
  if (pages_.empty()) pages_.emplace_back();
  pageCount_ = 1;
  pages_[0].count = 0;
  pages_[0].borrowed.clear();
  uploadedPage_ = kNoPage;
  instanceBytes_.clear();
  runs_.clear();
  shadowBucket_.clear();
  glowBucket_.clear();
}

// A run is never split. With 1300 entries used, a run of 100 would end at 1400, past 1364, so it
// starts a new page at entry 0 and the last 64 entries of the old page stay unused. Earlier pages
// are not tried again, which keeps runs_ ascending by page and first entry for the search in
// Rebase.
void SceneInstanceData::ReserveRun(std::uint32_t count, std::uint32_t& first, std::uint32_t& page) {
  if (pages_[pageCount_ - 1].count + count > kBonePageEntries) {
    // Growing pages_ moves the page objects but not the float storage they own, so pointers handed
    // out for earlier runs stay valid.
    if (pageCount_ == pages_.size()) pages_.emplace_back();
    pages_[pageCount_].count = 0;
    pages_[pageCount_].borrowed.clear();
    ++pageCount_;
  }
  BonePage& current = pages_[pageCount_ - 1];
  first = current.count;
  page = pageCount_ - 1;
  current.count += count;
  runs_.push_back({page, first, count});
}

bool SceneInstanceData::AllocateInstanceData(std::uint32_t count, float*& data, std::uint32_t& first,
                                             std::uint32_t& page) {
  data = nullptr;
  first = 0;
  page = 0;
  // A run longer than a page could never be uploaded in one piece.
  if (count == 0 || count > kBonePageEntries) return false;
  ReserveRun(count, first, page);
  BonePage& current = pages_[page];
  // The storage is sized for the full page at once, so later runs on it never move the data
  // callers already hold. A reused page still has its old values, so the caller must write every
  // entry it reserved.
  if (current.entries.empty()) current.entries.resize(std::size_t{kBonePageEntries} * kBoneEntryFloats);
  data = current.entries.data() + std::size_t{first} * kBoneEntryFloats;
  return true;
}

// The search finds the first borrowed run starting after the entry, so only the run before it can
// hold the entry. With borrowed runs at 0 (10 long) and 30 (5 long), entry 32 resolves to the
// second run's data plus 2 entries, while entry 20 falls to the page's own storage.
const float* SceneInstanceData::RunData(std::uint32_t page, std::uint32_t first) const {
  const BonePage& from = pages_[page];
  // A run lies whole in one borrowed run or in the page's own entries.
  const auto after = std::upper_bound(from.borrowed.begin(), from.borrowed.end(), first,
                                      [](std::uint32_t at, const BorrowedRun& run) { return at < run.first; });
  if (after != from.borrowed.begin()) {
    const BorrowedRun& run = *(after - 1);
    if (first < run.first + run.count) return run.data + std::size_t{first - run.first} * kBoneEntryFloats;
  }
  return from.entries.empty() ? nullptr : from.entries.data() + std::size_t{first} * kBoneEntryFloats;
}

// Replays the other's reservations one by one, so page breaks may fall elsewhere than they did
// there. The copied records still carry the other's first-bone values until Rebase has run for
// their draw records.
SceneInstanceData::AppendBase SceneInstanceData::Append(const SceneInstanceData& other) {
  AppendBase base;
  base.firstRecord = GetInstanceCount();
  // Both bases are taken before anything grows. From here on, run i of the other is run firstRun +
  // i here, which is how Rebase finds the new place.
  base.firstRun = static_cast<std::uint32_t>(runs_.size());
  for (const BoneRun& run : other.runs_) {
    std::uint32_t first = 0;
    std::uint32_t page = 0;
    // Runs were accepted there, so they fit here.
    ReserveRun(run.count, first, page);
    const float* from = other.RunData(run.page, run.first);
    // The run stays in runs_ even without data, since skipping it there would shift the index of
    // every run after it.
    if (from == nullptr) continue;
    // The entries stay where the other wrote them: copied only by the page's upload, once.
    std::vector<BorrowedRun>& borrowed = pages_[page].borrowed;
    // Merging needs both sides to follow on: entries 100 to 119 and a new run at 120 join only if
    // the new data also starts 20 entries after the old data in memory. The upload then copies
    // them in one piece.
    if (!borrowed.empty() && borrowed.back().first + borrowed.back().count == first &&
        borrowed.back().data + std::size_t{borrowed.back().count} * kBoneEntryFloats == from) {
      borrowed.back().count += run.count;
    } else {
      borrowed.push_back({from, first, run.count});
    }
  }
  instanceBytes_.insert(instanceBytes_.end(), other.instanceBytes_.begin(), other.instanceBytes_.end());
  shadowBucket_.insert(shadowBucket_.end(), other.shadowBucket_.begin(), other.shadowBucket_.end());
  glowBucket_.insert(glowBucket_.end(), other.glowBucket_.begin(), other.glowBucket_.end());
  return base;
}

// Call it once per draw record, after Append, while the record still holds the other's indices.
// With firstRecord 50, record 3 becomes 53; its bone run is looked up by its old page and first
// entry, and the new position is written into the copied bytes here.
void SceneInstanceData::Rebase(const SceneInstanceData& other, const AppendBase& base, ModelDrawRecord& record) {
  const std::uint32_t from = record.instanceIndex;
  record.instanceIndex = base.firstRecord + from;
  if (record.bonePage == kNoPage) return;
  const std::size_t at = std::size_t{from} * kInstanceRecordSize + 8;
  if (at + 4 > other.instanceBytes_.size()) return;
  const std::uint32_t first = GetU32(other.instanceBytes_.data() + at);
  const auto isRun = [&](std::size_t i) {
    return i < other.runs_.size() && other.runs_[i].page == record.bonePage && other.runs_[i].first == first;
  };
  auto run = other.runs_.begin();
  // The check covers the bounds as well, so a hint left at the end by a failed lookup just leads
  // to the binary search.
  if (isRun(base.lastRun)) {
    run += static_cast<std::ptrdiff_t>(base.lastRun);
  } else if (isRun(base.lastRun + 1)) {
    run += static_cast<std::ptrdiff_t>(base.lastRun + 1);
  } else {
    // Runs are in allocation order, so (page, first) ascends.
    run = std::lower_bound(other.runs_.begin(), other.runs_.end(), std::pair{record.bonePage, first},
                           [](const BoneRun& r, const std::pair<std::uint32_t, std::uint32_t>& key) {
                             return r.page != key.first ? r.page < key.first : r.first < key.second;
                           });
  }
  base.lastRun = static_cast<std::size_t>(run - other.runs_.begin());
  const std::size_t runIndex = base.firstRun + static_cast<std::size_t>(run - other.runs_.begin());
  // A run that cannot be matched leaves the draw without a page; UploadInstancePage ignores
  // kNoPage because it is never below pageCount_.
  if (run == other.runs_.end() || run->page != record.bonePage || run->first != first || runIndex >= runs_.size()) {
    record.bonePage = kNoPage;
    return;
  }
  const BoneRun& placed = runs_[runIndex];
  record.bonePage = placed.page;
  WriteU32(instanceBytes_.data() + std::size_t{record.instanceIndex} * kInstanceRecordSize + 8, placed.first);
}

std::uint32_t SceneInstanceData::GetPageEntryCount(std::uint32_t page) const {
  return page < pageCount_ ? pages_[page].count : 0;
}

const float* SceneInstanceData::GetPageData(std::uint32_t page) {
  if (page >= pageCount_) return nullptr;
  BonePage& source = pages_[page];
  if (!source.borrowed.empty()) {
    if (source.entries.empty()) source.entries.resize(std::size_t{kBonePageEntries} * kBoneEntryFloats);
    for (const BorrowedRun& run : source.borrowed) {
      std::memcpy(source.entries.data() + std::size_t{run.first} * kBoneEntryFloats, run.data,
                  std::size_t{run.count} * kBoneEntryBytes);
    }
    // The page now owns all its entries and no longer reads from the other preparation.
    source.borrowed.clear();
  }
  return source.entries.empty() ? nullptr : source.entries.data();
}

void SceneInstanceData::UploadInstancePage(std::uint32_t page) {
  if (page >= pageCount_ || page == uploadedPage_) return;
  // Marked as uploaded even when the map fails, so a failing buffer is not retried per draw.
  uploadedPage_ = page;
  RenderContext* context = GetRenderContext();
  if (context == nullptr || context->GetDeviceContext() == nullptr) return;
  const ConstantBuffer& bones = context->GetConstantBuffer(kVSBoneConst);
  if (!bones.buffer) return;
  const BonePage& source = pages_[page];
  // Entries that do not fit the constant buffer are left out rather than written past its end.
  const std::uint32_t entries = static_cast<std::uint32_t>(
      std::min<std::size_t>(source.count, bones.size / kBoneEntryBytes));
  platform::GpuMappedSubresource mapped;
  if (context->GetDeviceContext()->Map(bones.buffer.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) !=
          platform::GpuResult::Ok ||
      mapped.data == nullptr) {
    return;
  }
  auto* out = static_cast<std::uint8_t*>(mapped.data);
  // Entries [from, to) of the page: its own, or a borrowed run's from its start.
  const auto copy = [&](const float* data, std::uint32_t from, std::uint32_t to) {
    if (data == nullptr || to <= from) return;
    std::memcpy(out + std::size_t{from} * kBoneEntryBytes, data, std::size_t{to - from} * kBoneEntryBytes);
  };
  const float* own = source.entries.empty() ? nullptr : source.entries.data();
  // This is the first entry not yet written. With 40 entries and a borrowed run covering 10 to 29,
  // the loop copies own entries 0 to 9 and then the run, and the last copy adds own entries 30 to
  // 39. It depends on the borrowed runs being sorted by first entry.
  std::uint32_t at = 0;
  for (const BorrowedRun& run : source.borrowed) {
    if (run.first >= entries) break;
    if (own != nullptr) copy(own + std::size_t{at} * kBoneEntryFloats, at, run.first);
    copy(run.data, run.first, std::min(entries, run.first + run.count));
    at = run.first + run.count;
  }
  if (own != nullptr && at < entries) copy(own + std::size_t{at} * kBoneEntryFloats, at, entries);
  context->UnmapResource(bones.buffer.get());
}

// The returned pointer lasts only until the next append, which may move the byte array. The zero
// fill also gives the bytes at offset 20 a defined value, as WriteModelInstanceRecord skips them.
std::uint32_t SceneInstanceData::AppendInstanceRecord(std::uint8_t*& bytes) {
  const std::uint32_t index = GetInstanceCount();
  instanceBytes_.resize(instanceBytes_.size() + kInstanceRecordSize, 0);
  bytes = instanceBytes_.data() + std::size_t{index} * kInstanceRecordSize;
  return index;
}

bool SceneInstanceData::UploadInstances() {
  const std::uint32_t count = GetInstanceCount();
  if (count == 0) return true;
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (renderer == nullptr || context == nullptr || renderer->GetDevice() == nullptr ||
      context->GetDeviceContext() == nullptr) {
    return false;
  }
  if (!instanceBuffer_ || count > instanceCapacity_) {
    // Doubling keeps recreation rare: 600 records with no buffer yet go 256, 512, 1024, which
    // makes 90112 bytes. The old content need not be carried over, since all records are copied
    // below.
    std::uint32_t capacity = std::max(instanceCapacity_, kMinInstanceCapacity);
    while (capacity < count) capacity *= 2;
    platform::GpuBufferDesc desc;
    desc.byteWidth = capacity * kInstanceRecordSize;
    desc.usage = platform::GpuUsage::Dynamic;
    desc.bindFlags = platform::GpuBind::VertexBuffer;
    desc.cpuAccessFlags = platform::GpuCpuAccess::Write;
    instanceBuffer_ = renderer->GetDevice()->CreateBuffer(desc, nullptr);
    // A failed creation sets the capacity back to 0, so the next upload tries again from the
    // minimum size.
    instanceCapacity_ = instanceBuffer_ ? capacity : 0;
    if (!instanceBuffer_) return false;
  }
  platform::GpuMappedSubresource mapped;
  if (context->GetDeviceContext()->Map(instanceBuffer_.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) !=
          platform::GpuResult::Ok ||
      mapped.data == nullptr) {
    return false;
  }
  std::memcpy(mapped.data, instanceBytes_.data(), instanceBytes_.size());
  context->UnmapResource(instanceBuffer_.get());
  return true;
}

// Bind after UploadInstances, because growing replaces the buffer object.
void SceneInstanceData::BindInstanceStream() {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetStreamSource(static_cast<int>(kInstanceStream), instanceBuffer_.get(),
                           static_cast<int>(kInstanceRecordSize), 0);
}

// The blend mode is a float here but an integer in the model record. The constant 0 at offset 28
// keeps the specular power at offset 32.
void WriteChunkInstanceRecord(std::uint8_t* out, const ChunkInstanceFields& f) {
  std::memcpy(out + 0, f.lightSlots, 4);
  std::memcpy(out + 4, f.lightTypes, 4);
  WriteU32(out + 8, f.textureFlags);
  WriteU32(out + 12, f.ambientColour);
  WriteU32(out + 16, f.specularColour);
  PutFloat(out + 20, f.reflectivity);
  PutFloat(out + 24, f.blendMode);
  PutFloat(out + 28, 0.0f);
  PutFloat(out + 32, f.specularPower);
}

void SceneInstanceData::ResetChunkRecords() {
  chunkBytes_.clear();
  droppedChunks_ = 0;
}

// When the records are full, index still comes back as kMaxChunkRecords, which names no record, so
// callers must go by the result.
bool SceneInstanceData::AppendChunkRecord(const ChunkInstanceFields& fields, std::uint32_t& index) {
  index = GetChunkRecordCount();
  if (index >= kMaxChunkRecords) {
    ++droppedChunks_;
    return false;
  }
  chunkBytes_.resize(chunkBytes_.size() + kChunkRecordSize);
  WriteChunkInstanceRecord(chunkBytes_.data() + std::size_t{index} * kChunkRecordSize, fields);
  return true;
}

// The size is fixed, so one creation is enough; without a device the pointer stays null and the
// next call tries again.
void SceneInstanceData::CreateChunkBuffer() {
  if (chunkBuffer_ != nullptr) return;
  TorvaRenderer* renderer = GetRenderer();
  if (renderer == nullptr || renderer->GetDevice() == nullptr) return;
  chunkBuffer_ = renderer->CreateVertexBuffer(kMaxChunkRecords * kChunkRecordSize, nullptr, true);
}

bool SceneInstanceData::UploadChunkRecords() {
  if (chunkBytes_.empty()) return true;
  CreateChunkBuffer();
  RenderContext* context = GetRenderContext();
  if (chunkBuffer_ == nullptr || context == nullptr || context->GetDeviceContext() == nullptr) return false;
  platform::GpuMappedSubresource mapped;
  if (context->GetDeviceContext()->Map(chunkBuffer_.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) !=
          platform::GpuResult::Ok ||
      mapped.data == nullptr) {
    return false;
  }
  // The count never passes the buffer: AppendChunkRecord stops at its size.
  std::memcpy(mapped.data, chunkBytes_.data(), chunkBytes_.size());
  context->UnmapResource(chunkBuffer_.get());
  return true;
}

void SceneInstanceData::BindChunkStream() {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetStreamSource(static_cast<int>(kInstanceStream), chunkBuffer_.get(), static_cast<int>(kChunkRecordSize),
                           0);
}
