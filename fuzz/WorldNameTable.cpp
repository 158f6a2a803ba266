// A world string table from arbitrary bytes: a load either fails and changes nothing or
// leaves exactly the image's count of names, and interning afterwards stays in range.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "render/world/WorldNameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WorldNameTable table;
  table.Intern("before");
  const size_t before = table.GetCount();
  if (!table.Load(std::span(data, size))) {
    if (table.GetCount() != before || table.GetName(0) != "before") std::abort();
    return 0;
  }
  const uint32_t count = size >= 4 ? uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                                         uint32_t{data[3]} << 24
                                   : 0;
  if (table.GetCount() != count) std::abort();
  for (size_t i = 0; i < table.GetCount(); ++i) {
    if (table.GetName(i).size() >= size) std::abort();
  }
  table.Intern("after");
  return 0;
}
