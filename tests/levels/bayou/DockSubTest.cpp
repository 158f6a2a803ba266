#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrawdaddyTestSupport.h"
#include "foundation/TextData.h"
#include "levels/bayou/bogwallow/DockSubMain.h"

namespace {

using crawdaddy_test::CrawdaddyFixture;

class DockSubTest : public CrawdaddyFixture {
 protected:
  void SetUp() override {
    CrawdaddyFixture::SetUp();
    DockSubMain::ResetFirstRamLine();
    door = Make<DockSubMain>("dock_test");
    door->Camera = "camera_dock";
  }
  void TearDown() override {
    DockSubMain::ResetFirstRamLine();
    CrawdaddyFixture::TearDown();
  }

  void Ram(DockSubMain* target, const std::string& mover, uint32_t flags) {
    CollisionHit hit;
    hit.flags = flags;
    target->OnCollidedBy(0, manager.FindCritter(mover), &hit);
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> cues;
    for (const VoiceLine& line : hero->voiceLines.GetLines()) cues.push_back(line.cue);
    hero->ClearVoiceQueue();
    return cues;
  }

  DockSubMain* door = nullptr;
};

using Cues = std::vector<std::string>;

// Only the sub striking the closed door's triangles opens it.
TEST_F(DockSubTest, OnlyTheSubRammingTheClosedDoorOpensIt) {
  auto* stranger = Make<switch_test::RecordingTarget>("stranger");
  struct Case {
    const char* name;
    const char* mover;
    uint32_t flags;
  };
  const Case refused[] = {{"other triangle", "shrimpsub", 2}, {"no triangle", "shrimpsub", 0}, {"another critter", "stranger", 1}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Ram(door, c.mover, c.flags);
    EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  }
  EXPECT_EQ(Lines(), Cues{});
  ASSERT_NE(stranger, nullptr);

  Ram(door, "shrimpsub", 1);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(PlayingClip(door->GetNode()), Clip("dock_test_up"));
}

// A second after the ram the door's camera shows it rising without the hero's control;
// when it has risen both come back, and the door stays opening, as it saves.
TEST_F(DockSubTest, CameraShowsTheDoorRiseAndTheDoorStaysOpening) {
  Ram(door, "shrimpsub", 1);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  Run(DockSubMain::kCameraDelay - 0.1f, {door});
  EXPECT_EQ(CurrentCamera(), "taddocam");
  Run(0.2f, {door});
  EXPECT_EQ(CurrentCamera(), "camera_dock");
  EXPECT_FALSE(hero->controlEnabled);

  Run(1.0f, {door});
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
  const std::string saved = door->SaveVariables();
  EXPECT_NE(saved.find("\t\tCamera = camera_dock;\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\t\tstate = 2;\n"), std::string::npos) << saved;

  // A second ram finds the door no longer closed.
  Ram(door, "shrimpsub", 1);
  Run(2.0f, {door});
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
}

// Zumbo's line comes with the first ram of the program's run only, whichever door it is.
TEST_F(DockSubTest, FirstRamLineOncePerRun) {
  auto* other = Make<DockSubMain>("dock_other");
  Ram(door, "shrimpsub", 1);
  EXPECT_EQ(Lines(), Cues{"zumbo_b_bw_02"});
  Ram(other, "shrimpsub", 1);
  EXPECT_NE(other->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(Lines(), Cues{});

  DockSubMain::ResetFirstRamLine();
  auto* third = Make<DockSubMain>("dock_third");
  Ram(third, "shrimpsub", 1);
  EXPECT_EQ(Lines(), Cues{"zumbo_b_bw_02"});
}

}  // namespace
