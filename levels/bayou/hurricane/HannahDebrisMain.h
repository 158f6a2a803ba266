#pragma once

// The script of a piece of Hannah's debris: it tumbles, bounces along the ground at a
// fixed height, shakes the camera when it lands hard close by, hurts the hero it meets
// (and makes Hannah taunt), and breaks on walls, on fans, on its ninth contact or when
// it comes to rest.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "objects/ShuffleBags.h"

class HannahDebrisMain : public CritterMain {
 public:
  static constexpr int32_t kTimerRearm = 0;
  static constexpr int32_t kMaxBounces = 8;
  static constexpr int32_t kKindCount = 7;
  // One entry per letter, and one that no letter selects.
  static constexpr const char* kImpactSounds[8] = {"bhh_imp06", "bhh_imp04", "bhh_imp01", "bhh_imp03",
                                                   "bhh_imp02", "bhh_imp03", "bhh_imp02", "bhh_imp05"};
  static constexpr const char* kBigDust = "dustBurstHannaDebrisImpact";
  static constexpr const char* kSmallDust = "dustburstHannaDebris";

  explicit HannahDebrisMain(TorvaSceneNode* node);
  ~HannahDebrisMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // The letter of the type name "hurricanedebris<letter>" as 0..6; 0 for any other name.
  static int32_t KindOf(const std::string& typeName);
  // The sound, the re-arm timer and the dust ("big" or small) at the piece.
  void PlayImpact(bool big);

  Vector3 spinAxis{0.0f, 1.0f, 0.0f};
  float spinRate = 0.0f;
  int32_t bounces = 0;
  int32_t kind = 0;
  bool impactArmed = true;
  float turnCooldown = 0.0f;

 private:
  // A uniform draw in [0, 1) from the engine's generator.
  static float Uniform();
};
