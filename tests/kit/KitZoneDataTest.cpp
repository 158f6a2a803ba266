// Zone data that is missing or damaged: the load says what is missing in one line, the
// hero placed over nothing does not fall for ever, and a run that met a damaged world
// leaves nothing behind that stops the next run loading it once it is good.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "player/Taddo.h"
#include "tools/worldbuild/WorldBuilder.h"

namespace {

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// A zone of the courtyard's level with no locators and no state in the save diary: its one
// floor lies away from the origin, so nothing holds a hero placed there.
bool WriteZoneWithoutStart(const std::string& dataRoot, const std::string& zone) {
  WorldDescription world;
  world.name = zone;
  WorldZoneDescription ground;
  ground.number = 1;
  ground.nodeName = "Ground";
  ground.quads = {{{{20, 0, 0}, {20, 0, 8}, {28, 0, 8}, {28, 0, 0}}, 0}};
  world.zones = {ground};
  return WorldBuilder::WriteArea(world, dataRoot + "/levels/frenchQuarter", "");
}

TEST(KitZoneData, AZoneWithNoStartSaysSoAndTheHerosEndlessFallEndsAsAFallOfDoom) {
  GameKit kit;
  KitOptions options;
  options.copyData = true;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(WriteZoneWithoutStart(kit.Folder() + "/data", "nowhere"));

  testing::internal::CaptureStderr();
  // Tests the loader alone: the zone is made by the test and no exit leads to it.
  const bool loaded = kit.LoadLevel("frenchQuarter", "nowhere");
  const std::string output = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded) << kit.Error();
  EXPECT_TRUE(Has(output, "taddo: the zone \"nowhere\" starts without its objects: the save diary"))
      << output;
  EXPECT_TRUE(Has(output, "holds no readable frenchQuarter_nowhere.tdf\n")) << output;
  EXPECT_TRUE(Has(output,
                  "taddo: the zone \"nowhere\" has no start locator and no hero object: the hero starts at the "
                  "origin\n"))
      << output;

  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  const std::int32_t lives = hero->fields.lives;
  // Falling at his fastest he passes the floor's height and the ten below it in a few
  // seconds; then the fall of doom takes him as a bottomless pit would.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->fallingToDoom; }, 600));
  EXPECT_EQ(hero->health, 0);
  EXPECT_LT(hero->GetWorldPosition().y, -10.0f);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->fields.lives != lives; }, 400));
  EXPECT_EQ(hero->fields.lives, lives - 1);
}

TEST(KitZoneData, ObjectsLeftOutForWantOfTheirModelsAreNamedWithTheMissingBundle) {
  GameKit kit;
  KitOptions options;
  options.copyData = true;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();

  // Tests the loader alone, on the whole data: every object of the zone loads, and nothing is said.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Has(output, "taddo: the zone")) << output;
  ASSERT_NE(kit.FindCritter("pitfrog1"), nullptr);

  const std::string bundle = kit.Folder() + "/data/levels/frenchQuarter/Common/ModelsAndAnims.hot";
  ASSERT_TRUE(std::filesystem::remove(bundle));
  // Tests the loader alone: a zone loaded between, so the courtyard loads again from the files.
  ASSERT_TRUE(kit.LoadLevel("taddo_base", "yard")) << kit.Error();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kit.FindCritter("pitfrog1"), nullptr);
  EXPECT_TRUE(Has(output, "taddo: the zone \"courtyard\" left out ")) << output;
  EXPECT_TRUE(Has(output, " objects whose models are missing (the first \"")) << output;
  EXPECT_TRUE(Has(output, std::filesystem::weakly_canonical(kit.Folder() + "/data").string() +
                              "/levels/frenchQuarter/Common/ModelsAndAnims.hot is missing\n"))
      << output;
}

TEST(KitZoneData, ADamagedWorldEndsTheRunWithOneLineAndTheNextRunLoadsTheZoneOnceItIsGood) {
  FileTestFolder folder;
  const std::string data = folder / "data";
  const std::string world = data + "/levels/frenchQuarter/Area_bigpig/world.hot";
  {
    GameKit kit;
    KitOptions options;
    options.copyData = true;
    options.folder = folder.Path();
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    std::string good;
    {
      std::ifstream in(world, std::ios::binary);
      good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(good.size(), 64u);
    std::filesystem::resize_file(world, good.size() / 2);

    testing::internal::CaptureStderr();
    // The way to the docks is played in KitFrenchQuarterDocks.
    const bool loaded = kit.LoadLevel("frenchQuarter", "bigpig");  // by hand: the loader alone
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(output, "taddo: the zone \"bigpig\" did not load: " + std::filesystem::weakly_canonical(world).string() +
                          " is damaged or unreadable\n");
    // The failed load ends the run, as it ends the program.
    EXPECT_FALSE(kit.Step(1));
    std::ofstream(world, std::ios::binary | std::ios::trunc) << good;
  }

  // The player starts again, on the same data, now whole: the new game and the docks load.
  GameKit kit;
  KitOptions options;
  options.dataRoot = data + "/";
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "bigpig")) << kit.Error();  // by hand: the loader alone, as above
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_NE(kit.FindCritter("bigpig"), nullptr);
  EXPECT_EQ(kit.CurrentZone(), "bigpig");
}

}  // namespace
