// Save archive image → load → inflate and parse every entry → save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/SaveArchive.h"
#include "foundation/TextData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaveArchive archive;
  const bool loaded = archive.LoadFromMemory(data, size);

  // The archive has no listing, so take the names from the records present.
  for (size_t record = SaveArchive::kHeaderSize; record + SaveArchive::kRecordSize <= size;
       record += SaveArchive::kRecordSize) {
    const char* name = reinterpret_cast<const char*>(data + record);
    TextData text;
    archive.ReadTextData(std::string(name, strnlen(name, SaveArchive::kNameFieldSize)), text);
  }

  if (loaded) {
    // What loaded saves, and the saved image loads back to itself.
    std::vector<uint8_t> image;
    if (!archive.SaveToMemory(image)) {
      std::abort();
    }
    SaveArchive again;
    std::vector<uint8_t> second;
    if (!again.LoadFromMemory(image.data(), image.size()) || !again.SaveToMemory(second) ||
        second != image) {
      std::abort();
    }
  }
  return 0;
}
