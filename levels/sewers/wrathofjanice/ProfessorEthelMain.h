#pragma once

// Professor Ethel ("professorEthel") in her lab: she thanks the hero for each item he has
// brought from the sewers' trials, hints at one still missing, and once all three are in
// starts the cutscene in which her plan goes awry. When she leaves she closes the arena's
// bridges and sets the wall platforms moving.

#include <cstdint>

#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"

class ProfessorEthelMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateThanks = 1,
    kStateNothing = 2,
    kStateHintPropeller = 3,
    kStateHintCloth = 4,
    kStateHintFuel = 5,
    kStateGotAll = 6,
  };
  static constexpr int32_t kTimerTalk = 0;
  static constexpr float kArrivalTalkSeconds = 1.5f;
  static constexpr int32_t kAchievementAllDelivered = 8;
  static constexpr int32_t kAchievementAmount = 3;

  explicit ProfessorEthelMain(TorvaSceneNode* node);

  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // The hint after her thanks, with r the low bit of a random number.
  static int32_t HintAfterThanks(bool propeller, bool basket, bool fuel, uint32_t r);

  ClipList thanksClips;
  ClipList nothingClips;

 private:
  // The clip once; false when there is none to play.
  bool PlayOnce(const AssetHandle<AnimationClip>& clip);
  void Done();
};
