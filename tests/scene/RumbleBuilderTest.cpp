// Rumble descriptions checked and written as patterns the rumble asset samples.

#include <gtest/gtest.h>

#include <string>

#include "DescriptionBuildSupport.h"
#include "foundation/TextData.h"
#include "scene/RumbleAsset.h"
#include "tools/rumblebuild/RumbleBuilder.h"

namespace {

// Builds patterns from short descriptions and checks them against the code that plays them: the
// builder's output text is parsed again as a RumbleAsset and sampled, so the two must agree on the
// format. Bad descriptions have to fail with the line at fault, and one description has to give
// identical bytes when built twice.
TEST(RumbleBuilder, PatternsSampleAsDescribed) {
  const struct {
    const char* text;
    int samples;
    bool looped;
    // A motor without a section gives 0. The envelope and the sawtooth also start at 0, while the
    // square pattern starts at its high strength, 65535.
    int left0, right0;  // strengths of the first sample
  } cases[] = {
      {"Duration = 1;\n[LeftMotor] { pattern = fixed; max = 50; }", 10, false, 32767, 0},
      {"Duration = 0.5; SampleRate = 40; Looped = true;\n[RightMotor] { pattern = Square; min = 10; max = 100; "
       "cyclelength = 0.1; }",
       20, true, 0, 65535},
      {"Duration = 2; SampleRate = 20;\n[LeftMotor] { pattern = adsr; max = 100; sustain = 50; attacktime = 0.5; "
       "sustaintime = 1; }\n[RightMotor] { pattern = sawtoothleft; max = 100; cyclelength = 1; }",
       40, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DescriptionBuild built = BuildDescriptionText(&BuildRumblePattern, c.text);
    ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
    RumbleAsset pattern("built.rbl", TextData::CreateFromText(built.Text(), "built.rbl"));
    ASSERT_TRUE(pattern.loaded) << built.Text();
    RumbleTable table;
    bool looped = false;
    pattern.SampleMotors(table, looped);
    EXPECT_EQ(table.sampleCount, c.samples);
    EXPECT_EQ(looped, c.looped);
    ASSERT_FALSE(table.samples.empty());
    EXPECT_EQ(table.samples[0], c.left0);
    EXPECT_EQ(table.samples[1], c.right0);
  }
}

TEST(RumbleBuilder, BadDescriptionsNameTheirLine) {
  const std::vector<BadDescription> cases = {
      {"SampleRate = 10;\n", 0},
      {"Duration = 1;\nSampleRate = 0;\n", 2},
      {"Duration = 10000;\nSampleRate = 100;\n", 1},
      {"Duration = 1;\nVersion = 2;\n", 2},
      {"Duration = 1;\nStrength = 2;\n", 2},
      {"Duration = 1;\n[MiddleMotor] { }\n", 2},
      {"Duration = 1;\n[LeftMotor]\n{\n  pattern = wobble;\n}\n", 4},
      {"Duration = 1;\n[LeftMotor] { pattern = fixed; }\n[RightMotor]\n{\n  pattern = sine;\n  max = 150;\n}\n", 6},
      {"Duration = 1;\n[RightMotor]\n{\n  pattern = sine;\n  max = 50;\n}\n", 2},
      {"Duration = 1;\n[LeftMotor]\n{\n  pattern = fixed;\n  attacktime = 1;\n}\n", 5},
      {"Duration = 1;\n[LeftMotor] { pattern = fixed; }\n[LeftMotor] { pattern = fixed; }\n", 3},
  };
  ExpectBadDescriptionsFail(&BuildRumblePattern, cases);
}

TEST(RumbleBuilder, TwoBuildsGiveTheSameBytes) {
  const std::string text = "Duration = 1.25; Looped = 1;\n[LeftMotor] { pattern = sine; max = 80; cyclelength = 0.3; }\n";
  ExpectSameBytesTwice(&BuildRumblePattern, text);
}

}  // namespace
