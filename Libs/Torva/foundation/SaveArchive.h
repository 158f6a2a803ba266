#pragma once

// A save archive ("DEAR"): many small named text-data documents in one file,
// each held zlib-compressed. The whole archive lives in memory; entries are
// replaced one at a time and the file is written back whole.
//
// File layout, every integer u32 little-endian:
//   header   "DEAR", version 1, entry count, 0
//   records  64 bytes each, in byte order of their names: name[48]
//            (lower case, zero-padded, at most 47 characters), compressed
//            size, uncompressed size (text length + 1), data offset, 0
//   data     one zlib stream per entry; the first right after the records,
//            each next one at the previous end rounded up to 4 bytes

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextData;

class SaveArchive {
 public:
  static constexpr uint32_t kVersion = 1;
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kRecordSize = 64;
  static constexpr size_t kNameFieldSize = 48;
  // The name field keeps its terminating zero.
  static constexpr size_t kMaxNameLength = kNameFieldSize - 1;
  // The largest entry a save of the game holds is a zone's state, some tens
  // of kilobytes; this leaves a wide margin. A record claiming more is
  // damaged: inflating and parsing it would take memory far beyond a save's.
  static constexpr uint32_t kMaxUncompressedSize = 4u << 20;
  // A whole archive: many zones' entries, compressed, fit many times over.
  static constexpr uint32_t kMaxFileSize = 32u << 20;

  SaveArchive();
  ~SaveArchive();

  // Frees every entry.
  void Clear();

  // Replaces the archive's entries with those of the file. On a missing or
  // damaged file (one longer than kMaxFileSize, an entry larger than
  // kMaxUncompressedSize) this gives false, keeping the entries read before
  // the damage.
  bool Load(std::string_view path);
  // Writes every entry. The file is replaced only once it is complete, so a
  // failed save leaves the previous archive as it was.
  bool Save(std::string_view path) const;

  // Adds or replaces the entry under the lower-cased name with the text up to
  // its first zero byte. Gives false, leaving any old entry, when the name is
  // longer than kMaxNameLength, the text reaches kMaxUncompressedSize or
  // compression fails.
  bool StoreText(std::string_view name, std::string_view text);
  // Inflates the entry and parses it (comments are not stripped) into
  // `textData`. A missing entry or a failed inflation gives false and leaves
  // `textData` untouched; otherwise the parse result.
  bool ReadTextData(std::string_view name, TextData& textData) const;

  // Load and Save on a file image in memory.
  bool LoadFromMemory(const uint8_t* data, size_t size);
  bool SaveToMemory(std::vector<uint8_t>& image) const;

 private:
  // Truncated: the image ends before a part it describes, which reading the
  // file reports as a failed read.
  enum class LoadResult { Ok, Truncated, Malformed };

  struct BlockDeleter {
    void operator()(uint8_t* block) const;
  };
  // The compressed bytes sit in a block of the engine allocator.
  struct Entry {
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    std::unique_ptr<uint8_t[], BlockDeleter> compressed;
  };

  LoadResult Parse(const uint8_t* data, size_t size);

  // Keyed by the stored name; the map's byte order is the order written.
  std::map<std::string, Entry> entries_;
};
