// The all-seeing eye's overlay in the program's frame, on the OpenGL device offscreen with
// our data's models, read back from the scene target: a charm page standing behind a wall
// is hidden by the wall until the overlay comes up; then the screen is darkened (in the
// circle's middle to 0xB2 of its light) and the page is drawn over the wall. Skipped where
// no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameUiInterface.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "platform/OffscreenGl.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr const char* kCameraName = "eyetestcam";
// High above the shop, where nothing of the level stands in view.
constexpr float kHeight = 200.0f;

class KitEyeGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // Every read is of a point of the frame: a small window.
  bool StartShop() { return StartShopOnScreen(kit_, renderer_, InWindow(folder_, 480, 270)); }

  // A critter of the type with the model, at the point, scaled.
  Critter* Place(const std::string& type, const std::string& model, const Vector3& at, const Vector3& scale) {
    ModelHandle handle;
    if (ModelCache* models = GetModelCache()) handle = models->Get(model + ".gator");
    EXPECT_NE(handle.Get(), nullptr) << model;
    Critter* critter = GetCritterManager()->SpawnCritter("", type, nullptr, handle, at, Quaternion(), 0);
    *critter->GetScale() = scale;
    critter->InvalidateWorldTransform();
    return critter;
  }

  // A camera of the test looking along +z at the middle of the screen.
  void PlaceCamera() {
    auto camera = std::make_unique<GameCam>();
    const Vector3 eye{0.0f, kHeight, -6.0f};
    camera->SetPosition(eye);
    camera->SetRotationFromDirection(Vector3(0.0f, 0.0f, 1.0f));
    CameraManager* cameras = GetCameraManager();
    ASSERT_NE(cameras, nullptr);
    ASSERT_TRUE(cameras->AddCamera(kCameraName, camera.get()));
    camera.release();
    cameras->SetCurrentCamera(kCameraName, 0.0f);
  }

  static float Sum(const GlPixel& p) { return p.r + p.g + p.b; }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitEyeGl, TheOverlayDarkensTheWallAndDrawsThePageBehindItOverEverything) {
  if (!StartShop()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  PlaceCamera();
  // A wall (the box model stretched into a slab) across the view, and a page behind it.
  Place("plain", "mysteryBox_base", Vector3(0.0f, kHeight - 6.0f, 0.0f), Vector3(40.0f, 40.0f, 1.0f));
  Critter* page = Place("CharmPage", "charmPage_base", Vector3(0.0f, kHeight - 0.9f, 3.0f), Vector3(6.0f, 6.0f, 6.0f));
  ASSERT_TRUE(page->eyeVisible);
  for (int i = 0; i < 3; ++i) StillFrame(kit_, *renderer_);

  const GlImage before = StillFrame(kit_, *renderer_);
  ASSERT_GT(before.width, 0);
  const int cx = before.width / 2;
  const int cy = before.height / 2;
  // Without the eye the wall hides the page: the middle is the wall's colour, as below it
  // (the slab's facets run upright, so one column is one colour).
  const GlPixel wallMiddle = before.At(cx, cy);
  const GlPixel wallBeside = before.At(cx, cy + before.height / 8);
  EXPECT_NEAR(Sum(wallMiddle), Sum(wallBeside), 12.0f) << wallMiddle << " " << wallBeside;

  TorvaSceneNode* overlay = CoreServices::GetGameUi().CreateEyeOverlay();
  ASSERT_NE(overlay, nullptr);
  TorvaEngine::Instance()->GetSceneManager()->AddNode(overlay, 0);
  StillFrame(kit_, *renderer_);
  const GlImage eye = StillFrame(kit_, *renderer_);
  ASSERT_EQ(eye.pixels.size(), before.pixels.size());
  // The same with the page no longer one the eye reveals: the darkened scene alone.
  page->eyeVisible = false;
  StillFrame(kit_, *renderer_);
  const GlImage darkOnly = StillFrame(kit_, *renderer_);
  ASSERT_EQ(darkOnly.pixels.size(), before.pixels.size());

  // The circle's middle keeps 0xB2 of the wall's light.
  const GlPixel darkened = darkOnly.At(cx, cy);
  EXPECT_NEAR(Sum(darkened), Sum(wallMiddle) * 178.0f / 255.0f, 6.0f) << darkened << " " << wallMiddle;
  // The page is drawn there over the darkened wall, at its own light; beside it, within
  // the circle, the frame is the darkened scene's.
  const GlPixel revealed = eye.At(cx, cy);
  EXPECT_GT(Sum(revealed), Sum(darkened) + 40.0f) << revealed << " " << darkened;
  const GlPixel besideRevealed = eye.At(cx, cy + before.height / 8);
  const GlPixel besideDark = darkOnly.At(cx, cy + before.height / 8);
  EXPECT_NEAR(Sum(besideRevealed), Sum(besideDark), 3.0f) << besideRevealed << " " << besideDark;
  EXPECT_LT(Sum(besideDark), Sum(wallBeside) - 20.0f) << besideDark << " " << wallBeside;
  // A corner, outside the circle, is dark.
  EXPECT_LT(Sum(eye.At(4, 4)), 12.0f) << eye.At(4, 4);

  overlay->Detach();
  overlay->Destroy();
}

}  // namespace
