#pragma once

// A sewing needle fired from the needle hat on the scare-house ride. It flies straight
// along its facing at its speed and ends at the first thing it meets: whatever it struck
// hears of it through its script, and bare geometry shows the miss effect. A needle that
// meets nothing ends after a few seconds, so that shots into open space do not pile up
// until the area unloads.

#include <cstdint>

#include "objects/CritterMain.h"

class SewingBulletMain : public CritterMain {
 public:
  static constexpr float kRadius = 0.02f;
  static constexpr float kHeight = 0.04f;
  static constexpr int32_t kKind = 32;
  static constexpr const char* kEffect = "needlebullet";
  static constexpr const char* kEffectName = "needleHatBullet";
  static constexpr const char* kMissEffect = "bulletMiss";
  // The critter type the ride gives its needles, which the targets test for.
  static constexpr const char* kBulletType = "bullet";
  // Seconds a needle that meets nothing flies before it ends, without the miss effect.
  static constexpr float kLifetime = 3.0f;

  explicit SewingBulletMain(TorvaSceneNode* node);
  ~SewingBulletMain() override;

  void Update() override;
  // One frame of flight over dt seconds.
  void Step(float dt);

  // World units a second; the spawner sets it.
  float speed = 0.0f;
  // Seconds flown.
  float age = 0.0f;
};
