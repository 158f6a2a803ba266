#pragma once

// The hero's celebration: he turns to face the camera, plays a celebration clip
// without control, and gives control back when it ends; everyone hears 17 then.

#include "foundation/math/Quaternion.h"
#include "objects/CritterMain.h"

class TaddoCelebrate : public CritterMain {
 public:
  explicit TaddoCelebrate(TorvaSceneNode* node);
  void Update() override;
  void OnAnimationFinished() override;
  void Kill() override;

  Quaternion startRotation;
  Quaternion targetRotation;
  // 0 to 1: how far he has turned.
  float turnProgress = 0.0f;
};
