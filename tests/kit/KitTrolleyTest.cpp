// Trolley travel through the kit: the discovered stops go into the save and come back
// with a continued game, and travel to another area's stop changes the level with the
// hero riding to that stop's trolley.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"
#include "shared/TrolleyRegistry.h"

namespace {

TEST(KitTrolley, DiscoveredStopsTravelWithTheSaveAndATripToTheOtherZoneRidesThere) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  options.seed = 7;
  options.standInHero = true;
  TrolleyRegistry& registry = TrolleyRegistry::Get();
  const std::string quarter = "game:\\levels\\frenchQuarter";
  // The other stop is the market street test level's.
  const std::string market = "game:\\levels\\taddo_market";

  std::string saved;
  {
    GameKit kit;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded());
    // A new game knows no stops; the signs of both zones register theirs.
    EXPECT_EQ(registry.GetStopCount(), 0u);
    ASSERT_TRUE(registry.AddStop("courtyard", quarter, "courtyard", "trolley"));
    ASSERT_TRUE(registry.AddStop("marketstreet", market, "marketstreet", "trolley_market"));
    registry.WriteSaveSection(saved);
    kit.Save();
    kit.Shutdown();
  }
  registry.ClearStops();

  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  EXPECT_EQ(kit.CurrentZone(), "courtyard");
  std::string restored;
  registry.WriteSaveSection(restored);
  EXPECT_EQ(restored, saved);

  registry.OpenMapScreen();
  registry.TravelToStop("marketstreet");
  EXPECT_FALSE(registry.IsMapOpen());
  EXPECT_EQ(kit.Hero().GetFields().targetLocation, "trolley_market");
  EXPECT_TRUE(kit.Hero().GetFields().ridingTrolley);
  ASSERT_TRUE(kit.StepUntil([&kit] { return kit.CurrentZone() == "marketstreet"; }, 600)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  // The stops are the save's again after the level change.
  std::string after;
  registry.WriteSaveSection(after);
  EXPECT_EQ(after, saved);
  kit.Shutdown();
  registry.ClearStops();
}

}  // namespace
