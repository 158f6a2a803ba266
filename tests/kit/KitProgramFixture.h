#pragma once

// The program started through the kit on a data folder of its own whose shop level is the
// sample area, seen through a camera of the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/ProgramTestSupport.h"
#include "kit/GameKit.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "platform/FileTestFolder.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::filesystem::path area = data_ / "levels/zumboshop/Area_zumboshop";
    std::filesystem::create_directories(area);
    std::filesystem::copy_file(SampleDataRoot() + "Area_Sample/world.hot", area / "world.hot");
  }

  // Before the fixtures' own members go (the drivers' settings, the shader cache).
  void TearDown() override { kit_.Shutdown(); }

  // The start-up and the first level, the shop; false, with the error in error_, when it
  // did not start or the level did not load.
  bool StartAndLoad(bool headless) {
    KitOptions options;
    options.dataRoot = data_.Path() + "/";
    options.onScreen = !headless;
    options.bundleArenaBytes = 8u << 20;
    if (!kit_.Start(options)) {
      error_ = kit_.Error();
      return false;
    }
    return true;
  }

  TorvaRenderer* Renderer() const {
    TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  }

  // The camera over the middle of the area, looking down at it, with the lens a new camera
  // gets; the game's camera manager takes it and makes it the current camera, so the
  // engine draws through it in place of the hero's.
  void PlaceCamera() {
    auto camera = std::make_unique<GameCam>();
    const Vector3 centre{14.0f, 0.0f, 8.0f};
    const Vector3 eye{centre.x, 14.0f, centre.z - 24.0f};
    camera->SetPosition(eye);
    camera->SetRotationFromDirection(centre - eye);
    CameraManager* cameras = GetCameraManager();
    ASSERT_NE(cameras, nullptr);
    ASSERT_TRUE(cameras->AddCamera(kCameraName, camera.get()));
    camera_ = camera.release();
    cameras->SetCurrentCamera(kCameraName, 0.0f);
  }

  // Frames until the load screen has faded out; false when a frame ended the level.
  bool RunFramesUntilTheLoadScreenIsGone() { return kit_.StepUntilLoaded(240); }

  static constexpr const char* kCameraName = "programtestcam";
  // Owned by the camera manager.
  GameCam* camera_ = nullptr;
  FileTestFolder data_;
  GameKit kit_;
  std::string error_;
};
