#pragma once

// The zone script inside the robot, the slicer's region, and the zone's moving scenery:
// floating platforms, swinging junk and the weaving bridge, which move by their own
// clips and add only their sounds and the moving-platform flag.

#include "core/LevelScript.h"
#include "objects/CritterMain.h"

class InsideVexmobotRegionMain : public LevelScript {
 public:
  static constexpr const char* kEndSceneEffects = "_endscene";
  static constexpr const char* kTrack = "vexmoJustDesserts";

  explicit InsideVexmobotRegionMain(TorvaSceneNode* node);
  ~InsideVexmobotRegionMain() override;

  // The first entry of the zone's life readies the ending: its effects wait to start,
  // its track is prepared and the credits are loaded.
  void OnEnter(TorvaSceneNode* node) override;
};

// Tells the slicer (20, 21) when the hero steps into the region and out of it.
class InslicerRegionMain : public TorvaScript {
 public:
  static constexpr const char* kSlicerName = "dollslicer";
  static constexpr int32_t kMessageHeroIn = 20;
  static constexpr int32_t kMessageHeroOut = 21;

  explicit InslicerRegionMain(TorvaSceneNode* node);
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

// Platforms that bob about: the hero can stand on their moving mesh, and they hum.
class FloatingPlatMain : public CritterMain {
 public:
  static constexpr const char* kHoverSound = "kik_platformhover";
  explicit FloatingPlatMain(TorvaSceneNode* node);
};

class FloatingSinglePlatMain : public FloatingPlatMain {
 public:
  explicit FloatingSinglePlatMain(TorvaSceneNode* node) : FloatingPlatMain(node) {}
};

// Junk that swings on a chain, creaking as it goes.
class SwingingCrapMain : public CritterMain {
 public:
  static constexpr const char* kSwingSound = "kik_objectswing";
  explicit SwingingCrapMain(TorvaSceneNode* node);
};

class SwingingBusMain : public SwingingCrapMain {
 public:
  explicit SwingingBusMain(TorvaSceneNode* node) : SwingingCrapMain(node) {}
};
class SwingingFridgeMain : public SwingingCrapMain {
 public:
  explicit SwingingFridgeMain(TorvaSceneNode* node) : SwingingCrapMain(node) {}
};
class SwingingOutHouseMain : public SwingingCrapMain {
 public:
  explicit SwingingOutHouseMain(TorvaSceneNode* node) : SwingingCrapMain(node) {}
};
class SwingingPickleJarMain : public SwingingCrapMain {
 public:
  explicit SwingingPickleJarMain(TorvaSceneNode* node) : SwingingCrapMain(node) {}
};
class SwingingTireMain : public SwingingCrapMain {
 public:
  explicit SwingingTireMain(TorvaSceneNode* node) : SwingingCrapMain(node) {}
};

// A bridge that weaves by its clip; the hero rides its mesh.
class WeavingBridgeMain : public CritterMain {
 public:
  explicit WeavingBridgeMain(TorvaSceneNode* node);
};
