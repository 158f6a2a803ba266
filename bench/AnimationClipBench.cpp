/*
 * Times two costs of one synthetic clip: sampling all its tracks at an advancing time, and
 * constructing a clip from its binary image. MakeClip generates that clip in memory for both.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationClip.h"

// A character-sized clip: 60 bones whose nine channels are 30-segment curves, and four
// shared curves driving one component on each of 20 bones.
static AnimationClip MakeClip() {
  AnimBuilder builder;
  builder.duration = 3.0f;
  std::vector<float> keys;
  std::vector<std::array<float, 4>> segments;
  // 31 keys bound 30 segments, running from 0 to the clip's duration of 3 s.
  for (int k = 0; k <= 30; ++k) keys.push_back(0.1f * static_cast<float>(k));
  for (int k = 0; k < 30; ++k) segments.push_back({0.1f, -0.2f, 0.3f, static_cast<float>(k)});
  const AnimBuilder::Channel curve = AnimBuilder::Channel::Curve(keys, segments);
  builder.tracks.resize(60);
  for (AnimBuilder::Track& track : builder.tracks) {
    track.translation = {curve, curve, curve};
    track.rotation = {curve, curve, curve};
    track.scale = {curve, curve, curve};
  }
  for (int s = 0; s < 4; ++s) builder.sharedCurves.push_back(curve);
  for (uint32_t t = 0; t < 20; ++t) {
    // The remainders keep the indices in range: t = 19 drives track 57 of 60, component 1, from
    // shared curves 3 and 0.
    builder.driven.push_back({t * 3, t % 9, 1.0f, {{0.0f, 1.0f, 0.5f, t % 4}, {1.0f, 2.0f, 0.5f, (t + 1) % 4}}});
  }
  return AnimationClip("bench.anim", builder.Build());
}

static void BM_AnimationClipSampleAllTracks(benchmark::State& state) {
  const AnimationClip clip = MakeClip();
  // Kept outside the loop so that later iterations can reuse its storage.
  std::vector<TrackSample> samples;
  float time = 0.0f;
  for (auto _ : state) {
    clip.SampleAllTracks(time, true, false, samples, 0);
    benchmark::DoNotOptimize(samples.data());
    time += 0.0167f;
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_AnimationClipSampleAllTracks);

static void BM_AnimationClipLoad(benchmark::State& state) {
  const std::vector<uint8_t> image = [] {
    const AnimationClip clip = MakeClip();
    // The bytes are copied out because the clip that holds them ends with the lambda.
    return std::vector<uint8_t>(clip.GetImage(), clip.GetImage() + clip.GetImageSize());
  }();
  for (auto _ : state) {
    AnimationClip clip("bench.anim", image);
    benchmark::DoNotOptimize(clip.IsLoaded());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_AnimationClipLoad);
