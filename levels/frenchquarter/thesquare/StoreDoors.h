#pragma once

// The five store doors of the square, which the clock platform shows open or shut by the
// time of day, and the dialogue regions in front of them, which speak and show the clock
// while their store is shut. The horse statue has a plain dialogue region of its own.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/DialogueRegionMain.h"

class AnimationClip;

class StoreDoorMain : public CritterMain {
 public:
  enum : int32_t { kClosed = 0, kOpen = 1 };
  // Argument: a bool that receives whether the door is open.
  static constexpr int32_t kMessageIsOpen = 20;

  explicit StoreDoorMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Shows the state's last pose at once; the same state again changes nothing.
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> closeClip;
  AssetHandle<AnimationClip> openClip;
};

class DoorMovieTheaterMain : public StoreDoorMain {
 public:
  using StoreDoorMain::StoreDoorMain;
};
class DoorBurlesqueClubMain : public StoreDoorMain {
 public:
  using StoreDoorMain::StoreDoorMain;
};
class DoorCostumeBallMain : public StoreDoorMain {
 public:
  using StoreDoorMain::StoreDoorMain;
};
class DoorJazzClubMain : public StoreDoorMain {
 public:
  using StoreDoorMain::StoreDoorMain;
};
class DoorPawnShopMain : public StoreDoorMain {
 public:
  using StoreDoorMain::StoreDoorMain;
};

class StoreDialogueRegionMain : public DialogueRegionMain {
 public:
  // Asked of the jazz musician: is the gate open? (a bool)
  static constexpr int32_t kMessagePuzzleComplete = 23;

  explicit StoreDialogueRegionMain(TorvaSceneNode* node) : DialogueRegionMain(node) {}

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

class DialogueMovieRegionMain : public StoreDialogueRegionMain {
 public:
  using StoreDialogueRegionMain::StoreDialogueRegionMain;
};
class DialogueBurlesqueRegionMain : public StoreDialogueRegionMain {
 public:
  using StoreDialogueRegionMain::StoreDialogueRegionMain;
};
class DialogueCostumeRegionMain : public StoreDialogueRegionMain {
 public:
  using StoreDialogueRegionMain::StoreDialogueRegionMain;
};
class DialoguePawnRegionMain : public StoreDialogueRegionMain {
 public:
  using StoreDialogueRegionMain::StoreDialogueRegionMain;
};
class DialogueJazzRegionMain : public StoreDialogueRegionMain {
 public:
  using StoreDialogueRegionMain::StoreDialogueRegionMain;
};

class DialogueHorseRegionMain : public DialogueRegionMain {
 public:
  using DialogueRegionMain::DialogueRegionMain;
};
