#pragma once

// The hero's flight when Hannah's gust blows him back: a timed curve from where he
// stands towards the blow-back locator, rising above it, with his flip running
// backwards and the hero camera carried along by the same steps.

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"

class GameCam;

class TaddoBlowBack : public CritterMain {
 public:
  static constexpr float kRise = 2.0f;
  // The flight ends a little before her gust does.
  static constexpr float kFlightShare = 0.8f;

  explicit TaddoBlowBack(TorvaSceneNode* node);
  ~TaddoBlowBack() override;

  void Update() override;

  // The curve through the four points at t in 0..1.
  static Vector3 Bezier(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t);

  Vector3 start;
  Vector3 firstControl;
  Vector3 secondControl;
  Vector3 end;
  float elapsed = 0.0f;
  float duration = 0.0f;
  GameCam* camera = nullptr;
};
