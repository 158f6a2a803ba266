#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/EngineAllocator.h"

// One new/delete pair through the engine allocator against one malloc/free pair, in
// the same program and at the same sizes (metrics off, as in a program without a renderer).

static void BM_EngineNewDelete(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    char* block = new char[size];
    benchmark::DoNotOptimize(block);
    delete[] block;
  }
}
BENCHMARK(BM_EngineNewDelete)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
// Four threads at once: the allocator's one lock against the heap's per-thread caches.
BENCHMARK(BM_EngineNewDelete)->Arg(64)->Threads(4)->UseRealTime();

static void BM_AllocateMemoryFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* block = AllocateMemory(size);
    benchmark::DoNotOptimize(block);
    FreeMemory(block);
  }
}
BENCHMARK(BM_AllocateMemoryFree)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);

static void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::malloc(size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_MallocFree)->Arg(64)->Threads(4)->UseRealTime();
