/*
 * Collects named entries in memory and lays them out as one image: header, entry table, name pool,
 * then the data blocks. The Add methods store each entry's final bytes, compressing at once where
 * asked, so Build only sorts, places and links them and can be called repeatedly. Offsets are
 * patched into the zeroed table as each block is appended, and the header is filled in last.
 */
#include "tools/hotbuild/HotBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "foundation/Strings.h"

namespace HotImage {

// Writes low byte first and grows the image with zeros when the field lies past its end. The sum
// is taken in 64 bits so that an offset near the 32-bit limit can't wrap.
void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
  if (image.size() < uint64_t{offset} + 4) image.resize(uint64_t{offset} + 4);
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A field that isn't wholly inside the image reads as 0.
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset) {
  if (image.size() < uint64_t{offset} + 4) return 0;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | image[offset + i];
  return value;
}

}  // namespace HotImage

namespace {

// Rounds up to a multiple of 16: 33 becomes 48, while 48 stays 48.
void AlignTo16(std::vector<uint8_t>& image) { image.resize((image.size() + 15) & ~size_t{15}, 0); }

// The offset is taken after the padding, so it points at the first real byte.
uint32_t Append(std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes) {
  AlignTo16(image);
  const uint32_t at = static_cast<uint32_t>(image.size());
  image.insert(image.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace

void HotBuilder::AddStored(std::string_view name, std::vector<uint8_t> bytes) {
  Entry entry;
  entry.name = ToLower(name);
  entry.size = static_cast<uint32_t>(bytes.size());
  entry.stored = std::move(bytes);
  entries_.push_back(std::move(entry));
}

void HotBuilder::AddCompressed(std::string_view name, const std::vector<uint8_t>& bytes, int level) {
  uLongf length = compressBound(bytes.size());
  std::vector<uint8_t> packed(length);
  // length goes in as the buffer's capacity and comes back as the bytes used, hence the resize
  // below.
  if (compress2(packed.data(), &length, bytes.data(), bytes.size(), level) != Z_OK) {
    throw std::runtime_error("zlib compress2 failed");
  }
  packed.resize(length);
  Entry entry;
  entry.name = ToLower(name);
  entry.size = static_cast<uint32_t>(bytes.size());
  entry.stored = std::move(packed);
  entry.compressed = true;
  entries_.push_back(std::move(entry));
}

// The inner bundle is built here, so later additions to it don't reach this entry.
void HotBuilder::AddNested(std::string_view name, const HotBuilder& inner, bool compressed) {
  if (compressed) {
    AddCompressed(name, inner.Build());
  } else {
    AddStored(name, inner.Build());
  }
}

void HotBuilder::AddWithAlternate(std::string_view name, std::vector<uint8_t> bytes,
                                  std::vector<uint8_t> alternate) {
  AddStored(name, std::move(bytes));
  // Relies on AddStored having appended at the back. The table has no size word for the alternate,
  // so the caller must pass one of equal length.
  entries_.back().alternate = std::move(alternate);
}

std::vector<uint8_t> HotBuilder::Build() const {
  using namespace HotImage;
  // Pointers are sorted to avoid copying the data; the stable sort leaves entries of equal name in
  // the order they were added.
  std::vector<const Entry*> sorted;
  for (const Entry& entry : entries_) sorted.push_back(&entry);
  // std::string compares bytes as unsigned, the directory's order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return a->name < b->name; });

  const uint32_t count = static_cast<uint32_t>(sorted.size());
  std::vector<uint8_t> image(kHeaderSize + size_t{count} * kEntrySize, 0);
  // Name offsets count from here. With two entries the pool starts at 28 + 2 * 32 = 92, and the
  // names "a" and "bc" get offsets 0 and 2.
  const uint32_t pool = static_cast<uint32_t>(image.size());
  std::vector<uint32_t> nameOffsets;
  for (const Entry* entry : sorted) {
    nameOffsets.push_back(static_cast<uint32_t>(image.size()) - pool);
    image.insert(image.end(), entry->name.begin(), entry->name.end());
    image.push_back(0);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = *sorted[i];
    const uint32_t data = Append(image, entry.stored);
    PutU32(image, EntryField(i, kNameOffset), nameOffsets[i]);
    PutU32(image, EntryField(i, kSize), entry.size);
    // A compressed size of 0 marks an entry whose bytes are stored as they are.
    PutU32(image, EntryField(i, kCompressedSize),
           entry.compressed ? static_cast<uint32_t>(entry.stored.size()) : 0);
    PutU32(image, EntryField(i, kDataOffset), data);
    if (!entry.alternate.empty()) {
      PutU32(image, EntryField(i, kAlternateFlag), 1);
      PutU32(image, EntryField(i, kAlternateOffset), Append(image, entry.alternate));
    }
  }
  image[0] = 'H';
  image[1] = 'O';
  image[2] = 'T';
  image[3] = ' ';
  PutU32(image, kVersion, 1);
  // Has to wait until the last data block is in, since the size covers the whole image.
  PutU32(image, kTotalSize, static_cast<uint32_t>(image.size()));
  PutU32(image, kNamePool, pool);
  PutU32(image, kEntryCount, count);
  return image;
}

bool HotBuilder::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> image = Build();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}
