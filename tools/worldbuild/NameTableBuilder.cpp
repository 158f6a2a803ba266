/*
 * Collects names by index and lays them out as one little-endian image, filling the offset table
 * while the names are appended.
 */
#include "tools/worldbuild/NameTableBuilder.h"

namespace {
void PutU32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

uint32_t NameTableBuilder::Add(std::string_view name) {
  names_.emplace_back(std::string(name));
  return static_cast<uint32_t>(names_.size() - 1);
}

uint32_t NameTableBuilder::AddEmpty() {
  names_.emplace_back(std::nullopt);
  return static_cast<uint32_t>(names_.size() - 1);
}

std::vector<uint8_t> NameTableBuilder::Build() const {
  std::vector<uint8_t> image(4 + 4 * names_.size(), 0);
  PutU32(image, 0, static_cast<uint32_t>(names_.size()));
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i]) continue;
    // The offset is the image's size before this name goes in: Add("ab"), AddEmpty(), Add("c")
    // give 16, 0 and 19.
    PutU32(image, 4 + 4 * i, static_cast<uint32_t>(image.size()));
    image.insert(image.end(), names_[i]->begin(), names_[i]->end());
    image.push_back(0);
  }
  return image;
}
