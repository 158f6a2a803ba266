#pragma once

// The scripts of locators. LocatorMain knows its record and the names it was
// read under; AreaLoadLocatorMain runs the hero's arrival in a zone: the
// zone's music, the fly-through camera on the first visit, the arrival
// cutscene and the hero's walk-in.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

struct Locator;

class LocatorMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageLocator = 20;       // the record
  static constexpr int32_t kMessageBlockName = 21;     // text
  static constexpr int32_t kMessageInstanceName = 22;  // text

  explicit LocatorMain(TorvaSceneNode* node);
  ~LocatorMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Null once the locator manager has cleared its records.
  Locator* locator = nullptr;
  std::string blockName;
  std::string instanceName;
};

class AreaLoadLocatorMain : public LocatorMain {
 public:
  static constexpr int32_t kMessageFlythroughDone = 23;
  static constexpr int32_t kMessageMusicName = 24;        // text
  static constexpr int32_t kMessageQueryFlythrough = 25;  // bool*
  static constexpr int32_t kMessageClearMusic = 26;
  static constexpr int32_t kMessageFlythroughDoneToo = 27;
  static constexpr const char* kFlythroughCameraPrefix = "levelflythroughcam_";

  explicit AreaLoadLocatorMain(TorvaSceneNode* node);
  ~AreaLoadLocatorMain() override;

  // The hero has arrived at this locator.
  void Activate() override;
  // Once, the frame after a first visit without a fly-through camera.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Also takes the cutscene name from "cutscene" when "cutscenename" gives none.
  void LoadVariables(const TextData& section) override;

  bool didFlythrough = false;
  bool chapterStart = false;
  bool delayMusic = false;
  std::string musicName;
  std::string cutsceneName;
  std::string hint;
  std::string taddoWalkIn;
};
