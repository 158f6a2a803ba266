#pragma once

// The script base of doors, gates and other two-state objects that open and
// close with an animation: closed, open, opening and closing. The open clip
// plays forwards, or backwards when there is no close clip; a named camera
// can show the movement while the hero waits. A locked door answers only the
// use message (6) and the state query (24). Linked critters (pads, switches)
// get message 8 whenever the door comes to rest. Level door classes derive
// from it, set the clips, cameras and default state, and react to the
// messages it sends itself; it is not registered itself.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;

class BasicDoorMain : public CritterMain {
 public:
  enum State : int32_t { kStateClosed = 0, kStateOpen = 1, kStateOpening = 2, kStateClosing = 3 };
  // What the state query answers for a locked door.
  static constexpr int32_t kQueryLocked = 4;

  static constexpr int32_t kMessageUse = 6;
  static constexpr int32_t kMessageLink = 7;
  // Close; also what linked critters get when the door comes to rest.
  static constexpr int32_t kMessageClose = 8;
  static constexpr int32_t kMessageOpen = 20;
  static constexpr int32_t kMessageCloseToo = 21;
  static constexpr int32_t kMessageSetOpen = 22;
  static constexpr int32_t kMessageSetClosed = 23;
  // The argument points at an int32_t that receives the state, or 4 when locked.
  static constexpr int32_t kMessageQueryState = 24;
  static constexpr int32_t kMessageOpenAndLock = 25;

  explicit BasicDoorMain(TorvaSceneNode* node);
  ~BasicDoorMain() override;

  // Closed: opens. Open: tells the linked critters it is at rest.
  void Activate() override;
  // The end of the opening or closing clip: the camera back to the hero, then at rest.
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The variables (with "locked"), then the saved "state" unless keepStateOnLoad.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  // Places or starts the clips for the state (see the .cpp).
  void SetState(int32_t newState) override;
  // The state a door takes when the zone state has none.
  virtual int32_t DefaultState();

  // HandleMessage (this door, number, 0) on the top script of each linked critter
  // found, in order; names that find no critter or no script are skipped.
  void NotifyLinked(int32_t number);

  AssetHandle<AnimationClip> openClip;
  AssetHandle<AnimationClip> closeClip;
  // Node names of the critters to notify; a name linked twice is notified twice.
  std::vector<std::string> linked;
  // Cameras shown while opening and closing; empty for none.
  std::string openCamera;
  std::string closeCamera;
  bool keepStateOnLoad = false;
  // Saved and loaded as the script variable "locked".
  bool locked = false;

 private:
  // The clip on the node, stopped at its start or end.
  void PlaceClip(const AssetHandle<AnimationClip>& clip, bool atEnd);
  // Takes the view for the camera (and the hero's control) when one is named.
  static void ShowCamera(const std::string& camera);
};
