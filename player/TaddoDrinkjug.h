#pragma once

// The hero drinks from a jug of know-how: he stops without control (still
// falling if he drank in the air) until the drink clip ends. Nothing may be
// pushed over the drink.

#include <string>

#include "objects/CritterMain.h"

class TaddoDrinkjug : public CritterMain {
 public:
  explicit TaddoDrinkjug(TorvaSceneNode* node);
  void Update() override;
  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;

  // Without the clip nothing would end the drink: the first update ends it.
  bool clipPlaying = false;
};
