#include "platform/PageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(PageMemory, PagesAreZeroFilledWritableAndPageAligned) {
  constexpr std::uint64_t kPages = 3;
  auto* bytes = static_cast<std::uint8_t*>(platform::AllocatePages(kPages));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % platform::kPageSize, 0u);
  for (std::size_t i = 0; i < kPages * platform::kPageSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, kPages * platform::kPageSize);
  EXPECT_EQ(bytes[kPages * platform::kPageSize - 1], 0xAB);
  platform::FreePages(bytes, kPages);
}

TEST(PageMemory, NoPagesOrAnImpossibleCountGiveNull) {
  EXPECT_EQ(platform::AllocatePages(0), nullptr);
  EXPECT_EQ(platform::AllocatePages(std::numeric_limits<std::uint64_t>::max()), nullptr);
  EXPECT_EQ(platform::AllocatePages(std::numeric_limits<std::uint64_t>::max() / platform::kPageSize + 1), nullptr);
  platform::FreePages(nullptr, 4);  // nothing to give back
}

}  // namespace
