#pragma once

// Powder kegs and the blown-up hero. A keg beside a Vexmo egg blows up when the burning
// hero touches it: its egg is destroyed, the critters round it die, his fire goes out and
// he is knocked over (TaddoBlowedUp) in his blown-up skin. A keg stays a wreck for good.
// Dynamite ends in the same blast.

#include <string>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "scene/TorvaScript.h"

class Critter;

namespace vexmoegg {
// Round the point: the "powderkeg_explode" effect and the current camera's shake.
void BlastEffects(const Vector3& at);
// The hero's fire out and the blown-up state pushed on him.
void BlowUpHero();
// A critter a blast passes over: gone, killed or out of health.
bool IsDeadForBlast(const Critter& critter);
}  // namespace vexmoegg

class PowderKegMain : public CritterMain {
 public:
  explicit PowderKegMain(TorvaSceneNode* node);
  ~PowderKegMain() override;

  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The wreck's model, no clips, no timers, blowedUp.
  void ShowDestroyed();

  std::string eggName;
  bool blowedUp = false;
};

class TaddoBlowedUp : public TorvaScript {
 public:
  static constexpr const char* kSkin = "taddoSkin";
  static constexpr const char* kBlownUpSkin = "taddoBlownUp";

  explicit TaddoBlowedUp(TorvaSceneNode* node);
  ~TaddoBlowedUp() override;

  void Update() override;
  void OnAnimationFinished() override;
};
