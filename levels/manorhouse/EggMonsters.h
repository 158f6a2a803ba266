#pragma once

// The monsters of the Vexmo eggs: fire bugs and imps, recoloured, that know their egg,
// report to it when they start and when they die, and can lie dormant inside it (hidden,
// harmless to hit) until it hatches them. Out of the egg a dormant monster plays its
// appear clip and bumps the hero who touches it; at the clip's end it wakes.

#include <cstdint>
#include <string>

#include "shared/FireBug.h"
#include "shared/FireBugMain.h"
#include "shared/Imp.h"

// The fire bug's node under the egg's class name, so a hatched bug flies as every bug.
class EggFireBug : public FireBug {
 public:
  EggFireBug();
  ~EggFireBug() override;
};

namespace eggmonster {
// The egg of the name, or null for "??" and a name no critter has.
Critter* FindEgg(const std::string& eggName);
// The world point of the model's "move" bone (the node's place without one).
Vector3 MovePoint(TorvaSceneNode& node);
// While the hero is closer to the point than his radius, a "bump" from the source.
void BumpHeroNear(const Vector3& point, const char* source);
}  // namespace eggmonster

class EggFireBugMain : public FireBugMain {
 public:
  explicit EggFireBugMain(TorvaSceneNode* node);
  ~EggFireBugMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;

  std::string eggName = "??";
  bool isDormant = false;
};

class EggImpMain : public ImpMain {
 public:
  explicit EggImpMain(TorvaSceneNode* node);
  ~EggImpMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;

  std::string eggName = "??";
  bool isDormant = false;
};
