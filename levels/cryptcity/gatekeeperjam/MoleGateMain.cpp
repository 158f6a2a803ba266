/*
 * Runs the critters of the mole-gate yard, which share the puzzle region's pendingMoles count and
 * its cell table. A tomb spawns a mole, whose constructor raises the count and whose Activate
 * claims a cell. On the mole's death the cell is freed and a popup is queued for its tomb; that
 * popup later sends the rise message and lowers the count. When no popup can be queued, the mole
 * lowers the count itself. The gates play one clip forwards or backwards on message, and
 * "molegate_a" stores the solved flag for the region.
 */
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/MondoMolePuzzleRegionMain.h"
#include "levels/common/StateLines.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MoleGateMain);
TORVA_REGISTER_SCRIPT(MoleGate_AMain);
TORVA_REGISTER_SCRIPT(MoleGate_BMain);
TORVA_REGISTER_SCRIPT(MoleTombMain);
TORVA_REGISTER_SCRIPT(MoleTomb_AMain);
TORVA_REGISTER_SCRIPT(MoleTomb_BMain);
TORVA_REGISTER_SCRIPT(MoleTomb_CMain);
TORVA_REGISTER_SCRIPT(MoleTomb_DMain);
TORVA_REGISTER_SCRIPT(MoleTomb_EMain);
TORVA_REGISTER_SCRIPT(MoleTomb_FMain);
TORVA_REGISTER_SCRIPT(MoleTomb_GMain);
TORVA_REGISTER_SCRIPT(GateMoleMain);

namespace {

using namespace gatekeeper;



void PlayOnce(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, bool reverse) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr && clip) model->SetAnimation(clip, false, reverse);
}

}  // namespace

MoleGateMain::MoleGateMain(TorvaSceneNode* node) : CritterMain(node), openClip(FindHeroClip("molegate_open")) {
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && openClip) {
    model->SetAnimation(openClip, false, false);
    // Jumping to the clip's end shows the gate already open, with no swing and no sound, to match
    // the starting state.
    if (const AnimationInstanceRef playing = model->GetAnimation()) playing->SetTime(openClip->GetDuration());
  }
  state = kOpen;
}

MoleGateMain::~MoleGateMain() = default;

bool MoleGateMain::KeepsSolved() const { return GetNode() != nullptr && ToLower(GetNode()->GetName()) == kMoleGateA; }

void MoleGateMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHeroRespawned:
      // Only the gate that keeps the solved flag resets the puzzle and opens both gates, so this
      // is done once even if the other gate hears of the respawn too. The popups are cleared
      // whichever gate is told.
      if (KeepsSolved()) {
        if (MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle()) Send(puzzle, this, kMessageHeroRespawned, 0);
        Send(this, this, kMessageOpen, 0);
        Send(FindNamedScript(kMoleGateB), this, kMessageOpen, 0);
      }
      if (MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle()) puzzle->ClearPopups();
      break;
    case kMessageShut:
      PlaySound("ccgj_gatesh", 0, GetNode(), true, 0.0f, 0.0f);
      PlayOnce(GetNode(), openClip, true);
      SetState(kShut);
      break;
    case kMessageOpen:
      // An open gate ignores the message, so a respawn does not replay the sound and swing on
      // gates that never shut.
      if (state == kOpen) break;
      PlaySound("ccgj_gateop", 0, GetNode(), true, 0.0f, 0.0f);
      PlayOnce(GetNode(), openClip, false);
      SetState(kOpen);
      break;
    case kMessageOpenAtOnce:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && openClip) {
        model->SetAnimation(openClip, false, false);
        if (const AnimationInstanceRef playing = model->GetAnimation()) playing->SetTime(openClip->GetDuration());
      }
      SetState(kOpen);
      break;
    case kMessageAskSolved:
      // The answer is written straight into the sender's bool; an argument of another type is
      // ignored.
      if (argument.PointsTo<bool>()) argument.WriteBool(solved);
      break;
    case kMessageStoreSolved:
      if (argument.PointsTo<bool>()) solved = argument.Read<bool>(solved);
      break;
    default:
      break;
  }
}

void MoleGateMain::LoadVariables(const TextData& section) {
  const int32_t loaded = section.GetInt("state", 0);
  // A section without a state reads as 0, which is kOpen, so the gate takes its open pose at once
  // instead of swinging.
  if (loaded == kOpen) Send(this, this, kMessageOpenAtOnce, 0);
  SetState(loaded);
  if (KeepsSolved()) solved = section.GetBool("solved", false);
}

std::string MoleGateMain::SaveVariables() {
  std::string lines = OneTabLine("state", state);
  if (KeepsSolved()) lines += OneTabLine("solved", solved ? 1 : 0);
  return lines;
}

MoleTombMain::MoleTombMain(TorvaSceneNode* node) : CritterMain(node) {
  // The clip follows the instance name: "moletomb_a" looks for "moletomb_a_rise".
  if (node != nullptr) riseClip = FindHeroClip(node->GetName() + "_rise");
}

MoleTombMain::~MoleTombMain() = default;

Critter* MoleTombMain::GetMole() const { return dynamic_cast<Critter*>(mole.Get()); }

void MoleTombMain::Activate() {
  if (state == kClosed && GetMole() == nullptr) SpawnMole();
}

void MoleTombMain::SpawnMole() {
  TorvaSceneNode* node = GetNode();
  MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle();
  if (node == nullptr || (puzzle != nullptr && !puzzle->HasFreeCell())) return;
  // The number is read before the spawn because the mole's constructor raises pendingMoles: with 3
  // pending the new mole is "gatemole3" and the count becomes 4. Without a puzzle region the cell
  // check is skipped and the number is 0.
  const int32_t n = puzzle != nullptr ? puzzle->pendingMoles : 0;
  ModelCache* models = GetModelCache();
  Critter* spawned = GetCritterManagerInterface().SpawnCritter(
      "gatemole" + std::to_string(n), "gatemole", "mondomole",
      models != nullptr ? models->Get("mondoMole_base") : ModelHandle(), node->GetWorldPosition(),
      Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.0f), node->GetZoneId());
  if (spawned == nullptr) return;
  mole = spawned;
  if (auto* script = dynamic_cast<GateMoleMain*>(spawned->GetBaseScript())) {
    // The tomb must be known before the mole starts, since its death handler needs it to queue the
    // popup.
    script->tomb = node;
    script->Activate();
  }
}

void MoleTombMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageHeroRespawned) {
    const MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle();
    // With no mole pending there is no fight to restart. Otherwise each tomb without a living
    // mole, risen ones included, sends out a new one and closes again.
    if (puzzle == nullptr || puzzle->pendingMoles == 0 || GetMole() != nullptr) return;
    SpawnMole();
    SetState(kClosed);
    if (const Critter* critter = GetCritter(); critter != nullptr && critter->GetIdleAnimation()) {
      PlayOnce(GetNode(), critter->GetIdleAnimation(), false);
    }
  } else if (number == kMessageRise) {
    PlayOnce(GetNode(), riseClip, false);
    // Clearing the link and leaving kClosed belong together: Activate spawns only for a closed
    // tomb, so a risen one stays empty until a respawn closes it.
    mole.Clear();
    SetState(kRisen);
  }
}

void MoleTombMain::LoadVariables(const TextData& section) {
  SetState(section.GetInt("state", kClosed));
  // A tomb saved as risen is shown in its final pose without playing the rise again.
  if (state == kRisen) HoldClipEndPose(GetNode(), riseClip);
}

std::string MoleTombMain::SaveVariables() { return OneTabLine("state", state); }

GateMoleMain::GateMoleMain(TorvaSceneNode* node) : MondoMoleMain(node) {
  // The mole counts as pending from construction, before it has a cell, so the region cannot take
  // the yard for beaten while it exists uncounted.
  if (MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle()) ++puzzle->pendingMoles;
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
}

GateMoleMain::~GateMoleMain() = default;

void GateMoleMain::Activate() {
  MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle();
  // hasCell keeps a second Activate from claiming another cell. With 5 columns, cell 17 is row 3,
  // column 2. If no cell is free the mole still starts, but from where it was spawned.
  if (puzzle != nullptr && !hasCell) {
    const int32_t cell = puzzle->DrawFreeCell();
    if (cell >= 0) {
      PopupCell& taken = puzzle->cells[static_cast<size_t>(cell)];
      if (TorvaSceneNode* node = GetNode()) node->SetWorldPosition(taken.position);
      taken.occupied = true;
      cellRow = cell / MondoMolePuzzleRegionMain::kColumns;
      cellColumn = cell % MondoMolePuzzleRegionMain::kColumns;
      hasCell = true;
    }
  }
  MondoMoleMain::Activate();
}

void GateMoleMain::SetState(int32_t newState) {
  MondoMoleMain::SetState(newState);
  // Tests the state the base class settled on, not the one asked for. A draw of 2147483648 gives u
  // = 0.5 and a wait of 5 + 15 * 0.5 = 12.5 seconds.
  if (state != kWaiting) return;
  const float u = static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0);
  PostTimedMessage(kWaitTimer, kWaitSeconds + kWaitSpread * u, false);
}

void GateMoleMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  MondoMoleMain::HandleMessage(sender, number, argument);
  // deathCounted makes repeated death messages harmless to the count: one mole queues one popup or
  // lowers pendingMoles once.
  if (number != kMessageDeath || deathCounted) return;
  deathCounted = true;
  if (Critter* critter = GetCritter()) critter->health = std::min(0, critter->maxHealth);
  MondoMolePuzzleRegionMain* puzzle = GetMondoMolePuzzle();
  if (puzzle == nullptr) return;
  TorvaSceneNode* tombNode = tomb.Get();
  auto* tombScript = tombNode != nullptr ? dynamic_cast<MoleTombMain*>(tombNode->GetScript()) : nullptr;
  // A queued mole stays in pendingMoles until its popup is done, so the gates cannot open before
  // the last tomb has had its shot.
  if (puzzle->popups.open && tombScript != nullptr) {
    puzzle->popups.Push(tombScript);
  } else {
    // No cut will count this mole off: its tomb sends out another at the next entry.
    --puzzle->pendingMoles;
  }
  if (hasCell) {
    puzzle->cells[static_cast<size_t>(cellRow * MondoMolePuzzleRegionMain::kColumns + cellColumn)].occupied = false;
    hasCell = false;
  }
}
