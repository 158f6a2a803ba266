/*
 * Turns a blob image into a look-up table of texts, checking it before handing it out. Load reads
 * the file into memory and, like LoadFromMemory, passes the image to StringBlobParser, which
 * slices it with ParseChunk and decodes the string table into sorted items and text. Because
 * parsing has proved the order and the offsets, GetString can search and follow them without
 * further checks. The file-based ReadSizedChunk does its own reading under the same limits.
 * Failures reach the caller as null, and Load also reports an image that ends early.
 */
#include "foundation/StringBlob.h"

#include <algorithm>
#include <cstring>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/LittleEndian.h"

namespace {

const uint8_t kMagic[4] = {'L', 'S', 'B', 'L'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kItemSize = 6;
constexpr size_t kRecordSize = 8;
constexpr uint32_t kMinHeaderWords = 4;
// What a missing id gives: empty, yet still a terminated text.
constexpr std::u16string_view kNoText = u"";

// Why a parse failed: the file ended too soon (what a short read reports), or
// its contents are wrong.
enum class ParseResult { Ok, Truncated, Malformed };

// Copies one chunk out of the image once its stated size is proved to fit. The pointer is cleared
// first and filled only on success, so a failed parse leaves it null.
ParseResult ParseChunk(const uint8_t* image, size_t imageSize, uint32_t offset,
                       std::unique_ptr<SizedChunk>& chunk) {
  chunk.reset();
  // Comparing the offset first keeps the subtraction from wrapping: offset 20 in a 16-byte image
  // would otherwise seem to leave a huge remainder.
  if (offset > imageSize || imageSize - offset < kChunkHeaderSize) {
    return ParseResult::Truncated;
  }
  const uint32_t size = ReadU32(image + offset);
  if (size < kChunkHeaderSize) {
    return ParseResult::Malformed;
  }
  if (size > imageSize - offset) {
    return ParseResult::Truncated;
  }
  chunk = std::make_unique<SizedChunk>();
  chunk->size = size;
  chunk->count = ReadU32(image + offset + 4);
  chunk->bytes.assign(image + offset, image + offset + size);
  return ParseResult::Ok;
}

// File::Read itself reports a read that delivers nothing; a short one is
// reported here.
bool ReadExactly(File& file, void* buffer, int32_t count) {
  const int32_t read = file.Read(buffer, count);
  if (read > 0 && read < count) {
    ReportFileReadError(file.GetPath());
  }
  return read == count;
}

}  // namespace

std::unique_ptr<SizedChunk> ReadSizedChunk(File& file, uint32_t offset) {
  FileHandler* handler = file.GetHandler();
  if (handler == nullptr) {
    return nullptr;
  }
  const int32_t fileSize = handler->GetSize();
  // An offset that passes this comparison also fits int32_t, so the cast for the seek keeps its
  // value.
  if (fileSize < 0 || offset > uint32_t(fileSize) || !handler->SeekSet(int32_t(offset))) {
    ReportFileReadError(file.GetPath());
    return nullptr;
  }
  uint8_t header[kChunkHeaderSize];
  if (!ReadExactly(file, header, int32_t(kChunkHeaderSize))) {
    return nullptr;
  }
  const uint32_t size = ReadU32(header);
  if (size < kChunkHeaderSize) {
    return nullptr;
  }
  // The size comes from the file: never allocate past what the file holds.
  if (size > uint32_t(fileSize) - offset) {
    ReportFileReadError(file.GetPath());
    return nullptr;
  }
  auto chunk = std::make_unique<SizedChunk>();
  chunk->size = size;
  chunk->count = ReadU32(header + 4);
  chunk->bytes.resize(size);
  std::memcpy(chunk->bytes.data(), header, kChunkHeaderSize);
  // A chunk of exactly 8 bytes is all header, so the second read is skipped.
  if (size > kChunkHeaderSize &&
      !ReadExactly(file, chunk->bytes.data() + kChunkHeaderSize,
                   int32_t(size - kChunkHeaderSize))) {
    return nullptr;
  }
  return chunk;
}

std::unique_ptr<SizedChunk> ReadSizedChunk(const uint8_t* image, size_t imageSize,
                                           uint32_t offset) {
  std::unique_ptr<SizedChunk> chunk;
  ParseChunk(image, imageSize, offset, chunk);
  return chunk;
}

// Fills a blob from an image step by step and stops at the first error, leaving the blob partly
// filled; both loaders therefore delete it unless the result is Ok.
struct StringBlobParser {
  static ParseResult Parse(const uint8_t* image, size_t size, StringBlob& blob) {
    if (size < kHeaderSize) {
      return ParseResult::Truncated;
    }
    if (std::memcmp(image, kMagic, sizeof kMagic) != 0) {
      return ParseResult::Malformed;
    }

    std::unique_ptr<SizedChunk> table;
    if (ParseResult result = ParseChunk(image, size, ReadU32(image + 4), table);
        result != ParseResult::Ok) {
      return result;
    }
    if (ParseResult result = ParseTable(*table, blob); result != ParseResult::Ok) {
      return result;
    }

    const uint32_t d = ReadU32(image + 8);
    if (d < kMinHeaderWords) {
      return ParseResult::Malformed;
    }
    // The header takes 4 words and d - 1 more follow, hence d + 3 in all: d = 4 needs 7 words, or
    // 28 bytes. Dividing the remaining size, rather than multiplying d, avoids overflow.
    if ((size - kHeaderSize) / 4 < d - 1) {
      return ParseResult::Truncated;
    }
    blob.headerWords_.resize(size_t(d) + 3);
    for (size_t index = 0; index < blob.headerWords_.size(); ++index) {
      blob.headerWords_[index] = ReadU32(image + 4 * index);
    }

    for (int index = 0; index < 3; ++index) {
      // Words 4 to 6 hold the offsets of the extra chunks; d >= 4 ensures they were read.
      const uint32_t offset = blob.headerWords_[4 + index];
      if (offset == 0) {
        continue;
      }
      std::unique_ptr<SizedChunk>& chunk = blob.extraChunks_[index];
      if (ParseResult result = ParseChunk(image, size, offset, chunk);
          result != ParseResult::Ok) {
        return result;
      }
      // The first two hold their records ahead of their data.
      if (index < 2 && chunk->count > (chunk->size - kChunkHeaderSize) / kRecordSize) {
        return ParseResult::Malformed;
      }
    }
    return ParseResult::Ok;
  }

  static ParseResult ParseTable(const SizedChunk& table, StringBlob& blob) {
    const uint64_t count = table.count;
    const size_t body = table.size - kChunkHeaderSize;
    // The closing item takes room too: 2 strings need 3 * 6 = 18 bytes of body. The 64-bit count
    // keeps the product from wrapping even at the largest 32-bit value.
    if ((count + 1) * kItemSize > body) {
      return ParseResult::Malformed;
    }
    const uint8_t* itemBytes = table.bytes.data() + kChunkHeaderSize;
    const uint8_t* textBytes = itemBytes + (count + 1) * kItemSize;
    const size_t textUnits = (body - (count + 1) * kItemSize) / 2;

    blob.text_.resize(textUnits);
    for (size_t unit = 0; unit < textUnits; ++unit) {
      blob.text_[unit] = char16_t(ReadU16(textBytes + 2 * unit));
    }
    // A string is terminated when a zero unit follows its start.
    const size_t lastZero = blob.text_.rfind(u'\0');
    // An empty table needs no text, so a missing zero matters only when there are items.
    if (count > 0 && lastZero == std::u16string::npos) {
      return ParseResult::Malformed;
    }

    blob.items_.resize(count);
    for (size_t index = 0; index < count; ++index) {
      const uint8_t* item = itemBytes + index * kItemSize;
      StringBlob::Item& entry = blob.items_[index];
      entry.id = ReadU16(item);
      entry.offset = ReadU32(item + 2);
      // With the last zero at unit 9, offset 9 still names an empty string, while offset 10 would
      // run off the end unterminated.
      if (entry.offset > lastZero) {
        return ParseResult::Malformed;
      }
      // The look-up is a binary search.
      if (index > 0 && entry.id <= blob.items_[index - 1].id) {
        // Equal ids fail as well, so an id names one string at most.
        return ParseResult::Malformed;
      }
    }
    return ParseResult::Ok;
  }
};

StringBlob* StringBlob::Load(std::string_view path) {
  File file;
  if (!file.OpenRead(path)) {
    return nullptr;
  }
  const int32_t size = file.GetSize();
  if (size < 0) {
    return nullptr;
  }
  if (size == 0) {
    // The header read would deliver nothing.
    ReportFileReadError(file.GetPath());
    return nullptr;
  }
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (!ReadExactly(file, image.data(), size)) {
    return nullptr;
  }

  StringBlob* blob = new StringBlob;
  const ParseResult result = StringBlobParser::Parse(image.data(), image.size(), *blob);
  if (result == ParseResult::Ok) {
    return blob;
  }
  delete blob;
  // Malformed contents fail silently; just an early end counts as a read error.
  if (result == ParseResult::Truncated) {
    ReportFileReadError(file.GetPath());
  }
  return nullptr;
}

StringBlob* StringBlob::LoadFromMemory(const uint8_t* image, size_t size) {
  StringBlob* blob = new StringBlob;
  if (StringBlobParser::Parse(image, size, *blob) != ParseResult::Ok) {
    delete blob;
    return nullptr;
  }
  return blob;
}

std::u16string_view StringBlob::GetString(const StringBlob* blob, uint16_t id) {
  if (blob == nullptr) {
    return kNoText;
  }
  // lower_bound stops at the first id not below the wanted one, which may be a larger id or the
  // end, so both are ruled out before use.
  const auto found =
      std::lower_bound(blob->items_.begin(), blob->items_.end(), id,
                       [](const Item& item, uint16_t wanted) { return item.id < wanted; });
  if (found == blob->items_.end() || found->id != id) {
    return kNoText;
  }
  const char16_t* start = blob->text_.data() + found->offset;
  // The view's length comes from scanning to the first zero unit, which the parser's offset check
  // guarantees to exist.
  return std::u16string_view(start);
}

int StringBlob::GetCount(const StringBlob* blob) {
  return blob == nullptr ? -1 : int(blob->items_.size());
}

int StringBlob::GetIdByIndex(const StringBlob* blob, int index) {
  if (blob == nullptr || index < 0 || size_t(index) >= blob->items_.size()) {
    return -1;
  }
  return blob->items_[size_t(index)].id;
}

void StringBlob::Free(StringBlob* blob) { delete blob; }
