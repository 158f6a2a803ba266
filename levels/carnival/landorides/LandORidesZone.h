#pragma once

// The land of rides: its zone script (the hero's comments on the solved houses, the
// hints, the cutscene music), the rides that come to life as the carnival's two
// houses are solved, the chopper that carries the hero on to the bump-off arena, and
// the service door it opens.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "render/assets/TextureAsset.h"

namespace landorides {

// The level main's answers, one byte each.
inline constexpr int32_t kAskScareHouseSolved = 23;
inline constexpr int32_t kAskHouseOfMirrorsSolved = 25;

// How many of the two houses the level main says are solved (0, 1 or 2).
int32_t CountSolvedHouses();

}  // namespace landorides

class LandORidesRegionMain : public LevelScript {
 public:
  static constexpr int32_t kAchievementAllGenerators = 13;
  // Hints that are said again at every hint time and never passed.
  static constexpr int32_t kRepeatedHints[3] = {2, 5, 8};
  // Where the hints go on from once one house, or both, have been commented on.
  static constexpr int32_t kHintAfterFirstLine = 3;
  static constexpr int32_t kHintAfterSecondLine = 6;

  explicit LandORidesRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;

  bool vo1done = false;
  bool vo2done = false;
};

// A ride: dark with no house solved, lit but standing still with one, running with
// its loop sound with both. Decided once, when the zone has loaded.
class CarnivalRideMain : public CritterMain {
 public:
  static constexpr int32_t kMessageZoneLoaded = 6;
  // The one texture that stands for every dark ride, under one name in the cache.
  static constexpr const char* kBlackTextureName = "landorides_ridesoff";
  static constexpr const char* kLightTextures[3] = {"Ride_FerrisWheel001", "wharfLight_jb", "lights"};

  CarnivalRideMain(TorvaSceneNode* node, const char* loopSound, const char* eventSound);
  ~CarnivalRideMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationEvent(const std::string& name, float value, float oldValue, int32_t bone) override;

  // The ride's look and motion for that many solved houses.
  void ApplySolvedHouses(int32_t solved);
  // The 1 by 1 opaque black texture (format 88) the dark rides share.
  static TextureHandle GetBlackTexture();

  std::string loopSound;
  std::string eventSound;
};

class FerrisWheelMain : public CarnivalRideMain {
 public:
  explicit FerrisWheelMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride03", "") {}
};
class RoundAMain : public CarnivalRideMain {
 public:
  explicit RoundAMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride02", "") {}
};
class ShrimpBoatMain : public CarnivalRideMain {
 public:
  explicit ShrimpBoatMain(TorvaSceneNode* node) : CarnivalRideMain(node, "", "clr_ride05") {}
};
class SlingShotMain : public CarnivalRideMain {
 public:
  explicit SlingShotMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride03", "") {}
};
class SwingCatsMain : public CarnivalRideMain {
 public:
  explicit SwingCatsMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride01", "") {}
};
class TrucksMain : public CarnivalRideMain {
 public:
  explicit TrucksMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride07", "") {}
};
class ZipperMain : public CarnivalRideMain {
 public:
  explicit ZipperMain(TorvaSceneNode* node) : CarnivalRideMain(node, "clr_ride03", "") {}
};
class LandORidesLightsMain : public CarnivalRideMain {
 public:
  explicit LandORidesLightsMain(TorvaSceneNode* node) : CarnivalRideMain(node, "", "") {}
};

// The exit to the bump-off arena: the ride cutscene, then message 20 takes the hero on.
class ChopperMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageGo = 20;
  static constexpr const char* kCutscene = "TaddoRidesChopperCutscene";

  explicit ChopperMain(TorvaSceneNode* node);
  ~ChopperMain() override;

  bool IsActivatable() override { return true; }
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class DoorServiceMain : public BasicDoorMain {
 public:
  explicit DoorServiceMain(TorvaSceneNode* node);
  ~DoorServiceMain() override;
};
