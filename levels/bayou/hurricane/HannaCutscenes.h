#pragma once

// The two cutscenes around the hurricane fight: the hero dropping into the arena, and
// Hannah's death, whose end tells her the fight is over (message 30). Both take the
// hero as actor 1 (shown, his whammy-ready flag kept aside) and hand him back at rest.

#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CutsceneDriver.h"

class Critter;
class Taddo;

class HannaCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorHannah = 2 };

  explicit HannaCutscene(TorvaSceneNode* node);

  // The base's Begin, then the hero taken as actor 1.
  void Begin() override;

  static Taddo* FindHero();
  // Plays the clip on the node, looping or once; nothing for a missing clip.
  static void PlayClipOn(TorvaSceneNode* node, const char* clip, bool loop);
  // The actor's script off the node when it is the top one.
  static void RemoveActor(TorvaSceneNode* node) { CutsceneAnimationScript::RemoveFrom(node); }
  // The hero back in play at the place, at rest, with his whammy-ready flag as it was.
  void HandBackHero(const Vector3& position, const Quaternion& rotation);
  // The end shot (unless skipped) with the hero's camera snapped to it.
  static void ShowEndShot(const char* camera);

  bool savedWhammyReady = false;
};

class HannaPreludeCutscene : public HannaCutscene {
 public:
  static constexpr int32_t kStepCount = 2;

  explicit HannaPreludeCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
};

class HannaDeathCutscene : public HannaCutscene {
 public:
  static constexpr int32_t kStepCount = 1;
  // The achievements hear this whenever a clip of the cutscene ends.
  static constexpr int32_t kAchievementHannahDefeated = 24;
  static constexpr int32_t kMessageEndOfFight = 30;

  explicit HannaDeathCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  static Critter* FindHannah();
};
