// The courtyard's two doors: each opens on message 20 with its own clip; the courtyard
// doors have the hero remark on it when the clip ends.

#include "levels/frenchquarter/courtyard/DoorsCourtyardMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CourtyardTestSupport.h"
#include "foundation/Strings.h"
#include "levels/frenchquarter/courtyard/DoorsHallwayMain.h"
#include "world/AnimationInstance.h"

namespace {

class DoorsCourtyardMainTest : public courtyard_test::CourtyardFixture {};

TEST_F(DoorsCourtyardMainTest, EachDoorOpensWithItsClipAndOnlyTheCourtyardDoorsSpeak) {
  struct Case {
    const char* name;
    const char* clip;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"DoorsCourtyard", "doorscourtyard_open", {"vquip_mdeath_07"}},
      {"DoorsHallway", "doorshallway_open", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    voice.lines.clear();
    BasicDoorMain* door = std::string(c.name) == "DoorsCourtyard"
                              ? static_cast<BasicDoorMain*>(Make<DoorsCourtyardMain>(c.name))
                              : static_cast<BasicDoorMain*>(Make<DoorsHallwayMain>(c.name));
    ASSERT_TRUE(door->openClip);
    EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
    // sent by hand: the last frog's death tells the door alone
    door->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);
    EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
    const AnimationInstanceRef playing = door->GetCritter()->GetAnimation();
    ASSERT_TRUE(playing);
    EXPECT_EQ(ToLower(StripExtension(GetFileName(playing->GetClip()->name))), c.clip);
    EXPECT_TRUE(voice.lines.empty());
    Run(1.0f, {door});
    EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
    EXPECT_EQ(voice.lines, c.lines);
    // What it saves brings it back open.
    EXPECT_NE(door->SaveVariables().find("state = 1;"), std::string::npos) << door->SaveVariables();
  }
}

}  // namespace
