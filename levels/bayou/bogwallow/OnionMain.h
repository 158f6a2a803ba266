#pragma once

// An onion of the bog wallow: it idles, calls now and then, and runs short spells
// about its home. A hit knocks it back; where the hurt clip ends becomes its new
// home, which is how the hero herds onions towards the trap. The trap region tells
// it whether it stands inside the trap, and the trap asks.

#include <cstdint>
#include <string>

#include "objects/MonsterMain.h"

class OnionMain : public MonsterMain {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateRun = 1;
  static constexpr int32_t kStateHurt = 3;

  static constexpr int32_t kMessageZoneStart = 6;
  // Goes idle (the trap sends it when it pulls the onion in).
  static constexpr int32_t kMessageGoIdle = 20;
  // Sets the trapped flag: the argument is not zero.
  static constexpr int32_t kMessageSetTrapped = 21;
  // Answers the trapped flag in one byte.
  static constexpr int32_t kMessageAskTrapped = 22;

  static constexpr int32_t kTimerSpell = 0;
  static constexpr uint32_t kSoundFlags = 40;

  explicit OnionMain(TorvaSceneNode* node);
  ~OnionMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // A "step" event with a value above 0 plays one of six footsteps.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // A kill surface sends the onion back to its first place instead of out of the world:
  // the trap waits for every onion, so none may be lost.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // The critter lines, then back home and running.
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;

  ClipHandle idleClip;
  ClipHandle damageClip;
  ClipHandle runClip;
  // Idles left until the next call.
  int32_t idleCallCountdown = 0;
  bool trapped = false;

 private:
  void PlayOnionSound(const std::string& name);
};
