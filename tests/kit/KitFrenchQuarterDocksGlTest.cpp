// The docks drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: Vexmo's head
// over the docks at full and at half opacity (the full head changes the frame more than the
// half one, the frame round it unchanged), and the sleeping big pig, pink, with its blob
// shadow darkening the boards under it. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/docks/BigPigMain.h"
#include "levels/frenchquarter/docks/VexmoPigCutscene.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "scene/ScriptManager.h"

namespace {

class KitFrenchQuarterDocksGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // A still frame through a camera of the test at `eye` looking at `at`.
  GlImage Shot(const Vector3& eye, const Vector3& at, GameCam*& camera) {
    const std::string before = GetCameraManager()->GetCurrentName();
    // placed by hand: this tests the drawing alone
    GlImage image = ShotThrough(kit_, *renderer_, camera, "docksglcam" + std::to_string(++shots_), eye, at);
    GetCameraManager()->SetCurrentCamera(before, 0.0f);
    return image;
  }

  bool LoadDocks(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, 1, renderer_)) return false;
    // Loaded straight: this reads the docks' pictures alone; the way in is played in
    // KitFrenchQuarterDocks.
    kit_.Levels()->StartChapter("game:\\levels\\frenchQuarter", "bigpig", false);
    EXPECT_TRUE(kit_.Step(1)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(60)) << kit_.Error();
    return true;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitFrenchQuarterDocksGl, VexmosHeadShowsOverTheDocksAtFullAndHalfOpacity) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadDocks(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // Started by hand and moved on to Vexmo's shot: the head's picture alone.
    auto* scene = dynamic_cast<VexmoPigCutscene*>(ScriptManager::Instance().CreateScript("VexmoPigCutscene", nullptr));
    ASSERT_NE(scene, nullptr);
    scene->OnStepAnimationFinished(0);
    ASSERT_EQ(scene->step, 1);
    TorvaSceneNode* head = scene->headNode.Get();
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(kit_.Step(2));
    const Vector3 at(6.5f, 1.0f, 6.5f);
    const Vector3 eye = at + Vector3(0.0f, 0.3f, 2.5f);

    GameCam* camera = nullptr;
    head->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // by hand: the frame without it
    const GlImage without = Shot(eye, at, camera);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, at, x, y));
    ASSERT_TRUE(x >= 0 && y >= 0 && x < without.width && y < without.height);
    head->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // The fade held at full and at half (set by hand: the opacity's picture alone).
    scene->StartFade(1.0f, 0.0f);
    scene->AdvanceFade(0.0f);
    ASSERT_EQ(head->GetParamInt(0), 255u);
    const GlImage full = Shot(eye, at, camera);
    scene->StartFade(0.5f, 0.0f);
    scene->AdvanceFade(0.0f);
    ASSERT_EQ(head->GetParamInt(0), 127u);
    const GlImage half = Shot(eye, at, camera);

    const int box = std::max(2, window.height / 60);
    const float fullChange = DifferenceAround(without, full, x, y, box);
    const float halfChange = DifferenceAround(without, half, x, y, box);
    EXPECT_GT(halfChange, 300.0f) << "nothing of the head at half";
    EXPECT_GT(fullChange, halfChange) << "the full head no stronger than the half one";
    EXPECT_LT(DifferenceAround(without, full, x / 4, y / 4, box), fullChange * 0.2f + 1.0f);
    EXPECT_LT(DifferenceAround(without, half, x / 4, y / 4, box), halfChange * 0.2f + 1.0f);
  }
}

TEST_F(KitFrenchQuarterDocksGl, TheSleepingPigIsPinkWithItsShadowOnTheBoards) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadDocks(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* pig = kit_.FindCritter("bigpig");
    ASSERT_NE(pig, nullptr);
    ASSERT_NE(pig->GetShadow(), nullptr);
    const Vector3 home = pig->GetWorldPosition();
    const Vector3 body = home + Vector3(0.0f, 0.45f, 0.0f);
    const Vector3 eye = home + Vector3(0.0f, 2.2f, 2.6f);
    GameCam* camera = nullptr;

    const GlImage with = Shot(eye, body, camera);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, body, x, y));
    const GlPixel hide = MeanAround(with, x, y, 2);
    EXPECT_GT(hide.r, hide.g + 20.0f) << hide;
    EXPECT_GT(hide.r, hide.b + 10.0f) << hide;

    // Its blob shadow lies on the boards under its body: seen low from its side, under its
    // belly, the boards there are darker than those just beside it.
    const Vector3 blob = pig->GetShadow()->GetWorldPosition();
    EXPECT_NEAR(blob.y, 0.0f, 0.05f);
    EXPECT_LT(std::hypot(blob.x - home.x, blob.z - home.z), 0.1f);
    const Vector3 under(home.x, 0.0f, home.z);
    const Vector3 beside(home.x, 0.0f, home.z + 1.3f);
    const GlImage low = Shot(Vector3(home.x, 0.3f, home.z + 2.0f), under, camera);
    ScenePixel u;
    ScenePixel b;
    ASSERT_TRUE(ProjectPairToScene(*camera, *renderer_, under, beside, u, b));
    ASSERT_TRUE(u.y > 2 && b.y < low.height - 2 && u.y < b.y) << u.y << " " << b.y;
    const GlPixel shaded = MeanAround(low, u.x, u.y, 2);
    const GlPixel boards = MeanAround(low, b.x, b.y, 2);
    const auto brightness = [](const GlPixel& p) { return p.r + p.g + p.b; };
    EXPECT_LT(brightness(shaded), 0.7f * brightness(boards)) << shaded << " under, " << boards << " beside";
  }
}

}  // namespace
