#pragma once

// The robot's midriff. While the hero stands on the robot it swings its arms (2);
// a smack landing just above him flattens him for a few seconds. When he leaves the
// robot it tells the head to get ready.

#include <cstdint>
#include <deque>
#include <string>

#include "objects/CritterMain.h"

class VexmoBotMidriffMain : public CritterMain {
 public:
  enum State : int32_t { kStateInactive = 0, kStateIdle = 1, kStateAttacking = 2 };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageHeroOnRobot = 20;
  static constexpr int32_t kMessageHeroLeftRobot = 21;
  static constexpr int32_t kMessagePreludeOver = 22;
  // To the head when the hero has left the robot.
  static constexpr int32_t kMessageHeadReady = 20;
  static constexpr int32_t kMessageRecoverAfter = 20;
  static constexpr int32_t kRecoverSeconds = 3;
  static constexpr float kBlendSeconds = 0.25f;
  // The hero is struck from this far below the hand up to its height.
  static constexpr float kSmackDepth = 5.0f;
  static constexpr float kSmackRadius = 2.0f;

  static constexpr const char* kHead = "vexmobothead";
  static constexpr const char* kSmackSoundFormat = "kbm_handimp%02d";
  static constexpr const char* kIdleClip = "vexmobotmidriff_ambientmidriffidle001";
  static constexpr const char* kAttackClip = "vexmobotmidriff_armsattack001";
  static constexpr const char* kPreludeClip = "vexmobotmidriff_legsattack001";

  explicit VexmoBotMidriffMain(TorvaSceneNode* node);
  ~VexmoBotMidriffMain() override;

  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  std::deque<std::string> smackSounds;

 private:
  void Smack(int32_t bone);
  // Blends to the clip looping, carrying on from the time the current clip had reached.
  void BlendContinuing(const char* clip);
};
