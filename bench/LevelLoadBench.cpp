// The level load of the demo zone (the courtyard) against the area load it is built
// on, LoadAreaWithLoadScreen of the same zone alone, on a headless engine with the
// object framework and the generated data folder beside bin/. Both reload a zone of
// the level already loaded, so neither reads the level's common bundles again: the
// difference is what the level manager adds (unload, readers, scripts, cameras).
// The third runs the level load with a load screen that draws nothing, which parts the
// level manager's own work from the frames the load screen draws.
// In the game a level's frame loop ends with ResetLightLists before the next load, so each
// load starts with empty light lists and an empty world-light cache. Every iteration here
// does the same: without it the cache entries of every earlier load's world would pile up
// (the environment-map capture adds the world's chunks each time), and each world light
// registered or unregistered walks them all, so the level load grew slower with the
// iteration count. The area load alone resets them too, so both start alike.
// Building the world (AreaLoad::CreateWorld) runs the same instructions in both, about
// 0.76 million, yet takes longer inside the level load: the steps between two builds there
// (the environment captures, the load screen's frames, the hero, the critters) run some
// 11 million instructions and write some 6 MB, so the world's code and heap are out of the
// core's cache each time (about 3,000 misses of a 1 MB cache per build, against under 100
// in the area load alone, which repeats a working set small enough to stay in it).
// Run them with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/FrameworkInterface.h"
#include "core/GameEngineServices.h"
#include "core/GameMain.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "platform/HeadlessGpu.h"
#include "render/device/LoadScreen.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "render/world/WorldAreaLoadServices.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/EngineServices.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr const char* kLevel = "game:\\levels\\frenchQuarter";
constexpr const char* kZone = "courtyard";

// A load screen that draws no frame. The fade-out is handed the screen, as the
// fading screen is, and ends it at once.
class QuietLoadScreen final : public LoadScreen {
 public:
  void Finish() override {}
  void Draw(float) override {}
  void RenderFrame(bool fadeIn, float) override {
    if (!fadeIn) delete this;
  }
};

class QuietUi final : public GameUiInterface {
 public:
  QuietUi() { CoreServices::SetGameUi(this); }
  ~QuietUi() override { CoreServices::SetGameUi(nullptr); }
  QuietUi(const QuietUi&) = delete;
  QuietUi& operator=(const QuietUi&) = delete;
  LoadScreen* CreateLoadScreen(const std::string&, const std::string&, bool) override { return new QuietLoadScreen(); }
};

// The engine, the services and the manager, with the demo zone loaded once.
class DemoLevel {
 public:
  DemoLevel() {
    const std::filesystem::path data =
        std::filesystem::path(GetExecutablePath()).parent_path().parent_path() / "data";
    if (!std::filesystem::exists(data / "levels/frenchQuarter/Area_courtyard/world.hot")) {
      error_ = "no demo zone under " + data.string() + " (build torva_data)";
      return;
    }
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data.string() + "/");
    DestroyBundleArena();
    SetBundleArenaSize(64u << 20);
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(&services_);
    AreaLoadServices::Install(&areas_);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    if (TorvaEngine::Create("", false) == nullptr) {
      error_ = "no engine";
      return;
    }
    // As the game's own headless run: the device keeps no log of its calls.
    if (TorvaRenderer* renderer = GetRenderer()) {
      if (platform::HeadlessGpuDevice* recorder = platform::AsHeadless(renderer->GetDevice())) {
        recorder->SetRecordDraws(false);
        recorder->SetRecordCalls(false);
      }
    }
    CoreServices::GetCameras().CreateCameraManager();
    manager_ = LevelManager::Create();
    if (manager_->LoadLevel(kLevel, kZone, 0.0f) == nullptr) error_ = "the demo zone does not load";
    DestroyFadingLoadScreen();
  }
  ~DemoLevel() {
    if (manager_ != nullptr) LevelManager::Destroy();
    CoreServices::GetCameras().DestroyCameraManager();
    if (TorvaEngine::Instance() != nullptr) {
      FlushAssetCaches(true);
      TorvaEngine::Destroy();
    }
    DestroyBundleArena();
    AreaLoadServices::Install(nullptr);
    EngineServices::Install(nullptr);
    if (!previousRoot_.empty()) GetFileSystem().SetDataRoot(previousRoot_);
  }
  DemoLevel(const DemoLevel&) = delete;
  DemoLevel& operator=(const DemoLevel&) = delete;

  const std::string& Error() const { return error_; }
  LevelManager& Manager() { return *manager_; }

 private:
  GameEngineServices services_;
  WorldAreaLoadServices areas_;
  LevelManager* manager_ = nullptr;
  std::string error_;
  std::string previousRoot_;
};

// Loads the demo zone again each iteration. The fading screen's fade-out would own the
// screen, and nothing draws it here; a quiet screen ends itself.
void LoadTheDemoZone(benchmark::State& state, bool fadingScreen) {
  DemoLevel demo;
  if (!demo.Error().empty()) {
    state.SkipWithError(demo.Error().c_str());
    return;
  }
  for (auto _ : state) {
    ResetLightLists();
    if (demo.Manager().LoadLevel(kLevel, kZone, 0.0f) == nullptr) {
      state.SkipWithError("the load failed");
      break;
    }
    if (fadingScreen) DestroyFadingLoadScreen();
  }
}

void LevelManagerLoadLevel(benchmark::State& state) { LoadTheDemoZone(state, true); }
BENCHMARK(LevelManagerLoadLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void LevelManagerLoadLevelWithAQuietScreen(benchmark::State& state) {
  QuietUi ui;
  LoadTheDemoZone(state, false);
}
BENCHMARK(LevelManagerLoadLevelWithAQuietScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadAreaWithLoadScreenAlone(benchmark::State& state) {
  DemoLevel demo;
  if (!demo.Error().empty()) {
    state.SkipWithError(demo.Error().c_str());
    return;
  }
  // The level load's own flush took the zone's scene; the area load starts empty too.
  demo.Manager().UnloadLevel();
  for (auto _ : state) {
    ResetLightLists();
    FlushAssetCaches(false);
    const std::unique_ptr<TextData> world = LoadAreaWithLoadScreen(kLevel, kZone, nullptr, false);
    if (world == nullptr) {
      state.SkipWithError("the area did not load");
      break;
    }
    benchmark::DoNotOptimize(world.get());
  }
}
BENCHMARK(LoadAreaWithLoadScreenAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
