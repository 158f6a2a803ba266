#pragma once

// The five doors of the scare house ("doorA" to "doorE"). The ride car opens each as it
// comes; five seconds later it closes again behind the car. A needle that strikes a door
// leaves its miss effect there.

#include <cstdint>

#include "objects/BasicDoorMain.h"

class ScareHouseDoor : public BasicDoorMain {
 public:
  static constexpr int32_t kCloseTimer = 0;
  static constexpr float kCloseDelay = 5.0f;

  ScareHouseDoor(TorvaSceneNode* node, const char* openClipName);
  ~ScareHouseDoor() override;

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
};

class DoorAMain : public ScareHouseDoor {
 public:
  explicit DoorAMain(TorvaSceneNode* node) : ScareHouseDoor(node, "doorA_open") {}
};
class DoorBMain : public ScareHouseDoor {
 public:
  explicit DoorBMain(TorvaSceneNode* node) : ScareHouseDoor(node, "doorB_open") {}
};
class DoorCMain : public ScareHouseDoor {
 public:
  explicit DoorCMain(TorvaSceneNode* node) : ScareHouseDoor(node, "doorC_open") {}
};
class DoorDMain : public ScareHouseDoor {
 public:
  explicit DoorDMain(TorvaSceneNode* node) : ScareHouseDoor(node, "doorD_open") {}
};
class DoorEMain : public ScareHouseDoor {
 public:
  explicit DoorEMain(TorvaSceneNode* node) : ScareHouseDoor(node, "doorE_open") {}
};
