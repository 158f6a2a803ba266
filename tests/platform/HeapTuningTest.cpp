#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "SanitizerBuild.h"
#include "platform/HeapTuning.h"

namespace {

constexpr bool kSanitizerHeap = TORVA_TEST_SANITIZER_HEAP != 0;

TEST(HeapTuning, BigBlocksComeFromTheHeapAndStayThereOnceFreed) {
  if (kSanitizerHeap) GTEST_SKIP() << "the sanitizer's heap takes no settings";
  ASSERT_TRUE(platform::TuneHeap());
  EXPECT_TRUE(platform::TuneHeap());  // a second call changes nothing

  constexpr std::size_t kSize = 8u << 20;  // past the heap's default mapping threshold
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(kSize);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kSize);
  EXPECT_EQ(mallinfo2().hblks, before.hblks);  // no mapping of its own
  std::free(block);
  EXPECT_GE(mallinfo2().fordblks, kSize);  // kept for reuse, not trimmed away
}

}  // namespace
