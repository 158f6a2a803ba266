#pragma once

// String blobs ("LSBL"): the localized texts of one language, UTF-16 strings
// addressed by 16-bit ids.
//
// File layout, integers little-endian:
//   header       "LSBL", u32 string-table offset, u32 d (d >= 4), u32 unused,
//                then d - 1 u32 words: the offsets of three extra chunks
//                (0 = none) and d - 4 unused words
//   chunk        u32 size including this 8-byte header, u32 count, body
//   string table a chunk with count N: N + 1 items {u16 id, u32 offset} sorted
//                by id (the last closes the table), then the UTF-16 text;
//                an item's offset counts code units from the start of the text
//                and every string ends with a zero unit
//   extra chunks 1 and 2 hold count 8-byte records then data, 3 holds data;
//                they are kept with the blob and not otherwise used
//
// A blob is checked whole when it loads: every item must name a terminated
// string inside the text, or the load fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class File;

// One chunk as read from the file: its 8-byte header followed by the body.
struct SizedChunk {
  uint32_t size = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
};

// Reads the chunk at `offset` of the file; null when the chunk is shorter than
// its own header or runs past the end of the file.
std::unique_ptr<SizedChunk> ReadSizedChunk(File& file, uint32_t offset);
// The same on a file image in memory.
std::unique_ptr<SizedChunk> ReadSizedChunk(const uint8_t* image, size_t imageSize,
                                           uint32_t offset);

class StringBlob {
 public:
  // Null when the file is missing, is not a blob or is damaged. Free the
  // result with Free.
  static StringBlob* Load(std::string_view path);
  // The same on a file image in memory.
  static StringBlob* LoadFromMemory(const uint8_t* image, size_t size);

  // The text of the id: stays valid until the blob is freed and is always
  // followed by a zero unit. Empty for a missing id or a null blob.
  static std::u16string_view GetString(const StringBlob* blob, uint16_t id);
  // The number of strings; -1 for a null blob.
  static int GetCount(const StringBlob* blob);
  // The id of the string at `index` in id order; -1 out of range or for a
  // null blob.
  static int GetIdByIndex(const StringBlob* blob, int index);
  // Null is ignored.
  static void Free(StringBlob* blob);

 private:
  struct Item {
    uint16_t id;
    uint32_t offset;
  };

  friend struct StringBlobParser;

  StringBlob() = default;
  ~StringBlob() = default;

  // The N items, without the closing one.
  std::vector<Item> items_;
  // The text, decoded into aligned units; a zero unit always ends it.
  std::u16string text_;
  std::vector<uint32_t> headerWords_;
  std::unique_ptr<SizedChunk> extraChunks_[3];
};
