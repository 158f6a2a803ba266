// The game played through the kit: the shop, a new game in the courtyard, the second
// zone, a save, a quit, and a continued game that is where the save left it.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"

namespace {

// The middle of the courtyard's area exit, a thin wall across the way east.
const Vector3 kScenarioExitToMarket{27.5f, 1.5f, 12.0f};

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
    // He walks through the courtyard's exit to the market street: it sends him on as he
    // leaves it.
    kit.Hero().Move(kScenarioExitToMarket);
    ASSERT_TRUE(kit.Step(1));
    kit.Hero().Move(kScenarioExitToMarket + Vector3{2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(kit.StepUntil([&kit] { return kit.CurrentZone() == "marketstreet"; }, 600)) << kit.Error();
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
