// The world on the headless renderer: loading a synthetic area from its two bundles, and one
// frame of the scene draw over it (zone pass, render list, the chunks' draw-list jobs) with
// one worker against four. The chunk jobs of a frame run while the main thread draws the
// rest; the next frame waits for them, so more workers shorten that wait.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "foundation/CommandLine.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleWrapper.h"
#include "platform/HeadlessGpu.h"
#include "render/device/DisplayModes.h"
#include "render/lights/LightLists.h"
#include "render/assets/MaterialCache.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/SceneRenderList.h"
#include "render/world/WorldLoader.h"
#include "render/world/WorldSettings.h"
#include "scene/EngineServices.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/worldbuild/WorldBuilder.h"

namespace {

constexpr int kRooms = 8;
constexpr int kChunksPerRoom = 4;
constexpr int kTilesPerChunk = 256;  // 512 triangles, 16 x 16 tiles

WorldQuadDescription Tile(float x, float z, float size, int32_t material) {
  return {{{x, 0, z}, {x, 0, z + size}, {x + size, 0, z + size}, {x + size, 0, z}}, material};
}

// Rooms of 20 x 20 in a row along +x, each a floor, a pillar and chunks of floor tiles.
WorldDescription BenchArea() {
  WorldDescription world;
  world.name = "Bench";
  world.materials[0] = "";
  world.materials[1] = "";
  for (int room = 0; room < kRooms; ++room) {
    const float x = 20.0f * static_cast<float>(room);
    WorldZoneDescription zone;
    zone.number = room + 1;
    zone.nodeName = "Room" + std::to_string(room + 1);
    zone.quads = {Tile(x, 0, 20, 0)};
    zone.boxes = {{{x + 8, 0, 16}, {x + 12, 6, 18}, 1}};
    for (int c = 0; c < kChunksPerRoom; ++c) {
      std::vector<WorldQuadDescription> tiles;
      for (int t = 0; t < kTilesPerChunk; ++t) {
        tiles.push_back(Tile(x + 1 + 0.25f * static_cast<float>(t % 16) + 5 * c, 1 + 0.25f * static_cast<float>(t / 16),
                             0.2f, t % 2));
      }
      zone.chunks.push_back(std::move(tiles));
    }
    world.zones.push_back(std::move(zone));
  }
  world.hasLights = false;
  return world;
}

SmartRef<BundleWrapper> Bundle(const HotBuilder& builder) {
  const std::vector<uint8_t> image = builder.Build();
  SmartRef<BundleWrapper> bundle(new BundleWrapper(static_cast<uint32_t>(image.size()), 0));
  if (bundle->GetData() != nullptr) std::memcpy(bundle->GetData(), image.data(), image.size());
  return bundle;
}

// A headless renderer, the engine beside it, a material cache and a bundle arena, made for
// one benchmark's run and gone after it: the benchmarks that run between, in any order, make
// and take down their own.
class BenchWorld {
 public:
  BenchWorld() {
    DestroyBundleArena();
    SetBundleArenaSize(64u << 20);
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    renderer_ = std::make_unique<TorvaRenderer>();
    InstallSceneRender();
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    if (GetMaterialCache() == nullptr) materials_ = std::make_unique<MaterialCache>();
    ok_ = renderer_->IsCreated() && engine_ != nullptr && WorldBuilder::BuildFiles(BenchArea(), files_);
    // The camera stands outside the rooms, above and behind the first, seeing them all.
    camera_.SetPosition(Vector3{-15.0f, 25.0f, -15.0f});
    camera_.SetRotationFromDirection(Vector3{1.0f, -0.6f, 0.6f});
    camera_.SetFarPlane(5000.0f);
  }

  ~BenchWorld() {
    if (engine_ != nullptr) {
      Unload();
      TorvaEngine::Destroy();
    }
    materials_.reset();
    renderer_.reset();
    ShutdownWorkQueue();
    DestroyBundleArena();
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

  bool Ok() const { return ok_; }

  bool Load() {
    const SmartRef<BundleWrapper> data = Bundle(WorldBuilder::BuildDataBundle(files_));
    const SmartRef<BundleWrapper> geometry = Bundle(WorldBuilder::BuildGeometryBundle(files_));
    return LoadWorld("Bench", data, geometry) != nullptr;
  }

  void Unload() {
    engine_->SetActiveCamera(nullptr);
    engine_->GetSceneManager()->Reset();
    engine_->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    ReleaseWorldConfigLights();
    ResetLightLists();
  }

  // Returns the frame's draw calls.
  size_t Frame() {
    engine_->SetActiveCamera(&camera_);
    renderer_->BeginFrame(true);
    engine_->GetSceneManager()->Render();
    renderer_->EndFrame();
    platform::HeadlessGpuDevice& device = *platform::AsHeadless(renderer_->GetDevice());
    const size_t draws = device.GetDraws().size();
    device.ClearRecords();
    return draws;
  }

 private:
  std::unique_ptr<TorvaRenderer> renderer_;
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<MaterialCache> materials_;
  WorldFiles files_;
  TorvaCamera camera_;
  bool ok_ = false;
};

void BM_LoadSyntheticArea(benchmark::State& state) {
  BenchWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no headless renderer or world files");
    return;
  }
  for (auto _ : state) {
    if (!world.Load()) {
      state.SkipWithError("the area did not load");
      break;
    }
    state.PauseTiming();
    world.Unload();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSyntheticArea)->Unit(benchmark::kMillisecond);

// One frame of the scene draw; the argument is the number of workers.
void BM_BuildRenderList(benchmark::State& state) {
  BenchWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no headless renderer or world files");
    return;
  }
  ShutdownWorkQueue();
  StartWorkQueue(static_cast<int>(state.range(0)));
  if (!world.Load()) {
    state.SkipWithError("the area did not load");
    return;
  }
  world.Frame();  // the chunks' first jobs, queued and waited for
  size_t draws = 0;
  for (auto _ : state) draws = world.Frame();
  state.counters["draws"] = static_cast<double>(draws);
  world.Unload();  // waits for the chunks' last jobs
  ShutdownWorkQueue();
}
BENCHMARK(BM_BuildRenderList)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
