#pragma once

// Which level and zone are loaded, for the code that reads per-level data
// before the level manager is reached directly. The level manager installs
// its own; with none installed no level is loaded (both texts empty), and
// tests install their own.

#include <string>

class CurrentLevelSource {
 public:
  virtual ~CurrentLevelSource() = default;
  // The loaded level's path ("game:\levels\frenchQuarter"); empty when none.
  virtual std::string GetLevelPath() const = 0;
  // The loaded zone's name ("courtyard"); empty when none.
  virtual std::string GetZoneName() const = 0;
  // Whether the loaded level is the shop (menu) level.
  virtual bool IsShopLevel() const { return false; }
};

namespace CoreServices {

// Installing null restores the default.
const CurrentLevelSource& GetCurrentLevel();
void SetCurrentLevel(const CurrentLevelSource* level);

}  // namespace CoreServices
