#pragma once

// Dolly's two scenes in the captain's room. The mission scene plays the first time the hero
// walks in (the region "cutscene"); at its end Dolly opens the secret passage. The thanks
// plays when she is asked after both puzzles are solved; at its end her poodle goes and
// the captain lets her go.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class Taddo;

// What both scenes share: the hero, Dolly and the poodle as actors 1 to 3, the hero started
// at "locator_taddoDGMstart" with his whammy put away.
class DollySceneBase : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorDolly = 2, kActorPoodle = 3, kActorCaptain = 4 };
  // The billboard mark a cutscene clears on the hero's model.
  static constexpr uint32_t kBillboardFlag = 0x200;

  explicit DollySceneBase(TorvaSceneNode* node);

  // The end of the step camera's path moves the scene on.
  void OnStepAnimationFinished(int32_t actor) override;

  NodeLink hero;
  NodeLink dollyNode;
  NodeLink poodleNode;
  bool savedWhammyReady = false;

 protected:
  virtual int32_t StepCount() const = 0;
  // The hero at the start, Dolly and the poodle as actors.
  void TakeActors();
  // The hero back at the locator with control, the view back from the final camera.
  void GiveBack(const char* finalCamera, const char* heroLocator);
  // Each actor's own cutscene script off it, shown again.
  static void Release(TorvaSceneNode* node);
  static void Attach(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor);
  Taddo* GetHero() const;
};

class DollGivesMissionCutscene : public DollySceneBase {
 public:
  static constexpr int32_t kStepCount = 21;
  // The step from which Dolly and the poodle show.
  static constexpr int32_t kShowStep = 7;

  explicit DollGivesMissionCutscene(TorvaSceneNode* node);

  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // "camera_01" for step 0 ... "camera_09", "camera_010" ... "camera_021": the leading zero stays.
  static std::string CameraName(int32_t step);

 protected:
  int32_t StepCount() const override { return kStepCount; }
};

class DollThanksTaddoCutscene : public DollySceneBase {
 public:
  static constexpr int32_t kStepCount = 9;

  explicit DollThanksTaddoCutscene(TorvaSceneNode* node);

  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // "camera_DTV01" ... "camera_DTV09"; the final shot is "camera_DTV10".
  static std::string CameraName(int32_t step);

  NodeLink captainNode;

 protected:
  int32_t StepCount() const override { return kStepCount; }
};
