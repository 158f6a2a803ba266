#pragma once

// The pieces of the mole-gate yard: the two gates that shut it, seven tombs that each
// send out one mole at a time and rise once it is beaten, and the gate moles, mondo
// moles that pop up on free cells of the yard's grid. The gate "molegate_a" also keeps
// whether the yard is solved. Each critter finds its class by its instance name
// (MoleGate_AMain for "molegate_a", MoleTomb_CMain for the third tomb, ...).
//
// Gate states: 0 open, 1 shut. Tomb states: 0 closed (its mole is about), 1 risen.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "shared/MondoMoleMain.h"
#include "world/AnimationClip.h"

class MoleGateMain : public CritterMain {
 public:
  enum State : int32_t { kOpen = 0, kShut = 1 };
  static constexpr int32_t kMessageShut = 20;
  static constexpr int32_t kMessageOpen = 21;
  static constexpr int32_t kMessageOpenAtOnce = 22;
  static constexpr int32_t kMessageAskSolved = 23;
  static constexpr int32_t kMessageStoreSolved = 24;

  explicit MoleGateMain(TorvaSceneNode* node);
  ~MoleGateMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // Whether this gate keeps the yard's solved flag: the one named "molegate_a", in any case.
  bool KeepsSolved() const;

  AssetHandle<AnimationClip> openClip;
  bool solved = false;
};

class MoleGate_AMain : public MoleGateMain {
 public:
  using MoleGateMain::MoleGateMain;
};
class MoleGate_BMain : public MoleGateMain {
 public:
  using MoleGateMain::MoleGateMain;
};

class MoleTombMain : public CritterMain {
 public:
  enum State : int32_t { kClosed = 0, kRisen = 1 };
  static constexpr int32_t kMessageRise = 20;

  explicit MoleTombMain(TorvaSceneNode* node);
  ~MoleTombMain() override;

  // The hero walked into the yard: a closed tomb without a mole sends one out.
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // A new gate mole "gatemole<n>" (n the moles pending) at the tomb, sent to a free
  // cell. None when the yard has no free cell.
  void SpawnMole();
  // The mole while it lives.
  Critter* GetMole() const;

  AssetHandle<AnimationClip> riseClip;
  // Held by its node: a mole destroyed at its death reads as gone.
  NodeLink mole;
};

class MoleTomb_AMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_BMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_CMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_DMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_EMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_FMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};
class MoleTomb_GMain : public MoleTombMain {
 public:
  using MoleTombMain::MoleTombMain;
};

class GateMoleMain : public MondoMoleMain {
 public:
  // Seconds a mole waits on its cell: 5 plus up to 15.
  static constexpr float kWaitSeconds = 5.0f;
  static constexpr float kWaitSpread = 15.0f;
  static constexpr int32_t kWaitTimer = 1;

  explicit GateMoleMain(TorvaSceneNode* node);
  ~GateMoleMain() override;

  // Takes a free cell, then starts as a mondo mole.
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  NodeLink tomb;
  // The cell it holds, while hasCell.
  int32_t cellRow = 0;
  int32_t cellColumn = 0;
  bool hasCell = false;
  // Its death was counted (a popup queued, its cell freed).
  bool deathCounted = false;
};
