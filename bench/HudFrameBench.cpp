// CPU cost of one HUD frame on the headless device: its late update (widgets, text, pulse)
// and its drawing, with every widget shown, eight on-screen lines, a subtitle and a pulse,
// with our data's fonts. The frame's budget is 16.7 ms; the HUD aims at under 2 % of it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "foundation/FileSystem.h"
#include "platform/HeadlessGpu.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"

namespace {

struct HudBench {
  HudBench() {
    previousRoot = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(nullptr);
    renderer = std::make_unique<TorvaRenderer>();
    device = platform::AsHeadless(renderer->GetDevice());
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
    engine = TorvaEngine::Create("", false);
    ui = std::make_unique<GameUI>();
    hud = std::make_unique<HUDUI>();
    hud->CreateWidgets();
    for (const char* name : HUDUI::kCounterWidgets) {
      if (UINode* widget = hud->FindUiWidget(name)) widget->FlyOn();
    }
    for (int i = 0; i < 8; ++i) hud->AddOnScreenText(u"A LINE OF ON-SCREEN TEXT " + std::u16string(1, u'0' + i), i % 2);
    hud->holdOnScreenText = true;
    hud->QueueSubtitle(u"A SUBTITLE THAT STAYS FOR THE WHOLE RUN", 1e9f);
    hud->StartPulse(1e9f);
    engine->GetInputManager()->step = 1.0f / 60.0f;
    ui->frameStep = 1.0f / 60.0f;
    renderer->BeginFrame(false);
  }
  ~HudBench() {
    hud.reset();
    ui.reset();
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    renderer.reset();
    ResetDisplayState();
    GetFileSystem().SetDataRoot(previousRoot);
  }

  std::string previousRoot;
  std::unique_ptr<TorvaRenderer> renderer;
  platform::HeadlessGpuDevice* device = nullptr;
  TorvaEngine* engine = nullptr;
  std::unique_ptr<GameUI> ui;
  std::unique_ptr<HUDUI> hud;
};

void BM_HudFrame(benchmark::State& state) {
  HudBench bench;
  for (auto _ : state) {
    bench.hud->LateUpdate();
    bench.hud->Render();
  }
  // Seconds per frame as a share of the 16.7 ms budget, in per cent.
  state.counters["budget_%"] = benchmark::Counter(static_cast<double>(state.iterations()) * (16.7e-3 / 100.0),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
