// The game played through the kit: the shop, a new game in the courtyard, a second zone (the
// market street test level), a save, a quit, and a continued game that is where the save
// left it.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"

namespace {

TEST(KitScenario, ContinuingRestoresWhatTheSaveHad) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  options.seed = 7;
  options.standInHero = true;

  std::uint64_t savedHash = 0;
  {
    GameKit kit;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    EXPECT_NE(kit.CurrentLevel().find("zumboshop"), std::string::npos);
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    EXPECT_EQ(kit.CurrentZone(), "courtyard");
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(kit.Step(20));

    // The hero's values travel with the save.
    kit.Hero().GetFields().beads = 17;
    kit.Hero().GivePower(kMoveBoomerang);
    // The market street test level is loaded by hand (no zone of the game leads there): this
    // tests the save and continue in a second zone.
    ASSERT_TRUE(kit.LoadLevel("taddo_market", "marketstreet")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(kit.Step(10));

    kit.Save();
    savedHash = kit.StateParts().saved;
    kit.Shutdown();
  }

  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  EXPECT_EQ(kit.CurrentZone(), "marketstreet");
  EXPECT_EQ(kit.Hero().GetFields().beads, 17);
  EXPECT_EQ(kit.Hero().GetFields().powers & kMoveBoomerang, kMoveBoomerang);
  EXPECT_EQ(kit.Hero().CountCalls("LoadProperties"), 1);
  EXPECT_EQ(kit.StateParts().saved, savedHash);
}

}  // namespace
