#include "foundation/bundles/BundleDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "foundation/bundles/BundleWrapper.h"

namespace {

// Header words.
constexpr uint32_t kVersionOffset = 4;
constexpr uint32_t kTotalSizeOffset = 12;
constexpr uint32_t kNamePoolOffset = 20;
constexpr uint32_t kCountOffset = 24;

// Deflate never gives more than 1032 bytes of output per byte of input; a
// larger entry size cannot be met and is not worth allocating.
constexpr uint64_t kDirectoryMaxInflateRatio = 1032;

// Names compare up to their terminating zero.
std::string_view UpToZero(std::string_view key) { return key.substr(0, key.find('\0')); }

}  // namespace

bool BundleDirectory::HasHotHeader(const uint8_t* image, uint64_t imageSize) {
  return image != nullptr && imageSize >= kHeaderSize && std::memcmp(image, "HOT ", 4) == 0 &&
         ReadU32(image + kVersionOffset) == kVersion;
}

BundleDirectory::BundleDirectory(const uint8_t* image, uint64_t imageSize) {
  if (!HasHotHeader(image, imageSize)) return;
  // The image ends at the bytes present or the header's total size, whichever
  // comes first.
  const uint64_t limit = std::min<uint64_t>(imageSize, ReadU32(image + kTotalSizeOffset));
  if (limit < kHeaderSize) return;
  image_ = image;
  size_ = static_cast<uint32_t>(limit);
  pool_ = ReadU32(image + kNamePoolOffset);
  const uint32_t count = ReadU32(image + kCountOffset);
  if (count <= (size_ - kHeaderSize) / kEntrySize) count_ = count;
}

BundleDirectory::BundleDirectory(const BundleWrapper& bundle)
    : BundleDirectory(bundle.GetData(), bundle.GetData() != nullptr ? bundle.GetSize() : 0) {}

bool BundleDirectory::Validate(const uint8_t* image, uint64_t imageSize) {
  if (!HasHotHeader(image, imageSize)) return false;
  const uint32_t total = ReadU32(image + kTotalSizeOffset);
  // A total beyond the bytes present is a truncated file.
  if (total < kHeaderSize || total > imageSize) return false;
  const BundleDirectory directory(image, total);
  const uint32_t count = ReadU32(image + kCountOffset);
  if (directory.count_ != count) return false;
  if (directory.pool_ > total) return false;

  // A name starting at or before the last zero of the pool is terminated inside
  // the image; finding that zero once keeps this linear in the image size.
  const uint8_t* pool = image + directory.pool_;
  const uint32_t poolSize = total - directory.pool_;
  int64_t lastZero = -1;
  for (int64_t i = int64_t{poolSize} - 1; i >= 0; --i) {
    if (pool[i] == 0) {
      lastZero = i;
      break;
    }
  }

  for (uint32_t i = 0; i < count; ++i) {
    const BundleEntry entry = directory.GetEntry(i);
    if (int64_t{entry.nameOffset} > lastZero) return false;
    // A wave's header and samples: each reader checks the part it takes.
    const bool partsApart = entry.HasAlternateData() && !entry.IsCompressed();
    if (!directory.RangeInside(entry.dataOffset, partsApart ? 0 : entry.GetStoredSize())) return false;
    if (entry.HasAlternateData() && !directory.RangeInside(entry.alternateOffset, 0)) return false;
  }
  return true;
}

BundleEntry BundleDirectory::GetEntry(uint32_t index) const {
  BundleEntry entry;
  if (index >= count_) return entry;
  const uint8_t* p = image_ + kHeaderSize + uint64_t{index} * kEntrySize;
  entry.index = index;
  entry.nameOffset = ReadU32(p + 0);
  entry.alternateFlag = ReadU32(p + 8);
  entry.alternateOffset = ReadU32(p + 12);
  entry.size = ReadU32(p + 16);
  entry.compressedSize = ReadU32(p + 20);
  entry.dataOffset = ReadU32(p + 24);
  return entry;
}

std::string_view BundleDirectory::GetEntryName(const BundleEntry& entry) const {
  const uint64_t start = uint64_t{pool_} + entry.nameOffset;
  if (start >= size_) return {};
  const void* end = std::memchr(image_ + start, 0, size_ - start);
  if (end == nullptr) return {};
  return {reinterpret_cast<const char*>(image_ + start),
          static_cast<size_t>(static_cast<const uint8_t*>(end) - (image_ + start))};
}

int BundleDirectory::CompareName(uint32_t index, std::string_view key) const {
  // Unsigned bytes up to the zero; a name that runs off the image ends there.
  const uint64_t start = uint64_t{pool_} + GetEntry(index).nameOffset;
  const uint8_t* name = image_ + start;
  const uint64_t room = start < size_ ? size_ - start : 0;
  for (uint64_t i = 0;; ++i) {
    const unsigned n = i < room ? name[i] : 0;
    const unsigned k = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    if (n != k) return n < k ? -1 : 1;
    if (n == 0) return 0;
  }
}

uint32_t BundleDirectory::LowerBound(uint32_t first, uint32_t last, std::string_view key) const {
  key = UpToZero(key);
  last = std::min(last, count_);
  if (first > last) return last;
  uint32_t count = last - first;
  while (count > 0) {
    const uint32_t half = count / 2;
    if (CompareName(first + half, key) < 0) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

std::optional<BundleEntry> BundleDirectory::Find(std::string_view name) const {
  if (count_ == 0) return std::nullopt;
  const std::string lowered = ToLower(UpToZero(name));
  const uint32_t at = LowerBound(0, count_, lowered);
  if (at == count_ || CompareName(at, lowered) != 0) return std::nullopt;
  return GetEntry(at);
}

const uint8_t* BundleDirectory::GetStoredData(const BundleEntry& entry) const {
  if (image_ == nullptr || !RangeInside(entry.dataOffset, entry.GetStoredSize())) return nullptr;
  return image_ + entry.dataOffset;
}

const uint8_t* BundleDirectory::GetEntryData(const BundleEntry& entry, uint32_t& size) const {
  size = 0;
  if (image_ == nullptr) return nullptr;
  uint64_t offset = entry.dataOffset;
  // Callers read the entry's size from the pointer, so that much must be there.
  uint64_t length = std::max(entry.size, entry.GetStoredSize());
  if (entry.HasAlternateData()) {
    offset = entry.alternateOffset;
    length = entry.size;
  }
  if (!RangeInside(offset, length)) return nullptr;
  size = entry.size;
  return image_ + offset;
}

const uint8_t* BundleDirectory::GetBytesFrom(uint64_t offset, uint32_t& available) const {
  available = 0;
  if (image_ == nullptr || !RangeInside(offset, 0)) return nullptr;
  available = static_cast<uint32_t>(size_ - offset);
  return image_ + offset;
}

std::unique_ptr<File> BundleDirectory::OpenEntry(std::string_view name) const {
  const std::optional<BundleEntry> entry = Find(name);
  if (!entry) return nullptr;
  return OpenEntry(*entry);
}

std::unique_ptr<File> BundleDirectory::OpenEntry(const BundleEntry& entry) const {
  const uint8_t* stored = GetStoredData(entry);
  // Memory files count in int32 and keep one byte for a terminating zero.
  if (stored == nullptr || entry.size >= INT32_MAX) return nullptr;
  auto file = std::make_unique<File>();
  const int32_t size = static_cast<int32_t>(entry.size);
  if (!entry.IsCompressed()) {
    if (!file->OpenMemory(const_cast<uint8_t*>(stored), size)) return nullptr;
    return file;
  }
  if (entry.size > uint64_t{entry.compressedSize} * kDirectoryMaxInflateRatio) return nullptr;
  char* buffer = file->OpenMemoryBuffer(size);
  if (buffer == nullptr) return nullptr;
  uLongf produced = entry.size;
  const int result = uncompress(reinterpret_cast<Bytef*>(buffer), &produced, stored,
                                entry.compressedSize);
  // Callers expect exactly the entry's bytes or nothing.
  if (result != Z_OK || produced != entry.size) return nullptr;
  return file;
}
