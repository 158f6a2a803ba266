// The attract list: bytes as "movies.tdf" (loaded through a memory file), its "attract"
// section's movie names read as the attract mode reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "ui/AttractMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::vector<char> block(bytes, bytes + size);
  File file;
  if (!file.OpenMemory(block.data(), int32_t(block.size()))) return 0;
  const auto data = TextData::CreateFromStream(file, "movies.tdf");
  if (data == nullptr) return 0;
  for (const std::string& movie : AttractMode::ReadAttractList(*data)) {
    // Every name stays inside the movie folder.
    if (movie.empty() || movie.find_first_of("\\/:") != std::string::npos || movie.find("..") != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
