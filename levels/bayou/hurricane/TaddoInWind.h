#pragma once

// The hero's control script while Hannah's wind blows: his main state with a push
// along her facing added every frame, slight on the ground and strong in the air.
// Every debris hit counts, without the usual grace time after a hit.

#include "player/TaddoMain.h"

class TaddoInWind : public TaddoMain {
 public:
  explicit TaddoInWind(TorvaSceneNode* node);
  ~TaddoInWind() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The push of one frame: Hannah's forward turned flat, times the phase's strength,
  // 0.4 and the ground or air factor. Zero when she does not blow.
  static Vector3 WindPush(const Vector3& hannahForward, int32_t phase, bool onGround);
};
