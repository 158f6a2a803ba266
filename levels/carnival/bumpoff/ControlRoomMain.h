#pragma once

// The robot's control room: each time the robot is damaged (message 20) the view cuts to
// the three villains at their controls, reacting, for the length of Jeb's reaction; the
// hero has no control meanwhile. The room itself shows only during a reaction (the
// hero's arrival in the zone, message 15, hides it).

#include <cstdint>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class GatorNode;

class ControlRoomMain : public CritterMain {
 public:
  static constexpr int32_t kMessageHeroArrived = 15;
  static constexpr int32_t kMessageRobotDamaged = 20;
  static constexpr int32_t kTimerReactionOver = 0;
  static constexpr const char* kCamera = "camera_controlroom";
  static constexpr const char* kRoomClip = "controlroom_vexmobot_damage";
  static constexpr const char* kVexmoClip = "vexmo_vexmobot_damage";
  static constexpr const char* kJebClip = "jeb_vexmobot_damage";
  static constexpr const char* kFingersClip = "fingers_vexmobot_damage";
  static constexpr const char* kReactionSound = "kbc_vexmobotdamage";
  static constexpr const char* kVexmoModel = "vexmo_base";
  static constexpr const char* kJebModel = "jeb_base";
  static constexpr const char* kFingersModel = "fingers_base";

  explicit ControlRoomMain(TorvaSceneNode* node);
  ~ControlRoomMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The reaction's end: the player camera, everything hidden, control back.
  void OnTimer(int32_t id) override;

  // Hidden children of the room's node; null once gone.
  ChildLink<GatorNode> vexmoNode{GetNode()};
  ChildLink<GatorNode> jebNode{GetNode()};
  ChildLink<GatorNode> fingersNode{GetNode()};

 private:
  // A hidden child of the room's node showing the model; null without a node.
  GatorNode* MakeVillain(const char* model);
  void React();
};
