#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EngineRendererFixture.h"
#include "platform/HeadlessGpu.h"
#include "render/device/LoadScreen.h"
#include "render/assets/TextureCache.h"
#include "scene/InputManager.h"

namespace {

// What a screen was asked, kept outside it because a fade-out deletes the screen.
struct ScreenRecord {
  std::vector<std::string> events;
  std::vector<float> fadeProgress;
  std::vector<float> drawOpacity;
  std::vector<bool> inputBlockedWhileDrawing;
  int animations = 0;
};

class RecordingScreen : public LoadScreen {
public:
  explicit RecordingScreen(ScreenRecord* record) : record_(record) {}
  ~RecordingScreen() override { record_->events.push_back("deleted"); }

  void Finish() override { record_->events.push_back("finish"); }
  void Draw(float opacity) override {
    record_->drawOpacity.push_back(opacity);
    record_->inputBlockedWhileDrawing.push_back(TorvaEngine::Instance()->GetInputManager()->inputBlocked);
  }
  void OnFade(bool fadeIn, float progress) override {
    record_->events.push_back(fadeIn ? "fade in" : "fade out");
    record_->fadeProgress.push_back(progress);
  }
  void Animate() override { ++record_->animations; }
  void OnFadeComplete(bool fadeIn) override { record_->events.push_back(fadeIn ? "in done" : "out done"); }

private:
  ScreenRecord* record_;
};

// Counts the engine's expiries of debug shapes.
class CountingDebugGeometry : public DebugGeometryService {
public:
  explicit CountingDebugGeometry(int* count) : count_(count) {}
  void ExpireShapes() override { ++*count_; }

private:
  int* count_;
};

class DebugGeometryServices : public EngineServices {
public:
  std::unique_ptr<DebugGeometryService> CreateDebugGeometry() override {
    return std::make_unique<CountingDebugGeometry>(&expiries);
  }
  int expiries = 0;
};

class LoadScreenTest : public EngineRendererTest {
protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    EngineServices::Install(&services);
    engine = &StartEngine();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    textures = std::make_unique<TextureCache>(renderer_->GetDevice());
    SetLoadScreenClock([this] { return now; });
  }

  void TearDown() override {
    DestroyFadingLoadScreen();
    SetLoadScreenClock(nullptr);
    textures.reset();
    EngineRendererTest::TearDown();
    EngineServices::Install(nullptr);
  }

  size_t Presents() { return Chain().GetPresents().size(); }

  DebugGeometryServices services;
  TorvaEngine* engine = nullptr;
  InputManager* input = nullptr;
  std::unique_ptr<TextureCache> textures;
  ScreenRecord record;
  double now = 50.0;
};

TEST_F(LoadScreenTest, ANewScreenHoldsASnapshotOfTheLastSceneFrame) {
  RenderTarget* scene = renderer_->GetSceneTarget();
  scene->Clear(0xFF204060u, true, false, false);
  RecordingScreen screen(&record);

  ASSERT_TRUE(screen.snapshot);
  EXPECT_EQ(screen.snapshot->name, "Load Screen");
  ASSERT_NE(screen.snapshot->staticPart, nullptr);
  EXPECT_EQ(screen.snapshot->staticPart->width, static_cast<std::uint32_t>(renderer_->GetSceneWidth()));
  EXPECT_EQ(screen.snapshot->staticPart->height, static_cast<std::uint32_t>(renderer_->GetSceneHeight()));
  const auto copied = platform::HeadlessGpuBytes(screen.snapshot->staticPart->texture.get());
  const auto source = platform::HeadlessGpuBytes(scene->GetColorTexture());
  ASSERT_EQ(copied.size(), source.size());
  EXPECT_TRUE(std::equal(copied.begin(), copied.end(), source.begin()));
  EXPECT_NE(source[0] | source[1] | source[2], 0);

  ASSERT_NE(screen.target, nullptr);
  EXPECT_EQ(screen.target->GetWidth(), 1920);
  EXPECT_EQ(screen.target->GetHeight(), 1080);
  EXPECT_EQ(screen.target->GetFormat(), platform::GpuFormat::B8G8R8A8_Unorm);
  EXPECT_EQ(screen.target->GetFlags(), 3u);
  EXPECT_FLOAT_EQ(screen.updateInterval, 0.33f);
  EXPECT_EQ(screen.minimumDisplayTime, 0.0f);
  EXPECT_EQ(screen.lastUpdate, 0.0f);
}

// A screen that reads the first texel of its snapshot as it draws.
class SnapshotReadingScreen : public RecordingScreen {
public:
  using RecordingScreen::RecordingScreen;
  void Draw(float opacity) override {
    RecordingScreen::Draw(opacity);
    if (snapshot && snapshot->staticPart != nullptr) {
      const auto bytes = platform::HeadlessGpuBytes(snapshot->staticPart->texture.get());
      if (bytes.size() >= 4) std::memcpy(&firstTexel, bytes.data(), 4);
    }
  }
  std::uint32_t firstTexel = 0;
};

TEST_F(LoadScreenTest, AFadeInCopiesTheSceneAsItBeginsIntoTheSnapshotsTexture) {
  RenderTarget* scene = renderer_->GetSceneTarget();
  scene->Clear(0xFF204060u, true, false, false);
  SnapshotReadingScreen screen(&record);
  // The scene changes between the screen's making and its fade-in.
  scene->Clear(0xFF608040u, true, false, false);
  const std::uint32_t expected = *reinterpret_cast<const std::uint32_t*>(
      platform::HeadlessGpuBytes(scene->GetColorTexture()).data());
  const std::uint32_t texturesBefore = Device().GetStats().Created(platform::HeadlessObjectKind::Texture2D);
  screen.RenderFrame(true, 0.02f);

  ASSERT_EQ(record.drawOpacity.size(), 1u);
  EXPECT_EQ(screen.firstTexel, expected);
  EXPECT_EQ(Device().GetStats().Created(platform::HeadlessObjectKind::Texture2D), texturesBefore);
  EXPECT_FALSE(screen.snapshot);
}

TEST_F(LoadScreenTest, AFadeInOfZeroSecondsEndsAtOnceWithoutAFrame) {
  RecordingScreen screen(&record);
  screen.RenderFrame(true, 0.0f);
  EXPECT_EQ(record.events, (std::vector<std::string>{"fade in", "fade in", "in done"}));
  EXPECT_EQ(record.fadeProgress, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_TRUE(record.drawOpacity.empty());
  EXPECT_EQ(Presents(), 0u);
  EXPECT_FALSE(input->inputBlocked);
  EXPECT_FALSE(screen.snapshot);
  EXPECT_EQ(screen.finishedAt, 50.0f);
  EXPECT_EQ(screen.lastUpdate, 50.0f);
}

TEST_F(LoadScreenTest, AFadeInRunsFixedSixtiethStepsWithInputBlocked) {
  RecordingScreen screen(&record);
  const uint32_t framesBefore = engine->GetFrameCount();
  screen.RenderFrame(true, 0.1f);

  // Steps at 1/60 .. 5/60 s; the sixth passes 0.1 s and ends the loop.
  ASSERT_EQ(record.drawOpacity.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(record.drawOpacity[i], (i + 1) / 6.0f, 1e-5f) << i;
  EXPECT_EQ(record.inputBlockedWhileDrawing, std::vector<bool>(5, true));
  EXPECT_EQ(record.animations, 5);
  EXPECT_EQ(Presents(), 5u);
  EXPECT_EQ(engine->GetFrameCount(), framesBefore + 5);
  ASSERT_EQ(record.fadeProgress.size(), 7u);
  EXPECT_EQ(record.fadeProgress[5], 1.0f);
  EXPECT_EQ(record.fadeProgress[6], 1.0f);
  EXPECT_EQ(record.events.back(), "in done");
  EXPECT_FALSE(input->inputBlocked);
}

TEST_F(LoadScreenTest, AFadeOutRunsFrameByFrameThenDeletesTheScreen) {
  struct Case {
    float duration;
    std::vector<float> opacities;
  };
  const Case cases[] = {
      {0.0f, {}},
      {0.05f, {1.0f - 1.0f / 3.0f, 1.0f - 2.0f / 3.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    record = ScreenRecord{};
    auto* screen = new RecordingScreen(&record);
    screen->RenderFrame(false, c.duration);
    // The level under the fade-out has the pads from its first frame.
    EXPECT_FALSE(input->inputBlocked);
    ASSERT_EQ(GetFadingLoadScreen(), screen);
    EXPECT_EQ(screen->fadeStart, input->realTimeF);

    for (size_t frame = 0; frame < c.opacities.size(); ++frame) {
      GetFadingLoadScreen()->UpdateFade();
      ASSERT_EQ(GetFadingLoadScreen(), screen);
    }
    GetFadingLoadScreen()->UpdateFade();

    EXPECT_EQ(GetFadingLoadScreen(), nullptr);
    EXPECT_FALSE(input->inputBlocked);
    ASSERT_EQ(record.drawOpacity.size(), c.opacities.size());
    for (size_t i = 0; i < c.opacities.size(); ++i) EXPECT_NEAR(record.drawOpacity[i], c.opacities[i], 1e-5f);
    ASSERT_GE(record.events.size(), 2u);
    EXPECT_EQ(record.events[record.events.size() - 2], "out done");
    EXPECT_EQ(record.events.back(), "deleted");
  }
}

TEST_F(LoadScreenTest, AScreenDeletedDuringItsFadeOutIsNoLongerFading) {
  auto* screen = new RecordingScreen(&record);
  screen->RenderFrame(false, 1.0f);
  delete screen;
  EXPECT_EQ(GetFadingLoadScreen(), nullptr);

  // A second screen's fade-out replaces a running one.
  auto* first = new RecordingScreen(&record);
  first->RenderFrame(false, 1.0f);
  ScreenRecord secondRecord;
  auto* second = new RecordingScreen(&secondRecord);
  second->RenderFrame(false, 1.0f);
  EXPECT_EQ(GetFadingLoadScreen(), second);
  EXPECT_EQ(record.events, (std::vector<std::string>{"deleted", "deleted"}));

  DestroyFadingLoadScreen();
  EXPECT_EQ(secondRecord.events, (std::vector<std::string>{"deleted"}));
  EXPECT_FALSE(input->inputBlocked);
}

TEST_F(LoadScreenTest, PumpingDrawsAtMostOnceAnUpdateInterval) {
  RecordingScreen screen(&record);
  struct Pump {
    double at;
    bool draws;
  };
  const Pump pumps[] = {{50.0, true}, {50.1, false}, {50.32, false}, {50.4, true}, {50.5, false}, {51.0, true}};
  size_t drawn = 0;
  for (const Pump& pump : pumps) {
    SCOPED_TRACE(pump.at);
    now = pump.at;
    const uint32_t frames = engine->GetFrameCount();
    PumpLoadScreen(screen);
    if (pump.draws) ++drawn;
    EXPECT_EQ(record.drawOpacity.size(), drawn);
    EXPECT_EQ(Presents(), drawn);
    EXPECT_EQ(record.animations, static_cast<int>(drawn));
    EXPECT_EQ(engine->GetFrameCount(), frames + (pump.draws ? 1u : 0u));
    EXPECT_EQ(services.expiries, static_cast<int>(drawn));
  }
  EXPECT_EQ(record.drawOpacity, std::vector<float>(drawn, 1.0f));
  EXPECT_FLOAT_EQ(screen.lastUpdate, 51.0f);
}

}  // namespace
