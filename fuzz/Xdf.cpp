// XDF envelope: bytes as a whole file loaded as text data (through a memory
// file, as the loader sees it), and the writer's envelope of the same bytes,
// which must read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "foundation/Xdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  std::vector<char> block(input.begin(), input.end());
  File file;
  if (file.OpenMemory(block.data(), int32_t(block.size()))) {
    TextData data;
    data.LoadFromStream(file, "fuzz");
    // A second load from the same open file sees the same bytes.
    TextData again;
    again.LoadFromStream(file, "fuzz");
    if (data.IsLoaded() != again.IsLoaded() || data.GetValues().size() != again.GetValues().size()) {
      std::abort();
    }
  }

  std::string plain;
  if (IsXdfEnvelope(input)) {
    UnmaskXdf(input, plain);
  }

  const std::string envelope = MakeXdfEnvelope(input);
  if (!IsXdfEnvelope(envelope) || !UnmaskXdf(envelope, plain) || plain != input) {
    std::abort();
  }
  return 0;
}
