// Credits text: a string blob image → the roll's lines. Every line owns its text, the
// tags leave at most the three characters they take, and a split line's two columns
// come from the string around its first "<split>".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "foundation/StringBlob.h"
#include "ui/CreditsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringBlob* blob = StringBlob::LoadFromMemory(data, size);
  const std::vector<CreditsLine> lines = ReadCreditsLines(blob);
  const int count = StringBlob::GetCount(blob);
  if (lines.size() != static_cast<size_t>(count < 0 ? 0 : count)) std::abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    const CreditsLine& line = lines[i];
    const std::u16string_view source =
        StringBlob::GetString(blob, static_cast<uint16_t>(StringBlob::GetIdByIndex(blob, static_cast<int>(i))));
    const size_t tag = line.shadowed || line.small ? 3 : 0;
    if (line.shadowed && line.small) std::abort();
    const size_t marker = line.split ? 7 : 0;
    if (tag + line.leftText.size() + marker + line.text.size() != source.size()) std::abort();
    if (!line.split && !line.leftText.empty()) std::abort();
    if (line.image != nullptr || line.height != 0) std::abort();
  }
  StringBlob::Free(blob);
  // The lines stay readable once the blob is gone.
  size_t units = 0;
  for (const CreditsLine& line : lines) units += line.text.size() + line.leftText.size();
  return units == static_cast<size_t>(-1) ? 1 : 0;
}
