#pragma once

// A headless renderer with an engine core beside it (input manager, scene manager, frame
// count) and the data root on a fresh folder; the engine is destroyed after each test.

#include <gtest/gtest.h>

#include <string>

#include "TorvaRendererTestFixture.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "platform/FileTestFolder.h"
#include "scene/EngineServices.h"
#include "scene/TorvaEngine.h"

class EngineRendererTest : public HeadlessRendererTest {
protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
  }

  void TearDown() override {
    TorvaEngine::Destroy();
    GetFileSystem().SetDataRoot(previousRoot_);
    HeadlessRendererTest::TearDown();
  }

  // The renderer first, so the engine's input manager sees its window state.
  TorvaEngine& StartEngine() {
    MakeRenderer();
    TorvaEngine* engine = TorvaEngine::Create("", false);
    EXPECT_NE(engine, nullptr);
    return *engine;
  }

private:
  FileTestFolder data_;
  std::string previousRoot_;
};
