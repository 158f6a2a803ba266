// The kit itself: the program's start-up into the shop, the demo level reached by name,
// and what a test reads of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

TEST(GameKit, BootsIntoTheShopAndRunsTheDemoLevelReachedByName) {
  KitOptions options;
  options.standInHero = true;
  options.standInUi = true;
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  EXPECT_NE(kit.CurrentLevel().find("zumboshop"), std::string::npos) << kit.CurrentLevel();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  EXPECT_EQ(kit.CurrentZone(), "courtyard");
  ASSERT_TRUE(kit.StepUntilLoaded());
  const long before = kit.Frames();
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(kit.Frames(), before + 30);
  // The zone's song plays and is heard; the recorder drew the frame; the game's camera
  // is the one in use, made through the hero.
  EXPECT_EQ(kit.ZoneSong(), "courtyard_theme");
  EXPECT_GT(kit.MixedLevel(), 0.0f);
  EXPECT_FALSE(kit.PlayingSounds().empty());
  EXPECT_GT(kit.DrawCount(), 0u);
  EXPECT_NE(kit.CurrentCamera(), nullptr);
  EXPECT_GE(kit.Hero().CountCalls("CreateHeroCamera"), 1);
  EXPECT_EQ(kit.Ui().gameUis, 2);
}

TEST(GameKit, TheStateHashFollowsTheGameAndNotTheCall) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  const KitStateParts first = kit.StateParts();
  EXPECT_EQ(kit.StateHash(), kit.StateHash());
  // The real hero's own record: his saved lines carry it.
  CoreServices::GetHero().GetFields().beads += 3;
  EXPECT_NE(kit.StateParts().saved, first.saved);
  // The critters' placement has a part of its own; the camera is in the transforms alone.
  const KitStateParts before = kit.StateParts();
  TorvaSceneNode* camera = kit.FindNode("taddocam");
  ASSERT_NE(camera, nullptr);
  camera->SetPosition(*camera->GetPosition() + Vector3(0.0f, 1.0f, 0.0f));
  const KitStateParts moved = kit.StateParts();
  EXPECT_NE(moved.transforms, before.transforms);
  EXPECT_EQ(moved.placed, before.placed);
  Critter* door = kit.FindCritter("doorsCourtyard");
  ASSERT_NE(door, nullptr);
  door->SetWorldPosition(door->GetWorldPosition() + Vector3(0.5f, 0.0f, 0.0f));
  EXPECT_NE(kit.StateParts().placed, moved.placed);
  // Where the objects stand counts, not the order of the scene's lists, which removing a
  // node shuffles (the last child takes its place).
  const KitStateParts ordered = kit.StateParts();
  TorvaSceneNode* parent = door->GetParent();
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(parent->GetChildren().back(), door);
  parent->AddChild(door);  // moved by hand to the end of its parent's list
  EXPECT_NE(kit.StateParts().transforms, ordered.transforms);
  EXPECT_EQ(kit.StateParts().placed, ordered.placed);
  ASSERT_TRUE(kit.Step(1));
  EXPECT_EQ(kit.StateParts().frames, first.frames + 1);
}

TEST(GameKit, TheOptionsAreSavedInTheRunsPerUserFolder) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  EXPECT_TRUE(std::filesystem::exists(folder / "user/ZumboTaddo/GameSettings.tdf"));
}

// Zone loaded (6) goes to the critters, then the locators, then the regions; zone
// started (20) then goes to the level's script and the zone's.
TEST(GameKit, TheLogHoldsTheMessagesOfALevelLoad) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  kit.LogMessages(true);
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  const std::vector<KitMessage>& log = kit.Messages();
  const auto at = [&log](int number, const std::string& receiver) {
    const auto found = std::find_if(log.begin(), log.end(), [&](const KitMessage& message) {
      return message.number == number && message.receiver == receiver;
    });
    return found == log.end() ? -1 : static_cast<int>(found - log.begin());
  };
  const int critter = at(6, "doorscourtyard");
  const int locator = at(6, "arealoadLocatorMain");
  const int region = at(6, "welcomeSign");
  const int level = at(20, "Root");
  const int zone = at(20, "courtyard");
  ASSERT_GE(critter, 0);
  EXPECT_LT(critter, locator);
  EXPECT_LT(locator, region);
  EXPECT_LT(region, level);
  EXPECT_LT(level, zone);
  for (const int index : {critter, locator, region, level, zone}) {
    EXPECT_EQ(log[index].sender, "");
    EXPECT_EQ(log[index].argument, 0);
    EXPECT_FALSE(log[index].timed);
  }

  // Off, nothing more is kept.
  kit.LogMessages(false);
  kit.ClearMessages();
  ASSERT_TRUE(kit.ReturnToShop()) << kit.Error();
  EXPECT_TRUE(kit.Messages().empty());
}

TEST(GameKit, TheLogHoldsTimedMessagesAsTheyFire) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  kit.LogMessages(true);
  TorvaScript script(nullptr);
  script.SetClassName("kittimer");
  script.PostTimedMessage(5, 0.1f, false);
  ASSERT_TRUE(kit.Step(3));
  const auto fired = [&kit] {
    return std::count_if(kit.Messages().begin(), kit.Messages().end(), [](const KitMessage& message) {
      return message.timed && message.receiver == "kittimer" && message.number == 5;
    });
  };
  EXPECT_EQ(fired(), 0);
  ASSERT_TRUE(kit.Step(10));
  EXPECT_EQ(fired(), 1);
}

// The courtyard's welcome sign is a text region: its line shows while the hero stands in
// it and times out once he has left.
TEST(GameKit, TheUiStandInShowsHudTextsAndSubtitles) {
  KitOptions options;
  options.standInHero = true;
  options.standInUi = true;
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived());
  ASSERT_NE(kit.Hero().GetHeroNode(), nullptr);
  const Vector3 start = *kit.Hero().GetHeroNode()->GetPosition();
  const std::string sign = "SIGN_COURTYARD_WELCOME";
  KitUi& ui = kit.Ui();
  ASSERT_FALSE(ui.HasOnScreenText(sign));

  kit.Hero().Move(Vector3{4.0f, 1.0f, 6.0f});
  ASSERT_TRUE(kit.StepUntil([&] { return ui.HasOnScreenText(sign); }, 10));
  EXPECT_TRUE(ui.textHold);
  EXPECT_NE(std::find(ui.textCalls.begin(), ui.textCalls.end(), "AddOnScreenText " + sign + " 0"), ui.textCalls.end());
  // Held: it stays however long he stands there.
  ASSERT_TRUE(kit.Step(600));
  EXPECT_TRUE(ui.HasOnScreenText(sign));

  kit.Hero().Move(start);
  ASSERT_TRUE(kit.StepUntil([&] { return !ui.textHold; }, 10));
  const long left = kit.Frames();
  ASSERT_TRUE(kit.StepUntil([&] { return !ui.HasOnScreenText(sign); }, 1200));
  EXPECT_GE(kit.Frames() - left, 2 * 60);

  GameUiInterface& game = CoreServices::GetGameUi();
  game.QueueSubtitle("CUT_ONE", 3.0f);
  game.QueueSubtitle("CUT_TWO", 3.0f);
  game.DropSubtitle();
  EXPECT_EQ(ui.subtitles, std::vector<std::string>{"CUT_TWO"});
  game.AddOnScreenText("PICKUP", 4);
  game.ClearOnScreenText(true);
  EXPECT_TRUE(ui.onScreen.empty());
  EXPECT_EQ(ui.textCalls.back(), "ClearOnScreenText 1");
}


// The game seconds of the run's summary line, -1 when it has none.
double SummarySeconds(const std::string& summary) {
  const std::size_t at = summary.find(" frames, ");
  return at == std::string::npos ? -1.0 : std::strtod(summary.c_str() + at + 9, nullptr);
}

// The summary's game seconds are the ones this run played: a continued save sets the game
// clock to the save's play time, which was played in another run.
TEST(KitRunSummary, TheGameSecondsAreTheRunsOwnAfterAContinuedSave) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  {
    GameKit kit;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived());
    ASSERT_TRUE(kit.Step(900));
    kit.Save();
    const double ran = kit.Seconds();
    kit.Shutdown();
    EXPECT_NEAR(SummarySeconds(kit.Session().GetResult().summary), ran, 0.5) << kit.Session().GetResult().summary;
  }
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.Step(60));
  const double ran = kit.Seconds();
  kit.Shutdown();
  EXPECT_NEAR(SummarySeconds(kit.Session().GetResult().summary), ran, 0.5) << kit.Session().GetResult().summary;
}

}  // namespace
