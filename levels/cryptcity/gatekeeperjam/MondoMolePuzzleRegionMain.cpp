/*
 * Runs the yard's fight from the hero's entry to the opening of the gates. Entering shuts the
 * gates, opens the popup queue and starts the tombs; Update then waits for pendingMoles to reach
 * zero, stores the solved flag and opens the gates. Each beaten mole queues a popup, and the
 * popups play one after another, holding the hero until the queue is empty. A respawn re-arms the
 * entry sequence.
 */
#include "levels/cryptcity/gatekeeperjam/MondoMolePuzzleRegionMain.h"

#include <string>

#include "core/ZoneNameMap.h"
#include "foundation/CoreSystem.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MondoMolePuzzleRegionMain);

namespace {

using namespace gatekeeper;

constexpr const char* kPuzzleRegion = "MondoMolePuzzle";
constexpr const char* kTombPrefix = "moletomb";

void FreezeHero(Taddo* hero) {
  if (hero == nullptr) return;
  hero->frozen = true;
  hero->SetAnimationSpeed(0.0f);
  hero->currentSpeed = 0.0f;
}

// currentSpeed stays at the 0 set by FreezeHero, so he starts again from a standstill.
// controlEnabled is not touched here; PopFront gives control back itself.
void UnfreezeHero(Taddo* hero) {
  if (hero == nullptr) return;
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
}

}  // namespace

MondoMolePuzzleRegionMain* GetMondoMolePuzzle() {
  TorvaSceneNode* node = FindNodeInNameMap(kPuzzleRegion);
  return node != nullptr ? dynamic_cast<MondoMolePuzzleRegionMain*>(node->GetScript()) : nullptr;
}

MondoMolePuzzleRegionMain::MondoMolePuzzleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  LocatorManager* locators = GetLocatorManager();
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      PopupCell& cell = cells[static_cast<size_t>(row * kColumns + column)];
      const std::string name = "locator_molePopupR" + std::to_string(row) + "C" + std::to_string(column);
      const Locator* spot = locators != nullptr ? locators->FindLocator(name) : nullptr;
      if (spot != nullptr) {
        cell.position = spot->location;
      } else {
        // A cell without its locator has no position, so HasFreeCell and DrawFreeCell both pass
        // over it. Row 2, column 3 looks for "locator_molePopupR2C3".
        cell.unusable = true;
      }
    }
  }
}

MondoMolePuzzleRegionMain::~MondoMolePuzzleRegionMain() { popups.Clear(); }

bool MondoMolePuzzleRegionMain::HasFreeCell() const {
  for (const PopupCell& cell : cells) {
    if (!cell.occupied && !cell.unusable) return true;
  }
  return false;
}

int32_t MondoMolePuzzleRegionMain::DrawFreeCell() {
  // Random draws scatter the moles but may keep hitting taken cells, so their number is limited.
  // The scan below then takes the first free cell in index order, and -1 means there is none.
  for (int32_t draw = 0; draw < kMaxCellDraws; ++draw) {
    const int32_t row = static_cast<int32_t>(NextRandom() & 7u);
    const int32_t column = static_cast<int32_t>(NextRandom() % 5u);
    const PopupCell& cell = cells[static_cast<size_t>(row * kColumns + column)];
    if (!cell.occupied && !cell.unusable) return row * kColumns + column;
  }
  for (int32_t i = 0; i < kCellCount; ++i) {
    const PopupCell& cell = cells[static_cast<size_t>(i)];
    if (!cell.occupied && !cell.unusable) return i;
  }
  return -1;
}

void MondoMolePuzzleRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = FindJamHero();
  if (node == nullptr || node != hero) return;
  // The gate writes its stored flag through the pointer, so a yard solved in a loaded game stays
  // open and quiet.
  Send(FindNamedScript(kMoleGateA), this, MoleGateMain::kMessageAskSolved, &solved);
  if (solved) return;
  if (!gatesClosed) {
    Send(FindNamedScript(kMoleGateA), this, MoleGateMain::kMessageShut, 0);
    Send(FindNamedScript(kMoleGateB), this, MoleGateMain::kMessageShut, 0);
    SwitchToCamera("camera_moleGatesClose", 0.0f, false, 0.0f);
    PostTimedMessage(kShotTimer, kShotSeconds, false);
    FreezeHero(hero);
    EnableUpdate();
    gatesClosed = true;
    ClearPopups();
    // Must follow the clearing, because PopupQueue::Clear leaves the queue closed and Push drops
    // popups while it is closed.
    popups.open = true;
  }
  // Runs on each entry of the hero until the yard is solved, not just the first, so a closed tomb
  // that lost its mole can send out another.
  if (CritterManager* critters = GetCritterManager()) critters->StartScriptsByPrefix(kTombPrefix, 0);
}

void MondoMolePuzzleRegionMain::Update() {
  if (pendingMoles != 0 || solved) return;
  solved = true;
  Send(FindNamedScript(kMoleGateA), this, MoleGateMain::kMessageStoreSolved, &solved);
  SwitchToCamera("camera_moleGatesOpen", 0.0f, false, 0.0f);
  PostTimedMessage(kShotTimer, kShotSeconds, false);
  FreezeHero(FindJamHero());
  Send(FindNamedScript("moleGate_A"), this, MoleGateMain::kMessageOpen, 0);
  Send(FindNamedScript("moleGate_B"), this, MoleGateMain::kMessageOpen, 0);
  DisableUpdate();
}

void MondoMolePuzzleRegionMain::OnTimer(int32_t /*id*/) {
  RestorePlayerCamera(0.0f);
  Taddo* hero = FindJamHero();
  UnfreezeHero(hero);
  // Both gate shots end in this timer; solved tells the opening shot from the closing one, so he
  // celebrates only after winning.
  if (solved && hero != nullptr) hero->RequestCelebrate();
}

void MondoMolePuzzleRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number != kMessageHeroRespawned) return;
  // The next entry shuts the gates again, and with updates off a zero count cannot solve the yard
  // in the meantime.
  gatesClosed = false;
  DisableUpdate();
}

PopupQueue::~PopupQueue() { Clear(); }

void PopupQueue::Push(MoleTombMain* tomb) {
  if (!open) return;
  const bool wasEmpty = entries.empty();
  entries.push_back(new Popup(tomb, this));
  // Only the first popup starts at once and takes the hero's control; later ones wait for PopFront
  // to start them.
  if (!wasEmpty) return;
  if (Taddo* hero = FindJamHero()) {
    FreezeHero(hero);
    hero->controlEnabled = false;
  }
  entries.front()->Activate();
}

void PopupQueue::PopFront() {
  if (entries.empty()) return;
  entries.pop_front();
  if (!entries.empty()) {
    entries.front()->Activate();
    return;
  }
  // Reached only when the last popup is gone, so camera and hero stay held between consecutive
  // popups.
  RestorePlayerCamera(0.0f);
  if (Taddo* hero = FindJamHero()) {
    UnfreezeHero(hero);
    hero->EnableControl();
  }
}

// Returns how many popups were still alive: their done timers will no longer lower pendingMoles,
// so the caller has to account for them. Each popup leaves the list and loses its queue pointer
// before it is killed.
int32_t PopupQueue::Clear() {
  int32_t pending = 0;
  while (!entries.empty()) {
    Popup* popup = entries.front();
    entries.pop_front();
    if (popup->IsAlive()) ++pending;
    popup->queue = nullptr;
    popup->Kill();
  }
  open = false;
  return pending;
}

Popup::Popup(MoleTombMain* tombScript, PopupQueue* owner)
    : TorvaScript(nullptr), tomb(tombScript != nullptr ? tombScript->GetNode() : nullptr), queue(owner) {}

Popup::~Popup() = default;

void Popup::Activate() {
  // Both timers start together, so kDoneSeconds is counted from activation and not from the rise.
  PostTimedMessage(kRiseTimer, kRiseSeconds, false);
  PostTimedMessage(kDoneTimer, kDoneSeconds, false);
}

void Popup::OnTimer(int32_t id) {
  if (id == kRiseTimer) {
    TorvaSceneNode* tombNode = tomb.Get();
    const std::string& name = tombNode != nullptr ? tombNode->GetName() : std::string();
    RestorePlayerCamera(0.0f);
    // The tomb's last letter picks the camera: "moletomb_c" uses "camera_moleTomb_c". If the tomb
    // is gone, only the player camera is restored and the done timer still counts the mole.
    if (!name.empty()) SwitchToCamera("camera_moleTomb_" + name.substr(name.size() - 1), 0.0f, false, 0.0f);
    if (tombNode != nullptr) Send(tombNode->GetScript(), this, MoleTombMain::kMessageRise, 0);
  } else if (id == kDoneTimer) {
    MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle();
    if (puzzle != nullptr) {
      // For the last popup this frees the hero and camera before the count drops to zero, so the
      // opening shot that Update then starts is not undone.
      puzzle->popups.PopFront();
      --puzzle->pendingMoles;
    }
    queue = nullptr;
    Kill();
  }
}
