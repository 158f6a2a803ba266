#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ClockSource;
}
class FileSystem;
class TextData;
class TextDataValue;
class TorvaParticleManager;
struct ParticleMemoryCounter;

// The state of the multiply-with-carry generator: the current value and the carry.
struct RandomState {
  std::uint32_t x = 0;
  std::uint32_t c = 0;
  bool operator==(const RandomState&) const = default;
};

// A performance-counter and time-stamp-counter reading taken back to back.
struct ClockSample {
  std::int64_t performanceCounter = 0;
  std::int64_t timeStampCounter = 0;
};

// The process-wide core services: the calibrated engine clock, the random generator,
// the file system, the shared fall-backs of text-data look-ups, the core name text and
// the particle system's two pointer slots. Built on first use (which first tunes the
// runtime heap for the engine's allocation pattern) and never torn down, so any static
// object, during start-up or exit, may use it.
class CoreSystem {
public:
  static constexpr std::uint32_t kRandomMultiplier = 0x7F13AC69u;  // 2131995753
  static constexpr int kClockSampleCount = 64;

  static CoreSystem& Instance();
  // Builds the process-wide core now rather than at its first use.
  static void Startup();

  // Runs the start-up sequence against a clock: probe, sample, seed, calibrate.
  // Instance() reads the installed clock source (platform::SetClockSource); tests that
  // drive a clock of their own build their own core on it.
  explicit CoreSystem(platform::ClockSource& clock);
  ~CoreSystem();
  CoreSystem(const CoreSystem&) = delete;
  CoreSystem& operator=(const CoreSystem&) = delete;

  // The pure steps of start-up and of the generator.
  static std::uint64_t DeriveSeed(std::int64_t calendarSeconds, std::uint64_t timeStampCounter,
                                  bool hasTimeStampCounter);
  static RandomState SeedRandomState(std::uint64_t seed);  // one step past (x0, c0)
  static RandomState StepRandom(RandomState state);
  // The middle rate, or the mean of the two middle ones for an even count; 0 when empty.
  static double MedianRate(std::vector<double> rates);

  double GetSeconds() const;
  std::uint32_t NextRandom();
  float RandomFloatInRange(float min, float max);
  std::uint64_t ReadTimeStampCounter() const;
  std::string& GetCoreNameString() { return coreName_; }
  FileSystem& GetFileSystem() { return *fileSystem_; }
  // What text-data look-ups return for a missing section or value; never modified.
  const TextData& GetNotFoundSection() const { return *notFoundSection_; }
  const TextDataValue& GetEmptyValue() const { return *emptyValue_; }

  bool HasTimeStampCounter() const { return hasTimeStampCounter_; }
  std::uint64_t GetStartCount() const { return startCount_; }
  double GetTicksPerSecond() const { return ticksPerSecond_; }
  double GetSecondsPerTick() const { return secondsPerTick_; }
  // For a clock source whose time-stamp counter runs at a rate it knows (the test kit's):
  // seconds are read at that rate instead of the one measured at start-up, so they come
  // out the same in every process. Nothing changes without a counter.
  void SetTimeStampRate(double ticksPerSecond);
  RandomState GetRandomState() const;
  // Replays start the generator from a state of their own.
  void SetRandomState(RandomState state);

  TorvaParticleManager* GetParticleManager() const { return particleManager_; }
  void SetParticleManager(TorvaParticleManager* manager) { particleManager_ = manager; }
  ParticleMemoryCounter* GetParticleMemoryCounter() const { return particleMemoryCounter_; }
  void SetParticleMemoryCounter(ParticleMemoryCounter* counter) { particleMemoryCounter_ = counter; }
  void ResetParticleMemoryCounter() { particleMemoryCounter_ = nullptr; }

private:
  bool ProbeTimeStampCounter();
  std::vector<ClockSample> SampleClock();
  void CalibrateClock(std::vector<ClockSample>& samples);

  platform::ClockSource& clock_;
  bool hasTimeStampCounter_ = false;
  std::uint64_t startCount_ = 0;
  double ticksPerSecond_ = 0.0;
  double secondsPerTick_ = 1.0;
  // x in the low word, c in the high word, so a step is one compare-and-swap and any
  // thread may draw.
  std::atomic<std::uint64_t> random_{0};
  std::unique_ptr<FileSystem> fileSystem_;
  std::unique_ptr<const TextData> notFoundSection_;
  std::unique_ptr<const TextDataValue> emptyValue_;
  std::string coreName_;
  TorvaParticleManager* particleManager_ = nullptr;
  ParticleMemoryCounter* particleMemoryCounter_ = nullptr;
};

// Seconds since the core started, on the calibrated clock.
double GetSeconds();
std::uint32_t NextRandom();
std::uint64_t ReadTimeStampCounter();
// The shared core name text (the per-user data folder's name).
std::string& GetCoreNameString();
