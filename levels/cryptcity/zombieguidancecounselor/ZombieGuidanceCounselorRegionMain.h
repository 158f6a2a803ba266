#pragma once

// The zombie guidance counselor's zone script, its counter display and its exit door.
// The zone script widens the hero camera's view while the zone runs; the counter display
// shows the saved zombies by the hero's head and the lost ones by the imp's, each count
// pulsing when it changes.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "render/assets/SpriteImage.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;

class ZombieGuidanceCounselorRegionMain : public LevelScript {
 public:
  static constexpr float kFieldOfViewScale = 1.05f;

  explicit ZombieGuidanceCounselorRegionMain(TorvaSceneNode* node);
  ~ZombieGuidanceCounselorRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  // 20 is swallowed.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  float savedFieldOfView = 0.0f;
};

class ZombieGuidanceCounselorHud : public TorvaSceneNode {
 public:
  static constexpr const char* kFontName = "counters";
  static constexpr float kImpHeadX = 1641.0f;
  static constexpr float kTaddoHeadX = 67.0f;
  static constexpr float kHeadY = 878.0f;
  static constexpr float kSavedX = 220.0f;
  static constexpr float kLostX = 1790.0f;
  static constexpr float kCountY = 910.0f;
  static constexpr float kScale = 2.0f;
  static constexpr float kPulseScale = 0.5f;
  static constexpr float kPulseRate = 16.0f;
  static constexpr float kPulseEnd = 3.1415927f;
  static constexpr uint32_t kColour = 0xFFFFFFFFu;

  ZombieGuidanceCounselorHud();
  ~ZombieGuidanceCounselorHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The count's text scale for a pulse (-1: none).
  static float ScaleFor(float pulse);

  BitmapFont* font = nullptr;
  SpriteImage impHead;
  SpriteImage taddoHead;
  float savedPulse = -1.0f;
  float lostPulse = -1.0f;
  int32_t lostShown = 0;
  int32_t savedShown = 0;

 private:
  void DrawCount(int32_t count, float pulse, float x);
};

class DoorExitZGCMain : public BasicDoorMain {
 public:
  explicit DoorExitZGCMain(TorvaSceneNode* node);
};
