#pragma once

// The opening cutscene of a new game, started by the shop's front end: fifteen
// camera shots in the shop and on the street in front of it. Its end, or a skip
// at any step, stops the music, removes its actors, lets the hero go and starts
// the new game through the level manager.

#include <array>
#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"

class Critter;
class GatorNode;

class ZumboShopCutscene : public CutsceneDriver {
 public:
  static constexpr int32_t kStepCount = 15;
  // The driver's actor numbers: the hero is 4.
  static constexpr int32_t kHeroActor = 4;
  static constexpr int32_t kDebrisActor = 6;

  enum Actor : int32_t { kJeb, kFingers, kTruck, kCurio, kDebris, kBox, kDustBag, kGlow, kDustSpill, kDustHit };
  static constexpr int32_t kActorCount = 10;

  explicit ZumboShopCutscene(TorvaSceneNode* node);
  ~ZumboShopCutscene() override;

  // The skip, and a shot whose camera is missing: nothing would end it, so the next
  // shot follows at the next frame rather than leaving the new game waiting for ever.
  void Update() override;
  void OnStepAnimationFinished(int32_t actor) override;
  using CutsceneDriver::OnAnimationEvent;
  void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t n) override;

  // "camera_01" for step 0 ... "camera_15" for step 14.
  static std::string StepCameraName(int32_t n);

  GatorNode* GetActor(Actor which) const { return actors_[static_cast<size_t>(which)]; }

 private:
  void Show(Actor which, bool shown);
  void Play(Actor which, const char* clip);
  // The hero's power glow, with the node flag the drawing reads.
  void SetHeroGlow(bool on);
  void PlayHero(const char* clip);

  std::array<GatorNode*, kActorCount> actors_{};
  Critter* shopFrontNonGlow_ = nullptr;
  Critter* streetCrack_ = nullptr;
  Critter* hero_ = nullptr;
  // End runs once, however it is reached.
  bool finished_ = false;
};
