#pragma once

// The hero with a heavy object on his back, pushed over his main script when he lifts
// one: he walks at half his run speed, grunts with the effort, can neither jump nor
// attack, and nothing but death interrupts him. It ends once the object has left him
// or the put-down clip is over.

#include <string>

#include "player/TaddoMain.h"

class TaddoCarryHeavy : public TaddoMain {
 public:
  explicit TaddoCarryHeavy(TorvaSceneNode* node);

  // His movement input, the grunts while he moves, walk or idle by speed, the motion
  // step; ends itself when the object is gone or no longer his outside lifting and
  // putting down.
  void Update() override;
  void OnAnimationFinished() override;
  // Only the empty script, "noscript", or anything once his health is below 1.
  bool AcceptScript(const std::string& className) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // On top, his own idle clip starts again.
  void Kill() override;

  // Seconds to the next grunt.
  float gruntTimer = 0.0f;
  std::string carriedName;
  // The clip whose end ends a put-down; without it the put-down ends at the next frame.
  ClipHandle putDownClip;

};

// Whether the carry watched by the script is over: no live critter of that name, or, outside
// lifting and putting down, one that no longer hangs under the hero.
bool IsCarryOver(const TaddoMain& script, const std::string& carriedName);
