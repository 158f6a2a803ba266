#pragma once

// Committed, zero-filled, read-write memory taken straight from the operating system in
// whole 4096-byte pages, outside the engine allocator: the particle pools live in it.

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::size_t kPageSize = 4096;

// `pages` pages of zeros; null when pages is 0, the size overflows or the system refuses.
void* AllocatePages(std::uint64_t pages);
// Gives back what AllocatePages returned for the same page count; null does nothing.
void FreePages(void* memory, std::uint64_t pages);

}  // namespace platform
