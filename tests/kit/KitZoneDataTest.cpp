// Zone data that is missing or damaged: the load says what is missing in one line, the
// hero placed over nothing does not fall for ever, and a run that met a damaged world
// leaves nothing behind that stops the next run loading it once it is good.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SourceRoot.h"
#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "player/Taddo.h"
#include "tools/worldbuild/WorldBuilder.h"

namespace {

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// A zone of the courtyard's level with no locators and no state in the save diary: its one
// floor lies away from the origin, so nothing holds a hero placed there.
bool WriteZoneWithoutStart(const std::string& dataRoot, const std::string& zone, bool lights = true) {
  WorldDescription world;
  world.name = zone;
  world.hasLights = lights;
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

// Damaged or missing data around a zone: its configuration, the level's common bundles and
// a loose folder. Each is said in one line, and the zone still loads and plays.
TEST(KitZoneData, DamagedDataAroundAZoneIsSaidInOneLineEachAndTheZoneStillLoads) {
  GameKit kit;
  KitOptions options;
  options.copyData = true;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  const std::string data = std::filesystem::weakly_canonical(kit.Folder() + "/data").string();
  const std::string common = data + "/levels/frenchQuarter/Common/";
  const auto rewrite = [](const std::string& path, const std::function<void(std::string&)>& change) {
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  ASSERT_TRUE(std::filesystem::remove(common + "particles.hot"));
  rewrite(common + "textures.hot", [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
  rewrite(common + "rumbles.hot", [](std::string& bytes) {
    for (char& c : bytes) c = static_cast<char>(~c);
  });
  std::filesystem::remove_all(data + "/levels/frenchQuarter/sounds");
  rewrite(data + "/courtyard.tdf", [](std::string& bytes) {
    const size_t far = bytes.find("FogFar = 52;");
    ASSERT_NE(far, std::string::npos);
    bytes.replace(far, 12, "FogFar = 1e39;");
  });

  testing::internal::CaptureStderr();
  // Tests the loader alone, as above: the level's first zone, its common bundles with it.
  const bool loaded = kit.LoadLevel("frenchQuarter", "courtyard");
  const std::string output = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded) << kit.Error();
  const std::string lines[] = {
      "taddo: the level \"frenchQuarter\" loads without its common particle effects: " + common +
          "particles.hot is missing\n",
      "taddo: the zone \"courtyard\" loads without " + common + "textures.hot: it is damaged or unreadable\n",
      "taddo: the zone \"courtyard\" loads without " + common + "rumbles.hot: it is damaged or unreadable\n",
      "taddo: the zone \"courtyard\" takes the default configuration: " + data +
          "/courtyard.tdf holds a number out of range (Fog/Distance/FogFar = 1e39)\n",
      "sounds that are not there (the first \"",
      "\"): " + data + "/levels/frenchQuarter/sounds is missing\n",
  };
  for (const std::string& line : lines) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n" << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << line;
  }
  EXPECT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(kit.CurrentZone(), "courtyard");

  // The configuration missing, garbage, or holding what no number is.
  const struct {
    const char* what;
    const char* text;  // null: no file
    std::string said;
  } configs[] = {
      {"missing", nullptr, "/courtyard.tdf is missing\n"},
      {"garbage", "\x7f\x45\x4c\x46\x02\x01 }}} {{ ;;", "/courtyard.tdf is damaged (no \"Version = 1;\" that reads)\n"},
      {"not a number", "Version = 1;\n[Fog]\n{\n\tFogZoneDensity = nan;\n}\n",
       "/courtyard.tdf holds a number out of range (Fog/FogZoneDensity = nan)\n"},
  };
  for (const auto& c : configs) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(data + "/courtyard.tdf");
    if (c.text != nullptr) std::ofstream(data + "/courtyard.tdf", std::ios::binary) << c.text;
    testing::internal::CaptureStderr();
    // By hand again: the same zone loaded anew reads its configuration anew.
    const bool again = kit.LoadLevel("frenchQuarter", "courtyard");
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again) << kit.Error();
    const std::string line = "taddo: the zone \"courtyard\" takes the default configuration: " + data + c.said;
    EXPECT_NE(said.find(line), std::string::npos) << said;
  }
}

// A world whose index lacks sections the load reads says which, with its configuration
// that is missing too.
TEST(KitZoneData, AWorldWithoutTheSectionsTheLoadReadsNamesThem) {
  GameKit kit;
  KitOptions options;
  options.copyData = true;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(WriteZoneWithoutStart(kit.Folder() + "/data", "nowhere", false));
  const std::string data = std::filesystem::weakly_canonical(kit.Folder() + "/data").string();
  testing::internal::CaptureStderr();
  // Tests the loader alone: the zone is made by the test and no exit leads to it.
  const bool loaded = kit.LoadLevel("frenchQuarter", "nowhere");
  const std::string output = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded) << kit.Error();
  EXPECT_TRUE(Has(output, "taddo: the zone \"nowhere\" loads without [Settings], [Lights], [Cameras]: the Index.tdf of " +
                              data + "/levels/frenchQuarter/Area_nowhere/world.hot has no such section\n"))
      << output;
  EXPECT_TRUE(Has(output, "taddo: the zone \"nowhere\" takes the default configuration: " + data +
                              "/nowhere.tdf is missing\n"))
      << output;
}

// None of those lines comes from our own data: every zone of every level loads without one.
TEST(KitZoneData, EveryZoneOfOurDataLoadsWithoutALineOfDamage) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  std::vector<std::pair<std::string, std::string>> zones;
  for (const auto& level : std::filesystem::directory_iterator(GeneratedDataRoot() / "levels")) {
    for (const auto& area : std::filesystem::directory_iterator(level.path())) {
      const std::string name = area.path().filename().string();
      if (name.rfind("Area_", 0) == 0) zones.emplace_back(level.path().filename().string(), name.substr(5));
    }
  }
  std::sort(zones.begin(), zones.end());
  ASSERT_GT(zones.size(), 40u);
  for (const auto& [level, zone] : zones) {
    SCOPED_TRACE(level + "/" + zone);
    testing::internal::CaptureStderr();
    // Each zone loaded by hand: this tests what its data holds alone.
    const bool loaded = kit.LoadLevel(level, zone);
    const std::string output = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << kit.Error();
    for (const char* damage : {"takes the default configuration", "loads without", "that are not there"}) {
      EXPECT_FALSE(Has(output, damage)) << output;
    }
  }
}

}  // namespace
