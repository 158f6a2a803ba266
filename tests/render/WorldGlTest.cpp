// A world area written by the world builder, loaded through the area load and drawn by the
// scene draw on the OpenGL device, offscreen: the scene target read back shows the wall and
// the floor where the camera's projection puts them, and the clear colour above them.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "RenderGlTestSupport.h"
#include "WorldAreaTestSupport.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "render/LightLists.h"
#include "render/MaterialCache.h"
#include "render/TextureCache.h"
#include "render/RendererSceneSource.h"
#include "render/world/SceneRenderList.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldSettings.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/EngineServices.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

using namespace world_area_test;

struct Pixel {
  int x = 0;
  int y = 0;
};

class WorldGl : public RenderGlTest {
 protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
    DestroyBundleArena();
    previousArenaSize_ = GetBundleArenaSize();
    SetBundleArenaSize(8u << 20);
    ResetLightLists();
  }

  void TearDown() override {
    if (engine_ != nullptr) {
      engine_->SetActiveCamera(nullptr);
      FlushAssetCaches(true);
    }
    ReleaseWorldConfigLights();
    materials_.reset();
    textures_.reset();
    if (engine_ != nullptr) TorvaEngine::Destroy();
    AreaLoadServices::Install(nullptr);
    SceneServices::SetRenderSource(nullptr);
    ResetLightLists();
    DestroyBundleArena();
    SetBundleArenaSize(previousArenaSize_);
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // The GL renderer, the engine beside it and the area loaded. False when no GL 4.5 device.
  bool OpenWorld() {
    if (!OpenRenderer(2, 320, 240)) return false;
    InstallSceneRender();
    SceneServices::SetRenderSource(&sceneSource_);
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    if (engine_ == nullptr) {
      ADD_FAILURE() << "no engine";
      return false;
    }
    // The default white texel, which a material without textures draws with.
    if (GetTextureCache() == nullptr) textures_ = std::make_unique<TextureCache>();
    if (GetMaterialCache() == nullptr) materials_ = std::make_unique<MaterialCache>();
    EXPECT_TRUE(WorldBuilder::WriteArea(WallArea("Wall"), level_.Path(), ""));
    AreaLoadServices::Install(&areaServices_);
    index_ = LoadAreaWithLoadScreen(level_.Path(), "Wall", nullptr, false);
    EXPECT_NE(index_, nullptr);
    return index_ != nullptr;
  }

  // Camera at eye height 5 in front of the wall, looking straight at it (+z).
  void PlaceCamera() {
    camera_.SetPosition(Vector3{0.0f, 5.0f, 0.0f});
    camera_.SetRotationFromDirection(Vector3{0.0f, 0.0f, 1.0f});
    camera_.SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) /
                           static_cast<float>(renderer_->GetSceneHeight()));
    engine_->SetActiveCamera(&camera_);
  }

  GlImage DrawFrame() {
    renderer_->BeginFrame(true);
    renderer_->BindSceneTarget();
    engine_->GetSceneManager()->Render();
    GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    EXPECT_TRUE(renderer_->EndFrame());
    return image;
  }

  // Where the camera's view and projection put a world point in the scene target.
  Pixel Project(const Vector3& world) {
    Matrix4 view;
    camera_.GetViewMatrix(view);
    const Matrix4 projection = camera_.GetProjectionMatrix();
    const float p[4] = {world.x, world.y, world.z, 1.0f};
    float v[4] = {};
    float c[4] = {};
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) v[j] += p[i] * view.m[i][j];
    }
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) c[j] += v[i] * projection.m[i][j];
    }
    const float w = renderer_->GetSceneWidth();
    const float h = renderer_->GetSceneHeight();
    return {static_cast<int>((c[0] / c[3] + 1.0f) * 0.5f * w), static_cast<int>((1.0f - c[1] / c[3]) * 0.5f * h)};
  }

  static bool IsClear(const GlPixel& c) { return c.r < 4 && c.g < 4 && c.b < 4 && c.a < 4; }
  // White vertices over the white default texel, unfogged.
  static bool IsLitWorld(const GlPixel& c) { return c.r > 128 && c.g > 128 && c.b > 128 && c.a > 128; }

  FileTestFolder data_;
  FileTestFolder level_;
  RendererSceneSource sceneSource_;
  WorldAreaLoadServices areaServices_;
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<TextData> index_;
  TorvaCamera camera_;

 private:
  std::string previousRoot_;
  uint64_t previousArenaSize_ = 0;
};

TEST_F(WorldGl, TheWallAndTheFloorShowWhereTheCameraLooksAndTheClearColourAboveThem) {
  if (!OpenWorld()) {
    if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the area did not load";
  }
  PlaceCamera();
  const GlImage image = DrawFrame();
  ASSERT_EQ(image.width, renderer_->GetSceneWidth());
  ASSERT_EQ(image.height, renderer_->GetSceneHeight());

  // The wall spans x -10..10, y 0..10 at z 20; its projected rectangle, shrunk by a margin.
  const Pixel topLeft = Project(Vector3{-10.0f, 10.0f, 20.0f});
  const Pixel bottomRight = Project(Vector3{10.0f, 0.0f, 20.0f});
  ASSERT_LT(topLeft.x, bottomRight.x);
  ASSERT_LT(topLeft.y, bottomRight.y);
  ASSERT_GT(topLeft.y, 8) << "the wall's top must leave room for the clear colour above it";
  const int margin = 3;
  int wallPixels = 0;
  for (int y = topLeft.y + margin; y <= bottomRight.y - margin; y += 2) {
    for (int x = topLeft.x + margin; x <= bottomRight.x - margin; x += 2) {
      EXPECT_TRUE(IsLitWorld(image.At(x, y))) << "wall pixel " << x << "," << y << " is " << image.At(x, y);
      ++wallPixels;
    }
  }
  EXPECT_GT(wallPixels, 50);

  // The floor in front of the wall, below the wall's foot.
  const Pixel floor = Project(Vector3{0.0f, 0.0f, 16.0f});
  ASSERT_GT(floor.y, bottomRight.y + margin);
  EXPECT_TRUE(IsLitWorld(image.At(floor.x, floor.y))) << "floor pixel " << floor.x << "," << floor.y << " is "
                                                    << image.At(floor.x, floor.y);

  // Above the wall nothing was drawn: the clear colour, in a band clear of the wall's edge.
  for (int y = 0; y < topLeft.y - margin; y += 2) {
    for (int x = 0; x < image.width; x += 4) {
      EXPECT_TRUE(IsClear(image.At(x, y))) << "sky pixel " << x << "," << y << " is " << image.At(x, y);
    }
  }
}

}  // namespace
