/*
 * Checks how a rumble pattern goes from text to motor strengths, and how patterns are cached and
 * played. Text is parsed into a TextData that a RumbleAsset takes over; SampleMotors then fills a
 * RumbleTable with 16-bit strengths, two per sample. Several tests go through SampleMotor, which
 * pulls one motor's column out of a ten-sample table, so the expected lists can be worked out by
 * hand. The cache tests put such text into a bundle, fetch it by name through RumbleCache and hand
 * it to a pad.
 */
#include "scene/RumbleAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleWrapper.h"
#include "scene/InputTestSupport.h"
#include "scene/RumbleCache.h"
#include "tools/hotbuild/HotBuilder.h"
#include "foundation/BundleTestSupport.h"

namespace {

// Full strength is 65535, so 20 percent is 65535 * 20 / 100 = 13107. The half is 32767.5 cut down
// to 32767, not rounded up.
constexpr uint16_t kLow20 = 13107;   // 20 percent
constexpr uint16_t kHigh80 = 52428;  // 80 percent
constexpr uint16_t kHalf = 32767;    // 50 percent

// A pattern parsed from text (no cache involved).
RumbleAsset MakePattern(const std::string& text) {
  return RumbleAsset("test.rbl", TextData::CreateFromText(text, "test.rbl"));
}

// One motor's column of a 1 s pattern at 10 samples a second.
std::vector<int> SampleMotor(const std::string& motorBody, int motor = 0) {
  const char* section = motor == 0 ? "LeftMotor" : "RightMotor";
  const RumbleAsset asset = MakePattern("Version = 1; Duration = 1; [" + std::string(section) + "]{" + motorBody + "}");
  RumbleTable table;
  bool looped = true;
  asset.SampleMotors(table, looped);
  std::vector<int> column;
  // Strengths are interleaved, so sample i of motor m sits at 2 * i + m; sample 3 of the right
  // motor is at index 7.
  for (int i = 0; i < table.sampleCount; ++i) column.push_back(table.samples[static_cast<size_t>(i) * 2 + motor]);
  return column;
}

TEST(RumbleStrength, PercentsBecomeStrengthsAtTheRumbleScale) {
  struct Case {
    int percent;
    float scale;
    uint16_t strength;
  };
  // The strength is p * k / 100, held to 0..65535. For 50 at 2.0, k is 131070 and the result
  // 65535; 101 at 1.0 would give 66190 and is capped.
  const Case cases[] = {
      {20, 1.0f, kLow20}, {80, 1.0f, kHigh80},  {100, 1.0f, 65535}, {0, 1.0f, 0},
      {101, 1.0f, 65535}, {-5, 1.0f, 0},        {INT_MIN, 1.0f, 0},
      // p * k needs more than 32 bits here; wrapped, it would be small.
      {INT_MAX, 1.0f, 65535}, {70000, 1.0f, 65535},
      // k = trunc(0.5 * 65535) = 32767.
      {100, 0.5f, 32767}, {50, 2.0f, 65535}, {100, 0.0f, 0}, {100, -1.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RumbleAsset::PercentToStrength(c.percent, c.scale), c.strength) << c.percent << " at " << c.scale;
  }
}

// The larger limit counts as high whichever key holds it. A fixed pattern plays the high strength,
// an envelope with no times rests at the low one, and random strengths run from low up to but not
// including high.
TEST(RumbleStrength, MinAndMaxInEitherOrderGiveTheSameLowAndHigh) {
  for (const char* limits : {"min = 20; max = 80;", "min = 80; max = 20;"}) {
    SCOPED_TRACE(limits);
    EXPECT_EQ(SampleMotor(std::string("pattern = fixed; ") + limits), std::vector<int>(10, kHigh80));
    // The envelope's remainder is the low strength.
    EXPECT_EQ(SampleMotor(std::string("pattern = adsr; ") + limits), std::vector<int>(10, kLow20));
    for (int value : SampleMotor(std::string("pattern = random; ") + limits)) {
      EXPECT_GE(value, kLow20);
      EXPECT_LT(value, kHigh80);
    }
  }
  // Equal limits leave that half-open range empty, so this case must give the limit itself.
  EXPECT_EQ(SampleMotor("pattern = random; min = 50; max = 50;"), std::vector<int>(10, kHalf));
}

TEST(RumbleSampling, CountIsRoundedUpAndBounded) {
  struct Case {
    int rate;
    float duration;
    int count;
  };
  // Rate times duration is rounded up, so 9.5 gives 10 samples and 0.1 gives 1. A zero or negative
  // product gives none, as does NaN, while infinity and 1000000 are held to kMaxSamples.
  const Case cases[] = {
      {10, 1.0f, 10}, {10, 0.95f, 10}, {10, 0.01f, 1},  {10, 0.0f, 0},      {10, -1.0f, 0},
      {-10, 1.0f, 0}, {1000, 1000.0f, RumbleAsset::kMaxSamples},            {10, NAN, 0},
      {10, INFINITY, RumbleAsset::kMaxSamples},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RumbleAsset::CountSamples(c.rate, c.duration), c.count) << c.rate << " x " << c.duration;
  }
}

TEST(RumbleSampling, BothMotorsFillTheTableLeftFirst) {
  const RumbleAsset asset = MakePattern(
      "Version = 1; Duration = 0.95; Looped = true;"
      "[LeftMotor]{ pattern = FIXED; max = 20; }"
      "[RightMotor]{ pattern = fixed; max = 80; }");
  ASSERT_TRUE(asset.loaded);
  EXPECT_EQ(asset.sampleRate, 10);  // the default
  RumbleTable table;
  bool looped = false;
  asset.SampleMotors(table, looped);
  EXPECT_TRUE(looped);
  EXPECT_EQ(table.sampleCount, 10);
  EXPECT_EQ(table.sampleRate, 10.0f);
  std::vector<uint16_t> expected;
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {kLow20, kHigh80});
  EXPECT_EQ(table.samples, expected);
}

TEST(RumbleSampling, SineStartsHalfWayAndPeaksAQuarterIn) {
  // With ten samples a cycle the peak falls between samples 2 and 3, at 72 and 108 degrees. Both
  // come to about 0.976 of full strength, near 63930, and rounding decides which is larger. The
  // trough between samples 7 and 8 is near 1600 in the same way.
  const std::vector<int> sine = SampleMotor("pattern = sine; min = 0; max = 100; cyclelength = 1; cycleoffset = 0;");
  ASSERT_EQ(sine.size(), 10u);
  EXPECT_EQ(sine[0], kHalf);
  const int peak = *std::max_element(sine.begin(), sine.end());
  EXPECT_TRUE(sine[2] == peak || sine[3] == peak);
  EXPECT_GT(peak, 62000);
  EXPECT_LT(*std::min_element(sine.begin(), sine.end()), 3500);
  // A quarter-cycle offset starts at the peak.
  EXPECT_EQ(SampleMotor("pattern = sine; min = 0; max = 100; cyclelength = 1; cycleoffset = 0.25;")[0], 65535);

  // Four samples a cycle, shifted half a sample off the zero crossings.
  EXPECT_EQ(SampleMotor("pattern = square; min = 20; max = 80; cyclelength = 0.4; cycleoffset = 0.05;"),
            (std::vector<int>{kHigh80, kHigh80, kLow20, kLow20, kHigh80, kHigh80, kLow20, kLow20, kHigh80, kHigh80}));
}

TEST(RumbleSampling, TheRumbleScaleWeakensEveryStrength) {
  const RumbleAsset asset = MakePattern("Version = 1; Duration = 1;");
  const TextData* motor = TextData::CreateFromText("pattern = fixed; min = 20; max = 100;", "LeftMotor").release();
  // Takes back the text released on the line above, so it is freed when the test ends.
  const std::unique_ptr<const TextData> owned(motor);
  RumbleTable table;
  // Four values make two samples of two motors. The 7 is a marker that shows which entries a call
  // left alone.
  table.samples.assign(4, 7);
  asset.SamplePattern(motor, table, 2, 1, 0.5f);
  // Only the right motor's column of the two samples is written.
  EXPECT_EQ(table.samples, (std::vector<uint16_t>{7, 32767, 7, 32767}));
  // A count beyond the table is held to it.
  asset.SamplePattern(motor, table, 1000, 0, 0.25f);
  EXPECT_EQ(table.samples, (std::vector<uint16_t>{16383, 32767, 16383, 32767}));
}

// A rising period of 5 samples climbs by 65535 / 5 = 13107 a sample and stops at 52428, because
// the next position is already 0 again. The falling form starts a period at full strength;
// position 2 gives 0.6 of it, 39321.
TEST(RumbleSampling, SawtoothsRampThroughEachPeriod) {
  // P = 5 samples; an offset of 0.2 s shifts by 2.
  EXPECT_EQ(SampleMotor("pattern = sawtoothleft; min = 0; max = 100; cyclelength = 0.5;"),
            (std::vector<int>{0, 13107, 26214, 39321, 52428, 0, 13107, 26214, 39321, 52428}));
  // Falling from position 2; 1 - 3/5 in single precision is just under 0.4, hence 26213.
  EXPECT_EQ(SampleMotor("pattern = SawtoothRight; min = 0; max = 100; cyclelength = 0.5; cycleoffset = 0.2;"),
            (std::vector<int>{39321, 26213, 13106, 65535, 52428, 39321, 26213, 13106, 65535, 52428}));
  EXPECT_EQ(SampleMotor("pattern = sawtoothleft; min = 20; max = 20; cyclelength = 0.5;"),
            std::vector<int>(10, kLow20));
}

TEST(RumbleSampling, SilentPatterns) {
  // Silent means zero, not the low strength: the unknown pattern asks for 50 percent and still
  // gives 0. At 10 samples a second a cycle of 0.05 s is half a sample, which leaves no whole
  // sample to step through.
  const char* silent[] = {
      "pattern = wobble; min = 50; max = 50;",
      "pattern = ; max = 50;",
      "pattern = sine; max = 100; cyclelength = 0;",
      "pattern = square; max = 100; cyclelength = -1;",
      "pattern = sawtoothleft; max = 100;",
      // A cycle shorter than one sample.
      "pattern = sawtoothright; max = 100; cyclelength = 0.05;",
  };
  for (const char* body : silent) EXPECT_EQ(SampleMotor(body), std::vector<int>(10, 0)) << body;
  // A missing section is a silent motor too.
  EXPECT_EQ(SampleMotor("pattern = fixed; max = 100;", 1), std::vector<int>(10, 65535));
  // Only a RightMotor section is present, so the left column, at the even indexes, must be zero.
  const RumbleAsset leftOnly = MakePattern("Version = 1; Duration = 1; [RightMotor]{ pattern = fixed; max = 100; }");
  RumbleTable table;
  bool looped = true;
  leftOnly.SampleMotors(table, looped);
  EXPECT_FALSE(looped);
  for (int i = 0; i < table.sampleCount; ++i) EXPECT_EQ(table.samples[static_cast<size_t>(i) * 2], 0);
}

// Times become sample counts at 10 a second, and a segment begins exactly at its starting
// strength. In the first case the release starts at 32767, so that value appears four times for
// three sustain samples, and its second step is halfway to 0, 16383. In the second, the decay
// passes 49151, midway from 65535 to 32767, and the release passes 22937 on its way to 13107. In
// the last, the attack covers 1000000 samples, so its tenth is still below 1 and truncates to 0.
TEST(RumbleSampling, EnvelopeSegmentsFollowEachOther) {
  // 5 rising, 3 at the sustain strength, 2 falling, nothing left over.
  EXPECT_EQ(SampleMotor("pattern = adsr; min = 0; max = 100; sustain = 50;"
                        "attacktime = 0.5; decaytime = 0; sustaintime = 0.3; releasetime = 0.2;"),
            (std::vector<int>{0, 13107, 26214, 39321, 52428, kHalf, kHalf, kHalf, kHalf, 16383}));
  // Decay falls from high toward the sustain; the rest is low; a negative time is skipped.
  EXPECT_EQ(SampleMotor("pattern = adsr; min = 20; max = 100; sustain = 50;"
                        "attacktime = -1; decaytime = 0.2; sustaintime = 0.1; releasetime = 0.2;"),
            (std::vector<int>{65535, 49151, kHalf, kHalf, 22937, kLow20, kLow20, kLow20, kLow20, kLow20}));
  // Segments longer than the table are cut off.
  EXPECT_EQ(SampleMotor("pattern = adsr; max = 100; attacktime = 100000; sustaintime = 1;"),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RumbleSampling, UnplayablePatternsGiveNoSamples) {
  const char* unplayable[] = {
      "Duration = 1;",                       // no version
      "Version = 2; Duration = 1;",
      "Version = 1;",                        // no duration
      "Version = 1; Duration = 1; SampleRate = 0;",
      "Version = 1; Duration = -1;",         // loaded, but no samples
      "Version = 1; Duration = 1; SampleRate = -10;",
  };
  for (const char* text : unplayable) {
    const RumbleAsset asset = MakePattern(std::string(text) + "[LeftMotor]{ pattern = fixed; max = 100; }");
    RumbleTable table;
    // Count and loop flag start with stale values: SampleMotors must reset them even when nothing
    // can play, or a reused table would keep its old pattern.
    table.sampleCount = 7;
    bool looped = true;
    asset.SampleMotors(table, looped);
    EXPECT_EQ(table.sampleCount, 0) << text;
    EXPECT_TRUE(table.samples.empty()) << text;
    EXPECT_FALSE(looped) << text;
  }
  const RumbleAsset none("none.rbl", nullptr);
  EXPECT_FALSE(none.loaded);
}

TEST(RumbleSampling, ALongPatternStopsAtTheSampleLimit) {
  const RumbleAsset asset = MakePattern("Version = 1; Duration = 100000; SampleRate = 1000;"
                                        "[LeftMotor]{ pattern = sawtoothleft; max = 100; cyclelength = 1; }");
  RumbleTable table;
  bool looped = false;
  asset.SampleMotors(table, looped);
  EXPECT_EQ(table.sampleCount, RumbleAsset::kMaxSamples);
  EXPECT_EQ(table.samples.size(), 2u * RumbleAsset::kMaxSamples);
}

// A rumble cache lent a "rumbles.hot" in a small arena.
class RumbleCacheTest : public InputTest {
 protected:
  // Runs before the members are destroyed, so the cached assets go while the arena still exists.
  void TearDown() override { cache.Clear(); }

  void Lend(const HotBuilder& builder) { cache.AddBundle(MakeBundle(builder), false); }
  static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

  ScopedBundleArena arena{8};
  RumbleCache cache;
};

TEST_F(RumbleCacheTest, PatternsComeFromTheLentBundlesOnly) {
  HotBuilder builder;
  builder.AddStored("Hit.rbl", Bytes("Version = 1; Duration = 0.5; SampleRate = 20;"
                                     "[LeftMotor]{ pattern = fixed; max = 100; }"));
  builder.AddCompressed("quake.rbl", Bytes("// big\nVersion = 1; Duration = 1; Looped = true;"
                                           "[RightMotor]{ pattern = fixed; max = 20; }"));
  builder.AddStored("old.rbl", Bytes("Version = 2; Duration = 1;"));
  builder.AddStored("broken.rbl", Bytes("[LeftMotor]{ pattern = fixed;"));
  Lend(builder);
  cache.SetFolder("game:\\levels\\bayou/rumbles");

  // Get completes a bare name with the folder and .rbl and folds case and backslashes, so HIT
  // finds the bundle entry spelled Hit.rbl.
  AssetHandle<RumbleAsset> hit = cache.Get("HIT");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->name, "game:/levels/bayou/rumbles/hit.rbl");
  EXPECT_TRUE(hit->loaded);
  EXPECT_EQ(hit->duration, 0.5f);
  EXPECT_EQ(hit->sampleRate, 20);
  EXPECT_EQ(hit->textData->GetName(), "hit.rbl");
  EXPECT_EQ(cache.Get("game:/LEVELS/bayou/rumbles/hit.rbl").Get(), hit.Get());
  // The one reference is hit's own, so the cache does not count itself as a user. That lets
  // PurgeUnused tell an asset nobody holds from one in use.
  EXPECT_EQ(hit->refCount.load(), 1);  // the second handle is gone already

  AssetHandle<RumbleAsset> quake = cache.Get("quake");
  ASSERT_TRUE(quake);
  EXPECT_TRUE(quake->loaded);

  // A pattern of another version is kept, but cannot play.
  AssetHandle<RumbleAsset> old = cache.Get("old");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->loaded);

  // Missing or unparsable: a null handle, nothing kept.
  EXPECT_FALSE(cache.Get("missing"));
  EXPECT_FALSE(cache.Get("broken"));
  EXPECT_EQ(cache.GetAssetCount(), 3u);
  EXPECT_EQ(cache.LoadFromBundles("missing.rbl"), nullptr);

  old.Reset();
  // Only old has lost its handle, so it alone is dropped; hit and quake are still held.
  cache.PurgeUnused();
  EXPECT_EQ(cache.GetAssetCount(), 2u);
}

TEST_F(RumbleCacheTest, StartRumblePlaysTheSampledPattern) {
  HotBuilder builder;
  builder.AddStored("hit.rbl", Bytes("Version = 1; Duration = 0.3; Looped = true;"
                                     "[LeftMotor]{ pattern = fixed; max = 100; }"
                                     "[RightMotor]{ pattern = fixed; max = 50; }"));
  Lend(builder);
  AssetHandle<RumbleAsset> hit = cache.Get("hit");
  ASSERT_TRUE(hit);

  Pad(0).StartRumble(hit.Get());
  EXPECT_TRUE(Pad(0).rumbleActive);
  EXPECT_TRUE(Pad(0).patternLooped);
  EXPECT_EQ(Pad(0).rumbleTable.sampleCount, 3);
  EXPECT_EQ(Pad(0).rumbleTable.samples, (std::vector<uint16_t>{65535, kHalf, 65535, kHalf, 65535, kHalf}));

  // An unplayable pattern stops the rumble.
  const RumbleAsset unloaded("x.rbl", nullptr);
  // The pad is still rumbling here, so starting a pattern with no samples has to clear
  // rumbleActive, not merely leave it unset.
  Pad(0).StartRumble(&unloaded);
  EXPECT_FALSE(Pad(0).rumbleActive);
}

}  // namespace
