#pragma once

// A sound placed by a zone's "AmbientSounds" section: birdsong, dripping water,
// machinery hum. It loops without pause or fires again and again after a random
// wait; a positional one plays only while the listener is near enough. It lives
// in the scene until its zone is unloaded.

#include "scene/SoundNode.h"

class TextData;

class AmbientSound : public SoundNode {
 public:
  AmbientSound(const AssetHandle<WaveAsset>& asset, uint32_t flags);

  // One emitter from a sub-section of "AmbientSounds" (the section's name names
  // the sound), added to the scene under the root.
  static void CreateFromData(const TextData& section);

  // Counts the timers down on the game clock, then the sound node's update.
  void LateUpdate() override;

  float GetTimer() const { return timer_; }
  float GetDelay() const { return delay_; }
  float GetVariance() const { return variance_; }

 private:
  // The listener is within 1.1 times the silence distance.
  bool IsInRange() const;
  // The next wait: delay plus a uniform share of the variance.
  float NextWait() const;

  float timer_ = 0.0f;
  float delay_ = 0.0f;
  float variance_ = 0.0f;
  // The game time of the previous update; the difference is this frame's step.
  float lastGameTime_ = 0.0f;
};
