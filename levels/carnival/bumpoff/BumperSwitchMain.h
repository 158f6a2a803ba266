#pragma once

// A bumper switch on the arena floor: the bumper car pressing its button (within 1.5 of
// the car's radii of the bone "buttonpush") sends it down, raises its target at once and
// pushes the car off. It stays down for the tuning time "BUMPERCAR_SWITCH_TIMER<n>"
// (7 - n seconds without the variable), ticks over its last 5 s, then returns and lowers
// its target. Message 24 latches it (it stays down after its next press) and moves every
// bumper switch on to its next timer (message 25); n stops at 3.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "shared/SwitchMain.h"

class Settings;
class SoundNode;

class BumperSwitchMain : public SwitchMain {
 public:
  static constexpr int32_t kTimerTick = 1;
  static constexpr int32_t kMessageLatch = 24;
  static constexpr int32_t kMessageNextTimer = 25;
  static constexpr int32_t kLastSwitchNumber = 3;
  // The ticking starts this long before the return, and never sooner than the minimum.
  static constexpr float kTickLead = 5.0f;
  static constexpr float kTickMinimumDelay = 0.1f;
  static constexpr float kPressReach = 1.5f;
  static constexpr float kPushReach = 1.5f;
  static constexpr float kPushSpeed = 2.0f;
  static constexpr const char* kCarName = "bumpercar";
  static constexpr const char* kSwitchPrefix = "bumperswitch";

  explicit BumperSwitchMain(TorvaSceneNode* node);
  ~BumperSwitchMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // The down time of a press with that switch number, from the settings' variable
  // "BUMPERCAR_SWITCH_TIMER<n>", or 7 - n without it.
  static float ResetTimeFor(const Settings& settings, int32_t number);
  // The delay of the ticking after a press that stays down t seconds.
  static float TickDelay(float t);

  Vector3 buttonPosition;
  int32_t switchNumber = 1;
  SoundNode* tickSound = nullptr;

 private:
  void DestroyTick();
};
