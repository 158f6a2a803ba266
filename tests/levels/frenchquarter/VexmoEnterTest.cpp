// Vexmo's head arriving: hidden nine seconds, then a fade to 0.8 over three, whatever
// the length of its tremble; a later clip's end takes the script off.

#include "levels/frenchquarter/courtyard/VexmoEnter.h"

#include <gtest/gtest.h>

#include "CourtyardTestSupport.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"

namespace {

class VexmoEnterTest : public courtyard_test::CourtyardFixture {
 protected:
  // The head: a hidden puppet under its cutscene actor script, as the meeting makes it.
  VexmoEnter* MakeHead() {
    head = new Critter();
    head->SetName("vexmo");
    head->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    Scene().AddNode(head, 0);
    head->AttachScript(new switch_test::RecordingTarget(head));
    head->AttachScriptByName("VexmoEnter");
    return dynamic_cast<VexmoEnter*>(head->GetScript());
  }

  bool Hidden() const { return (head->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  Critter* head = nullptr;
};

TEST_F(VexmoEnterTest, TheHeadShowsAfterNineSecondsAndFadesInOverThreeDespiteAShortTremble) {
  VexmoEnter* enter = MakeHead();
  ASSERT_NE(enter, nullptr);
  // The tremble (half a second here) ends long before the wait does.
  Run(8.9f, {enter});
  EXPECT_TRUE(enter->IsAlive());
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(head->GetParamInt(0), 0u);
  Run(0.2f, {enter});
  EXPECT_FALSE(Hidden());
  Run(1.4f, {enter});
  EXPECT_NEAR(enter->opacity, 0.4f, 0.03f);
  EXPECT_NEAR(static_cast<float>(head->GetParamInt(0)), 0.4f * 255.5f, 8.0f);
  Run(1.7f, {enter});
  // Done: the full opacity held, and the script gone from the head.
  EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(0.8f * 255.5f));
  EXPECT_FALSE(enter->IsAlive());
  EXPECT_NE(head->GetScript(), enter);
}

TEST_F(VexmoEnterTest, ALaterClipsEndTakesItOff) {
  VexmoEnter* enter = MakeHead();
  Run(1.0f, {enter});
  ASSERT_TRUE(enter->IsAlive());
  head->SetAnimation(FindHeroClip("vexmoHead_longlaugh"), false, false);
  Run(1.0f, {enter});
  EXPECT_FALSE(enter->IsAlive());
}

}  // namespace
