// CPU cost of one frame of a credits roll of 2,000 lines on the headless device, with our
// data's fonts and logo: the scroll's late update, the script's update and the page's
// drawing, held at a screen full of lines with the whole roll still below. The goal is
// under 1 ms a frame.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SourceRoot.h"
#include "core/FontManager.h"
#include "core/Globals.h"
#include "foundation/FileSystem.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tools/stringbuild/StringBlobBuilder.h"
#include "ui/CreditsScroll.h"
#include "ui/CreditsText.h"
#include "ui/TaddoCredits.h"

namespace {

constexpr int kLines = 2000;

// One of the roll's kinds of line by its number.
std::u16string Line(int i) {
  const std::u16string number(1, static_cast<char16_t>(u'0' + i % 10));
  switch (i % 5) {
    case 0:
      return u"<b>A HEADING " + number;
    case 1:
      return u"<s>a small line " + number;
    case 2:
      return u"<w>A Grey Shadowed Line " + number;
    default:
      return u"Job Title " + number + u"<split>Person's Name " + number;
  }
}

struct CreditsBench {
  CreditsBench() {
    previousRoot = GetFileSystem().GetDataRoot();
    // Our data's media, and the long credits text.
    std::string pattern = (std::filesystem::temp_directory_path() / "credits-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    std::filesystem::create_symlink(GeneratedDataRoot() / "media", folder / "media");
    StringBlobTexts texts;
    for (int i = 0; i < kLines; ++i) texts.emplace_back(static_cast<uint16_t>(i + 1), Line(i));
    const std::vector<uint8_t> image = BuildStringBlobImage(texts);
    std::filesystem::create_directories(folder / "strings" / "en");
    std::ofstream(folder / "strings" / "en" / "credits.blob", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    setenv("LC_ALL", "en_US.UTF-8", 1);
    GetFileSystem().SetDataRoot(folder.string() + "/");

    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(nullptr);
    renderer = std::make_unique<TorvaRenderer>();
    device = platform::AsHeadless(renderer->GetDevice());
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
    engine = TorvaEngine::Create("", false);
    textures = std::make_unique<TextureCache>(renderer->GetDevice());
    GetGlobals().miscCreditsScrollrate = 100.0f;
    // A zone played before in this process may have left the game's own credits loaded.
    FreeCreditsText();
    credits = dynamic_cast<TaddoCredits*>(ScriptManager::Instance().CreateScript("TaddoCredits", nullptr));
    // A screen full of lines, then the roll holds still.
    engine->GetInputManager()->step = 10.0f;
    credits->GetScroll()->LateUpdate();
    engine->GetInputManager()->step = 0.0f;
    renderer->BeginFrame(false);
  }
  ~CreditsBench() {
    if (credits != nullptr) credits->Kill();
    FreeCreditsText();
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
    // The fonts hold textures of the cache that goes next.
    FontManager::UnloadAll();
    textures.reset();
    TorvaEngine::Destroy();
    renderer.reset();
    ResetDisplayState();
    GetFileSystem().SetDataRoot(previousRoot);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string previousRoot;
  std::filesystem::path folder;
  std::unique_ptr<TorvaRenderer> renderer;
  platform::HeadlessGpuDevice* device = nullptr;
  TorvaEngine* engine = nullptr;
  std::unique_ptr<TextureCache> textures;
  TaddoCredits* credits = nullptr;
};

void BM_CreditsRollFrame(benchmark::State& state) {
  CreditsBench bench;
  if (bench.credits == nullptr || bench.credits->GetLines().size() != kLines + 1) {
    state.SkipWithError("the credits did not load");
    return;
  }
  CreditsScroll& scroll = *bench.credits->GetScroll();
  for (auto _ : state) {
    scroll.LateUpdate();
    bench.credits->Update();
    scroll.Render(Matrix4());
  }
  state.counters["lines"] = static_cast<double>(bench.credits->GetLines().size());
}
BENCHMARK(BM_CreditsRollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
