// Compiled shader blob → read → on success, write it back and read it again: the reader must
// accept its own output and give the same blob.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/GpuShaderBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::GpuShaderBlob blob;
  if (!platform::ReadGpuShaderBlob(data, size, blob)) {
    return 0;
  }
  const std::vector<std::uint8_t> bytes = platform::WriteGpuShaderBlob(blob);
  platform::GpuShaderBlob again;
  if (!platform::ReadGpuShaderBlob(bytes.data(), bytes.size(), again) || !(again == blob)) {
    std::abort();
  }
  return 0;
}
