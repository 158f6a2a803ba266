// String blob image → load → every string by index, plus a few ids that may
// be missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/StringBlob.h"

namespace {
// Keeps the reads of every unit from being optimised away.
volatile unsigned blobSink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringBlob* blob = StringBlob::LoadFromMemory(data, size);
  const int count = StringBlob::GetCount(blob);
  if ((blob == nullptr) != (count < 0)) {
    std::abort();
  }
  unsigned sum = 0;
  for (int index = 0; index < count; ++index) {
    const int id = StringBlob::GetIdByIndex(blob, index);
    if (id < 0 || id > 0xFFFF) {
      std::abort();
    }
    const std::u16string_view text = StringBlob::GetString(blob, uint16_t(id));
    for (char16_t unit : text) {
      sum += unit;
    }
    if (text.data()[text.size()] != u'\0') {
      std::abort();
    }
  }
  for (uint16_t id : {0, 1, 0x7FFF, 0x8000, 0xFFFF}) {
    sum += unsigned(StringBlob::GetString(blob, id).size());
  }
  if (StringBlob::GetIdByIndex(blob, count) != -1) {
    std::abort();
  }
  StringBlob::Free(blob);
  blobSink = sum;
  return 0;
}
