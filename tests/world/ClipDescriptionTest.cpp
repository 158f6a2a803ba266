#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "DescriptionBuildSupport.h"
#include "tools/animbuild/ClipDescription.h"
#include "world/AnimationClip.h"

namespace {

using Built = DescriptionBuild;

Built Build(const std::string& text, DataBuildFunction build = &BuildClipDescription) {
  return BuildDescriptionText(build, text);
}

AnimationClip Load(const std::string& text, DataBuildFunction build = &BuildClipDescription) {
  const Built built = Build(text, build);
  EXPECT_TRUE(built.built) << built.error.line << ": " << built.error.message;
  return AnimationClip("test.anim", built.bytes);
}

TrackSample Sample(const AnimationClip& clip, int track, float time, bool withExtra = false) {
  TrackSample sample;
  clip.SampleTrack(time, false, withExtra, sample, track);
  return sample;
}

const char* const kClip = R"(
[Tracks]
{
	[root] { Translation = 1 2 3; Rotation = 0.1 0.2 0.3; }
	[spine]
	{
		Translation = 0 1 0;
		RotationY = 0:0 1:0.5 2:0;
		ScaleX = 0:1 2:3;
		Extra = 0:0 2:1;
	}
	[head] { Smooth = 1; TranslationY = 0:0 1:1 2:0; RotationZ = 0:0 1:1 2:4; }
}
[Events]
{
	[sound_croak] { Keys = 0:0 0.5:1 1.5:0; Bone = 2; Flags = 18; }
	[particle_dust] { Keys = 0.25:1; Bone = -1; }
	[textureswap_eyes_eyesShut] { Keys = 1:1 1.25:0; }
}
)";

TEST(ClipDescription, TracksReadBackThroughTheClipLoader) {
  const AnimationClip clip = Load(kClip);
  ASSERT_TRUE(clip.IsLoaded());
  EXPECT_EQ(clip.GetTrackCount(), 3u);
  EXPECT_FLOAT_EQ(clip.GetDuration(), 2.0f);  // the last key

  struct Case {
    int track;
    float time;
    Vector3 translation, rotation, scale;
    float extra;
  };
  const Case cases[] = {
      // Constants, with the scale left at 1.
      {0, 0.7f, {1, 2, 3}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, 0.0f},
      // Straight lines between keys.
      {1, 0.5f, {0, 1, 0}, {0, 0.25f, 0}, {1.5f, 1, 1}, 0.25f},
      {1, 1.5f, {0, 1, 0}, {0, 0.25f, 0}, {2.5f, 1, 1}, 0.75f},
      // Smooth curves pass through their keys, flat at the ends and with the neighbours'
      // slope inside: z rises through 1 with slope 2.
      {2, 1.0f, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0.0f},
      {2, 0.5f, {0, 0.5f, 0}, {0, 0, 0.25f}, {1, 1, 1}, 0.0f},
      {2, 1.5f, {0, 0.5f, 0}, {0, 0, 2.75f}, {1, 1, 1}, 0.0f},
      {2, 2.0f, {0, 0, 0}, {0, 0, 4}, {1, 1, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    const TrackSample s = Sample(clip, c.track, c.time, true);
    const Vector3 got[3] = {s.translation, s.rotation, s.scale};
    const Vector3 want[3] = {c.translation, c.rotation, c.scale};
    for (int g = 0; g < 3; ++g) {
      EXPECT_NEAR(got[g].x, want[g].x, 1e-5f) << c.track << " at " << c.time << " group " << g;
      EXPECT_NEAR(got[g].y, want[g].y, 1e-5f) << c.track << " at " << c.time << " group " << g;
      EXPECT_NEAR(got[g].z, want[g].z, 1e-5f) << c.track << " at " << c.time << " group " << g;
    }
    EXPECT_NEAR(s.extra, c.extra, 1e-5f) << c.track << " at " << c.time;
  }
}

TEST(ClipDescription, EventTracksKeepNamesBonesFlagsAndKeys) {
  const AnimationClip clip = Load(kClip);
  ASSERT_EQ(clip.GetEventTrackCount(), 3u);
  struct Case {
    const char* name;
    int32_t bone;
    uint32_t flags;
    std::vector<EventKey> keys;
  };
  const Case cases[] = {
      {"sound_croak", 2, 18, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.5f, 0.0f}}},
      {"particle_dust", -1, 0, {{0.25f, 1.0f}}},
      {"textureswap_eyes_eyesShut", 0, 0, {{1.0f, 1.0f}, {1.25f, 0.0f}}},
  };
  for (int i = 0; i < 3; ++i) {
    std::string_view name;
    int32_t bone = 7;
    uint32_t flags = 7;
    clip.GetTrackInfo(i, name, bone, flags);
    EXPECT_EQ(name, cases[i].name);
    EXPECT_EQ(bone, cases[i].bone) << name;
    EXPECT_EQ(flags, cases[i].flags) << name;
    ASSERT_EQ(clip.GetEventKeyCount(i), cases[i].keys.size()) << name;
    for (uint32_t k = 0; k < cases[i].keys.size(); ++k) {
      EXPECT_FLOAT_EQ(clip.GetEventKey(i, k).time, cases[i].keys[k].time) << name;
      EXPECT_FLOAT_EQ(clip.GetEventKey(i, k).value, cases[i].keys[k].value) << name;
    }
  }
}

TEST(ClipDescription, TheDurationIsGivenOrTheLastKey) {
  EXPECT_FLOAT_EQ(Load("Duration = 5; [Tracks] { [a] { RotationX = 0:0 1:1; } }").GetDuration(), 5.0f);
  // An event key counts too.
  EXPECT_FLOAT_EQ(Load("[Tracks] { [a] { } } [Events] { [visibility] { Keys = 0:1 3:0; } }").GetDuration(), 3.0f);
}

TEST(ClipDescription, ACameraPathIsOneTrackThroughItsKeys) {
  const char* const path = R"(
Key = 0  0 2 -10  0 0 0;
Key = 2  5 3 -5   0.2 0.8 0;
Key = 4  10 4 0   0 1.6 0.1;
)";
  const AnimationClip clip = Load(path, &BuildCameraPathDescription);
  ASSERT_TRUE(clip.IsLoaded());
  EXPECT_EQ(clip.GetTrackCount(), 1u);
  EXPECT_EQ(clip.GetEventTrackCount(), 0u);
  EXPECT_FLOAT_EQ(clip.GetDuration(), 4.0f);
  const TrackSample middle = Sample(clip, 0, 2.0f);
  EXPECT_NEAR(middle.translation.x, 5.0f, 1e-5f);
  EXPECT_NEAR(middle.translation.z, -5.0f, 1e-5f);
  EXPECT_NEAR(middle.rotation.y, 0.8f, 1e-5f);
  EXPECT_NEAR(middle.scale.x, 1.0f, 1e-6f);
  // Smooth by default: x passes the middle key with its neighbours' slope, 10 / 4.
  const float slope = (Sample(clip, 0, 2.001f).translation.x - Sample(clip, 0, 1.999f).translation.x) / 0.002f;
  EXPECT_NEAR(slope, 2.5f, 0.01f);
  // Straight when asked: exactly halfway.
  const AnimationClip straight = Load(std::string("Smooth = 0; Duration = 6;") + path, &BuildCameraPathDescription);
  EXPECT_NEAR(Sample(straight, 0, 1.0f).translation.x, 2.5f, 1e-5f);
  EXPECT_FLOAT_EQ(straight.GetDuration(), 6.0f);
  EXPECT_NEAR(Sample(straight, 0, 3.0f).rotation.z, 0.05f, 1e-5f);
}

TEST(ClipDescription, ABadDescriptionNamesItsLineAndBuildsNothing) {
  const std::vector<BadDescription> clipCases = {
      {"[Tracks]\n{\n\t[a] { RotationY = 0:0 1:1 1:2; }\n}", 3, "rising"},
      {"[Tracks]\n{\n\t[a] { Translation = 1 2; }\n}", 3, "three numbers"},
      {"[Tracks]\n{\n\t[a]\n\t{\n\t\tScale = 1 1 1;\n\t\tRotate = 1 1 1;\n\t}\n}", 6, "unknown track key"},
      {"[Tracks]\n{\n\t[a] { Smooth = yes; }\n}", 3, "Smooth"},
      {"[Events]\n{\n\t[sound_a] { Bone = 1; }\n}", 3, "no Keys"},
      {"[Events]\n{\n\t[sound_a] { Keys = 1:1 0.5:0; }\n}", 3, "time order"},
      {"[Events]\n{\n\t[sound_a] { Keys = 1; }\n}", 3, "Keys"},
      {"[Tracks] { [a] { } }\nDuration = -1;", 2, "Duration"},
      {"Length = 3;", 1, "unknown key"},
      {"", 1, "needs"},
  };
  ExpectBadDescriptionsFail(&BuildClipDescription, clipCases);
  const std::vector<BadDescription> pathCases = {
      {"Key = 0 0 0 0 0 0 0;\nKey = 1 0 0 0 0 0;", 2, "Key needs"},
      {"Key = 1 0 0 0 0 0 0;\nKey = 1 0 0 0 0 0 0;", 2, "rise"},
      {"Duration = 3;", 1, "at least one Key"},
  };
  ExpectBadDescriptionsFail(&BuildCameraPathDescription, pathCases);
}

TEST(ClipDescription, BuildsTheSameBytesTwiceAndRegistersBothSuffixes) {
  EXPECT_EQ(Build(kClip).bytes, Build(kClip).bytes);
  DataBuilderRegistry registry;
  RegisterClipBuilders(registry);
  ASSERT_NE(registry.Find("taddo_idle01.anim.tdf"), nullptr);
  EXPECT_STREQ(registry.Find("taddo_idle01.anim.tdf")->outputExtension, ".anim");
  ASSERT_NE(registry.Find("camera01.campath.tdf"), nullptr);
  EXPECT_STREQ(registry.Find("camera01.campath.tdf")->outputExtension, ".campath");
}

}  // namespace
