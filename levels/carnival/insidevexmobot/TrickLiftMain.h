#pragma once

// A lift that carries the hero up while he stands on it and sinks home when he leaves.
// Lifts work in chains: stepping onto one sends its target rising (20) while the one
// stepped on starts back down. A returning lift holds while the hero stands on it.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class SoundNode;

class TrickLiftMain : public CritterMain {
 public:
  enum State : int32_t { kStateResting = 0, kStateRising = 1, kStateReturning = 2 };
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageRise = 20;
  static constexpr int32_t kMessageReturn = 21;
  // How far above its reset height a lift climbs.
  static constexpr float kRiseHeight = 4.5f;
  static constexpr const char* kSound = "kik_rotatingplatform";
  static constexpr uint32_t kSoundFlags = 13;
  static constexpr float kRisePitch = 1.5f;
  static constexpr float kDropPitch = 1.0f;

  explicit TrickLiftMain(TorvaSceneNode* node);
  ~TrickLiftMain() override;

  void Update() override;
  // 6, 20 and 21 only: a lift is never paused.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The hero stepping on while on ground: a rising lift returns and the target rises.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // Whether the hero stands on this lift, by a short sweep above him.
  bool HeroStandsOnLift() const;
  SoundNode* GetSound() const;

  // Saved as "target": the lift that rises when the hero steps on this one.
  std::string target;
  float topHeight = 0.0f;

 private:
  void Rise(float dt);
  void Return(float dt);
  void DestroySound();
  ChildLink<SoundNode> liftSound_{GetNode()};
};
