// The basket-case ride's frame, headless through the test kit: the basket running its rail
// with the hero aboard, its contact sweep, 200 pieces of laundry in the chute and the
// laundry counter asking each frame. The counters give the frame's milliseconds and its
// share of a 60 Hz frame, and, after each frame, the basket's sweep of that frame's move made
// again against the raw sweep it issues.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kit/GameKit.h"
#include "levels/sewers/basketcase/LaundryBitsHud.h"
#include "levels/sewers/basketcase/LaundryCarMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/ModelCache.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

namespace {

constexpr int kBasketTimedFrames = 300;
constexpr int kBasketSweepRounds = 50;
constexpr int kBasketExtraLaundry = 100;

void BasketStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

void BM_BasketCaseRideFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double sweepUs = 0.0;
  double rawUs = 0.0;
  double laundry = 0.0;
  double collected = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the ride's frame alone.
    if (!kit.Start() || !kit.LoadLevel("sewers", "basketcase") || !kit.StepUntilLoaded() || !kit.StepUntilHeroArrived()) {
      state.SkipWithError(("the ride did not load: " + kit.Error()).c_str());
      break;
    }
    BasketStopRecordingDraws();
    Critter* basketNode = kit.FindCritter("laundrycar");
    auto* basket = basketNode != nullptr ? dynamic_cast<LaundryCarMain*>(basketNode->GetScript()) : nullptr;
    if (basket == nullptr || !kit.StepUntil([&] { return basket->state == LaundryCarMain::kStateRiding; }, 120)) {
      state.SkipWithError("the hero never boarded the basket");
      break;
    }
    // Spawned by hand: a second hundred pieces on lanes 1 and 3 beside the ride's own.
    ModelCache* models = GetModelCache();
    const ModelHandle model = models != nullptr ? models->Get("laundry_base") : ModelHandle();
    for (int i = 0; i < kBasketExtraLaundry; ++i) {
      const float z = 0.5f + 0.47f * static_cast<float>(i / 2);
      const Vector3 at((i % 2) == 0 ? 0.0f : 1.0f, 10.0f - 6.0f * z / 48.0f, z);
      GetCritterManager()->SpawnCritter("laundryextra", "laundry", nullptr, model, at, Quaternion(), 1);
    }
    basket->ResetLaundry();
    std::vector<Critter*> pieces;
    GetCritterManager()->CollectCrittersByPrefix(pieces, "laundry", 0);
    laundry = static_cast<double>(pieces.size()) - 1.0;  // the basket's own name starts so
    Clock::duration frame{};
    Clock::duration sweeps{};
    Clock::duration raw{};
    int timed = 0;
    for (int i = 0; i < kBasketTimedFrames && basket->state == LaundryCarMain::kStateRiding; ++i) {
      const Vector3 from = basketNode->GetWorldPosition();
      const Clock::time_point start = Clock::now();
      if (!kit.Step(1)) break;
      frame += Clock::now() - start;
      ++timed;
      const Vector3 to = basketNode->GetWorldPosition();
      // The frame's sweep again (what it met is collected and out of the way by now), and
      // the raw sweep it issues, each first on every other frame so neither finds the
      // caches the other warmed.
      const auto timeSweeps = [&] {
        const Clock::time_point sweepStart = Clock::now();
        for (int r = 0; r < kBasketSweepRounds; ++r) basket->SweepFrom(from, to);
        sweeps += Clock::now() - sweepStart;
      };
      const auto timeRaw = [&] {
        const Clock::time_point rawStart = Clock::now();
        for (int r = 0; r < kBasketSweepRounds; ++r) {
          RefHandle<CollisionHit> hit = CollisionHit::Acquire();
          Collide(hit, BasketLevelStart(from, to), to, LaundryCarMain::kSweepRadius, basketNode, kCollideNoWorld);
          benchmark::DoNotOptimize(hit->IsHit());
        }
        raw += Clock::now() - rawStart;
      };
      if (i % 2 == 0) {
        timeSweeps();
        timeRaw();
      } else {
        timeRaw();
        timeSweeps();
      }
    }
    if (timed == 0) {
      state.SkipWithError("no frame of the ride ran");
      break;
    }
    collected = 100.0 - basket->laundryLeft;
    frameMs = std::chrono::duration<double, std::milli>(frame).count() / timed;
    sweepUs = std::chrono::duration<double, std::micro>(sweeps).count() / (timed * kBasketSweepRounds);
    rawUs = std::chrono::duration<double, std::micro>(raw).count() / (timed * kBasketSweepRounds);
    state.SetIterationTime(std::chrono::duration<double>(frame).count());
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["basket_sweep_us"] = sweepUs;
  state.counters["raw_sweep_us"] = rawUs;
  state.counters["sweep_vs_raw_ratio"] = rawUs > 0.0 ? sweepUs / rawUs : 0.0;
  state.counters["laundry_pieces"] = laundry;
  state.counters["laundry_collected"] = collected;
}

BENCHMARK(BM_BasketCaseRideFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
