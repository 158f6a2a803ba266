#pragma once

// A bead: the small collectible that charges the hero's whammy. Monsters drop
// them; a bead pops out, bounces, lies for MISC_BEAD_LIFETIME seconds (blinking
// in its last three) and vanishes, unless it lies nearly still close to the
// hero, who then sucks it in and collects it. Kinds 0 small, 1 medium and
// 2 large (Bead2Main, Bead3Main) differ in value, launch speed and idle clip.

#include <cstdint>

#include "objects/CritterMain.h"

class BeadMain : public CritterMain {
 public:
  // The kind is written to the int the argument points to (the HUD's bead icon asks).
  static constexpr int32_t kMessageKind = 20;
  // Opacity (of 255) while faded by a blink.
  static constexpr int32_t kFadedOpacity = 63;
  static constexpr float kRadius = 0.055f;
  static constexpr float kHeight = 0.25f;
  static constexpr float kBounceDamping = 0.7f;
  static constexpr float kRestSpeed = 0.1f;

  explicit BeadMain(TorvaSceneNode* node);
  ~BeadMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // A random launch velocity for the kind.
  void Launch();
  // Drawn faded (flag 0x8 on the subtree) or opaque again.
  void ToggleBlink();
  // The "beadEnterExit" effect where the bead was; the bead goes.
  void Vanish();
  // The bead's value to the hero's beads (up to his maximum), the cue, the HUD icon,
  // then it vanishes.
  void Collect();

  float lifetimeLeft = 0.0f;
  // Lifetime left at which the bead next blinks.
  float nextBlinkTime = 0.0f;
  float blinkStep = 0.25f;
  bool faded = false;
  bool sucked = false;
  uint8_t blinkFrames = 0;
  int32_t kind = 0;

 protected:
  // The subclasses' kind, idle clip and launch.
  void SetKind(int32_t beadKind, const char* idleClip);

};

class Bead2Main : public BeadMain {
 public:
  explicit Bead2Main(TorvaSceneNode* node);
};

class Bead3Main : public BeadMain {
 public:
  explicit Bead3Main(TorvaSceneNode* node);
};
