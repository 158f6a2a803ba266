#pragma once

// A hint sign that fades in as the hero comes near: fully opaque within
// TRAININGSIGN_MIN_VISIBLE_DIST, invisible beyond TRAININGSIGN_MAX_VISIBLE_DIST.

#include "objects/CritterMain.h"

class TrainingSignMain : public CritterMain {
 public:
  explicit TrainingSignMain(TorvaSceneNode* node);
  // The opacity for the hero's horizontal distance to the sign.
  void Update() override;

  // 1 within lo, 0 beyond hi, falling straight in between; a lo not below hi is taken
  // as hi - 0.01.
  static float Opacity(float distance, float lo, float hi);
};
