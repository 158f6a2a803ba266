/*
 * Tests how an engine gets its renderer, window and debug geometry from the services installed
 * before it starts. One fixture installs recording services whose renderer owns a headless window;
 * the other installs the real render services on the headless backend. Installed services, the
 * chosen backend and the region and material hooks are all static state, so each fixture does its
 * set-up before the engine is created.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/HeadlessWindow.h"
#include "render/device/RenderEngineServices.h"
#include "render/device/TorvaRenderer.h"
#include "render/assets/MaterialCache.h"
#include "render/effects/EnvironmentCapture.h"
#include "render/scene/DebugGeometrySet.h"
#include "scene/RegionTrigger.h"
#include "scene/EngineTestSupport.h"

namespace {

using platform::HeadlessWindow;

// A renderer that owns the game window, as the real one does.
class WindowOwningRenderer : public RecordingRenderer {
public:
  using RecordingRenderer::RecordingRenderer;
  platform::Window* GetWindow() const override { return &window; }
  // Mutable because the const GetWindow hands out a non-const pointer to it.
  mutable HeadlessWindow window;
};

class WindowOwningServices : public RecordingServices {
public:
  using RecordingServices::RecordingServices;
  std::unique_ptr<RendererService> CreateRenderer() override {
    auto renderer = std::make_unique<WindowOwningRenderer>(&rendererLog, "renderer");
    renderer->recordMessages = true;
    // Taken before ownership passes to the caller; it does not keep the renderer alive, so it must
    // not be followed once the engine is destroyed.
    made = renderer.get();
    return renderer;
  }
  // Separate from the log given to the services, so a test can compare the renderer's entries
  // exactly.
  EngineLog rendererLog;
  WindowOwningRenderer* made = nullptr;
};

class EngineRendererWindow : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    EngineServices::Install(&owning);
  }
  // Declared before the services that take its address, so it is built first and destroyed last.
  EngineLog owningLog;
  WindowOwningServices owning{&owningLog};
};

TEST_F(EngineRendererWindow, TheEnginePumpsTheRenderersWindowWhenItHasNone) {
  TorvaEngine& engine = Start();
  ASSERT_NE(owning.made, nullptr);
  EXPECT_EQ(engine.GetWindow(), &owning.made->window);

  owning.made->window.PushSize(640, 480);
  engine.PumpMessages();
  EXPECT_EQ(owning.rendererLog, (EngineLog{"renderer message 5"}));

  // The window goes with the renderer; the engine forgets it first.
  TorvaEngine::Destroy();
  EXPECT_EQ(TorvaEngine::Instance(), nullptr);
}

TEST_F(EngineRendererWindow, AWindowSetBeforeStartUpIsKept) {
  HeadlessWindow own;
  TorvaEngine* engine = TorvaEngine::Create("", true);
  engine->SetWindow(&own);
  // The result is dropped and the first pointer is read below, so both calls must work on the same
  // engine.
  TorvaEngine::Create("", false);
  EXPECT_EQ(engine->GetWindow(), &own);
}

class RenderEngineServicesTest : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Read before the override, so that TearDown can put back whatever backend was selected.
    previous_ = TorvaRenderer::GetBackend();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(&renderServices);
  }
  void TearDown() override {
    // The base tears down while the headless backend is still selected; only then is the old one
    // restored.
    EngineFixture::TearDown();
    TorvaRenderer::SetBackend(previous_);
  }
  RenderEngineServices renderServices;

private:
  platform::GpuBackend previous_ = platform::GpuBackend::OpenGL;
};

TEST_F(RenderEngineServicesTest, TheEngineGetsAHeadlessRendererAndItsWindow) {
  TorvaEngine& engine = Start();
  auto* renderer = dynamic_cast<TorvaRenderer*>(engine.GetRenderer());
  ASSERT_NE(renderer, nullptr) << renderServices.GetRendererError();
  EXPECT_TRUE(renderer->IsCreated());
  EXPECT_EQ(GetRenderer(), renderer);
  EXPECT_TRUE(renderServices.GetRendererError().empty());
  ASSERT_NE(renderer->GetWindow(), nullptr);
  EXPECT_EQ(engine.GetWindow(), renderer->GetWindow());
}

// Region outlines reach the engine's debug shapes, and captured environment maps the
// world's renderer, only through what the render services install.
TEST_F(RenderEngineServicesTest, RegionOutlinesAndEnvironmentCapturesReachTheRenderer) {
  TorvaEngine& engine = Start();
  auto* shapes = dynamic_cast<DebugGeometrySet*>(engine.GetDebugGeometry());
  ASSERT_NE(shapes, nullptr);
  RegionDebugGeometry* outlines = RegionTrigger::GetDebugGeometry();
  // Compares addresses: the static hook must point into this engine's own set, so the single box
  // added through it makes the set's count 1.
  ASSERT_EQ(outlines, &shapes->ForRegions());
  outlines->AddBox(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 1.0f, 1.0f), 1.0f);
  EXPECT_EQ(shapes->GetShapes().size(), 1u);
  EXPECT_EQ(MaterialCache::GetEnvironmentMapCapture(), &CaptureEnvironmentMap);

  TorvaEngine::Destroy();
  // The hook is static and would outlive the engine, so a stale pointer here could reach regions
  // in a later test.
  EXPECT_EQ(RegionTrigger::GetDebugGeometry(), nullptr);
}

}  // namespace
