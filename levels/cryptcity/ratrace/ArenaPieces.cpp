/*
 * Runs the arena pieces that answer the fight by messages: floor sections that fall and can be
 * restored, ramps that appear, and the collapsed figure that takes the boss's place. For sections
 * and ramps, SetState does the work that goes with a change of state, so messages and loading go
 * through it. Sections and figure judge whether the fight is still on by whether the boss can be
 * found when message 6 arrives.
 */
#include "levels/cryptcity/ratrace/ArenaPieces.h"

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/Critter.h"
#include "render/models/ModelDrawRequest.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FloorHoleMain);
TORVA_REGISTER_SCRIPT(EntranceRampMain);
TORVA_REGISTER_SCRIPT(ExitRampMain);
TORVA_REGISTER_SCRIPT(MrsGCollapsedMain);

FloorHoleMain::FloorHoleMain(TorvaSceneNode* node) : CritterMain(node) {
  // The clip is looked up by the node's own name, so a node called floorHole01 uses
  // floorHole01_fall.
  if (node != nullptr) fallClip = level_common::Clip(node->GetName() + "_fall");
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetDrawFlags(model->GetDrawFlags() | kDrawKeepSampler0);
  state = kStanding;
}

FloorHoleMain::~FloorHoleMain() = default;

void FloorHoleMain::SetState(int32_t newState) {
  state = newState;
  if (newState != kCollapsing) return;
  TorvaSceneNode* node = GetNode();
  PlaySound("ccrr_ffall", 0, node, true, 0.0f, 0.0f);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && fallClip) {
    model->SetAnimation(fallClip, false, false);
  } else {
    // Without a model or clip there is no animation to finish, so the callback is called here and
    // the hole still opens.
    OnAnimationFinished();
  }
}

void FloorHoleMain::OnAnimationFinished() {
  // The idle clip played by kRestore can also finish, and must not hide a standing section.
  if (state != kCollapsing) return;
  if (Critter* hole = GetCritter()) {
    hole->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    hole->SetCollisionEnabled(false);
  }
}

void FloorHoleMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      // Every hole stands again while the fight is not won.
      if (level_common::FindCritter(ratrace::kBossName) != nullptr) HandleMessage(this, kRestore, 0);
      return;
    case kCollapse:
      SetState(kCollapsing);
      return;
    case kRestore:
      if (Critter* hole = GetCritter()) {
        hole->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        hole->SetCollisionEnabled(true);
        hole->SetWorldPosition(hole->homePosition);
        if (AssetHandle<AnimationClip> idle = hole->GetIdleAnimation()) hole->SetAnimation(idle, false, false);
      }
      SetState(kStanding);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// In a constructor this call reaches ArenaRampMain's own SetState, which hides the ramp until
// kShow or a loaded state shows it.
ArenaRampMain::ArenaRampMain(TorvaSceneNode* node) : CritterMain(node) { SetState(0); }

ArenaRampMain::~ArenaRampMain() = default;

void ArenaRampMain::SetState(int32_t newState) {
  state = newState;
  TorvaSceneNode* node = GetNode();
  // Other values are stored but leave the visibility as it was.
  if (node == nullptr || (newState != 0 && newState != 1)) return;
  node->SetFlags(TorvaSceneNode::kFlagHidden, newState == 0, false);
}

void ArenaRampMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kShow) {
    SetState(1);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void ArenaRampMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // Going through SetState brings the visibility back with the number; a section without the entry
  // gives 0, hidden.
  SetState(section.GetInt("state", 0));
}

std::string ArenaRampMain::SaveVariables() {
  return CritterMain::SaveVariables() + "\t\tstate = " + std::to_string(state) + ";\n";
}

MrsGCollapsedMain::MrsGCollapsedMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("mrsgcollapsed_collapse");
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetTextureSwapByName("mrsg", "mrsgDamage02");
}

MrsGCollapsedMain::~MrsGCollapsedMain() = default;

void MrsGCollapsedMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base class handles the message first. Message 6 then hides the figure while the boss
  // exists and turns it her way, so that it faces as she does when it takes her place.
  BasicDoorMain::HandleMessage(sender, number, argument);
  if (number != 6) return;
  TorvaSceneNode* figure = GetNode();
  if (figure == nullptr) return;
  Critter* boss = level_common::FindCritter(ratrace::kBossName);
  figure->SetFlags(TorvaSceneNode::kFlagHidden, boss != nullptr, true);
  if (boss != nullptr) figure->SetRotation(boss->GetWorldRotation());
}
