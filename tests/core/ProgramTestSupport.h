#pragma once

// The program itself on the sample data, as the run script starts it, and what a test must
// put back after it: the display state, the light lists, the data root and the backend.

#include <gtest/gtest.h>

#include <string>

#include "SourceRoot.h"
#include "core/Program.h"
#include "foundation/FileSystem.h"
#include "platform/GpuDevice.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "scene/SceneServices.h"

inline const std::string& SampleDataRoot() {
  static const std::string root = (SourceRoot() / "data").string() + "/";
  return root;
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetDisplayState();
    ResetLightLists();
    previousRoot_ = GetFileSystem().GetDataRoot();
  }

  void TearDown() override {
    program_.Stop();
    SceneServices::SetRenderSource(nullptr);
    ResetLightLists();
    GetFileSystem().SetDataRoot(previousRoot_);
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  Program program_;

private:
  std::string previousRoot_;
};
