#pragma once

// The mystery box: hidden while the area has charm pages left, it comes out
// (a short cut-away, fading in to half opacity) when the last page is counted.
// The hero uses it to release the golden june bug ("GoldenJuneBug"); when the
// bug gets away the box is back for another try, when it is caught the box goes.
// States: 0 hidden, 1 shown and usable, 2 fading in, 3 opened.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"

class MysteryBoxMain : public CritterMain {
 public:
  enum State : int32_t { kHidden = 0, kUsable = 1, kFadingIn = 2, kOpened = 3 };
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageAppear = 20;
  static constexpr int32_t kMessageBugEscaped = 21;
  static constexpr int32_t kMessageBugCaught = 22;
  static constexpr int32_t kTimerEndCutaway = 0;
  static constexpr float kCutawaySeconds = 2.0f;
  static constexpr float kShownOpacity = 0.5f;

  explicit MysteryBoxMain(TorvaSceneNode* node);
  ~MysteryBoxMain() override;

  // The message to every live box of the zone: the critters named "MysteryBox..." whose
  // script is a box (a pad or a sign named after the box is none).
  static void SendToBoxes(TorvaScript* sender, int32_t number);

  bool IsActivatable() override;
  // Opens the box and releases the bug.
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  float opacity = 0.0f;
  // Instance name of the critter linked to the box (shown and hidden with it).
  std::string linkedName;

 private:
  void Appear();
};
