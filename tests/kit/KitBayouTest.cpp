// Crawdad Jimmy's hub played through the whole game from our data: a new game in the
// bayou, the real hero, his camera and the HUD, driven by the pad (once by the keyboard).

#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/CrawdadJimmyMain.h"
#include "objects/BasicDoorMain.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr const char* kMeetScene = "TaddoMeetsJimmyCutscene";

// A new game, then the hub, until the hero stands in it.
class KitBayou : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    Critter* jimmyNode = kit.FindCritter("CrawdadJimmy");
    ASSERT_NE(jimmyNode, nullptr);
    jimmy = dynamic_cast<CrawdadJimmyMain*>(jimmyNode->GetScript());
    ASSERT_NE(jimmy, nullptr);
    const LevelManager* levels = kit.Levels();
    ASSERT_NE(levels, nullptr);
    level = dynamic_cast<BayouLevelMain*>(levels->currentLevel->levelScript);
    ASSERT_NE(level, nullptr);
  }

  void Stick(int16_t y, uint16_t buttons = 0) {
    platform::GamePadState state;
    state.thumbLY = y;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  bool MeetingRuns() const { return kit.FindNode(kMeetScene) != nullptr; }

  bool PadShown() const {
    const TorvaSceneNode* pad = kit.FindCritter("activator_crawdadJimmy");
    return pad != nullptr && (pad->GetFlags() & TorvaSceneNode::kFlagHidden) == 0;
  }

  // Walks north from the start into the meeting's region.
  void WalkIntoTheMeeting() {
    Stick(20000);
    ASSERT_TRUE(kit.StepUntil([&] { return MeetingRuns(); }, 600)) << "the meeting did not start";
    Stick(0);
  }

  bool Muttering() const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find("bcj_jim") != std::string::npos) return true;
    }
    return false;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  CrawdadJimmyMain* jimmy = nullptr;
  BayouLevelMain* level = nullptr;
};

TEST_F(KitBayou, ANewGameMeetsJimmyThenHisPadShowsAndHeMutters) {
  EXPECT_FALSE(jimmy->met);
  EXPECT_FALSE(PadShown());
  hero->availableWhammies = {"whammyfrostdoll"};
  hero->SetWhammyReady(true);
  WalkIntoTheMeeting();
  EXPECT_FALSE(hero->whammyReady);
  ASSERT_TRUE(kit.StepUntil([&] { return !MeetingRuns(); }, 1200)) << "the meeting did not end";
  EXPECT_TRUE(jimmy->met);
  EXPECT_TRUE(PadShown());
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_TRUE(hero->controlEnabled);
  // Put back in front of Jimmy.
  EXPECT_NEAR(hero->GetWorldPosition().z, 2.3f, 0.1f);
  EXPECT_TRUE(kit.StepUntil([&] { return Muttering(); }, 60 * 11)) << "Jimmy did not mutter";
}

}  // namespace
