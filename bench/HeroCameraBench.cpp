// The hero camera's late update around a hero walking a wide circle over rolling ground
// of 20,000 triangles: its springs, ceiling tests, collision sweeps and aim. The counters
// give the milliseconds of each frame and the camera's share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"

namespace {

using bench_terrain::Ground;
using bench_terrain::GroundWorld;

constexpr float kCameraStep = 1.0f / 60.0f;
constexpr double kCameraFrameBudgetMs = 1000.0 / 60.0;
// 100 x 100 squares of two triangles.
constexpr int kCells = 100;

void BM_HeroCameraFrame(benchmark::State& state) {
  GroundWorld world(kCells, kCameraStep);
  Globals& g = GetGlobals();
  const float saved[4] = {g.camOrbitradius, g.camElevation, g.camLookahead, g.camFov};
  g.camOrbitradius = 0.71f;
  g.camElevation = 0.58f;
  g.camLookahead = 1.75f;
  g.camFov = 1.55f;
  {
    CritterManager manager;
    CreateCameraManager();
    auto* hero = new Taddo();
    hero->SetName("taddo");
    hero->SetHeight(0.25f);
    hero->SetRadius(0.04f);
    hero->health = 12;
    hero->SetWorldPosition(Vector3(10.0f, Ground(10.0f, 0.0f), 0.0f));
    world.engine->GetSceneManager()->GetRoot()->AddChild(hero);
    auto* camera = new TaddoCam();
    world.engine->GetSceneManager()->AddNode(camera, 0);
    GetCameraManager()->AddCamera("TADDOCAM", camera);
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);

    using Clock = std::chrono::steady_clock;
    Clock::duration cameraTime{};
    float heading = 0.0f;
    for (auto _ : state) {
      world.clock.time += kCameraStep;
      ++world.clock.frame;
      // At a run round a circle of radius 10, facing along it.
      heading += 0.15f * kCameraStep;
      const float x = 10.0f * std::cos(heading);
      const float z = 10.0f * std::sin(heading);
      hero->SetWorldPosition(Vector3(x, Ground(x, z), z));
      hero->SetRotation(Quaternion::FromDirection(Vector3(-std::sin(heading), 0.0f, std::cos(heading))));
      const Clock::time_point begin = Clock::now();
      camera->LateUpdate();
      cameraTime += Clock::now() - begin;
    }
    const double frames = static_cast<double>(state.iterations());
    const double cameraMs = std::chrono::duration<double, std::milli>(cameraTime).count() / frames;
    state.counters["camera_ms_per_frame"] = cameraMs;
    state.counters["camera_percent_of_budget"] = 100.0 * cameraMs / kCameraFrameBudgetMs;
    DestroyCameraManager();
    hero->Destroy();
    manager.Clear();
  }
  g.camOrbitradius = saved[0];
  g.camElevation = saved[1];
  g.camLookahead = saved[2];
  g.camFov = saved[3];
}
BENCHMARK(BM_HeroCameraFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
