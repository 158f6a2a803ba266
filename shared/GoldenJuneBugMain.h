#pragma once

// The golden june bug: released by the mystery box, it runs along its recorded
// path clip and can be caught only where the clip's "pause" events mark it as
// vulnerable. Caught, it gives the hero one more bead bar, fills his beads and
// readies his whammy, and the box goes; finishing its run uncaught it hides and
// the box comes back. States: 0 hidden, 1 running, 2 running and catchable.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class FireFlyNode;

class GoldenJuneBugMain : public CritterMain {
 public:
  enum State : int32_t { kHidden = 0, kRunning = 1, kCatchable = 2 };
  // The hero respawns: the run ends and the box comes back.
  static constexpr int32_t kMessageReset = 2;
  static constexpr int32_t kMessageBoxBack = 21;
  static constexpr int32_t kMessageBoxDone = 22;
  static constexpr float kSize = 0.25f;

  explicit GoldenJuneBugMain(TorvaSceneNode* node);
  ~GoldenJuneBugMain() override;

  // Starts the run from the path's start.
  void Activate() override;
  void Update() override;
  // The path ran out: the bug escaped.
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float value, float oldValue, int32_t bone) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;
  // CritterMain's, then "animname"; a name the saved lines could not carry is refused
  // for the default, so what is saved is what runs.
  void LoadVariables(const TextData& section) override;

  // The last value seen of the HUD's fade-active flag.
  bool fadeSeen = false;
  float opacity = 0.5f;
  // The path clip; saved as "animname". Defaults to "goldenjunebug_<area>_path".
  std::string animName;

 private:
  FireFlyNode* Drip() const;
  FireFlyNode* Vulnerable() const;
  // The drip stops, is removed when done and is let go.
  void ReleaseDrip();

  NodeLink drip_;
  NodeLink vulnerable_;
};
