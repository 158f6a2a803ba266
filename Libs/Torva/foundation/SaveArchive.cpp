#include "foundation/SaveArchive.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <utility>

#include "foundation/EngineAllocator.h"
#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

const uint8_t kArchiveMagic[4] = {'D', 'E', 'A', 'R'};

// Deflate cannot expand a stream by more than this factor.
constexpr uint64_t kMaxInflateRatio = 1032;

uint8_t* AllocateBlock(size_t size) { return static_cast<uint8_t*>(AllocateMemory(size)); }

// The text and its terminating zero as one zlib stream, exactly what zlib's
// compress() makes of them, without first copying the text to add the zero.
// The stream goes into a block of compressBound bytes, kept as it is.
bool CompressText(std::string_view text, uint8_t* out, uLong outSize, uint32_t& written) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    return false;
  }
  const Bytef zero = 0;
  stream.next_out = out;
  stream.avail_out = uInt(outSize);
  stream.next_in = reinterpret_cast<const Bytef*>(text.data());
  stream.avail_in = uInt(text.size());
  int result = deflate(&stream, Z_NO_FLUSH);
  if (result == Z_OK && stream.avail_in == 0) {
    stream.next_in = &zero;
    stream.avail_in = 1;
    result = deflate(&stream, Z_FINISH);
  }
  written = uint32_t(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

SaveArchive::SaveArchive() = default;

SaveArchive::~SaveArchive() { Clear(); }

void SaveArchive::BlockDeleter::operator()(uint8_t* block) const { FreeMemory(block); }

void SaveArchive::Clear() { entries_.clear(); }

bool SaveArchive::StoreText(std::string_view name, std::string_view text) {
  if (name.size() > kMaxNameLength) {
    return false;
  }
  text = text.substr(0, text.find('\0'));
  if (text.size() >= kMaxUncompressedSize) {
    return false;
  }

  Entry entry;
  entry.uncompressedSize = uint32_t(text.size() + 1);
  const uLong bound = compressBound(entry.uncompressedSize);
  entry.compressed.reset(AllocateBlock(bound));
  // The old entry goes only once the new one exists.
  if (!CompressText(text, entry.compressed.get(), bound, entry.compressedSize)) {
    return false;
  }
  entries_.insert_or_assign(ToLower(name), std::move(entry));
  return true;
}

bool SaveArchive::ReadTextData(std::string_view name, TextData& textData) const {
  const auto found = entries_.find(ToLower(name));
  if (found == entries_.end()) {
    return false;
  }
  const Entry& entry = found->second;

  // One spare byte so the text is terminated whatever the stream holds.
  std::vector<char> text(size_t(entry.uncompressedSize) + 1);
  uLongf inflated = entry.uncompressedSize;
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &inflated, entry.compressed.get(),
                 entry.compressedSize) != Z_OK) {
    return false;
  }
  text[inflated] = '\0';
  return textData.ParseBlock(std::string_view(text.data(), inflated), name);
}

bool SaveArchive::Load(std::string_view path) {
  Clear();
  File file;
  if (!file.OpenRead(path)) {
    return false;
  }
  const int32_t size = file.GetSize();
  // Far beyond any save: never read whole.
  if (size < 0 || uint32_t(size) > kMaxFileSize) {
    return false;
  }
  if (size == 0) {
    // The header read would deliver nothing.
    ReportFileReadError(file.GetPath());
    return false;
  }
  // File::Read reports a read that delivers nothing; a short one is reported
  // here, as is an image that ends before its records or data do.
  std::vector<uint8_t> image(static_cast<size_t>(size));
  const int32_t read = file.Read(image.data(), size);
  if (read != size) {
    if (read > 0) {
      ReportFileReadError(file.GetPath());
    }
    return false;
  }
  const LoadResult result = Parse(image.data(), image.size());
  if (result == LoadResult::Truncated) {
    ReportFileReadError(file.GetPath());
  }
  return result == LoadResult::Ok;
}

bool SaveArchive::Save(std::string_view path) const {
  std::vector<uint8_t> image;
  if (!SaveToMemory(image) || image.size() > size_t(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  File file;
  if (!file.OpenWrite(path)) {
    return false;
  }
  // A failed write makes Close keep the previous file.
  const int32_t size = int32_t(image.size());
  const bool written = file.Write(image.data(), size) == size;
  return file.Close() && written;
}

bool SaveArchive::LoadFromMemory(const uint8_t* data, size_t size) {
  return Parse(data, size) == LoadResult::Ok;
}

SaveArchive::LoadResult SaveArchive::Parse(const uint8_t* data, size_t size) {
  Clear();
  if (size < kHeaderSize) {
    return LoadResult::Truncated;
  }
  if (std::memcmp(data, kArchiveMagic, sizeof kArchiveMagic) != 0 || ReadU32(data + 4) != kVersion) {
    return LoadResult::Malformed;
  }
  const uint32_t count = ReadU32(data + 8);

  size_t position = kHeaderSize;
  for (uint32_t index = 0; index < count; ++index) {
    if (size - position < kRecordSize) {
      return LoadResult::Truncated;
    }
    const uint8_t* record = data + position;
    position += kRecordSize;

    const char* name = reinterpret_cast<const char*>(record);
    const size_t nameLength = strnlen(name, kNameFieldSize);
    const uint32_t compressedSize = ReadU32(record + kNameFieldSize);
    const uint32_t uncompressedSize = ReadU32(record + kNameFieldSize + 4);
    const uint32_t offset = ReadU32(record + kNameFieldSize + 8);
    if (offset > size || compressedSize > size - offset) {
      return LoadResult::Truncated;
    }
    if (nameLength > kMaxNameLength || uncompressedSize == 0 ||
        uncompressedSize > kMaxUncompressedSize ||
        uncompressedSize > uint64_t(compressedSize) * kMaxInflateRatio) {
      return LoadResult::Malformed;
    }

    Entry entry;
    entry.compressedSize = compressedSize;
    entry.uncompressedSize = uncompressedSize;
    entry.compressed.reset(AllocateBlock(compressedSize));
    std::memcpy(entry.compressed.get(), data + offset, compressedSize);
    // A name stored twice keeps its last entry.
    entries_.insert_or_assign(std::string(name, nameLength), std::move(entry));
  }
  return LoadResult::Ok;
}

bool SaveArchive::SaveToMemory(std::vector<uint8_t>& image) const {
  image.clear();

  const uint64_t dataStart = kHeaderSize + uint64_t(kRecordSize) * entries_.size();
  uint64_t end = dataStart;
  for (const auto& [name, entry] : entries_) {
    end = ((end + 3) & ~uint64_t(3)) + entry.compressedSize;
  }
  if (end > std::numeric_limits<uint32_t>::max()) {
    return false;
  }

  image.assign(size_t(end), 0);
  uint8_t* bytes = image.data();
  std::memcpy(bytes, kArchiveMagic, sizeof kArchiveMagic);
  WriteU32(bytes + 4, kVersion);
  WriteU32(bytes + 8, uint32_t(entries_.size()));

  uint8_t* record = bytes + kHeaderSize;
  uint64_t offset = dataStart;
  for (const auto& [name, entry] : entries_) {
    offset = (offset + 3) & ~uint64_t(3);
    std::memcpy(record, name.data(), name.size());
    WriteU32(record + kNameFieldSize, entry.compressedSize);
    WriteU32(record + kNameFieldSize + 4, entry.uncompressedSize);
    WriteU32(record + kNameFieldSize + 8, uint32_t(offset));
    std::memcpy(bytes + offset, entry.compressed.get(), entry.compressedSize);
    offset += entry.compressedSize;
    record += kRecordSize;
  }
  return true;
}
