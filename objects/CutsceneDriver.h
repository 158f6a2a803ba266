#pragma once

// The base of every cutscene: a script class whose name ends in Cutscene,
// started by creating it by name with no node. It plays a numbered sequence of
// steps; each step shows one scene camera whose path plays while the actors
// play their clips, and the end of the camera's path begins the next step.
// Animation events on the camera and the actors shake the screen and show
// subtitles. While it runs the game's sounds are muted, the game's music is
// paused and the cutscene music stream plays instead. A save that has seen the
// cutscene may skip it with A, Space or Enter.
//
// A derived cutscene's constructor calls its own Begin last; that Begin calls
// the base Begin, sets up its actors and music and plays step 0. Its End calls
// the base End, puts its actors back, returns the view and kills the script.
//
// The actors' scripts hold the driver only weakly and the driver detaches them
// when it ends or is deleted (a zone unload deletes it without End), so no
// event reaches a driver that has gone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/TorvaParticleManager.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class CutsceneAnimationScript;
class FireFlyNode;
class GameCam;
class GatorNode;

class CutsceneDriver : public TorvaScript, public TorvaParticleManager::CreateListener {
 public:
  explicit CutsceneDriver(TorvaSceneNode* node);
  // A driver deleted before End gives back what Begin took.
  ~CutsceneDriver() override;

  bool IsActivatable() override { return false; }
  // The skip.
  void Update() override;

  // The actor's clip (actor 0: the step camera's path) came to its end. Derived
  // cutscenes call AdvanceStep here.
  virtual void OnStepAnimationFinished(int32_t actor);
  // "screenshake" and "trigger_subtitle_<id>"; other names do nothing.
  using TorvaScript::OnAnimationEvent;
  virtual void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone);
  virtual void Begin();
  virtual void End();
  virtual void PlayStep(int32_t step);

  // Head effects of the vexmo shrink to the cutscene's scale.
  void OnEffectCreated(FireFlyNode* node) override;

  // Only actor 0 advances: the next step, or End after the last one.
  void AdvanceStep(int32_t actor, int32_t stepCount);
  // Shows the camera (its path starts) with a fresh actor-0 script on it, after
  // taking the previous step camera's one off. Null when no camera has the name.
  GameCam* UseCamera(const std::string& name);
  // A model-less node under the scene root with this actor's script on it; the
  // derived cutscene gives it a model and clips.
  GatorNode* CreateAnimatedNode(int32_t actor);
  // Turns the actor into a glowing billboard of the vexmo glow colour.
  static void MakeBillboard(GatorNode* node, float width, float height, float parameter);

  // The step camera's node; null before the first step.
  TorvaSceneNode* cameraNode = nullptr;
  // Set when the player skips.
  bool cancelled = false;
  // End stops the cutscene music and drops the subtitle.
  bool stopMusicAtEnd = true;
  // The step the derived PlayStep started; -1 before the first.
  int32_t step = -1;
  // The last "screenshake" value; negative while a sustained shake runs.
  float shakeValue = 0.0f;
  // Set by Begin when the save has seen this cutscene.
  bool skippable = false;

 private:
  friend class CutsceneAnimationScript;

  // What Begin took and End gives back, but for the seen mark: the music
  // stream, frame-time smoothing, the game's music and sounds, the particle
  // listener and the subtitle.
  void GiveBack();
  // The step camera's actor script off its camera.
  void ReleaseCameraScript();
  // No actor script reaches this driver any more; with `remove` the live ones
  // also leave their nodes.
  void DetachActors(bool remove);

  bool running_ = false;
  bool ended_ = false;
  // The step camera's actor script.
  ScriptRef cameraScript_;
  // Every actor script made for this driver, by its life cell: null once deleted.
  std::vector<std::shared_ptr<TorvaScript*>> actors_;
};

// The script on every node whose animation a cutscene listens to. It passes the
// end of the node's clip and its animation events to the driver with its actor
// number, and does nothing once the driver has ended or gone.
class CutsceneAnimationScript final : public TorvaScript {
 public:
  CutsceneAnimationScript(TorvaSceneNode* node, CutsceneDriver* driver, int32_t actor);
  ~CutsceneAnimationScript() override;

  // A script bound to the driver; the caller pushes it onto the node
  // (TorvaSceneNode::AttachScript), which may be the hero or any critter.
  static CutsceneAnimationScript* Create(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor);

  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;

  // Takes a cutscene's actor script off the node when it is the node's top script, and
  // leaves any other script there.
  static void RemoveFrom(TorvaSceneNode* node);

  // The driver while it runs; null once it has ended, been killed or deleted.
  CutsceneDriver* GetDriver() const;
  void Detach() { driver_ = ScriptRef(); }

  // 0: the step camera; 1, 2 ...: the actors the derived cutscene numbers.
  int32_t actor = 0;

 private:
  ScriptRef driver_;
};
