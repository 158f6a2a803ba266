#pragma once

// A trolley stop in a level: its sign (node "SignTrolley", script SignTrolleyMain),
// the sign's use pad (an ActivatorMain whose target is the sign) and its trolley
// (node "Trolley", script TrolleyMain), hidden until called. Walking up to the sign
// discovers the stop; with two stops known, using the sign calls the trolley, which
// takes the hero aboard, leaves and opens the trolley map. At the destination a
// trolley arrives with him and lets him off. The hero's two states of the ride are
// TaddoBoardTrolley and TaddoExitTrolley.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "scene/ScriptRef.h"

class AnimationClip;

class SignTrolley : public Critter {};
class Trolley : public Critter {};

class SignTrolleyMain : public CritterMain {
 public:
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  // Discovers the stop (levels may do it this way).
  static constexpr int32_t kMessageTag = 20;
  // The argument points at a TorvaSceneNode* that receives the use pad's node.
  static constexpr int32_t kMessagePadNode = 21;

  explicit SignTrolleyMain(TorvaSceneNode* node);

  // The trolley was found and the stop is discovered.
  bool IsActivatable() override;
  // With more than one stop known the trolley comes; otherwise "notrolleys" shows.
  void Activate() override;
  // Other numbers are ignored.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // While untagged: discovers the stop when the hero comes close.
  void Update() override;
  // "tagged" and "trolleyname"; the stop name is always the current area's.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // Marks the stop discovered and registers it; once.
  void Tag();
  // The trolley critter the name finds, or null.
  Critter* FindTrolley() const;

  AssetHandle<AnimationClip> activateClip;
  bool trolleyFound = false;
  bool tagged = false;
  // Saved as "stopname" but never read back.
  std::string stopName;
  std::string trolleyName = "trolley";
  ScriptRef usePad;
};

class TrolleyMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateAway = 0,
    kStateArriving = 1,
    kStateBoarding = 2,
    kStateLeavingWithHero = 3,
    kStateArrivingWithHero = 4,
    kStateHeroGetsOff = 5,
    kStateLeavingEmpty = 6,
  };
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageCall = 20;
  static constexpr int32_t kMessageDepart = 21;
  static constexpr int32_t kMessageArriveWithHero = 22;
  static constexpr int32_t kMessageDepartEmpty = 23;
  // To the hero's base script as he boards: he drops what he carries.
  static constexpr int32_t kMessageDropCarried = 23;
  // The achievement event of a trolley arriving with the hero.
  static constexpr int32_t kArrivalEvent = 6;

  // Hidden, not collidable, away.
  explicit TrolleyMain(TorvaSceneNode* node);

  bool IsActivatable() override { return false; }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The hero at the sign's use pad, with his respawn point there; nothing without a
  // linked pad.
  void PlaceHeroAtPad();

  AssetHandle<AnimationClip> arriveClip;
  AssetHandle<AnimationClip> boardingClip;
  AssetHandle<AnimationClip> departClip;
  std::string camera = "camera_trolley";
  ScriptRef sign;

 private:
  // A missing clip ends at once, so the ride never stalls.
  void PlayClip(const AssetHandle<AnimationClip>& clip);
  void Depart(int32_t nextState);
  void SpawnEnterExitEffect();
};

// The hero climbs aboard: nothing else may take him meanwhile, and he is hidden when
// his clip ends.
class TaddoBoardTrolley : public TorvaScript {
 public:
  explicit TaddoBoardTrolley(TorvaSceneNode* node);
  bool AcceptScript(const std::string& className) override;
  void OnAnimationFinished() override;
};

// The hero gets off: message 20 plays his clip; when it ends the player camera comes
// back and the state ends.
class TaddoExitTrolley : public TorvaScript {
 public:
  static constexpr int32_t kMessageGetOff = 20;
  explicit TaddoExitTrolley(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;

 private:
  void Finish();
  bool gettingOff_ = false;
};
