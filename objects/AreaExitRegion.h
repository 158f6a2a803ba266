#pragma once

// Area exits: when the hero, or the vehicle he rides, leaves the region, the
// chapter is recorded if asked, the game saves and changes to another level
// and area, and he walks or drives out. Anything else that leaves is sent home.
// Levels derive their own exits from this script.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class AreaLoadRegionMain : public TorvaScript {
 public:
  // Makes this exit record the chapter, whatever its data said.
  static constexpr int32_t kMessageActivateChapter = 20;

  explicit AreaLoadRegionMain(TorvaSceneNode* node);
  ~AreaLoadRegionMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnExit(TorvaSceneNode* node) override;
  // Whether a node leaving the region is sent on: the hero, or the vehicle he rides.
  static bool SendsOn(const TorvaSceneNode* node);
  // Every key falls back to its default; the saved lines are the registered
  // variables, in this order.
  void LoadVariables(const TextData& section) override;

  // Level path to load; a leading "d:\" reads as "game:".
  std::string nextLevel;
  std::string nextArea;
  // The hero arrives at "locator_" followed by this.
  std::string targetLocation;
  // The clip he walks out with.
  std::string taddoAnimation;
  // Leaving tags the zone's trolley stop signs as discovered.
  bool activateTrolleys = false;
  // Leaving records the loaded area as a chapter of the selected save slot.
  bool activateChapter = false;
};
