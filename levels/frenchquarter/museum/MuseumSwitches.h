#pragma once

// The museum's three wall switches, the dome roof and the entrance door. Switch a raises
// the upper tesla coil, b opens the dome (rain, then a lightning strike), c turns the lower
// coil on; each thrown switch counts in the zone script. The entrance closes behind the
// hero when the battle starts.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

// The roof rain, killed and started again; nothing without the effect.
void StartMuseumRoofRain();

class SwitchMuseumMain : public CritterMain {
 public:
  enum State : int32_t { kUp = 0, kPulled = 1, kThrown = 2 };
  // One byte out: thrown.
  static constexpr int32_t kMessageAskThrown = 20;
  static constexpr int32_t kMessageTurnOn = 20;
  static constexpr int32_t kRestoreTimer = 0;
  static constexpr int32_t kLowerCoilTimer = 1;

  // What each letter's throw does once the lever is down.
  struct LetterJob {
    char letter;
    const char* target;  // told 20 at once; null for none
    const char* camera;
    float cameraSeconds;  // 0: until given back
    float restoreSeconds;
    float lowerCoilSeconds;  // < 0: no timer 1
  };
  // Null for a letter other than a, b or c.
  static const LetterJob* FindLetterJob(int32_t letter);

  explicit SwitchMuseumMain(TorvaSceneNode* node);

  // State 0, a letter with a job, and hands free enough for a switch.
  bool IsActivatable() override;
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // "state" only: a thrown switch loads thrown, its lever held down.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The last character of the node's name; 0 for none.
  int32_t switchLetter = 0;

 private:
  AssetHandle<AnimationClip> downClip_;
  // His run speed from before the freeze, given back with his control.
  float heroRunSpeed_ = 0.0f;
};

class DoorDomeMain : public BasicDoorMain {
 public:
  static constexpr int32_t kStrikeTimer = 0;
  static constexpr float kStrikeSeconds = 3.5f;

  explicit DoorDomeMain(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Opening starts the rain.
  void SetState(int32_t newState) override;
};

class DoorEntranceMain : public BasicDoorMain {
 public:
  explicit DoorEntranceMain(TorvaSceneNode* node);

  // A respawn opens it again.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Open after every load, whatever was saved.
  void LoadVariables(const TextData& section) override;
};
