#pragma once

// The program's own run (GameSession, as main() runs it) on a data folder of its own whose
// shop level is the sample area, seen through a camera of the test; and what a test must
// put back after it: the display state, the light lists, the data root and the backend.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "SourceRoot.h"
#include "core/GameMain.h"
#include "foundation/FileSystem.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "render/device/DisplayModes.h"
#include "render/device/LoadScreen.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tools/worldbuild/WorldBuilder.h"

// The generated data folder, which holds the sample area.
inline const std::string& SampleDataRoot() {
  static const std::string root = GeneratedDataRoot().string() + "/";
  return root;
}

// A one-zone area of a level, "<data>/levels/<level>/Area_<zone>/world.hot".
inline bool WriteTinyLevel(const std::string& dataRoot, const std::string& level, const std::string& zone) {
  WorldDescription world;
  world.name = zone;
  WorldZoneDescription ground;
  ground.number = 1;
  ground.nodeName = "Ground";
  ground.quads = {{{{0, 0, 0}, {0, 0, 8}, {8, 0, 8}, {8, 0, 0}}, 0}};
  world.zones = {ground};
  const std::string folder = dataRoot + "/levels/" + level;
  std::filesystem::create_directories(folder);
  return WorldBuilder::WriteArea(world, folder, "");
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetDisplayState();
    ResetLightLists();
    previousRoot_ = GetFileSystem().GetDataRoot();
    const std::filesystem::path area = data_ / "levels/zumboshop/Area_zumboshop";
    std::filesystem::create_directories(area);
    std::filesystem::copy_file(SampleDataRoot() + "Area_Sample/world.hot", area / "world.hot");
  }

  void TearDown() override {
    session_.Stop();
    SceneServices::SetRenderSource(nullptr);
    ResetLightLists();
    GetFileSystem().SetDataRoot(previousRoot_);
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  // The start-up and the first level, the shop; false, with the error in error_, when it
  // did not start or the level did not load.
  bool StartAndLoad(bool headless) {
    GameMainOptions options;
    options.arguments = {"taddo", "-gamedata", data_.Path() + "/"};
    // Headless runs stop after 60 frames unless told; the fade-out alone takes 60.
    if (headless) options.arguments.insert(options.arguments.end(), {"--headless", "-frames=1000"});
    options.paceHeadlessFrames = false;
    if (!session_.Start(options)) {
      error_ = session_.GetResult().error;
      return false;
    }
    if (!session_.BeginLevel()) {
      error_ = "the shop level did not load";
      return false;
    }
    return true;
  }

  TorvaRenderer* Renderer() const {
    TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  }

  // The camera over the middle of the area, looking down at it, with the scene target's
  // aspect; the engine draws through it (nothing here replaces it: no camera manager).
  void PlaceCamera() {
    const Vector3 centre{14.0f, 0.0f, 8.0f};
    const Vector3 eye{centre.x, 14.0f, centre.z - 24.0f};
    camera_.SetPosition(eye);
    camera_.SetRotationFromDirection(centre - eye);
    const TorvaRenderer* renderer = Renderer();
    if (renderer != nullptr && renderer->GetSceneWidth() > 0 && renderer->GetSceneHeight() > 0) {
      camera_.SetAspectRatio(static_cast<float>(renderer->GetSceneWidth()) /
                             static_cast<float>(renderer->GetSceneHeight()));
    }
    TorvaEngine::Instance()->SetActiveCamera(&camera_);
  }

  // Frames until the load screen has faded out; false when a frame ended the level.
  bool RunFramesUntilTheLoadScreenIsGone() {
    for (int frame = 0; frame < 240 && GetFadingLoadScreen() != nullptr; ++frame) {
      if (session_.RunFrame() != LevelFrameResult::kContinue) return false;
    }
    return GetFadingLoadScreen() == nullptr;
  }

  FileTestFolder data_;
  TorvaCamera camera_;
  GameSession session_;
  std::string error_;

private:
  std::string previousRoot_;
};
