#pragma once

// Names by small index. The world loads one from the string tables of its zone files;
// chunk code interns texture names into a temporary one. A table is either loaded or
// filled by interning, never both.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class WorldNameTable {
 public:
  // Intern's answer when the table already holds every index a 16-bit word can name
  // but this one.
  static constexpr uint16_t kNoIndex = 0xFFFF;
  static constexpr size_t kMaxInterned = 0xFFFF;

  // A string-table image: u32 count N, N u32 offsets from the image's start (0 = keep
  // the entry as it is), zero-terminated names. Resizes the table to N. A malformed
  // image (count, offset or name outside the image, a name without its terminator)
  // leaves the table unchanged and answers false.
  bool Load(std::span<const uint8_t> image);

  // The name's index: an existing one, else the number of interned names before this
  // one (appended to the names when that index is past their end). kNoIndex once
  // 65,535 names have been interned.
  uint16_t Intern(std::string_view name);

  size_t GetCount() const { return names_.size(); }
  // Empty for an index out of range.
  const std::string& GetName(size_t index) const;
  const std::string& operator[](size_t index) const { return GetName(index); }
  const std::vector<std::string>& GetNames() const { return names_; }
  void Clear();

 private:
  std::vector<std::string> names_;
  std::map<std::string, uint16_t, std::less<>> lookup_;
};
