#pragma once

// What the three cutscenes at Crawdad Jimmy's share: the hero (actor 1) and
// Jimmy (actor 2) taken at the start, placed by their clips from the origin, the
// hero's whammy-ready flag kept aside, and both put back at the end. Each step
// shows its camera and plays at most one actor's clip.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"

class Critter;
class Taddo;

class JimmyCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorJimmy = 2, kActorVane = 3, kActorHead = 4 };
  // One step: its camera, and the actor that plays the clip (none for -1).
  struct Step {
    const char* camera;
    int32_t actor;
    const char* clip;
  };

  explicit JimmyCutscene(TorvaSceneNode* node);

  // The base's Begin, then the hero and Jimmy taken and placed.
  void Begin() override;

  static Taddo* FindHero();
  static Critter* FindJimmy();
  static Critter* FindCritterNamed(const std::string& name);
  // Plays the clip once on the node.
  static void PlayClipOn(TorvaSceneNode* node, const char* clip);
  // The step's camera and clip.
  void PlayTableStep(const Step& entry, int32_t stepNumber);
  // The actor's script off the node when it is the top one.
  static void RemoveActor(TorvaSceneNode* node) { CutsceneAnimationScript::RemoveFrom(node); }
  // The hero back in play: at "locator_taddoend" facing along it, at rest, his
  // whammy-ready flag as it was, hidden or shown.
  void PutBackHero(bool hidden);
  // Jimmy home again, told the cutscene's outcome.
  void PutBackJimmy(int32_t message);

  // The end of the meeting and the challenge: the view back to the hero (from
  // the end camera unless skipped), both actors put back, Jimmy told, the next
  // cutscene's music made ready, and the script gone.
  void EndAtJimmy(const char* endCamera, int32_t jimmyMessage, const char* nextMusic);

  bool savedWhammyReady = false;
};
