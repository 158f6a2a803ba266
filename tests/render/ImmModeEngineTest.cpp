// The engine's immediate-mode renderer: made by the render services, drawing the light
// debug display's volumes, and its fonts freed before the texture cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LightTestSupport.h"
#include "platform/HeadlessGpu.h"
#include "platform/ScopedEnv.h"
#include "render/assets/BitmapFont.h"
#include "render/device/CRenderImmMode.h"
#include "render/device/RenderEngineServices.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "scene/EngineTestSupport.h"
#include "scene/TorvaCamera.h"
#include "tools/fontbuild/FontPackBuilder.h"

namespace {

using plix::CRenderImmMode;

// Runs the immediate-mode renderer inside a whole engine, on a headless device whose draw records
// can be read back. The fixture installs the services before a test calls Start(), and a test that
// checks what is left after shutdown destroys the engine itself. One test counts the draws of a
// light's debug volume by matching their vertex buffer with the renderer's; the other swaps in
// services whose texture cache writes to a log from its destructor, which turns the order of
// teardown into a string to compare.
class ImmModeEngineTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    previous_ = TorvaRenderer::GetBackend();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(&renderServices_);
  }
  void TearDown() override {
    lights_.clear();
    ResetLightLists();
    EngineFixture::TearDown();
    // Restored last, so the engine's own teardown still runs with the headless backend selected.
    TorvaRenderer::SetBackend(previous_);
  }

  RenderEngineServices renderServices_;
  std::vector<std::unique_ptr<LightNode>> lights_;

 private:
  platform::GpuBackend previous_ = platform::GpuBackend::OpenGL;
};

TEST_F(ImmModeEngineTest, TheLightDebugVolumesDrawThroughTheEnginesRenderer) {
  ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
  FontPackDesc pack;
  pack.height = 20.0f;
  // The index has 91 entries, one for each code up to 'Z', and all of them name glyph 0, so a
  // single glyph serves the whole text.
  pack.glyphIndex.assign('Z' + 1, 0);
  pack.glyphs.resize(1);
  ASSERT_TRUE(WriteFontPackFile(data.Write("Media/pauseCounters.xpr", ""), pack));
  TorvaEngine& engine = Start();
  CRenderImmMode* imm = plix::GetImmediateRenderer();
  ASSERT_NE(imm, nullptr);
  EXPECT_EQ(GetLightDebugDrawer(), imm);

  TorvaCamera camera;
  engine.SetActiveCamera(&camera);
  ResetLightLists();
  light_test::AddLight(lights_, light_test::Definition(LightDefinition::kTypePoint, {1.0f, 0.0f, 0.0f}, 2.0f),
                       {0.0f, 0.0f, 5.0f});
  platform::HeadlessGpuDevice& device = *platform::AsHeadless(GetRenderer()->GetDevice());
  device.ClearRecords();
  DrawLightDebug(0);
  int sphereDraws = 0;
  for (const platform::HeadlessDrawRecord& draw : device.GetDraws()) {
    if (draw.state != nullptr && imm->GetVertexBuffer() != nullptr &&
        draw.state->vertexBuffers[0] == imm->GetVertexBuffer()) {
      ++sphereDraws;
    }
  }
  EXPECT_EQ(sphereDraws, 16);  // two caps and 14 strips
  // The mode's name is drawn in the renderer's own "pauseCounters" font.
  EXPECT_EQ(imm->GetFontPackCount(), 1u);
  // The name differs in case from the file written above and must still load. The count is checked
  // first, so this load can't affect it.
  EXPECT_TRUE(imm->LoadFontPack("pausecounters")->IsLoaded());
  engine.SetActiveCamera(nullptr);

  TorvaEngine::Destroy();
  EXPECT_EQ(GetLightDebugDrawer(), nullptr);
}

// A texture cache that records how many fonts the immediate-mode renderer still holds when
// it goes.
class RecordedTextureCache : public EngineService {
 public:
  explicit RecordedTextureCache(std::vector<std::string>* log) : log_(log) {}
  ~RecordedTextureCache() override {
    // The log tells two states apart: "-" if the renderer is already gone, a number if it is still
    // there. The expected "fonts 0" therefore means a live renderer that has let go of its fonts.
    CRenderImmMode* imm = plix::GetImmediateRenderer();
    log_->push_back("texture cache freed, fonts " + (imm ? std::to_string(imm->GetFontPackCount()) : "-"));
  }

 private:
  std::vector<std::string>* log_;
};

class FontRecordingServices : public RenderEngineServices {
 public:
  std::unique_ptr<RendererService> CreateRenderer() override { return nullptr; }
  std::unique_ptr<EngineService> CreateTextureCache() override {
    return std::make_unique<RecordedTextureCache>(&log);
  }
  std::vector<std::string> log;
};

TEST_F(ImmModeEngineTest, TheFontsAreFreedBeforeTheTextureCache) {
  FontRecordingServices services;
  EngineServices::Install(&services);
  Start();
  ASSERT_NE(plix::GetImmediateRenderer(), nullptr);
  plix::GetImmediateRenderer()->LoadFontPack("pauseCounters");
  TorvaEngine::Destroy();
  EXPECT_EQ(services.log, (std::vector<std::string>{"texture cache freed, fonts 0"}));
}

}  // namespace
