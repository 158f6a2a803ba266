#pragma once

// The hero's flight out of a cannon: the launch flight with the cannon's sounds. His
// collision cylinder is a tenth of its size while he flies and has its exact size back when
// the flight ends, however often the end is asked for.

#include "player/TaddoFlying.h"

class ShrunkCannonFlight : public TaddoFlying {
 public:
  static constexpr float kShrink = 0.1f;

  // Shrinks his cylinder and names the cannon's sounds; the caller launches him.
  explicit ShrunkCannonFlight(TorvaSceneNode* node);
  ~ShrunkCannonFlight() override;

  // His cylinder back as it was (once), then the flight's own end.
  void Kill() override;

 private:
  bool shrunk_ = false;
  float savedHeight_ = 0.0f;
  float savedRadius_ = 0.0f;
};
