/*
 * Checks the core system's random generator, its calibrated clock and its heap setting. A fake
 * clock whose counters move by a fixed step on each read makes seeding and calibration exactly
 * predictable. The core reads the clock while it is constructed, so a test sets the start values
 * and steps first, builds the core, and then changes the clock's fields to choose the moment that
 * GetSeconds sees. The last two tests use the process-wide core and the real heap instead.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "SanitizerBuild.h"
#include "foundation/CoreSystem.h"
#include "platform/ClockSource.h"
#include "platform/Thread.h"

namespace {

// Each read of a counter returns its current value, then advances it by its step.
class SteppingClock : public platform::ClockSource {
public:
  std::int64_t performance = 0;
  std::int64_t performanceStep = 0;
  // Counts per second, so by default one performance count is a microsecond.
  std::int64_t frequency = 1000000;
  std::uint64_t stamp = 0;
  std::uint64_t stampStep = 0;
  bool hasStamp = true;
  std::uint32_t ticks = 0;
  std::int64_t calendar = 0;
  // Lets a test check exactly how many counter reads construction made.
  int stampReads = 0;

  std::int64_t ReadPerformanceCounter() override {
    const std::int64_t value = performance;
    performance += performanceStep;
    return value;
  }
  std::int64_t GetPerformanceFrequency() override { return frequency; }
  std::uint32_t GetTickCount() override { return ticks; }
  std::int64_t GetCalendarTime() override { return calendar; }
  bool HasTimeStampCounter() override { return hasStamp; }
  std::uint64_t ReadTimeStampCounter() override {
    ++stampReads;
    const std::uint64_t value = stamp;
    stamp += stampStep;
    return value;
  }
};

constexpr std::uint32_t kA = CoreSystem::kRandomMultiplier;

TEST(CoreSystemRandom, MultiplyWithCarryStepsExactly) {
  struct Case {
    RandomState from;
    RandomState to;
  };
  // A step computes x * a + c in 64 bits; the low word becomes x and the high word c. With all
  // bits set that is (2^32 - 1) * (a + 1), or a * 2^32 + (2^32 - 1 - a), which gives the third
  // row. The zero state steps to itself, so a generator seeded with it would return zero for ever.
  const Case cases[] = {
      {{1, 0}, {kA, 0}},
      {{kA, 0}, {0x39B34311u, 0x3F148693u}},  // the low and high words of a * a
      // The carry keeps the whole high word: no mask.
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu - kA, kA}},
      {{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoreSystem::StepRandom(c.from), c.to) << std::hex << c.from.x << "," << c.from.c;
  }
}

TEST(CoreSystemRandom, SeedComesFromTheCalendarTimeAndTheCounter) {
  struct Case {
    std::int64_t seconds;
    std::uint64_t counter;
    bool hasCounter;
    std::uint64_t seed;
    RandomState state;  // one step past (2 * low + 1, high >> 2)
  };
  // With a counter, the time is added to its high word: 0xAABBCCDD + 0x12345678 = 0xBCF02355, and
  // the low word stays. Without one, the seed is the time alone. The first row then steps from x =
  // 2 * 0x11223344 + 1 = 0x22446689 and c = 0xBCF02355 >> 2 = 0x2F3C08D5. The added 1 makes x odd,
  // so seeding cannot reach the zero state.
  const Case cases[] = {
      {0x12345678, 0xAABBCCDD11223344ull, true, 0xBCF0235511223344ull, {0xC5592306u, 0x11029105u}},
      {1700000000, 0xAABBCCDD11223344ull, false, 1700000000ull, {0x2FC75E69u, 0x6498DC10u}},
      // The counter's high word wraps with the time added into it.
      {0x12345678, 0xFFFFFFFFFFFFFFFFull, true, 0x12345677FFFFFFFFull, {0x85796934u, 0x7F13AC68u}},
      {-1, 0, false, 0xFFFFFFFFFFFFFFFFull, {0xC0EC5396u, 0x7F13AC68u}},
  };
  for (const Case& c : cases) {
    const std::uint64_t seed = CoreSystem::DeriveSeed(c.seconds, c.counter, c.hasCounter);
    EXPECT_EQ(seed, c.seed) << c.seconds;
    EXPECT_EQ(CoreSystem::SeedRandomState(seed), c.state) << c.seconds;
  }
}

TEST(CoreSystemRandom, CoreDrawsTheSequenceOfItsSeed) {
  SteppingClock clock;
  clock.calendar = 0x12345678;
  clock.stamp = 0xAABBCCDD11223344ull;
  clock.stampStep = 0;  // every counter read gives the same value
  clock.performanceStep = 10;
  CoreSystem core(clock);
  // The counter stands still, so the seed sees the same value however many calibration reads come
  // before it. The state therefore equals the first row of the seed table.
  EXPECT_EQ(core.GetRandomState(), (RandomState{0xC5592306u, 0x11029105u}));
  const std::uint32_t expected[] = {0x798BF67Bu, 0x961A1F59u, 0xD4B76E07u, 0x6B305373u, 0x1703D6A0u};
  for (std::uint32_t value : expected) EXPECT_EQ(core.NextRandom(), value);
}

TEST(CoreSystemRandom, FloatsInRangeScaleOneDraw) {
  SteppingClock clock;
  clock.calendar = 1700000000;
  clock.hasStamp = false;
  CoreSystem core(clock);
  RandomState state = core.GetRandomState();
  for (int i = 0; i < 1000; ++i) {
    // This copy of the state advances in step with the core, which shows that each float uses up
    // exactly one draw.
    state = CoreSystem::StepRandom(state);
    // x / 2^32 lies in [0, 1) and is stretched over the width of 5: x = 0x80000000 gives -2 + 0.5
    // * 5 = 0.5.
    const float expected = static_cast<float>(-2.0 + state.x * (1.0 / 4294967296.0) * 5.0);
    const float value = core.RandomFloatInRange(-2.0f, 3.0f);
    EXPECT_GE(value, -2.0f);
    EXPECT_LT(value, 3.0f);
    // Near the top of the range the double is just below 3, but rounding it to float gives 3.0.
    // The result is held to the largest float below 3 so that the upper bound stays excluded.
    EXPECT_FLOAT_EQ(value, std::min(expected, std::nextafter(3.0f, 0.0f)));
  }
}

// One generator serves every thread: the values drawn together must be exactly the
// first N values of the sequence, none lost and none repeated.
TEST(CoreSystemRandomThreaded, ConcurrentDrawsShareOneSequence) {
  SteppingClock clock;
  clock.calendar = 1700000000;
  clock.hasStamp = false;
  CoreSystem core(clock);
  const RandomState start = core.GetRandomState();

  constexpr int kThreads = 4;
  constexpr int kDraws = 10000;
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  struct Slot {
    CoreSystem* core;
    std::vector<std::uint32_t>* out;
  };
  std::vector<Slot> slots;
  // The list of slots is complete before a thread starts, because each thread keeps a pointer to
  // its slot and a growing vector would move them.
  for (auto& out : drawn) slots.push_back({&core, &out});
  std::vector<platform::Thread> threads;
  for (Slot& slot : slots) {
    threads.push_back(platform::Thread::Start(
        [](void* parameter) {
          auto* s = static_cast<Slot*>(parameter);
          // Each thread appends to its own vector, so the generator is the only thing they share.
          for (int i = 0; i < kDraws; ++i) s->out->push_back(s->core->NextRandom());
        },
        &slot, "Draw", 0, 0));
  }
  for (platform::Thread& thread : threads) thread.Join();

  std::vector<std::uint32_t> all;
  for (const auto& out : drawn) all.insert(all.end(), out.begin(), out.end());
  std::vector<std::uint32_t> expected;
  RandomState state = start;
  for (int i = 0; i < kThreads * kDraws; ++i) {
    state = CoreSystem::StepRandom(state);
    expected.push_back(state.x);
  }
  // Which thread gets which value is up to the scheduler, so both lists are sorted. A lost or
  // repeated value still makes them differ.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

TEST(CoreSystemClock, MedianOfAnEvenCountIsTheMeanOfTheTwoMiddleRates) {
  std::vector<double> rates;
  for (int i = 64; i >= 1; --i) rates.push_back(i * 10.0);  // unsorted on purpose
  // The rates run from 10 to 640, so the 32nd and 33rd in order are 320 and 330 and the median is
  // 325. An empty list gives 0.
  EXPECT_DOUBLE_EQ(CoreSystem::MedianRate(rates), (320.0 + 330.0) / 2);
  EXPECT_DOUBLE_EQ(CoreSystem::MedianRate({5.0, 1.0, 3.0}), 3.0);
  EXPECT_DOUBLE_EQ(CoreSystem::MedianRate({}), 0.0);
}

TEST(CoreSystemClock, CalibratesTheCounterAgainstThePerformanceCounter) {
  SteppingClock clock;
  clock.frequency = 1000000;
  clock.performance = 5000;
  clock.performanceStep = 10;
  clock.stamp = 1000;
  clock.stampStep = 64;
  CoreSystem core(clock);

  // Reads: start count, 64 samples, the seed, then one per sample again. Each sample is
  // re-read 64 performance reads and 65 counter reads later.
  EXPECT_EQ(clock.stampReads, 1 + 64 + 1 + 64);
  EXPECT_TRUE(core.HasTimeStampCounter());
  EXPECT_EQ(core.GetStartCount(), 1000u);
  // Between the two reads of a sample the counter moves 65 * 64 = 4160 ticks and the performance
  // counter 64 * 10 = 640 microseconds, which makes 6,500,000 ticks a second. The 65th counter
  // read is the seed's, taken between the two passes.
  const double rate = 65.0 * 64 * 1000000 / (64.0 * 10);
  EXPECT_DOUBLE_EQ(core.GetTicksPerSecond(), rate);
  EXPECT_DOUBLE_EQ(core.GetSecondsPerTick(), 1.0 / rate);
  // The seed's read follows the start count and 64 samples, so it sees 1000 + 65 * 64 = 5160.
  EXPECT_EQ(core.GetRandomState(),
            CoreSystem::SeedRandomState(CoreSystem::DeriveSeed(0, 1000 + 65 * 64, true)));

  // Seconds are counter ticks since start-up over the rate; a counter behind the start
  // gives negative time rather than a huge one.
  clock.stampStep = 0;
  const struct {
    std::int64_t ticksFromStart;
    double seconds;
  } cases[] = {{0, 0.0}, {static_cast<std::int64_t>(rate * 2.5), 2.5}, {-65000, -0.01}};
  for (const auto& c : cases) {
    // A negative offset wraps in unsigned arithmetic and leaves the counter behind its start
    // value. The core has to read the difference as signed: -65000 ticks at 6,500,000 a second are
    // -0.01 seconds.
    clock.stamp = 1000 + static_cast<std::uint64_t>(c.ticksFromStart);
    EXPECT_NEAR(core.GetSeconds(), c.seconds, 1e-12) << c.ticksFromStart;
  }
}

// Two processes measure slightly different rates; a clock source that knows its rate
// gives it, and both then read the same seconds from the same count.
TEST(CoreSystemClock, AGivenCounterRateReplacesTheMeasuredOneAndABadOneIsIgnored) {
  std::vector<double> seconds;
  for (const std::int64_t performanceStep : {10, 11}) {
    SteppingClock clock;
    clock.performanceStep = performanceStep;
    clock.stamp = 1000;
    clock.stampStep = 64;
    CoreSystem core(clock);
    const double measured = core.GetTicksPerSecond();
    // Zero, a negative rate, not-a-number and infinity must all leave the measured rate in place.
    for (const double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
      core.SetTimeStampRate(bad);
      EXPECT_EQ(core.GetTicksPerSecond(), measured) << bad;
    }
    core.SetTimeStampRate(1e9);
    EXPECT_EQ(core.GetTicksPerSecond(), 1e9);
    clock.stampStep = 0;
    clock.stamp = 1000 + 16666667;
    seconds.push_back(core.GetSeconds());
  }
  // Exact equality is meant: the same count, start and rate must give the same bits, although the
  // measured rates differed.
  EXPECT_EQ(seconds[0], seconds[1]);
  EXPECT_DOUBLE_EQ(seconds[0], 0.016666667);

  SteppingClock noCounter;
  noCounter.hasStamp = false;
  CoreSystem core(noCounter);
  // Giving a rate does not switch on a counter that the clock lacks.
  core.SetTimeStampRate(1e9);
  EXPECT_FALSE(core.HasTimeStampCounter());
  EXPECT_EQ(core.GetTicksPerSecond(), 0.0);
}

TEST(CoreSystemClock, WithoutACounterSecondsFollowTheTickCountAndWrapWithIt) {
  SteppingClock clock;
  clock.hasStamp = false;
  clock.calendar = 1700000000;
  CoreSystem core(clock);
  EXPECT_FALSE(core.HasTimeStampCounter());
  EXPECT_EQ(core.GetStartCount(), 0u);
  EXPECT_EQ(core.GetTicksPerSecond(), 0.0);
  EXPECT_EQ(core.GetSecondsPerTick(), 1.0);
  EXPECT_EQ(clock.stampReads, 0);
  EXPECT_EQ(core.GetRandomState(), CoreSystem::SeedRandomState(1700000000));

  // A tick is a millisecond. The largest 32-bit count is about 49.7 days, after which the count
  // starts again at zero.
  const struct {
    std::uint32_t ticks;
    double seconds;
  } cases[] = {{0, 0.0}, {1, 0.001}, {1234, 1.234}, {0xFFFFFFFFu, 4294967.295}};
  for (const auto& c : cases) {
    clock.ticks = c.ticks;
    EXPECT_NEAR(core.GetSeconds(), c.seconds, 1e-9) << c.ticks;
  }
}

TEST(CoreSystemClock, AStalledPerformanceCounterFallsBackToTheTickCount) {
  SteppingClock clock;
  clock.performanceStep = 0;  // no interval to measure a rate over
  clock.stampStep = 100;
  CoreSystem core(clock);
  EXPECT_FALSE(core.HasTimeStampCounter());
  clock.ticks = 2500;
  EXPECT_DOUBLE_EQ(core.GetSeconds(), 2.5);
}

TEST(CoreSystem, TheProcessWideCoreRunsFromStartUp) {
  const double first = GetSeconds();
  const double second = GetSeconds();
  EXPECT_GE(first, 0.0);
  EXPECT_GE(second, first);
  // Comparing addresses shows that the free function hands out the instance's own string and not
  // an equal copy.
  EXPECT_EQ(&GetCoreNameString(), &CoreSystem::Instance().GetCoreNameString());
}

TEST(CoreSystemDeathTest, StartUpLetsTheHeapKeepBigBlocks) {
#if TORVA_TEST_SANITIZER_HEAP
  GTEST_SKIP() << "the sanitizer's heap takes no settings";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with an untuned heap
  // The body runs in a child process and reports through its exit code. The count of mapped blocks
  // is taken before and after an 8 MiB allocation; if it has not changed, the block came from the
  // heap and not from a mapping of its own. _Exit ends the child at once, without exit handlers or
  // static destructors.
  EXPECT_EXIT(
      {
        CoreSystem::Startup();
        constexpr std::size_t kSize = 8u << 20;  // past the heap's default mapping threshold
        const std::size_t mappedBefore = mallinfo2().hblks;
        void* block = std::malloc(kSize);
        const bool fromHeap = block != nullptr && mallinfo2().hblks == mappedBefore;
        std::free(block);
        std::_Exit(fromHeap ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
