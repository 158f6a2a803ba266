#pragma once

// The hero's flight out of the circus cannon: the launch flight with the cannon's
// sounds, ending at the first wall or ground it meets. His collision cylinder is a tenth
// of its size while it flies and has its exact size back when the flight ends.

#include "player/TaddoFlying.h"

class TaddoCircusCannon : public TaddoFlying {
 public:
  static constexpr float kShrink = 0.1f;

  // Shrinks his cylinder, names the sounds and launches him with the velocity he has.
  explicit TaddoCircusCannon(TorvaSceneNode* node);
  ~TaddoCircusCannon() override;

  // His cylinder back as it was (once), then the flight's own end.
  void Kill() override;

 private:
  bool shrunk_ = false;
  float savedHeight_ = 0.0f;
  float savedRadius_ = 0.0f;
};
