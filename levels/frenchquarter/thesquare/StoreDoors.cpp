/*
 * Poses the store doors and decides whether a dialogue region in front of one speaks. A door keeps
 * its state and answers kMessageIsOpen through a bool pointer. On the hero's entry, a region finds
 * its door by its own class name, asks it that question, then asks the jazz musician whether the
 * puzzle is complete. If neither says yes, it speaks and has the clock platform show the clock
 * until he leaves.
 */
#include "levels/frenchquarter/thesquare/StoreDoors.h"

#include <string>

#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(DoorMovieTheaterMain);
TORVA_REGISTER_SCRIPT(DoorBurlesqueClubMain);
TORVA_REGISTER_SCRIPT(DoorCostumeBallMain);
TORVA_REGISTER_SCRIPT(DoorJazzClubMain);
TORVA_REGISTER_SCRIPT(DoorPawnShopMain);
TORVA_REGISTER_SCRIPT(DialogueMovieRegionMain);
TORVA_REGISTER_SCRIPT(DialogueBurlesqueRegionMain);
TORVA_REGISTER_SCRIPT(DialogueCostumeRegionMain);
TORVA_REGISTER_SCRIPT(DialoguePawnRegionMain);
TORVA_REGISTER_SCRIPT(DialogueJazzRegionMain);
TORVA_REGISTER_SCRIPT(DialogueHorseRegionMain);

namespace {

struct RegionDoor {
  const char* regionClass;
  const char* door;
};

// Keys must equal what GetClassName() returns, here all lower case; a region class without a row
// skips the door question and goes on to the musician.
constexpr RegionDoor kRegionDoors[] = {
    {"dialoguejazzregionmain", "doorJazzClub"},
    {"dialoguepawnregionmain", "doorPawnShop"},
    {"dialoguecostumeregionmain", "doorCostumeBall"},
    {"dialogueburlesqueregionmain", "doorBurlesqueClub"},
    {"dialoguemovieregionmain", "doorMovieTheater"},
};

std::string DoorName(const TorvaSceneNode* node) {
  const auto* critter = dynamic_cast<const Critter*>(node);
  if (critter != nullptr && !critter->GetInstanceName().empty()) return critter->GetInstanceName();
  return node != nullptr ? node->GetName() : std::string();
}

}  // namespace

StoreDoorMain::StoreDoorMain(TorvaSceneNode* node) : CritterMain(node) {
  const std::string name = DoorName(node);
  // Both clips are fetched before SetState, which reads them to pose the door.
  openClip = thesquare::Clip(name + "_open");
  closeClip = thesquare::Clip(name + "_close");
  SetState(kClosed);
}

void StoreDoorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageIsOpen) {
    if (argument.PointsTo<bool>()) argument.WriteBool(state == kOpen);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void StoreDoorMain::SetState(int32_t newState) {
  if (newState == state) return;
  state = newState;
  // Any state other than open or closed is stored but leaves the pose as it was.
  const AssetHandle<AnimationClip>* clip = newState == kOpen ? &openClip : newState == kClosed ? &closeClip : nullptr;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (clip == nullptr || model == nullptr || !*clip) return;
  model->SetAnimation(*clip, false, false);
  // Jumping to the clip's full length shows its last frame, so the door never swings.
  if (const AnimationInstanceRef instance = model->GetAnimation()) instance->SetTime((*clip)->GetDuration());
}

void StoreDialogueRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr || node != hero) return;
  for (const RegionDoor& pair : kRegionDoors) {
    if (GetClassName() != pair.regionClass) continue;
    if (TorvaScript* door = thesquare::TopScriptOf(pair.door)) {
      // Starts false, so a door that leaves the question unanswered counts as shut.
      bool open = false;
      TorvaScript::Deliver(*door, this, StoreDoorMain::kMessageIsOpen, &open);
      if (open) return;
    }
    break;
  }
  if (TorvaScript* jazzGuy = thesquare::TopScriptOf(thesquare::kJazzGuy)) {
    bool complete = false;
    TorvaScript::Deliver(*jazzGuy, this, kMessagePuzzleComplete, &complete);
    if (complete) return;
  }
  // The line plays at every entry; only the first cuts to the camera.
  if (!camera.empty() || !hero->IsSpeaking()) {
    DialogueRegionMain::OnEnter(node);
    hintdone = false;
    camera.clear();
  }
  thesquare::SendTo(thesquare::kClockPlatform, this, ClockPlatformMain::kMessageShowClock);
}

void StoreDialogueRegionMain::OnExit(TorvaSceneNode* node) {
  // The null test matters: without it, a null node would match a missing hero.
  if (node == nullptr || node != thesquare::Hero()) return;
  thesquare::SendTo(thesquare::kClockPlatform, this, ClockPlatformMain::kMessageHideClock);
}
