#pragma once

// Writes ".hot" bundle images: stored, zlib-compressed and nested entries under
// any-case names (lower-cased and sorted as the format wants), with optional
// alternate data. Used by tests, benchmarks, the fuzz corpus and the sample
// data builder. Build writes exactly what it was given: tests patch the image
// afterwards to make broken ones (HotImage has the field offsets).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace HotImage {
// Header words.
constexpr uint32_t kMagic = 0;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kTotalSize = 12;
constexpr uint32_t kNamePool = 20;
constexpr uint32_t kEntryCount = 24;
constexpr uint32_t kHeaderSize = 28;
// Entry words, from the entry's start (kHeaderSize + index * kEntrySize).
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kNameOffset = 0;
constexpr uint32_t kAlternateFlag = 8;
constexpr uint32_t kAlternateOffset = 12;
constexpr uint32_t kSize = 16;
constexpr uint32_t kCompressedSize = 20;
constexpr uint32_t kDataOffset = 24;

inline uint32_t EntryField(uint32_t index, uint32_t field) {
  return kHeaderSize + index * kEntrySize + field;
}
void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value);
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset);
}  // namespace HotImage

class HotBuilder {
 public:
  // The bytes are kept as they are.
  void AddStored(std::string_view name, std::vector<uint8_t> bytes);
  // zlib stream (with its header) at the given level.
  void AddCompressed(std::string_view name, const std::vector<uint8_t>& bytes, int level = 6);
  // A bundle inside the bundle, compressed like the world and model bundles.
  void AddNested(std::string_view name, const HotBuilder& inner, bool compressed = true);
  // A stored entry that also carries alternate data of the same size.
  void AddWithAlternate(std::string_view name, std::vector<uint8_t> bytes,
                        std::vector<uint8_t> alternate);

  // Entries sorted by lower-cased name; data aligned to 16 bytes; total size in
  // the header is the image's size. A name added twice keeps both entries.
  std::vector<uint8_t> Build() const;
  // Writes Build() to a real path (no "game:" resolution); false on failure.
  bool WriteFile(const std::string& path) const;

  size_t GetEntryCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> stored;     // what goes into the image
    std::vector<uint8_t> alternate;  // empty: none
    uint32_t size = 0;               // after inflation
    bool compressed = false;
  };
  std::vector<Entry> entries_;
};
