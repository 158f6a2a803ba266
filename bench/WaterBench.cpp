// CPU cost of one water update on the default 129 x 129 grid (projector, noise tables, heights,
// normals) against the floor it cannot beat: the noise tables' update and one height sample
// per vertex in a plain loop, and the plain loop of samples alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "render/effects/WaterSurface.h"
#include "render/effects/WaveNoise.h"
#include "render/world/WorldSettings.h"

namespace {

constexpr int kSide = 129;

// Six above the water looking ahead and down, as a game camera would.
WaterSurface::View GameView() {
  WaterSurface::View v;
  v.eye = Vector3{0.0f, 6.0f, 0.0f};
  v.forward = Vector3{0.0f, -0.5f, 1.0f}.Normalized();
  v.view = Matrix4::LookToward(v.eye, v.eye + v.forward, Vector3{0.0f, 1.0f, 0.0f});
  const float t = std::tan(0.65f);
  const float depth = 1000.0f / (1000.0f - 0.01f);
  v.projection.m[0][0] = 1.0f / t;
  v.projection.m[1][1] = (16.0f / 9.0f) / t;
  v.projection.m[2][2] = depth;
  v.projection.m[2][3] = 1.0f;
  v.projection.m[3][2] = -0.01f * depth;
  v.projection.m[3][3] = 0.0f;
  return v;
}

void BM_WaterUpdate(benchmark::State& state) {
  WaterSurface surface(Vector3{0.0f, 0.0f, 0.0f}, WorldSettings::Defaults());
  const WaterSurface::View view = GameView();
  for (auto _ : state) {
    benchmark::DoNotOptimize(surface.Update(view));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_WaterUpdate);

// The same noise, advanced and sampled once per vertex over a square of the plane.
void SampleLoop(benchmark::State& state, bool updateTables) {
  const WorldSettings s = WorldSettings::Defaults();
  WaveNoise noise(s.waveFalloff, s.waveAnimSpeed, s.waveTimeMultiplier, s.waveNoiseNumOctaves, s.waveStrength);
  noise.Update();
  float sink = 0.0f;
  for (auto _ : state) {
    if (updateTables) {
      noise.SetTime(noise.GetTime() + noise.GetAnimSpeed() * WaterSurface::kNoiseStep);
      noise.Update();
    }
    for (int r = 0; r < kSide; ++r) {
      for (int c = 0; c < kSide; ++c) {
        sink += noise.ValueNoise(WaveNoise::FixedCoordinate(static_cast<float>(c) * 0.37f * 4096.0f),
                                 WaveNoise::FixedCoordinate(static_cast<float>(r) * 0.53f * 4096.0f));
      }
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_NoiseUpdateAndSampleLoop(benchmark::State& state) { SampleLoop(state, true); }
BENCHMARK(BM_NoiseUpdateAndSampleLoop);

void BM_SampleLoop(benchmark::State& state) { SampleLoop(state, false); }
BENCHMARK(BM_SampleLoop);

}  // namespace
