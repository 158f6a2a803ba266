#pragma once

// The mole-gate yard: walking in shuts both gates and every tomb sends out a mole that
// pops up on a cell of an 8 x 5 grid. Each defeated mole is followed by a short cut to
// its tomb, which rises; the cuts play one after another with the hero held. When every
// mole is done the gates open, the yard counts as solved (the gate "molegate_a" keeps
// that) and the hero celebrates. A hero's respawn ends the attempt.

#include <array>
#include <cstdint>
#include <deque>

#include "foundation/math/Vector3.h"
#include "player/NodeLink.h"
#include "scene/TorvaScript.h"

class MoleTombMain;
class Popup;

struct PopupCell {
  Vector3 position;
  bool occupied = false;
  // No locator places the cell: it is never drawn.
  bool unusable = false;
};

// The pending tomb cuts, front first. Pushes are ignored while it is closed.
class PopupQueue {
 public:
  PopupQueue() = default;
  ~PopupQueue();
  PopupQueue(const PopupQueue&) = delete;
  PopupQueue& operator=(const PopupQueue&) = delete;

  // A cut for the tomb whose mole was defeated.
  void Push(MoleTombMain* tomb);
  void PopFront();
  // Kills every pending cut and closes the queue; how many cuts were still pending.
  int32_t Clear();

  bool open = false;
  std::deque<Popup*> entries;
};

class MondoMolePuzzleRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kRows = 8;
  static constexpr int32_t kColumns = 5;
  static constexpr int32_t kCellCount = kRows * kColumns;
  static constexpr int32_t kShotTimer = 0;
  static constexpr float kShotSeconds = 2.0f;
  // Draws of a random cell before the first free one is taken.
  static constexpr int32_t kMaxCellDraws = 64;

  explicit MondoMolePuzzleRegionMain(TorvaSceneNode* node);
  ~MondoMolePuzzleRegionMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;

  // Ends the pending cuts. Each still counts its mole off, or the yard could never be
  // solved again; its tomb, whose mole is gone, sends out another.
  void ClearPopups() { pendingMoles -= popups.Clear(); }
  // A free cell by the random draw (row, then column); -1 when none is free.
  int32_t DrawFreeCell();
  bool HasFreeCell() const;

  PopupQueue popups;
  int32_t pendingMoles = 0;
  std::array<PopupCell, kCellCount> cells{};
  bool gatesClosed = false;
  bool solved = false;
};

// One tomb cut: at 1.5 s the view goes to the tomb, which rises; at 3 s the cut ends.
class Popup : public TorvaScript {
 public:
  static constexpr int32_t kRiseTimer = 0;
  static constexpr int32_t kDoneTimer = 1;
  static constexpr float kRiseSeconds = 1.5f;
  static constexpr float kDoneSeconds = 3.0f;

  Popup(MoleTombMain* tomb, PopupQueue* queue);
  ~Popup() override;

  void Activate() override;
  void OnTimer(int32_t id) override;

  // The tomb's node, so a tomb gone since reads as none.
  NodeLink tomb;
  PopupQueue* queue = nullptr;
};

// The yard's script, from its region "MondoMolePuzzle"; null when none.
MondoMolePuzzleRegionMain* GetMondoMolePuzzle();
