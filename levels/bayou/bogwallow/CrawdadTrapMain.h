#pragma once

// The crawdad trap: a cage that a wall switch lowers into the water (the door's
// opening), whose door the shrimp sub rams open. While the door stands open it
// watches for the crawdaddy inside with the sub keeping away; then the door snaps
// shut on the catch, the trap shakes, the level counts the crawdaddy found and the
// hero is sent to Crawdad Jimmy.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/BasicDoorMain.h"

class AnimationClip;

class CrawdadTrapMain : public BasicDoorMain {
 public:
  enum TrapState : int32_t {
    kStateDoorOpening = 5,
    kStateWatching = 6,
    kStateSnapping = 7,
    kStateShut = 8,
  };
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kCatchTimer = 0;
  static constexpr float kCatchSeconds = 2.0f;
  // The sub must stay beyond the first, the crawdaddy inside the second, of the trap point.
  static constexpr float kSubClearance = 2.0f;
  static constexpr float kCatchReach = 1.8f;
  // The surface flag of the trap's door triangles a ram must strike.
  static constexpr uint32_t kRamFlag = 1;

  explicit CrawdadTrapMain(TorvaSceneNode* node);
  ~CrawdadTrapMain() override;

  // Watching for the catch (state 6 only).
  void Update() override;
  // The catch complete: the level hears it and the hero goes to Jimmy.
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // A zone start in any state but 0 removes the trap's children again.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The sub ramming the lowered trap's door opens it.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // The world point of the bone "trapdoor_rotate"; false when the trap has no such bone.
  bool GetTrapPoint(Vector3& out);

  AssetHandle<AnimationClip> doorClip;

 private:
  // The door clip from its start, or held at its start or end.
  void PlayDoor(bool backwards);
  void HoldDoor(bool atEnd);
};
