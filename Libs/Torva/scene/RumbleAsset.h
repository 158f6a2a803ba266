#pragma once

// A rumble pattern: two sampled strength curves, one a motor, over a fixed duration,
// described by a ".rbl" text-data file from the rumble cache's bundles. Starting a
// rumble samples it into the device's table (InputDevice::StartRumble).

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/AssetCache.h"
#include "scene/InputDevice.h"

class RumbleCache;
class TextData;

class RumbleAsset : public CachedAsset, public RumblePattern {
 public:
  // A pattern holds at most this many samples.
  static constexpr int kMaxSamples = 65535;
  static constexpr int kDefaultSampleRate = 10;

  // Finds the name's file in the cache's bundles and reads it.
  RumbleAsset(std::string name, const RumbleCache& cache);
  // Reads already parsed text data (null leaves the asset unloaded).
  RumbleAsset(std::string name, std::unique_ptr<TextData> data);
  ~RumbleAsset() override;

  // ceil(sampleRate * duration) samples of both motors, at the input manager's rumble
  // scale. An unloaded pattern leaves the table empty.
  void SampleMotors(RumbleTable& table, bool& looped) const override;
  // Fills one motor's column (0 left, 1 right) of the first `count` samples from a
  // "LeftMotor" or "RightMotor" section; a null section is a silent motor.
  void SamplePattern(const TextData* section, RumbleTable& table, int count, int motor) const;
  // The same at a given rumble scale.
  void SamplePattern(const TextData* section, RumbleTable& table, int count, int motor, float rumbleScale) const;

  // The number of samples of a pattern, 0 when there are none or too many would be.
  static int CountSamples(int sampleRate, float duration);
  // A percent as a 16-bit strength at a rumble scale (1.0 is full).
  static uint16_t PercentToStrength(int percent, float rumbleScale);

  bool loaded = false;
  std::unique_ptr<TextData> textData;
  float duration = 0.0f;
  int sampleRate = 0;

 private:
  void ReadHeader();
  void SampleMotors(RumbleTable& table, bool& looped, float rumbleScale) const;
};
