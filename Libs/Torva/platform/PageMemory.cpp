#include "platform/PageMemory.h"

#include <sys/mman.h>

#include <limits>

namespace platform {

void* AllocatePages(std::uint64_t pages) {
  if (pages == 0 || pages > std::numeric_limits<std::size_t>::max() / kPageSize) return nullptr;
  // Anonymous private mappings come zero-filled from the kernel.
  void* memory = ::mmap(nullptr, pages * kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void FreePages(void* memory, std::uint64_t pages) {
  if (memory == nullptr || pages == 0) return;
  ::munmap(memory, pages * kPageSize);
}

}  // namespace platform
