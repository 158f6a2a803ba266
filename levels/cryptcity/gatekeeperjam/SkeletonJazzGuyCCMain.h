#pragma once

// The skeleton jazz guy who conducts the harp puzzle. His use pad starts the jam; he
// plays each phrase on the bars while his horn cue sounds, and the cue's end hands the
// turn to the hero. A wrong note brings up the try-again menu; the whole melody
// repeated starts the gates-open cutscene. His double "collapsed" stands in for him
// after the welcome cutscene and plays his dialogue; its clip, sound and message
// notifications come back to him.
//
// States: 0 standing, 1 collapsed (the double shown), 2 give-up dialogue, 3 try-again
// dialogue.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"

class Critter;

class SkeletonJazzGuyCCMain : public CritterMain {
 public:
  enum State : int32_t { kStanding = 0, kCollapsed = 1, kGiveUpDialogue = 2, kTryAgainDialogue = 3 };

  explicit SkeletonJazzGuyCCMain(TorvaSceneNode* node);
  ~SkeletonJazzGuyCCMain() override;

  bool IsActivatable() override { return true; }
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnSoundFinished(const std::string& soundName) override;
  void SetState(int32_t newState) override;

  // The double while it exists.
  Critter* GetCollapsed() const;

  std::vector<float> noteTimes;
  int32_t noteIndex = 0;
  int32_t phraseIndex = 0;
  // Seconds since the phrase started; 0 while none plays.
  float playbackTime = 0.0f;
  bool solved = false;
  NodeLink collapseCritter;

 private:
  void StartJam();
  void PlayPhrase();
  void StopPhrase();
  void OnSolved();
  void PlayDialogue(const char* clip);
};

// The collapsed double's script: message 7 binds the jazz guy, 26 goes on to him, and
// so do the ends of the double's clips and sounds.
class SkeletonJazzGuyCCCollapseMain : public TorvaScript {
 public:
  explicit SkeletonJazzGuyCCCollapseMain(TorvaSceneNode* node);
  ~SkeletonJazzGuyCCCollapseMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;
  void OnSoundFinished(const std::string& soundName) override;

  // Held by reference: the jazz guy may go first.
  ScriptRef owner;
};
