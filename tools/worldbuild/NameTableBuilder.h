#pragma once

// Writes world string-table images: u32 count N, N u32 offsets from the image's start
// (0 for an entry without a name), then the zero-terminated names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NameTableBuilder {
 public:
  // Appends an entry; returns its index.
  uint32_t Add(std::string_view name);
  // Appends an entry stored with offset 0 (a loader keeps what it held there).
  uint32_t AddEmpty();
  size_t GetCount() const { return names_.size(); }
  bool IsEmpty() const { return names_.empty(); }

  std::vector<uint8_t> Build() const;

 private:
  std::vector<std::optional<std::string>> names_;
};
