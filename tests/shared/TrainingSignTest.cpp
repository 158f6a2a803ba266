/*
 * Checks the opacity a training sign writes into integer parameter 0 of its node as the hero's
 * distance changes, along with the sign's setup and its behaviour when the manager has no hero.
 * The fade is steered by two global distances, which the fixture saves and puts back around each
 * test. The opacity tests call Update directly and then read the parameter, so they run no frames.
 */
#include "shared/TrainingSignMain.h"

#include <gtest/gtest.h>

#include "SwitchTestSupport.h"
#include "core/Globals.h"

namespace {

class TrainingSignTest : public switch_test::SwitchFixture {
 protected:
  void TearDown() override {
    GetGlobals().trainingsignMinVisibleDist = savedLo_;
    GetGlobals().trainingsignMaxVisibleDist = savedHi_;
    SwitchFixture::TearDown();
  }

 private:
  // Read while the fixture is constructed, which gtest does anew for each test and before its body
  // runs, so these hold the distances from before the test changed them.
  float savedLo_ = GetGlobals().trainingsignMinVisibleDist;
  float savedHi_ = GetGlobals().trainingsignMaxVisibleDist;
};

TEST_F(TrainingSignTest, TheSignIsMadeTranslucentSolidAndNotCollidable) {
  auto* sign = Make<TrainingSignMain>("sign");
  auto* node = static_cast<Critter*>(sign->GetNode());
  EXPECT_EQ(node->kind, kCritterProp);
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagTranslucent));
  EXPECT_FALSE(node->TestFlags(CollidableNode::kFlagCollidable));
  // The fixture's Frame calls Update only on scripts with a count above zero; at zero the fade
  // would stand still there.
  EXPECT_GT(sign->GetUpdateCount(), 0);
}

// The opacity parameter for where the hero stands, the sign at (1, 0, 1).
TEST_F(TrainingSignTest, OpacityFollowsTheHerosHorizontalDistance) {
  auto* sign = Make<TrainingSignMain>("sign", Vector3(1.0f, 0.0f, 1.0f));
  struct Case {
    float lo;
    float hi;
    Vector3 offset;
    uint32_t param;
  };
  // Between the distances the parameter is (hi - distance) / (hi - lo) * 255, cut down to a whole
  // number. With 1 and 3, a distance of 2 gives 0.5 * 255 = 127.5, so 127, and 2.5 gives 63.75, so
  // 63. The offset (1.2, -1.6) also has length 2, which checks that x and z are combined.
  const Case cases[] = {
      {1.0f, 3.0f, Vector3(0.0f, 0.0f, 0.0f), 255},
      {1.0f, 3.0f, Vector3(0.5f, 0.0f, 0.0f), 255},
      {1.0f, 3.0f, Vector3(0.0f, 0.0f, 1.0f), 255},
      // Height does not count.
      {1.0f, 3.0f, Vector3(0.5f, 9.0f, 0.0f), 255},
      {1.0f, 3.0f, Vector3(0.0f, 0.0f, -2.0f), 127},
      {1.0f, 3.0f, Vector3(1.2f, 0.0f, -1.6f), 127},
      {1.0f, 3.0f, Vector3(2.5f, 0.0f, 0.0f), 63},
      {1.0f, 3.0f, Vector3(3.0f, 0.0f, 0.0f), 0},
      {1.0f, 3.0f, Vector3(3.5f, 0.0f, 0.0f), 0},
      // Equal distances: the fade takes the last 0.01 inside them.
      {2.0f, 2.0f, Vector3(1.98f, 0.0f, 0.0f), 255},
      {2.0f, 2.0f, Vector3(2.0f, 0.0f, 0.0f), 0},
      {2.0f, 2.0f, Vector3(2.5f, 0.0f, 0.0f), 0},
      // A near distance beyond the far one counts as equal.
      {3.0f, 2.0f, Vector3(1.98f, 0.0f, 0.0f), 255},
      {3.0f, 2.0f, Vector3(2.1f, 0.0f, 0.0f), 0},
      {0.0f, 0.5f, Vector3(0.25f, 0.0f, 0.0f), 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lo " << c.lo << " hi " << c.hi << " offset " << c.offset.x << ","
                                    << c.offset.y << "," << c.offset.z);
    GetGlobals().trainingsignMinVisibleDist = c.lo;
    GetGlobals().trainingsignMaxVisibleDist = c.hi;
    hero->SetPosition(Vector3(1.0f, 0.0f, 1.0f) + c.offset);
    sign->Update();
    EXPECT_EQ(sign->GetNode()->GetParamInt(0), c.param);
  }
  // The equal distances' fade, halfway in.
  EXPECT_NEAR(TrainingSignMain::Opacity(1.995f, 2.0f, 2.0f), 0.5f, 1e-3f);
}

TEST_F(TrainingSignTest, WithoutAHeroTheSignKeepsItsOpacity) {
  auto* sign = Make<TrainingSignMain>("sign");
  // 40 is neither end of the fade, so a sign that fell back to fully shown or fully hidden would
  // fail.
  sign->GetNode()->SetParamInt(0, 40, true);
  manager.SetHero(nullptr);
  sign->Update();
  EXPECT_EQ(sign->GetNode()->GetParamInt(0), 40u);
}

}  // namespace
