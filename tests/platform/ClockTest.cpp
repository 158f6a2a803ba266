/*
 * Checks the exchangeable clock that platform code reads and the system clock behind it. A source
 * is installed by pointer, and passing null brings the SystemClock singleton back. The system
 * clock's own readings cannot be compared with constants, so each is taken between two readings of
 * a reference clock and must fall inside that bracket.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ClockSource.h"
#include "platform/SystemClock.h"

namespace {

// Each reading returns a different constant, so the 3 seen below can only have come from
// GetTickCount.
class FixedClock : public platform::ClockSource {
public:
  std::int64_t ReadPerformanceCounter() override { return 1; }
  std::int64_t GetPerformanceFrequency() override { return 2; }
  std::uint32_t GetTickCount() override { return 3; }
  std::int64_t GetCalendarTime() override { return 4; }
  bool HasTimeStampCounter() override { return false; }
  std::uint64_t ReadTimeStampCounter() override { return 5; }
};

TEST(ClockSource, InstalledSourceServesUntilClearedThenTheSystemClockReturns) {
  FixedClock fixed;
  platform::SetClockSource(&fixed);
  EXPECT_EQ(&platform::GetClockSource(), &fixed);
  EXPECT_EQ(platform::GetClockSource().GetTickCount(), 3u);
  // The installed source is the address of a local, so it has to be cleared before this test
  // returns, or later readers would reach a destroyed object.
  platform::SetClockSource(nullptr);
  EXPECT_EQ(&platform::GetClockSource(), &platform::SystemClock::Instance());
}

TEST(SystemClock, CountersAreMonotonicNanosecondsAndAgreeWithEachOther) {
  platform::SystemClock& clock = platform::SystemClock::Instance();
  EXPECT_EQ(clock.GetPerformanceFrequency(), 1000000000);
  EXPECT_TRUE(clock.HasTimeStampCounter());

  // The order matters: the tick count and the stamp must be read between the two counter readings
  // for the bounds to hold.
  const std::int64_t before = clock.ReadPerformanceCounter();
  const std::uint32_t ticks = clock.GetTickCount();
  const std::uint64_t stamp = clock.ReadTimeStampCounter();
  const std::int64_t after = clock.ReadPerformanceCounter();
  EXPECT_LE(before, after);
  EXPECT_GE(stamp, static_cast<std::uint64_t>(before));
  EXPECT_LE(stamp, static_cast<std::uint64_t>(after));
  // The tick count is the same clock in milliseconds, wrapped to 32 bits.
  const auto low = static_cast<std::uint32_t>(before / 1000000);
  const auto high = static_cast<std::uint32_t>(after / 1000000);
  // Unsigned differences from `low` keep the comparison right across the 32-bit wrap. With low
  // 4294967290, ticks 2 and high 5 the differences are 8 and 11, although ticks is smaller than
  // low.
  EXPECT_EQ(static_cast<std::uint32_t>(ticks - low) <= static_cast<std::uint32_t>(high - low), true);
}

TEST(SystemClock, CalendarTimeIsSecondsSinceTheEpoch) {
  // std::time reads a coarse clock that can trail the precise one by a tick, so the
  // bracket uses the precise wall clock.
  const auto seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  const std::int64_t before = seconds();
  const std::int64_t now = platform::SystemClock::Instance().GetCalendarTime();
  // Both ends are cut to whole seconds like the value under test, so a second that turns over
  // between the calls still fits.
  const std::int64_t after = seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
