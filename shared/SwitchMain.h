#pragma once

// The script of a switch: used, it plays its down clip, then uses its target
// (a door, a gate, a platform) and returns to its up pose once the target
// allows it. Level switches derive from it and set their own clips, return
// time and flags in their constructors. Messages: 6 (zone loaded) links the
// switch to its target with 7 and shows a pulled switch down; 7 links the use
// pad; 8 allows the return; 20 allows it and forces it 1 s later; 22 makes the
// switch single use; 23 writes the state to the int32_t the argument points at.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;
class Critter;

class SwitchMain : public CritterMain {
 public:
  enum State : int32_t { kStateUp = 0, kStateGoingDown = 1, kStateDown = 2, kStateReturning = 3 };

  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageMayReturn = 8;
  static constexpr int32_t kMessageForceReturn = 20;
  static constexpr int32_t kMessageSingleUse = 22;
  static constexpr int32_t kMessageQueryState = 23;
  // Sent to the use pad of a single-use switch once it is down: the pad fades away.
  static constexpr int32_t kMessagePadFade = 20;
  // The node flag every switch carries.
  static constexpr uint32_t kSwitchNodeFlag = 0x20000;
  // While the target holds the switch down the return is looked at again this often.
  static constexpr float kReturnPollSeconds = 0.1f;
  // The delay of a forced return, and of a floor plate's return after the last contact.
  static constexpr float kForcedReturnSeconds = 1.0f;

  explicit SwitchMain(TorvaSceneNode* node);
  ~SwitchMain() override;

  // State 0 and the hero's hands free: nothing carried, a worn object or his boomerang.
  bool IsActivatable() override;
  bool CanActivate() { return IsActivatable(); }
  // State 1 and the down clip, when activatable.
  void Activate() override;
  // Timer 0: the return (or another poll while the target holds the switch).
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Store the clip name and the clip it names (none for an empty or unknown name).
  void SetDownAnimation(const std::string& name);
  void SetUpAnimation(const std::string& name);

  // Activate of the target's top script (every target's with matchAllTargets); false
  // when none was found.
  bool ActivateTarget();
  // The message (with this switch as sender and argument 0) to the target's top script
  // (every target's with matchAllTargets); false when none was found.
  bool SendToTarget(int32_t number);
  // The live critters the target operations reach: the one named by Target, or with
  // matchAllTargets every critter of the switch's zone whose name begins with it.
  std::vector<Critter*> FindTargets() const;

  std::string downClipName;
  std::string upClipName;
  AssetHandle<AnimationClip> downClip;
  AssetHandle<AnimationClip> upClip;
  // Seconds between the end of the down clip and the return; negative: never by itself.
  float resetTime = 0.0f;
  std::string usePadName = "activator_Switch";
  // Saved as "Target".
  std::string target;
  // Cleared while the target holds the switch down.
  bool mayReturn = true;
  // After the pull the switch stays down, sets pulled and fades its use pad.
  bool singleUse = false;
  // Target is a name prefix: the switch uses every critter of its zone that matches.
  bool matchAllTargets = false;
  // Saved as "Pulled".
  bool pulled = false;

 protected:
  // Starts the clip on the node (reversed from its end when asked); false when the
  // switch has no clip to play or no model to play it on.
  bool PlayClip(const AssetHandle<AnimationClip>& clip, bool reverse);
  // A missing clip ends at once, so a switch never waits for a clip it cannot play.
  void PlayClipOrFinish(const AssetHandle<AnimationClip>& clip, bool reverse);
};

// A wall switch the hero pulls: he turns to it, steps onto its use pad and plays his
// pull; the switch returns by playing its down clip backwards.
class BasicWallSwitchMain : public SwitchMain {
 public:
  explicit BasicWallSwitchMain(TorvaSceneNode* node);
  ~BasicWallSwitchMain() override;
  void Activate() override;
  void OnAnimationFinished() override;
};

// Whether the hero stands on the switch's critter now: his feet within its cylinder, as the
// contacts of his moves find it. Standing still he makes no contact, yet he is on it.
bool HeroStandsOnSwitch(Critter& button);

// A plate the hero stands on: it goes down under him, stays down while he stands on it
// and returns 1 s after he steps off.
class FloorSwitchMain : public SwitchMain {
 public:
  explicit FloorSwitchMain(TorvaSceneNode* node);
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // The return waits while he stands on the plate and until 1 s after his last contact.
  void OnTimer(int32_t id) override;

 private:
  // Game time of his last contact from above; none yet.
  float lastContact_ = -1.0e30f;
};
