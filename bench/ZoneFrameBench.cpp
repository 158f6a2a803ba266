// A frame of each bayou and carnival zone, headless through the test kit, with the work
// queue's four workers and with none: the zone is loaded, its load screen fades and it
// plays on a while untouched, then a stretch of frames is timed with the kit's draw
// recorder off; every iteration starts from a fresh load, so both figures time the same
// frames. An iteration's time is the whole timed stretch; "frame_us" is a frame's wall
// time and "cpu_us" the whole process's CPU time a frame (the workers' included). Compare
// a zone's two figures to see whether the workers pay for themselves there, best from
// interleaved repetitions, e.g.
//   torva_bench --benchmark_filter=ZoneFrame --benchmark_repetitions=3
//               --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <string>

#include "kit/GameKit.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kSettleFrames = 300;
constexpr int kTimedFrames = 600;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A player's device keeps no record of the draws; the kit's does, for the tests.
void StopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

void ZoneFrame(benchmark::State& state, const std::string& level, const std::string& zone, int workers) {
  double cpu = 0.0;
  double frame = 0.0;
  for (auto _ : state) {
    GameKit kit;
    KitOptions options;
    options.workers = workers;
    // Each zone loaded by hand: this measures a zone's frame alone.
    if (!kit.Start(options) || !kit.LoadLevel(level, zone) || !kit.StepUntilLoaded() || !kit.Step(kSettleFrames)) {
      state.SkipWithError((level + "/" + zone + " did not load: " + kit.Error()).c_str());
      return;
    }
    StopRecordingDraws();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!kit.Step(kTimedFrames)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      return;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    cpu += (ProcessCpuSeconds() - cpuBefore) / kTimedFrames;
    frame += wall.count() / kTimedFrames;
    // The iteration's time is all the timed frames: a warm-up of that much manual time then
    // takes a few loads of the zone, not thousands.
    state.SetIterationTime(wall.count());
  }
  state.counters["frame_us"] = benchmark::Counter(frame * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6, benchmark::Counter::kAvgIterations);
}

struct Zone {
  const char* level;
  const char* zone;
};

constexpr Zone kZones[] = {
    {"bayou", "crawdadjimmys"},    {"bayou", "crawdadtest"},       {"bayou", "earthwoodandwater"},
    {"bayou", "hurricanehannah"},  {"bayou", "jimmysfanboat"},     {"bayou", "oniontest"},
    {"bayou", "pellardsship"},     {"bayou", "sausageworks"},      {"bayou", "subpond"},
    {"bayou", "thebogwallow"},     {"carnival", "bumpercarbumpoff"}, {"carnival", "houseomirrors"},
    {"carnival", "insidevexmobot"}, {"carnival", "landorides"},
};

const bool kRegistered = [] {
  for (const Zone& z : kZones) {
    for (const int workers : {0, 4}) {
      const std::string name = std::string("BM_ZoneFrame/") + z.level + "/" + z.zone + "/workers:" + std::to_string(workers);
      benchmark::RegisterBenchmark(name.c_str(), [z, workers](benchmark::State& state) {
        ZoneFrame(state, z.level, z.zone, workers);
      })->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
    }
  }
  return true;
}();

}  // namespace
