#include "render/world/WorldNameTable.h"

#include <cstring>

#include "foundation/LittleEndian.h"

namespace {
const std::string kEmpty;
}

bool WorldNameTable::Load(std::span<const uint8_t> image) {
  if (image.size() < 4) return false;
  const uint64_t count = ReadU32(image.data());
  if (count > (image.size() - 4) / 4) return false;

  // Every name is checked before the table changes, so a bad image changes nothing.
  std::vector<std::string_view> loaded(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadU32(image.data() + 4 + i * 4);
    if (offset == 0) continue;
    if (offset >= image.size()) return false;
    const uint8_t* start = image.data() + offset;
    const void* end = std::memchr(start, 0, image.size() - offset);
    if (end == nullptr) return false;
    loaded[i] = std::string_view(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(end) - start);
  }

  names_.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    if (loaded[i].data() != nullptr) names_[i] = std::string(loaded[i]);
  }
  return true;
}

uint16_t WorldNameTable::Intern(std::string_view name) {
  if (auto found = lookup_.find(name); found != lookup_.end()) return found->second;
  // One index short of the 16-bit range: the last one is the refusal.
  if (lookup_.size() >= kMaxInterned) return kNoIndex;
  const uint16_t index = static_cast<uint16_t>(lookup_.size());
  lookup_.emplace(std::string(name), index);
  if (index >= names_.size()) names_.emplace_back(name);
  return index;
}

const std::string& WorldNameTable::GetName(size_t index) const {
  return index < names_.size() ? names_[index] : kEmpty;
}

void WorldNameTable::Clear() {
  names_.clear();
  lookup_.clear();
}
