// A ride of the land of rides drawn on the OpenGL device: with no house solved its light
// texture is swapped for the shared 1 by 1 black texture (format 88, made on the GL
// device) and it draws black; with one or both solved it draws its own texture. Skipped
// where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/LevelManager.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "objects/ModelNodeGlSupport.h"
#include "platform/FileTestFolder.h"
#include "render/TextureTestSupport.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

class CarnivalRidesGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void ReleaseScene() override {
    if (levels_ != nullptr) {
      levels_->currentLevel->levelScript = nullptr;
      LevelManager::Destroy();
      levels_ = nullptr;
    }
    bundle_ = SmartRef<BundleWrapper>();
  }

  // The ferris wheel as a flat quad of its light texture, a light grey, under the camera;
  // the carnival's level main with the houses solved.
  bool OpenScene(bool scareHouse, bool mirrors) {
    if (!OpenEngine(data_.Path() + "/")) return false;
    HotBuilder hot;
    hot.AddStored("Ride_FerrisWheel001.dds", texture_test::MakeDds(2, 2));
    bundle_ = MakeBundle(hot);
    textures_->AddBundle(bundle_, false);
    if (!LoadModel("ferrisWheel_base.gator", "Ride_FerrisWheel001")) return false;
    levels_ = LevelManager::Create();
    levels_->currentLevel = std::make_unique<CurrentLevel>();
    auto* levelRoot = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    root_->AddChild(levelRoot);
    auto* level = new CarnivalLevelMain(levelRoot);
    levelRoot->AttachScript(level);
    levels_->currentLevel->levelScript = level;
    if (scareHouse) level->HandleMessage(nullptr, CarnivalLevelMain::kScareHouseSolved, 0);
    if (mirrors) level->HandleMessage(nullptr, CarnivalLevelMain::kHouseOMirrorsSolved, 0);
    AddHero(Vector3(3.0f, 0.0f, 0.0f));
    ride_ = AddModelNode<FerrisWheelMain>("ferriswheel");
    LookStraightDown();
    return true;
  }

  FileTestFolder data_;
  ScopedBundleArena arena_{16};
  SmartRef<BundleWrapper> bundle_;
  LevelManager* levels_ = nullptr;
  FerrisWheelMain* ride_ = nullptr;
};

TEST_F(CarnivalRidesGl, WithNoHouseSolvedTheRideDrawsBlack) {
  if (!OpenScene(false, false)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* level = dynamic_cast<CarnivalLevelMain*>(levels_->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  const GlPixel lit = StepAndDraw(Vector3(3.0f, 0.0f, 0.0f));
  EXPECT_GT(lit.r + lit.g + lit.b, 0.6f) << lit;
  // One house, then both: the ride keeps its own texture. The dark look comes last, as a
  // swap stays once made.
  struct Case {
    bool scareHouse, mirrors;
  };
  const Case cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scare house " << c.scareHouse << ", mirrors " << c.mirrors);
    level->solvedSH = c.scareHouse;
    level->solvedHOM = c.mirrors;
    ride_->HandleMessage(nullptr, CarnivalRideMain::kMessageZoneLoaded, 0);
    const GlPixel drawn = StepAndDraw(Vector3(3.0f, 0.0f, 0.0f));
    if (c.scareHouse || c.mirrors) {
      EXPECT_NEAR(drawn.r, lit.r, 0.02f);
      EXPECT_NEAR(drawn.g, lit.g, 0.02f);
      EXPECT_NEAR(drawn.b, lit.b, 0.02f);
    } else {
      // The black texture was made on this device, in its 32-bit format 88.
      const TextureHandle black = CarnivalRideMain::GetBlackTexture();
      ASSERT_TRUE(black);
      ASSERT_TRUE(black->staticPart && black->staticPart->texture);
      EXPECT_LT(drawn.r + drawn.g + drawn.b, 0.02f) << drawn;
    }
  }
}

}  // namespace
