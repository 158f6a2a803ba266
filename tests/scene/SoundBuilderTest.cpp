// Sound descriptions mixed into wave files and loaded by the wave asset's own reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DescriptionBuildSupport.h"
#include "scene/WaveAsset.h"
#include "tools/soundbuild/SoundBuilder.h"

namespace {

// Gives the checks frames and levels instead of raw bytes. At and Frames both dereference
// asset.format without a test, so they may be used only after Load has succeeded, which is why the
// tests call Load inside ASSERT_TRUE.
struct LoadedWave {
  WaveAsset asset{"built.wav"};
  // Sample i of a channel in -1..1.
  double At(std::size_t frame, int channel = 0) const {
    const platform::AudioFormat& f = *asset.format;
    const std::size_t index = frame * f.channels + static_cast<std::size_t>(channel);
    // Eight-bit samples are unsigned with silence at 128, so 128 reads as 0.0, 255 as 1.0 and 1 as
    // -1.0.
    if (f.bitsPerSample == 8) return (asset.samples[index] - 128) / 127.0;
    const auto low = asset.samples[index * 2];
    const auto high = asset.samples[index * 2 + 1];
    // The index counts samples, so a 16-bit one starts at twice that byte, low byte first. The
    // cast restores the sign: bytes 0x01 and 0x80 join to 0x8001, which becomes -32767 and reads
    // as -1.0.
    return static_cast<std::int16_t>(low | high << 8) / 32767.0;
  }
  std::size_t Frames() const { return asset.dataSize / asset.format->blockAlign; }
};

::testing::AssertionResult Load(const std::string& description, LoadedWave& wave) {
  // A failed build returns before the wave is touched, and its line and message become the text of
  // the caller's failed assertion.
  const DescriptionBuild built = BuildDescriptionText(&BuildWave, description);
  if (!built.built) return ::testing::AssertionFailure() << built.error.line << ": " << built.error.message;
  if (!wave.asset.LoadFromImage(built.bytes)) return ::testing::AssertionFailure() << "the wave does not load";
  return ::testing::AssertionSuccess();
}

TEST(SoundBuilder, WavesLoadWithTheDescribedFormatAndLength) {
  // Frames are rate times duration, as in 8000 * 0.25 = 2000. The first row gives no rate,
  // channels or bits and so pins the defaults; the last has no voice at all and must still fill
  // its whole second.
  const struct {
    const char* text;
    std::uint16_t channels, bits;
    std::uint32_t rate;
    std::size_t frames;
  } cases[] = {
      {"Duration = 0.5; [Tone] { Frequency = 440; }", 1, 16, 22050, 11025},
      {"SampleRate = 8000; Channels = 2; Bits = 8; Duration = 0.25; [Noise] { }", 2, 8, 8000, 2000},
      {"SampleRate = 44100; Channels = 2; Duration = 1;", 2, 16, 44100, 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LoadedWave wave;
    ASSERT_TRUE(Load(c.text, wave));
    EXPECT_EQ(wave.asset.format->formatTag, 1);
    EXPECT_EQ(wave.asset.format->channels, c.channels);
    EXPECT_EQ(wave.asset.format->bitsPerSample, c.bits);
    EXPECT_EQ(wave.asset.format->samplesPerSec, c.rate);
    EXPECT_EQ(wave.Frames(), c.frames);
    // Where a bundle's wave must hold its samples.
    EXPECT_EQ(wave.asset.dataOffset, WaveAsset::kBundleDataOffset);
    EXPECT_FLOAT_EQ(wave.asset.duration, static_cast<float>(c.frames) / c.rate);
  }
}

TEST(SoundBuilder, VoicesSoundWhereAndHowTheyAreDescribed) {
  LoadedWave wave;
  // A square tone of 100 Hz at 8000 samples a second: 40 samples up, 40 down, full envelope.
  ASSERT_TRUE(Load("SampleRate = 8000; Channels = 2; Duration = 1;\n"
                   "[Tone] { Wave = square; Frequency = 100; Start = 0.5; Length = 0.25; Volume = 0.5; Pan = -1;"
                   " Attack = 0; Release = 0; }",
                   wave));
  // Start 0.5 at 8000 samples a second is frame 4000, so 3999 is the last silent one. Length 0.25
  // adds 2000 frames and ends the tone at 6000.
  EXPECT_EQ(wave.At(3999, 0), 0.0);                        // before its start
  EXPECT_NEAR(wave.At(4000 + 10, 0), 0.5, 1e-4);           // first half cycle
  EXPECT_NEAR(wave.At(4000 + 50, 0), -0.5, 1e-4);          // second half cycle
  EXPECT_EQ(wave.At(4000 + 10, 1), 0.0);                   // panned hard left
  EXPECT_EQ(wave.At(6000 + 5, 0), 0.0);                    // after its length

  // A tune: A4 for a beat, a beat's rest, then A5 for two beats.
  LoadedWave tune;
  // A beat of 0.25 s is 2000 frames: A4 fills 0 to 2000, the rest 2000 to 4000, and A5 with its
  // two beats 4000 to 8000.
  ASSERT_TRUE(Load("SampleRate = 8000; Duration = 1;\n"
                   "[Tune] { Wave = sine; Beat = 0.25; Notes = A4 . A5:2; Volume = 1; Attack = 0; Release = 0; }",
                   tune));
  const auto peak = [&](std::size_t from, std::size_t to) {
    double most = 0.0;
    for (std::size_t i = from; i < to; ++i) most = std::max(most, std::abs(tune.At(i)));
    return most;
  };
  EXPECT_GT(peak(0, 2000), 0.99);
  EXPECT_EQ(peak(2000, 4000), 0.0);
  EXPECT_GT(peak(4000, 8000), 0.99);
  // A5 crosses zero twice as often as A4.
  const auto crossings = [&](std::size_t from, std::size_t to) {
    int count = 0;
    // Adds one for each change of sign between neighbours, with zero counted as positive. The loop
    // starts at from + 1 because it looks back one sample.
    for (std::size_t i = from + 1; i < to; ++i) count += (tune.At(i - 1) < 0.0) != (tune.At(i) < 0.0);
    return count;
  };
  // A4 is 440 Hz, so a quarter second holds 110 cycles with two crossings each, 220 in all. The
  // margin of 2 covers crossings that fall on the edges of the range.
  EXPECT_NEAR(crossings(0, 2000), 220, 2);
  EXPECT_NEAR(crossings(4000, 6000), 440, 2);
}

TEST(SoundBuilder, BadDescriptionsNameTheirLine) {
  // Each number is the line the error must name, counted from 1. Zero goes with the description
  // that lacks a Duration, since no line holds that fault. The row with two tones checks that the
  // error lands in the second section and not in the sound one before it.
  const std::vector<BadDescription> cases = {
      {"Duration = 1;\nSampleRate = 100;\n", 2},
      {"Duration = 1;\nChannels = 3;\n", 2},
      {"Duration = 1;\nBits = 12;\n", 2},
      {"SampleRate = 8000;\n", 0},
      {"Duration = 1;\nLoudness = 2;\n", 2},
      {"Duration = 1;\n[Tone]\n{\n  Frequency = 0;\n}\n", 4},
      {"Duration = 1;\n[Tone] { Frequency = 200; }\n[Tone]\n{\n  Wave = bell;\n  Frequency = 200;\n}\n", 5},
      {"Duration = 1;\n[Noise] { }\n[Tune]\n{\n  Notes = C4 H4;\n}\n", 5},
      {"Duration = 1;\n[Noise]\n{\n  Start = 2;\n}\n", 4},
      {"Duration = 1;\n[Chord] { }\n", 2},
  };
  ExpectBadDescriptionsFail(&BuildWave, cases);
}

TEST(SoundBuilder, TwoBuildsGiveTheSameBytes) {
  const std::string text =
      "Duration = 0.5; Channels = 2;\n[Noise] { Seed = 9; Smooth = 0.5; Pan = 0.3; }\n"
      "[Tone] { Wave = saw; Frequency = 300; Glide = 900; Decay = 0.1; Sustain = 0.4; }\n";
  // Noise and a gliding saw are both in the text, so a generator or phase that carried over from
  // the first build would change the second one's bytes.
  ExpectSameBytesTwice(&BuildWave, text);
}

}  // namespace
