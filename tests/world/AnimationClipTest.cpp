#include "world/AnimationClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/LittleEndian.h"
#include "world/AnimationTestHelpers.h"

namespace {

using namespace anim_test;

bool Same(const TrackSample& a, const TrackSample& b) {
  return a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale && a.extra == b.extra;
}

float SampleX(const AnimationClip& clip, float time, bool loop) {
  TrackSample sample;
  clip.SampleTrack(time, loop, false, sample, 0);
  return sample.translation.x;
}

TEST(AnimationClip, OneSegmentRunsFromItsFirstCoefficientToTheirSum) {
  const Segment c{0.5f, -2.0f, 3.0f, 1.25f};
  const auto clip = Load(OneChannel(Channel::Curve({1.0f, 3.0f}, {c})));
  ASSERT_TRUE(clip->IsLoaded());
  for (bool loop : {false, true}) {
    EXPECT_EQ(SampleX(*clip, 1.0f, loop), c[3]);
    EXPECT_EQ(SampleX(*clip, 3.0f, loop), Sum(c));
    EXPECT_EQ(SampleX(*clip, 2.5f, loop), Cubic(c, 0.75f));
  }
}

TEST(AnimationClip, SearchFindsTheSegmentHoldingTheTime) {
  // Five segments of uneven lengths; segment k rises from k to k + 1.
  const std::vector<float> keys{0.0f, 0.5f, 2.0f, 2.25f, 3.0f, 7.0f};
  std::vector<Segment> segments;
  for (int k = 0; k < 5; ++k) segments.push_back({0, 0, 1, static_cast<float>(k)});
  const auto clip = Load(OneChannel(Channel::Curve(keys, segments)));
  ASSERT_TRUE(clip->IsLoaded());
  for (size_t k = 0; k < 5; ++k) {
    const float quarter = keys[k] + (keys[k + 1] - keys[k]) * 0.25f;
    EXPECT_FLOAT_EQ(SampleX(*clip, quarter, false), k + 0.25f) << "segment " << k;
    EXPECT_FLOAT_EQ(SampleX(*clip, keys[k], false), static_cast<float>(k)) << "key " << k;
  }
}

TEST(AnimationClip, ClampsOutsideItsKeysUnlessLooping) {
  const Segment first{1, 2, 3, 4};
  const Segment last{5, 6, 7, 8};
  const auto clip = Load(OneChannel(Channel::Curve({1.0f, 2.0f, 4.0f}, {first, last})));
  ASSERT_TRUE(clip->IsLoaded());
  EXPECT_EQ(SampleX(*clip, -10.0f, false), first[3]);
  EXPECT_EQ(SampleX(*clip, 0.999f, false), first[3]);
  EXPECT_EQ(SampleX(*clip, 4.001f, false), Sum(last));
  EXPECT_EQ(SampleX(*clip, 1e30f, false), Sum(last));

  // Looping, the curve repeats every 3 seconds in both directions.
  const float period = 3.0f;
  EXPECT_EQ(SampleX(*clip, 2 * 4.0f - 1.0f, true), SampleX(*clip, 1.0f, false));
  struct Case {
    float time;
    float same;
  };
  for (const Case& c : {Case{4.5f, 1.5f}, Case{1.5f + 2 * period, 1.5f}, Case{0.5f, 3.5f},
                        Case{3.0f - 4 * period, 3.0f}}) {
    EXPECT_FLOAT_EQ(SampleX(*clip, c.time, true), SampleX(*clip, c.same, false)) << c.time;
  }
}

TEST(AnimationClip, ConstantChannelsAndTheExtraValue) {
  AnimBuilder builder;
  builder.duration = 1.0f;
  builder.tracks.resize(1);
  AnimBuilder::Track& track = builder.tracks[0];
  track.translation = {Channel::Constant(1), Channel::Constant(2), Channel::Constant(3)};
  track.rotation = {Channel::Constant(4), Channel::Constant(5), Channel::Constant(6)};
  track.scale = {Channel::Constant(7), Channel::Constant(8), Channel::Constant(9)};
  track.extra = Channel::Curve({0.0f, 1.0f}, {Segment{0, 0, 4, 1}});
  const auto clip = Load(builder);
  ASSERT_TRUE(clip->IsLoaded());

  TrackSample sample;
  sample.extra = 99.0f;
  clip->SampleTrack(0.5f, false, false, sample, 0);
  EXPECT_EQ(sample.translation, Vector3(1, 2, 3));
  EXPECT_EQ(sample.rotation, Vector3(4, 5, 6));
  EXPECT_EQ(sample.scale, Vector3(7, 8, 9));
  EXPECT_EQ(sample.extra, 0.0f);
  clip->SampleTrack(0.5f, false, true, sample, 0);
  EXPECT_EQ(sample.extra, 3.0f);
}

TEST(AnimationClip, DrivenRecordsReplaceTheirComponent) {
  const auto clip = Load(EveryPart());
  ASSERT_TRUE(clip->IsLoaded());
  for (float t : {0.0f, 1.0f, 2.0f, 3.5f}) {
    TrackSample sample;
    clip->SampleTrack(t, false, false, sample, 1);
    const float shared = t / 4.0f;
    // (0 + (10 - 0) s) 0.5 plus the equal-ends term 1 * 3, whose curve index is not even valid.
    EXPECT_FLOAT_EQ(sample.rotation.y, 2.0f * ((10.0f * shared) * 0.5f + 3.0f)) << t;
    EXPECT_FLOAT_EQ(sample.scale.z, 1.0f * ((1.0f + 2.0f * 0.5f) * 1.0f)) << t;
    // The others keep their sampled values.
    EXPECT_EQ(sample.rotation.x, 0.0f);
    EXPECT_EQ(sample.scale.x, 0.0f);
  }
  // Track 0 has no driven records: its rotation is its own.
  TrackSample root;
  clip->SampleTrack(2.0f, false, false, root, 0);
  EXPECT_EQ(root.rotation.y, 0.0f);
  EXPECT_EQ(root.scale, Vector3(1, 1, 1));
}

TEST(AnimationClip, SamplingEveryTrackMatchesSamplingEachOne) {
  const auto clip = Load(EveryPart());
  ASSERT_TRUE(clip->IsLoaded());
  for (bool loop : {false, true}) {
    for (float t : {-1.0f, 0.75f, 2.5f, 9.0f}) {
      std::vector<TrackSample> all(5);
      clip->SampleAllTracks(t, loop, true, all, 0);
      ASSERT_EQ(all.size(), 2u);
      for (int track = 0; track < 2; ++track) {
        TrackSample one;
        clip->SampleTrack(t, loop, true, one, track);
        EXPECT_TRUE(Same(one, all[track])) << t << " track " << track;
      }
    }
  }
}

TEST(AnimationClip, SampleAllTracksStopsAtTheCount) {
  const auto clip = Load(EveryPart());
  std::vector<TrackSample> samples;
  TrackSample marker;
  marker.extra = -7.0f;
  samples.assign(2, marker);
  clip->SampleAllTracks(1.0f, false, false, samples, 1);
  EXPECT_EQ(samples[0].extra, 0.0f);
  EXPECT_EQ(samples[1].extra, -7.0f);
  // A count beyond the track count samples what there is.
  samples.assign(2, marker);
  clip->SampleAllTracks(1.0f, false, false, samples, 50);
  EXPECT_EQ(samples[1].extra, 0.0f);
}

TEST(AnimationClip, AnEmptyClipChangesNothing) {
  std::vector<uint8_t> image = EveryPart().Build();
  image[3] = 'X';
  const auto clip = Load(image);
  EXPECT_FALSE(clip->IsLoaded());
  EXPECT_EQ(clip->GetDuration(), 0.0f);
  EXPECT_EQ(clip->GetTrackCount(), 0u);
  EXPECT_EQ(clip->GetEventTrackCount(), 0u);

  TrackSample marker;
  marker.translation = {1, 2, 3};
  marker.extra = 4;
  std::vector<TrackSample> samples(3, marker);
  clip->SampleAllTracks(1.0f, true, true, samples, 0);
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].translation, marker.translation);
  TrackSample one = marker;
  clip->SampleTrack(1.0f, true, true, one, 0);
  EXPECT_EQ(one.extra, 4.0f);

  std::string_view name = "stale";
  int32_t bone = 5;
  uint32_t flags = 6;
  clip->GetTrackInfo(0, name, bone, flags);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(bone, 0);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(clip->GetLightRecord(), nullptr);
}

TEST(AnimationClip, EventTracksLightRecordAndStrings) {
  const auto clip = Load(EveryPart());
  ASSERT_TRUE(clip->IsLoaded());
  EXPECT_EQ(clip->GetDuration(), 4.0f);
  ASSERT_EQ(clip->GetEventTrackCount(), 2u);

  std::string_view name;
  int32_t bone = 0;
  uint32_t flags = 0;
  clip->GetTrackInfo(0, name, bone, flags);
  EXPECT_EQ(name, "sound_splash");
  EXPECT_EQ(bone, -1);
  EXPECT_EQ(flags, 0x6u);
  ASSERT_EQ(clip->GetEventKeyCount(0), 2u);
  EXPECT_EQ(clip->GetEventKey(0, 1).time, 1.5f);
  EXPECT_EQ(clip->GetEventKey(0, 1).value, 1.0f);
  EXPECT_EQ(clip->GetEventKey(0, 2).time, 0.0f);  // past the last key

  clip->GetTrackInfo(1, name, bone, flags);
  EXPECT_EQ(name, "visibility");
  EXPECT_EQ(bone, 3);
  EXPECT_EQ(clip->GetEventKeyCount(1), 0u);
  clip->GetTrackInfo(2, name, bone, flags);
  EXPECT_TRUE(name.empty());

  const uint8_t* light = clip->GetLightRecord();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(clip->GetImageString(ReadU16(light)), "lamp");
  EXPECT_TRUE(clip->GetImageString(0x40000000).empty());
  EXPECT_EQ(AnimationClip::GetImageString(clip->GetImage(), clip->GetImageSize(), 1), "sound_splash");
}

TEST(AnimationClip, ZeroLengthSegmentsAndCurvesGiveNumbers) {
  // Keys 0, 1, 1, 2: the middle segment has no length.
  const auto steps = Load(OneChannel(
      Channel::Curve({0.0f, 1.0f, 1.0f, 2.0f}, {Segment{0, 0, 0, 1}, Segment{0, 0, 5, 2}, Segment{0, 0, 0, 3}})));
  ASSERT_TRUE(steps->IsLoaded());
  EXPECT_EQ(SampleX(*steps, 1.0f, false), 2.0f);
  EXPECT_EQ(SampleX(*steps, 1.5f, false), 3.0f);

  // A curve whose keys are all equal has no period to loop over: it clamps.
  const Segment c{1, 1, 1, 1};
  const auto point = Load(OneChannel(Channel::Curve({2.0f, 2.0f}, {c})));
  ASSERT_TRUE(point->IsLoaded());
  for (float t : {-5.0f, 2.0f, 7.0f}) {
    EXPECT_TRUE(std::isfinite(SampleX(*point, t, true))) << t;
  }
  EXPECT_EQ(SampleX(*point, 1.0f, true), c[3]);
  EXPECT_EQ(SampleX(*point, 3.0f, true), Sum(c));
}

TEST(AnimationClip, EvaluateCurveEndsWhateverTheKeysHold) {
  // Keys that go down would send a plain binary search round for ever; the clip refuses
  // them at load, and the evaluator still ends on them.
  const std::vector<float> curve{0.0f, 2.0f, 1.0f, 3.0f, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  std::vector<uint8_t> bytes(curve.size() * 4);
  for (size_t i = 0; i < curve.size(); ++i) std::memcpy(bytes.data() + 4 * i, &curve[i], 4);
  for (float t : {-1.0f, 0.5f, 1.5f, 2.5f, 4.0f, NAN, INFINITY}) {
    for (bool loop : {false, true}) AnimationClip::EvaluateCurve(3, bytes.data(), t, loop);
  }
  EXPECT_EQ(AnimationClip::EvaluateCurve(3, bytes.data(), 0.5f, false), 1.0f);
}

TEST(AnimationClipThreaded, ThreadsSampleDrivenTracksAtOnce) {
  const auto clip = Load(EveryPart());
  ASSERT_TRUE(clip->IsLoaded());
  // Each thread samples at its own time, so shared values leaking between threads would show.
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      const float t = 0.5f + static_cast<float>(i);
      std::vector<TrackSample> expected;
      clip->SampleAllTracks(t, true, true, expected, 0);
      for (int round = 0; round < 2000; ++round) {
        std::vector<TrackSample> samples;
        clip->SampleAllTracks(t, true, true, samples, 0);
        TrackSample one;
        clip->SampleTrack(t, true, true, one, 1);
        if (!Same(samples[1], expected[1]) || !Same(one, expected[1])) {
          ++wrong[i];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
