#pragma once

// The two scripts around a lost life. TaddoDeath plays the death (or the drowning),
// fades the hero out and asks for a respawn; it lets nothing be pushed over it.
// TaddoFadeIn, pushed by the respawn, fades him back in over two seconds and gives
// control back.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class Taddo;

class TaddoDeath : public TorvaScript {
 public:
  // The death clip may never end: the respawn is asked for after this long regardless.
  static constexpr float kFallbackSeconds = 8.0f;
  // After the clip, the fade-out runs this long before the respawn.
  static constexpr float kFadeSeconds = 4.0f;

  explicit TaddoDeath(TorvaSceneNode* node);

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // 2 (before the respawn) gives back the node flags the drowning took, while lives remain.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool AcceptScript(const std::string& className) override;

  // The strength of the drowning's nth rumble pulse: 0.1 weaker each time, at least 0.01.
  static float DrownRumbleStrength(int32_t pulse);

  bool fading = false;
  float opacity = 1.0f;
  bool savedFlag16 = false;
  bool savedFlag32 = false;
  int32_t rumbleCount = 0;
  float rumbleTimer = 0.0f;

 private:
  Taddo* GetTaddo() const;
  bool drowned_ = false;
};

class TaddoFadeIn : public TorvaScript {
 public:
  explicit TaddoFadeIn(TorvaSceneNode* node);
  void Update() override;

  // 0 to 1 over two seconds.
  float fade = 0.0f;
};
