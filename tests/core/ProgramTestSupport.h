#pragma once

// Data folders for runs of the program: the sample area, and small levels of one zone.

#include <filesystem>
#include <fstream>
#include <string>

#include "SourceRoot.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/worldbuild/WorldBuilder.h"

// The generated data folder, which holds the sample area.
inline const std::string& SampleDataRoot() {
  static const std::string root = GeneratedDataRoot().string() + "/";
  return root;
}

// A one-zone area of a level, "<data>/levels/<level>/Area_<zone>/world.hot", whole as the
// load reads it: its sections, its configuration "<data>/<zone>.tdf" and the level's common
// bundles, empty.
inline bool WriteTinyLevel(const std::string& dataRoot, const std::string& level, const std::string& zone) {
  WorldDescription world;
  world.name = zone;
  WorldZoneDescription ground;
  ground.number = 1;
  ground.nodeName = "Ground";
  ground.quads = {{{{0, 0, 0}, {0, 0, 8}, {8, 0, 8}, {8, 0, 0}}, 0}};
  world.zones = {ground};
  world.levelSections = {{"Settings", ""}, {"Cameras", ""}};
  world.configText = "// The defaults.\n";
  const std::string folder = dataRoot + "/levels/" + level;
  std::filesystem::create_directories(folder + "/Common");
  for (const char* bundle : {"particles.hot", "rumbles.hot", "textures.hot"}) {
    if (!HotBuilder().WriteFile(folder + "/Common/" + bundle)) return false;
  }
  return WorldBuilder::WriteArea(world, folder, dataRoot);
}

// A zone whose world file is there but holds no world: the zone does not load.
inline bool WriteDamagedZone(const std::string& dataRoot, const std::string& level, const std::string& zone) {
  const std::filesystem::path folder = std::filesystem::path(dataRoot) / "levels" / level / ("Area_" + zone);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "world.hot", std::ios::binary) << "not a bundle";
  return std::filesystem::is_regular_file(folder / "world.hot");
}
