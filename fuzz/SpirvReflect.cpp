// The shader build's SPIR-V reader. The first byte picks the stage (and with it the entry
// point the corpus modules were compiled with); the rest is the module.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/shaderbuild/SpirvReflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kEntryPoints[] = {"FuzzVS", "FuzzGS", "FuzzPS"};
  const int stage = data[0] % 3;
  SpirvReflection reflection;
  std::string error;
  ReflectSpirv(data + 1, size - 1, kEntryPoints[stage], static_cast<platform::GpuShaderStage>(stage), reflection,
               error);
  return 0;
}
