/*
 * Builds the one process-wide core and runs its clock and random generator. The constructor
 * samples two counters, seeds the generator, creates the file system and the look-up fall-backs,
 * then reads the counters again to learn how fast the time-stamp counter runs. GetSeconds scales
 * that counter by the measured rate, or uses the tick count when there is no usable one. The
 * generator's whole state sits in one atomic word, and the free functions at the end forward to
 * the shared instance.
 */
#include "foundation/CoreSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "platform/ClockSource.h"
#include "platform/HeapTuning.h"
#include "platform/Thread.h"

namespace {
std::uint64_t Pack(RandomState state) { return static_cast<std::uint64_t>(state.c) << 32 | state.x; }
RandomState Unpack(std::uint64_t packed) {
  return {static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(packed >> 32)};
}

// Reads whichever clock source is installed at the moment of each read, so the core
// never holds on to a test's source after it is gone.
class InstalledClock final : public platform::ClockSource {
public:
  // Swapping the installed source changes these reads at once, but the core's start count, rate
  // and counter flag stay as start-up left them.
  std::int64_t ReadPerformanceCounter() override { return platform::GetClockSource().ReadPerformanceCounter(); }
  std::int64_t GetPerformanceFrequency() override { return platform::GetClockSource().GetPerformanceFrequency(); }
  std::uint32_t GetTickCount() override { return platform::GetClockSource().GetTickCount(); }
  std::int64_t GetCalendarTime() override { return platform::GetClockSource().GetCalendarTime(); }
  bool HasTimeStampCounter() override { return platform::GetClockSource().HasTimeStampCounter(); }
  std::uint64_t ReadTimeStampCounter() override { return platform::GetClockSource().ReadTimeStampCounter(); }
};
}  // namespace

CoreSystem& CoreSystem::Instance() {
  // Built in place and never destroyed: static objects may still read the clock while
  // the process exits.
  alignas(InstalledClock) static unsigned char clockStorage[sizeof(InstalledClock)];
  alignas(CoreSystem) static unsigned char coreStorage[sizeof(CoreSystem)];
  static CoreSystem* const core = [] {
    // Before the engine's big allocations start; best effort (a sanitizer's heap refuses it).
    platform::TuneHeap();
    // The clock is constructed first because the core's constructor already reads through it.
    // Nothing that constructor runs may call Instance(): re-entering a static that is still being
    // initialised is undefined.
    return new (coreStorage) CoreSystem(*new (clockStorage) InstalledClock());
  }();
  return *core;
}

CoreSystem::CoreSystem(platform::ClockSource& clock) : clock_(clock) {
  hasTimeStampCounter_ = ProbeTimeStampCounter();
  std::vector<ClockSample> samples;
  if (hasTimeStampCounter_) {
    // Read before the samples are taken, so the zero point of GetSeconds lies ahead of the rest of
    // start-up.
    startCount_ = clock_.ReadTimeStampCounter();
    samples = SampleClock();
  }

  const std::int64_t now = clock_.GetCalendarTime();
  const std::uint64_t counter = hasTimeStampCounter_ ? clock_.ReadTimeStampCounter() : 0;
  random_.store(Pack(SeedRandomState(DeriveSeed(now, counter, hasTimeStampCounter_))),
                std::memory_order_relaxed);

  fileSystem_ = std::make_unique<FileSystem>();
  notFoundSection_ = TextData::CreateFromText("", "NOT FOUND");
  emptyValue_ = std::make_unique<const TextDataValue>();

  // Re-read only now, so each rate spans the whole start-up.
  if (!samples.empty()) CalibrateClock(samples);
}

CoreSystem::~CoreSystem() = default;

void CoreSystem::Startup() { Instance(); }

bool CoreSystem::ProbeTimeStampCounter() { return clock_.HasTimeStampCounter(); }

std::vector<ClockSample> CoreSystem::SampleClock() {
  std::vector<ClockSample> samples;
  samples.reserve(kClockSampleCount);
  for (int i = 0; i < kClockSampleCount; ++i) {
    // Yielding first makes it less likely that the thread is switched out between the two reads
    // below, which would skew the pair.
    platform::Thread::Sleep(0);
    ClockSample sample;
    sample.performanceCounter = clock_.ReadPerformanceCounter();
    sample.timeStampCounter = static_cast<std::int64_t>(clock_.ReadTimeStampCounter());
    samples.push_back(sample);
  }
  return samples;
}

// Each sample gives one estimate of the rate. With a frequency of 10,000,000, an elapsed count of
// 5,000,000 is half a second; 1,500,000,000 ticks in that time give 3,000,000,000 ticks per
// second. The counters are read in the same order as in SampleClock, so a constant delay between
// the two reads cancels out.
void CoreSystem::CalibrateClock(std::vector<ClockSample>& samples) {
  const double frequency = static_cast<double>(clock_.GetPerformanceFrequency());
  std::vector<double> rates;
  rates.reserve(samples.size());
  for (const ClockSample& sample : samples) {
    platform::Thread::Sleep(0);
    const std::int64_t performanceNow = clock_.ReadPerformanceCounter();
    const std::uint64_t counterNow = clock_.ReadTimeStampCounter();
    // Subtracting as unsigned avoids signed overflow; the cast back makes a counter that went
    // backwards show up as negative.
    const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(performanceNow) -
                                                   static_cast<std::uint64_t>(sample.performanceCounter));
    // A counter that did not move (or went back) gives no rate; skip it rather than
    // sort an infinity or a NaN.
    if (elapsed <= 0) continue;
    const double ticks = static_cast<double>(counterNow - static_cast<std::uint64_t>(sample.timeStampCounter));
    const double rate = ticks * frequency / static_cast<double>(elapsed);
    if (std::isfinite(rate)) rates.push_back(rate);
  }
  samples.clear();

  // A few samples distorted by a thread switch end up at the ends of the sorted list and barely
  // move the median, where they would pull a mean.
  const double median = MedianRate(std::move(rates));
  if (median > 0.0) {
    ticksPerSecond_ = median;
    secondsPerTick_ = 1.0 / median;
  } else {
    // No usable rate: run on the tick count as without a counter.
    hasTimeStampCounter_ = false;
    startCount_ = 0;
  }
}

std::uint64_t CoreSystem::DeriveSeed(std::int64_t calendarSeconds, std::uint64_t timeStampCounter,
                                     bool hasTimeStampCounter) {
  const std::uint64_t seconds = static_cast<std::uint64_t>(calendarSeconds);
  // The seconds fill the high word, so 5 seconds and a counter of 7 give 0x500000007; the sum
  // wraps modulo 2^64. Without a counter, two starts within the same second get the same seed.
  return hasTimeStampCounter ? timeStampCounter + (seconds << 32) : seconds;
}

RandomState CoreSystem::SeedRandomState(std::uint64_t seed) {
  const std::uint32_t low = static_cast<std::uint32_t>(seed);
  const std::uint32_t high = static_cast<std::uint32_t>(seed >> 32);
  // 2 * low + 1 is odd even after wrapping, so x is not zero and the state cannot be {0, 0}, which
  // steps to itself forever. The shift keeps the carry below 2^30, under the multiplier, and each
  // step then keeps it there. Seed 0 starts from {1, 0} and yields x = 2131995753 with carry 0.
  return StepRandom({2u * low + 1u, high >> 2});
}

// The low half of the result is the new value and the high half the carry for the next step.
RandomState CoreSystem::StepRandom(RandomState state) {
  // a * x + c < 2^64 for any 32-bit x and c, so the product is exact.
  return Unpack(static_cast<std::uint64_t>(kRandomMultiplier) * state.x + state.c);
}

double CoreSystem::MedianRate(std::vector<double> rates) {
  if (rates.empty()) return 0.0;
  std::sort(rates.begin(), rates.end());
  // For 1, 2, 3 and 10 the middle index is 2, and the result is (2 + 3) / 2 = 2.5.
  const std::size_t middle = rates.size() / 2;
  if (rates.size() % 2 != 0) return rates[middle];
  return (rates[middle - 1] + rates[middle]) * 0.5;
}

void CoreSystem::SetTimeStampRate(double ticksPerSecond) {
  // Written as !(rate > 0) so that a NaN is refused as well. The start count stays, so the new
  // rate rescales all the time elapsed so far. The rate fields are plain doubles: call this while
  // no other thread reads the clock.
  if (!hasTimeStampCounter_ || !(ticksPerSecond > 0.0) || !std::isfinite(ticksPerSecond)) return;
  ticksPerSecond_ = ticksPerSecond;
  secondsPerTick_ = 1.0 / ticksPerSecond;
}

double CoreSystem::GetSeconds() const {
  if (hasTimeStampCounter_) {
    // Taken as signed, so a reading slightly behind the start count gives a small negative time
    // instead of a huge one.
    const auto elapsed = static_cast<std::int64_t>(clock_.ReadTimeStampCounter() - startCount_);
    return static_cast<double>(elapsed) * secondsPerTick_;
  }
  return clock_.GetTickCount() * 0.001;
}

std::uint32_t CoreSystem::NextRandom() {
  std::uint64_t current = random_.load(std::memory_order_relaxed);
  std::uint64_t next;
  do {
    next = Pack(StepRandom(Unpack(current)));
  } while (!random_.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return static_cast<std::uint32_t>(next);
}

float CoreSystem::RandomFloatInRange(float min, float max) {
  // The fraction is at least 0 and below 1: a draw of 2147483648 gives 0.5, which for the range 2
  // to 4 returns 3. The span is computed in double, so it cannot overflow as a float difference
  // could.
  const double fraction = NextRandom() * (1.0 / 4294967296.0);
  float value = static_cast<float>(min + fraction * (static_cast<double>(max) - min));
  // Rounding to float can land on max itself.
  if (min < max && value >= max) value = std::nextafter(max, min);
  return value;
}

std::uint64_t CoreSystem::ReadTimeStampCounter() const { return clock_.ReadTimeStampCounter(); }

RandomState CoreSystem::GetRandomState() const { return Unpack(random_.load(std::memory_order_relaxed)); }

// The state is stored as given, without the seeding step; {0, 0} would make every later draw 0.
void CoreSystem::SetRandomState(RandomState state) { random_.store(Pack(state), std::memory_order_relaxed); }

double GetSeconds() { return CoreSystem::Instance().GetSeconds(); }
std::uint32_t NextRandom() { return CoreSystem::Instance().NextRandom(); }
std::uint64_t ReadTimeStampCounter() { return CoreSystem::Instance().ReadTimeStampCounter(); }
std::string& GetCoreNameString() { return CoreSystem::Instance().GetCoreNameString(); }
