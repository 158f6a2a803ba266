/*
 * Turns a text description of a rumble pattern into a table of 16-bit motor strengths, two per
 * sample. The constructors obtain the text and ReadHeader decides whether it is usable;
 * SampleMotors then sizes the table and runs SamplePattern once for each motor. Percentages are
 * multiplied by the rumble scale while sampling, so a later change of scale does not reach a table
 * that is already filled.
 */
#include "scene/RumbleAsset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/InputManager.h"
#include "scene/RumbleCache.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxStrength = 65535;

// Truncation toward zero that pattern data cannot turn into undefined behaviour:
// NaN gives 0 and anything beyond an int saturates.
int TruncToInt(float value) {
  // NaN is the one value that differs from itself.
  if (!(value == value)) return 0;
  // This is the greatest float below 2^31; the int maximum has no exact float form.
  if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// A computed strength as a sample: truncated, and kept within 0..65535.
uint16_t ToSample(float value) {
  // Written as a negated test so that NaN also gives 0.
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(kMaxStrength)) return kMaxStrength;
  return static_cast<uint16_t>(value);
}

// The wide argument lets callers add two samples, up to 131070, before the sum is cut to the
// range.
uint16_t ToSample(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, kMaxStrength)); }

float CurrentRumbleScale() {
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->rumbleScale : 1.0f;
}

}  // namespace

// The parameter has been moved from by the time the body runs, so the file name is made from the
// member.
RumbleAsset::RumbleAsset(std::string name, const RumbleCache& cache) : CachedAsset(std::move(name)) {
  // Patterns come from the cache's bundles alone; there is no disk fall-back.
  textData = cache.LoadFromBundles(GetFileName(this->name));
  ReadHeader();
}

RumbleAsset::RumbleAsset(std::string name, std::unique_ptr<TextData> data)
    : CachedAsset(std::move(name)), textData(std::move(data)) {
  ReadHeader();
}

RumbleAsset::~RumbleAsset() = default;

void RumbleAsset::ReadHeader() {
  // A missing version reads as 0, so it is refused like any version other than 1, and the asset
  // stays unloaded.
  if (textData == nullptr || textData->GetInt("Version", 0) != 1) return;
  duration = static_cast<float>(textData->GetFloat("Duration", 0.0));
  sampleRate = textData->GetInt("SampleRate", kDefaultSampleRate);
  // Only zero is refused here; CountSamples turns a negative product into no samples.
  loaded = duration != 0.0f && sampleRate != 0;
}

int RumbleAsset::CountSamples(int rate, float seconds) {
  const float product = static_cast<float>(rate) * seconds;
  // Data can ask for none, a negative number or an absurd number of samples.
  if (!(product > 0.0f)) return 0;
  // Rounded up so that the last part of a sample is still covered: 30 per second for 0.05 seconds
  // is 1.5, which gives 2.
  const float count = std::ceil(product);
  if (count >= static_cast<float>(kMaxSamples)) return kMaxSamples;
  return static_cast<int>(count);
}

uint16_t RumbleAsset::PercentToStrength(int percent, float rumbleScale) {
  const float full = rumbleScale * 65535.0f;
  uint64_t k = 0;
  // The literal rounds to 2^32 as a float, and converting that to 32 bits would be undefined. NaN
  // fails both tests and leaves k at 0.
  if (full >= 4294967295.0f) {
    k = 4294967295u;
  } else if (full > 0.0f) {
    k = static_cast<uint32_t>(full);
  }
  // Percentages above 100 are kept, since a low scale can bring them back into range: 200 at a
  // scale of 0.5 gives 200 * 32767 / 100 = 65534.
  const uint64_t p = percent < 0 ? 0 : static_cast<uint64_t>(percent);
  // 64-bit: a large percent times the scale would wrap in 32.
  return static_cast<uint16_t>(std::min<uint64_t>(p * k / 100, kMaxStrength));
}

void RumbleAsset::SampleMotors(RumbleTable& table, bool& looped) const {
  SampleMotors(table, looped, CurrentRumbleScale());
}

void RumbleAsset::SampleMotors(RumbleTable& table, bool& looped, float rumbleScale) const {
  // Both outputs are reset first, so an early return leaves an empty table that does not loop.
  table = RumbleTable{};
  looped = false;
  if (!loaded || textData == nullptr) return;
  const int count = CountSamples(sampleRate, duration);
  if (count == 0) return;
  table.sampleCount = count;
  table.sampleRate = static_cast<float>(sampleRate);
  // Left strengths take the even places and right ones the odd.
  table.samples.assign(static_cast<size_t>(count) * 2, 0);
  SamplePattern(textData->FindSection("LeftMotor", true), table, count, 0, rumbleScale);
  SamplePattern(textData->FindSection("RightMotor", true), table, count, 1, rumbleScale);
  looped = textData->GetBool("Looped", false);
}

void RumbleAsset::SamplePattern(const TextData* section, RumbleTable& table, int count, int motor) const {
  SamplePattern(section, table, count, motor, CurrentRumbleScale());
}

void RumbleAsset::SamplePattern(const TextData* section, RumbleTable& table, int count, int motor,
                                float rumbleScale) const {
  if (motor != 0 && motor != 1) return;
  // The caller's count is cut to what the table holds, so put cannot write past its end.
  count = std::clamp(count, 0, static_cast<int>(std::min<size_t>(table.samples.size() / 2, kMaxSamples)));
  auto put = [&](int i, uint16_t value) { table.samples[static_cast<size_t>(i) * 2 + motor] = value; };
  int i = 0;
  // Goes on from the shared index, so samples already written stay.
  auto silenceRest = [&] {
    for (; i < count; ++i) put(i, 0);
  };
  if (section == nullptr) return silenceRest();

  const std::string pattern = ToLower(section->GetString("pattern", ""));
  const uint16_t first = PercentToStrength(section->GetInt("min", 0), rumbleScale);
  const uint16_t second = PercentToStrength(section->GetInt("max", 0), rumbleScale);
  // Sorted, so data with min and max swapped gives the same pattern.
  const int low = std::min(first, second);
  const int high = std::max(first, second);
  const float span = static_cast<float>(high - low);
  const float rate = static_cast<float>(sampleRate);
  const float length = static_cast<float>(section->GetFloat("cyclelength", 0.0));
  const float offset = static_cast<float>(section->GetFloat("cycleoffset", 0.0));

  if (pattern == "fixed") {
    for (; i < count; ++i) put(i, static_cast<uint16_t>(high));
  } else if (pattern == "random") {
    for (; i < count; ++i) {
      // Equal limits would mean a remainder by zero. The remainder also keeps high itself out of
      // the results.
      const int value = low == high ? low : low + static_cast<int>(NextRandom() % static_cast<uint32_t>(high - low));
      put(i, static_cast<uint16_t>(value));
    }
  } else if ((pattern == "sine" || pattern == "square") && length > 0.0f) {
    const bool square = pattern == "square";
    for (; i < count; ++i) {
      // Offset and cycle length are in seconds. At 60 samples per second, a 0.5 second cycle takes
      // 30 samples, so sample 15 without an offset sits at pi.
      const float phase = static_cast<float>(2.0 * kPi * (static_cast<float>(i) + rate * offset)) / (rate * length);
      const float wave = std::sin(phase);
      if (square) {
        put(i, static_cast<uint16_t>(wave >= 0.0f ? high : low));
      } else {
        // The wave is lifted from -1..1 to 0..2 and halved, so it spans low to high.
        put(i, ToSample(int64_t{low} + ToSample((wave + 1.0f) * span / 2.0f)));
      }
    }
  } else if ((pattern == "sawtoothleft" || pattern == "sawtoothright") && length > 0.0f) {
    const int period = TruncToInt(rate * length);
    // A cycle shorter than one sample has no defined position: silent.
    if (period <= 0) return silenceRest();
    const uint32_t shift = static_cast<uint32_t>(TruncToInt(rate * offset));
    const bool rising = pattern == "sawtoothleft";
    for (; i < count; ++i) {
      // A period of 4 gives fractions 0, 0.25, 0.5 and 0.75, so the rising form never reaches
      // high, while the falling one starts there and stops short of low.
      const uint32_t position = (static_cast<uint32_t>(i) + shift) % static_cast<uint32_t>(period);
      float fraction = static_cast<float>(position) / static_cast<float>(period);
      if (!rising) fraction = 1.0f - fraction;
      put(i, ToSample(int64_t{low} + ToSample(fraction * span)));
    }
  } else if (pattern == "adsr") {
    const float sustain = static_cast<float>(PercentToStrength(section->GetInt("sustain", 0), rumbleScale));
    const float lowF = static_cast<float>(low);
    const float highF = static_cast<float>(high);
    // Each segment writes value(j / n) for j = 0..n-1, cut short when the table is full.
    auto segment = [&](const char* key, auto value) {
      // A zero or negative time skips the segment. At 8 samples per second, 0.5 seconds gives t =
      // 0, 0.25, 0.5 and 0.75; the end value is left to whatever follows.
      const int n = TruncToInt(rate * static_cast<float>(section->GetFloat(key, 0.0)));
      for (int j = 0; j < n && i < count; ++j, ++i) {
        put(i, ToSample(value(static_cast<float>(j) / static_cast<float>(n))));
      }
    };
    segment("attacktime", [&](float t) { return lowF + t * (highF - lowF); });
    segment("decaytime", [&](float t) { return sustain + (1.0f - t) * (highF - sustain); });
    segment("sustaintime", [&](float) { return sustain; });
    segment("releasetime", [&](float t) { return lowF + (1.0f - t) * (sustain - lowF); });
    // Time left after the release holds the low strength, not silence.
    for (; i < count; ++i) put(i, static_cast<uint16_t>(low));
  } else {
    silenceRest();
  }
}
