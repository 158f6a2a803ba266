// A training sign drawn on the OpenGL device with the game data's sign texture, as the hero
// walks up to it: invisible far off, half faded midway, whole up close. Skipped where no
// GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "objects/ModelNodeGlSupport.h"
#include "shared/TrainingSignMain.h"

namespace {

// The sign's board: the flat model textured "trainingsign".
class TrainingSignGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void TearDown() override {
    GetGlobals().trainingsignMinVisibleDist = savedLo_;
    GetGlobals().trainingsignMaxVisibleDist = savedHi_;
    ModelNodeGl::TearDown();
  }

  // The renderer and engine on the game's data, the sign's texture and model, the sign
  // under the scene root and the hero. False without GL 4.5.
  bool OpenScene() {
    if (!OpenEngine(GeneratedDataRoot().string() + "/")) return false;
    textures_->SetFolder("game:\\shared\\textures");
    if (!textures_->Get("trainingsign")) {
      ADD_FAILURE() << "the game data has no training sign texture";
      return false;
    }
    if (!LoadModel("trainingsign.gator", "trainingsign")) return false;
    AddModelNode<TrainingSignMain>("sign");
    AddHero(Vector3(5.0f, 0.0f, 0.0f));
    GetGlobals().trainingsignMinVisibleDist = 1.0f;
    GetGlobals().trainingsignMaxVisibleDist = 3.0f;
    LookStraightDown();
    return true;
  }

 private:
  float savedLo_ = GetGlobals().trainingsignMinVisibleDist;
  float savedHi_ = GetGlobals().trainingsignMaxVisibleDist;
};

TEST_F(TrainingSignGl, TheSignFadesInAsTheHeroWalksUp) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;

  const GlPixel far = StepAndDraw(Vector3(4.0f, 0.0f, 0.0f));
  EXPECT_LT(far.r + far.g + far.b, 6.0f) << far;
  // Midway between the two distances: half faded over black.
  const GlPixel half = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(node_->GetParamInt(0), 127u);
  const GlPixel near = StepAndDraw(Vector3(0.5f, 0.0f, 0.0f));
  // The board's pale yellow (240, 220, 120), as lit.
  EXPECT_GT(near.r, 60.0f) << near;
  EXPECT_NEAR(near.g / near.r, 220.0f / 240.0f, 0.06f) << near;
  EXPECT_NEAR(near.b / near.r, 120.0f / 240.0f, 0.06f) << near;
  for (float ratio : {half.r / near.r, half.g / near.g, half.b / near.b}) EXPECT_NEAR(ratio, 0.5f, 0.06f) << half;
}

}  // namespace
