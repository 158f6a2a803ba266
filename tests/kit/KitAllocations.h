#pragma once

// Whether the engine's allocator sees global new in this build: sanitizer builds keep the
// runtime's own, which the engine's counts miss, so tests that count allocations skip there.

#include <cstdint>
#include <new>

#include "foundation/EngineAllocator.h"

namespace kit_allocations {

inline bool NewIsCounted() {
  const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
  // A call of the operator itself, which the compiler may not leave out as it may a new.
  void* probe = ::operator new(32);
  const bool counted = EngineAllocator::GetStats().totalAllocations != before;
  ::operator delete(probe);
  return counted;
}

}  // namespace kit_allocations
