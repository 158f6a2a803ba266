#pragma once

// Crawdad Jimmy at his hub: he idles, mutters and fidgets between visits, takes
// the ingredients of his gumbo as the hero brings them (asking for one still
// missing, or praising the gumbo and challenging the hero when all three are
// in), gives a hint when the hero brings nothing, and after the race sends the
// hero on to the hurricane. Whether the hero has met him and whether the gate
// to the race is open are read again at every zone start.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class CrawdadJimmyMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateFidget = 1,
    kStateAskCrawdad = 2,
    kStateAskOnion = 3,
    kStateAskSausage = 4,
    kStateNothing = 5,
    kStateGumbo = 6,
  };
  enum Item : int32_t { kItemNone = -1, kItemOnion = 0, kItemSausage = 1, kItemCrawdad = 2 };

  static constexpr int32_t kMutterTimer = 0;
  static constexpr int32_t kFidgetTimer = 1;
  static constexpr int32_t kTalkTimer = 2;
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kMessageArrived = 15;
  static constexpr int32_t kMessageMet = 20;
  static constexpr int32_t kMessageGateOpen = 21;
  static constexpr int32_t kMessagePlanDone = 22;
  // The hero waits this long in front of Jimmy before he talks.
  static constexpr float kTalkDelay = 1.5f;
  // What the scene renderer may draw while the hub is loaded.
  static constexpr float kHubFarCull = 50.0f;
  // A dialogue line that reports its end (which gives the hero back).
  static constexpr uint32_t kHintSoundFlags = 0x120;
  // Positional, reporting its end.
  static constexpr uint32_t kMutterSoundFlags = 40;
  static constexpr int32_t kAchievementIngredients = 12;

  explicit CrawdadJimmyMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnScriptAboveRemoved(TorvaScript* removed) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnSoundFinished(const std::string& soundName) override;
  void SetState(int32_t newState) override;

  // The ask for a delivery that leaves items missing: with two missing, the
  // even or odd random number picks one. kStateIdle when nothing is missing.
  static int32_t ChooseAsk(bool onion, bool sausage, bool crawdad, uint32_t random);
  // The hint when the hero brings nothing: one missing item, one of two by the
  // even or odd random number, one of three by the number modulo 3.
  static Item ChooseHint(bool onion, bool sausage, bool crawdad, uint32_t random);
  // The voice cue and camera of an item's hint.
  static const char* HintCue(Item item);
  static const char* HintCamera(Item item);

  // The hero has seen the meeting; the race's gate is open.
  bool met = false;
  bool gateOpen = false;
  AssetHandle<AnimationClip> fidgetClip;

 private:
  // One byte of the level script's answer to the query.
  static bool AskLevel(int32_t number);
  static void TellLevel(int32_t number);
  void StartIdleTimers();
  void PlayClip(const char* name);
  void PlayHint(Item item);
  // Control and the hero camera back to the hero.
  static void GiveBackHero();
};

// The grate out of the hub: opens, then goes with its last script.
class GrateExitMain : public BasicDoorMain {
 public:
  explicit GrateExitMain(TorvaSceneNode* node);
  void OnAnimationFinished() override;
};

// The gate to the race course, opened by Jimmy's challenge.
class TimberGateMain : public BasicDoorMain {
 public:
  explicit TimberGateMain(TorvaSceneNode* node);
};
