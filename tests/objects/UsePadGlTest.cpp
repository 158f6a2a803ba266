// A use pad drawn on the OpenGL device as the hero steps on and off it: the pad's
// texture "activator" is swapped for its bad or on look and back, and the read-back
// shows the colour of each. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UsePadTestSupport.h"
#include "objects/ActivatorMain.h"
#include "objects/ModelNodeGlSupport.h"
#include "platform/FileTestFolder.h"

namespace {

using use_pad_test::RecordingMain;

// The pad: the flat model textured "activator".
class UsePadGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void ReleaseScene() override {
    bundle_ = SmartRef<BundleWrapper>();
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(nullptr);
  }

  // The renderer and engine, the pad's textures and model, the pad and its usable
  // target under the scene root, the hero away from it. False without GL 4.5.
  bool OpenScene() {
    if (!OpenEngine(data_.Path() + "/")) return false;
    bundle_ = MakeBundle(use_pad_test::PadTextures());
    textures_->AddBundle(bundle_, false);
    CoreServices::SetHero(&hero_);
    CoreServices::SetGameUi(&ui_);
    if (!LoadModel("pad.gator", "activator")) return false;
    pad_ = AddModelNode<ActivatorMain>("pad");
    pad_->target = "gate";
    Critter* gate = AddCritter("gate", Vector3(0.0f, 0.0f, 3.0f));
    gate->AttachScript(new RecordingMain(gate, true));
    AddHero(Vector3(2.0f, 0.0f, 0.0f));
    LookStraightDown();
    return true;
  }

  FileTestFolder data_;
  ScopedBundleArena arena_{16};
  SmartRef<BundleWrapper> bundle_;
  use_pad_test::RecordingHero hero_;
  use_pad_test::RecordingUi ui_;
  ActivatorMain* pad_ = nullptr;
};

bool IsGrey(const GlPixel& c) { return c.r > 60.0f && std::abs(c.r - c.g) < 12.0f && std::abs(c.r - c.b) < 12.0f; }
bool IsRed(const GlPixel& c) { return c.r > 150.0f && c.g < 40.0f && c.b < 40.0f; }
bool IsGreen(const GlPixel& c) { return c.g > 150.0f && c.r < 40.0f && c.b < 40.0f; }

TEST_F(UsePadGl, ThePadShowsItsOnAndBadTexturesAsTheHeroStepsOnAndOff) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;

  const GlPixel off = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsGrey(off)) << off;
  const GlPixel on = StepAndDraw(Vector3(0.05f, 0.0f, 0.0f));
  ASSERT_EQ(pad_->state, ActivatorMain::kStateOn);
  EXPECT_TRUE(IsGreen(on)) << on;
  const GlPixel offAgain = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsGrey(offAgain)) << offAgain;

  // The target gone: the hero on the pad sees it bad.
  manager_->RemoveCritter("gate");
  const GlPixel bad = StepAndDraw(Vector3(0.0f, 0.0f, 0.05f));
  ASSERT_EQ(pad_->state, ActivatorMain::kStateBad);
  EXPECT_TRUE(IsRed(bad)) << bad;
  const GlPixel left = StepAndDraw(Vector3(0.0f, 0.0f, 2.0f));
  EXPECT_TRUE(IsGrey(left)) << left;
}

}  // namespace
